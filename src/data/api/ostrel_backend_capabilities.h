#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// The company server's contract: which API version and schema it serves and
// which records it creates and updates.
struct OstrelBackendCapabilities {
    qint64 packageVersion = 0;
    qint64 baseApiVersion = 0;
    qint64 schemaTables = 0;
    QStringList create;
    QStringList update;
    QString jobCardScope;
    QStringList excluded;

    // Valid when the three numbers are each at least 1.
    bool isValid() const { return packageVersion >= 1 && baseApiVersion >= 1 && schemaTables >= 1; }

    static OstrelBackendCapabilities fromJson(const nlohmann::ordered_json &answer);
    // The contract of a server without a capability endpoint, from its health
    // answer ("api_version", "tables"); OstrelApiException when it matches
    // none of the supported contracts.
    static OstrelBackendCapabilities fromHealth(const nlohmann::ordered_json &health);
};

} // namespace erp
