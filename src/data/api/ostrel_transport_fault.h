#pragma once

#include "utils/erp_error.h"

#include <QNetworkReply>

namespace erp {

// A request that produced no usable HTTP answer. Callers map each kind to
// their own sentence; Other passes through unchanged.
class OstrelTransportFault : public GeneralError {
public:
    enum class Kind { Timeout, SocketFault, IncompleteExchange, TlsFailure, Other };

    OstrelTransportFault(Kind kind, const QString &detail,
                         const std::source_location &location = std::source_location::current())
        : GeneralError(detail, location), m_kind(kind)
    {}

    Kind kind() const noexcept { return m_kind; }

    // The one table of Qt network errors: which count as time-out, socket
    // fault, incomplete exchange or TLS failure. NoError, and the errors Qt
    // derives from a complete answer's HTTP status (400 and 418 among them
    // as "invalid operation", 407 as proxy authentication), are no fault:
    // nullopt. httpStatus is 0 when no answer head arrived.
    static std::optional<Kind> classify(QNetworkReply::NetworkError error, int httpStatus);

private:
    Kind m_kind;
};

} // namespace erp
