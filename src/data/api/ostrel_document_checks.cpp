/*
 * Turns server answers into checked values or an OstrelApiException with the caller's sentence.
 * Failures come in two kinds: confirm, which nestedSave also goes through, marks the exception as
 * a write, while page, record and require throw a plain one. Picking the right kind matters to
 * callers that must know whether a save may have happened.
 */
#include "data/api/ostrel_document_checks.h"

#include "data/api/ostrel_api_exception.h"
#include "models/server/ostrel_json.h"

#include <nlohmann/json.hpp>

namespace erp {

using json = nlohmann::ordered_json;

OstrelServerDocumentPage OstrelDocumentChecks::page(const json &answer, int limit, const QString &failure)
{
    const json &items = OstrelJson::at(answer, "items");
    if (!items.is_array()) {
        throw OstrelApiException(failure);
    }
    OstrelServerDocumentPage result;
    // One bad item refuses the whole page, so a shortened list is not mistaken for the full one.
    for (const json &item : items) {
        if (!item.is_object() || idOf(item) <= 0) {
            throw OstrelApiException(failure);
        }
        result.items.append(item);
    }
    // With a limit of 200, 200 items set hasMore and 199 do not. A last page that is exactly full
    // also reports more.
    result.hasMore = result.items.size() >= limit;
    return result;
}

void OstrelDocumentChecks::record(const json &answer, const char *key, qint64 id, const QString &failure)
{
    const json &object = OstrelJson::at(answer, key);
    if (!object.is_object() || idOf(object) != id) {
        throw OstrelApiException(failure);
    }
}

void OstrelDocumentChecks::nestedSave(const json &answer, const char *key, const QString &noun)
{
    const json &object = OstrelJson::at(answer, key);
    confirm(object.is_object() && idOf(object) > 0,
            noun + QStringLiteral(
                       " save result could not be confirmed. Do not resubmit until server records are checked."));
}

void OstrelDocumentChecks::confirm(bool confirmed, const QString &failure)
{
    if (!confirmed) {
        throw OstrelApiException(failure, std::nullopt, true);
    }
}

qint64 OstrelDocumentChecks::idOf(const json &object, const char *key)
{
    return OstrelJson::asInt(OstrelJson::at(object, key));
}

void OstrelDocumentChecks::require(bool valid, const QString &failure)
{
    if (!valid) {
        throw OstrelApiException(failure);
    }
}

} // namespace erp
