/*
 * Sorts failed requests into a few kinds and turns them into sentences for the user. classify()
 * maps a Qt network error to a kind, a fault carries that kind as an exception, and the two static
 * handlers later inspect or reword it from an exception_ptr. Server refusals are a different
 * exception type and keep their own text.
 */
#include "data/api/ostrel_transport_fault.h"

#include "data/api/ostrel_api_exception.h"

namespace erp {

// The TLS sentence is fixed and ignores what the caller supplied. Other leaves the switch and
// yields no sentence.
std::optional<QString> OstrelTransportFault::sentence(const Sentences &sentences) const
{
    switch (m_kind) {
    case Kind::Timeout:
        return sentences.timeout;
    case Kind::TlsFailure:
        return kCertificateRejected;
    case Kind::SocketFault:
        return sentences.socketFault;
    case Kind::IncompleteExchange:
        return sentences.incompleteExchange;
    case Kind::Other:
        break;
    }
    return std::nullopt;
}

// Rethrowing the stored exception is how its type is found; nothing leaves this function. A null
// pointer must not be passed in.
bool OstrelTransportFault::isFailedExchange(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OstrelApiException &) {
        return false;
    } catch (const OstrelTransportFault &fault) {
        return fault.kind() != Kind::Other;
    } catch (const FormatError &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Types without a handler here leave through the rethrow itself, which is why the function never
// returns. A reworded failure carries the caller's location, not that of the original throw.
void OstrelTransportFault::rethrowWorded(const std::exception_ptr &failure, const Sentences &sentences,
                                         const std::source_location &location)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OstrelApiException &) {
        throw;
    } catch (const OstrelTransportFault &fault) {
        if (const std::optional<QString> text = fault.sentence(sentences))
            throw OstrelApiException(*text, std::nullopt, false, location);
        // Reached for Other, whose missing sentence means the original fault goes on as it is.
        throw;
    } catch (const FormatError &) {
        throw OstrelApiException(sentences.unexpectedAnswer, std::nullopt, false, location);
    }
}

// The same error can mean two things, depending on whether a status arrived. ContentNotFoundError
// with 404 is a real answer and gives nullopt; with status 0 it gives IncompleteExchange.
std::optional<OstrelTransportFault::Kind> OstrelTransportFault::classify(QNetworkReply::NetworkError error,
                                                                         int httpStatus)
{
    using E = QNetworkReply::NetworkError;
    const bool answered = httpStatus > 0;
    switch (error) {
    case E::NoError:
        return std::nullopt;
    // A time-out stays a fault even when a status had arrived, because the answer may have stopped
    // partway; the same holds for a connection closed by the host further down.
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
    case E::UnknownProxyError:
        return Kind::SocketFault;
    case E::ProxyAuthenticationRequiredError:
        return answered ? std::nullopt : std::optional<Kind>(Kind::SocketFault);
    case E::ProtocolInvalidOperationError:
        return answered ? std::nullopt : std::optional<Kind>(Kind::IncompleteExchange);
    case E::RemoteHostClosedError:
    case E::OperationCanceledError:
    case E::ProxyConnectionClosedError:
    case E::ProtocolUnknownError:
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
        return answered ? std::nullopt : std::optional<Kind>(Kind::IncompleteExchange);
    }
    // The switch has no default, so an error value it does not list ends up here as Other.
    return Kind::Other;
}

} // namespace erp
