#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace erp {

// The one line the sync cycle logs for a failed stage:
// "[BRIVANE_SYNC_FAILURE] stage=<stage> type=<type>[ http=<code>]
// reason=<reason> location=<path>:<line>:<column>". It classifies the failure
// and says where it was raised; the message, the record and the server's
// answer never appear in it. Never throws.
QString syncFailureDiagnostic(const QString &stage, std::exception_ptr error,
                              std::optional<int> statusCode = std::nullopt);

} // namespace erp
