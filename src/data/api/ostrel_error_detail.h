#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

struct OstrelHttpResponse;

// The server's sentence from an error body in FastAPI's shape ("detail" as a
// text, an object with a "message", or a list of validation objects).
class OstrelErrorDetail {
public:
    // Document and version-9 requests: a blank text detail falls back.
    static QString message(const nlohmann::ordered_json &body, const QString &fallback);
    // Master requests: a text detail replaces the message even when blank, and
    // an object names an existing server customer when it carries one.
    static QString masterMessage(const nlohmann::ordered_json &body, const QString &fallback);
    // The refusals every authenticated document and master answer shares: a
    // redirect, 401 and 403 (naming what `label` is, as viewed or saved).
    static void refuseAccessAnswers(const OstrelHttpResponse &response, const QByteArray &method, const QString &label);

private:
    // "<loc without its first entry joined by '.'>: <msg>" per object
    // element, joined by line breaks.
    static QString validationLines(const nlohmann::ordered_json &detail);
};

} // namespace erp
