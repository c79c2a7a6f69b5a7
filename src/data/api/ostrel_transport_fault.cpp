#include "data/api/ostrel_transport_fault.h"

namespace erp {

std::optional<OstrelTransportFault::Kind> OstrelTransportFault::classify(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::NoError:
        return std::nullopt;
    case E::TimeoutError:
    case E::ProxyTimeoutError:
        return Kind::Timeout;
    case E::ConnectionRefusedError:
    case E::HostNotFoundError:
    case E::NetworkSessionFailedError:
    case E::TemporaryNetworkFailureError:
    case E::UnknownNetworkError:
    case E::BackgroundRequestNotAllowedError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyNotFoundError:
    case E::ProxyAuthenticationRequiredError:
    case E::UnknownProxyError:
        return Kind::SocketFault;
    case E::RemoteHostClosedError:
    case E::OperationCanceledError:
    case E::ProxyConnectionClosedError:
    case E::ProtocolUnknownError:
    case E::ProtocolInvalidOperationError:
    case E::ProtocolFailure:
    case E::InsecureRedirectError:
    case E::TooManyRedirectsError:
        return Kind::IncompleteExchange;
    case E::SslHandshakeFailedError:
        return Kind::TlsFailure;
    case E::ContentAccessDenied:
    case E::ContentOperationNotPermittedError:
    case E::ContentNotFoundError:
    case E::AuthenticationRequiredError:
    case E::ContentReSendError:
    case E::ContentConflictError:
    case E::ContentGoneError:
    case E::UnknownContentError:
    case E::InternalServerError:
    case E::OperationNotImplementedError:
    case E::ServiceUnavailableError:
    case E::UnknownServerError:
        return std::nullopt;
    }
    return Kind::Other;
}

} // namespace erp
