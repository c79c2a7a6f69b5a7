#pragma once

#include "data/api/ostrel_server_document_page.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// The answer checks shared by the server document calls: that a list, a
// record or a save really describes what was asked for.
class OstrelDocumentChecks {
public:
    // "items" a list of objects with "id" above 0; hasMore at limit items.
    static OstrelServerDocumentPage page(const nlohmann::ordered_json &answer, int limit, const QString &failure);
    // The object under key has "id" equal to id (not writing).
    static void record(const nlohmann::ordered_json &answer, const char *key, qint64 id, const QString &failure);
    // The object under key has "id" above 0, else "<noun> save result could not
    // be confirmed. Do not resubmit until server records are checked." (writing).
    static void nestedSave(const nlohmann::ordered_json &answer, const char *key, const QString &noun);
    // A write whose answer did not confirm it (writing, no status).
    static void confirm(bool confirmed, const QString &failure);
    // The answer's key read leniently as a whole number.
    static qint64 idOf(const nlohmann::ordered_json &object, const char *key = "id");
    // Refusal before sending (no status, not writing).
    static void require(bool valid, const QString &failure);
};

} // namespace erp
