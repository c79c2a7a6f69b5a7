#pragma once

#include "utils/erp_error.h"

#include <QNetworkReply>
#include <QString>

#include <exception>
#include <optional>

namespace erp {

// A request that produced no usable HTTP answer. Callers map each kind to
// their own sentence through sentence(); Other passes through unchanged.
class OstrelTransportFault : public GeneralError {
public:
    enum class Kind { Timeout, SocketFault, IncompleteExchange, TlsFailure, Other };

    // What one request tells the user for each kind of fault, and for an
    // answer that does not read as it should. A certificate that fails is
    // the same sentence for every request.
    struct Sentences {
        QString timeout;
        QString socketFault;
        QString incompleteExchange;
        QString unexpectedAnswer;
    };
    static inline const QString kCertificateRejected = QStringLiteral("The server certificate could not be verified.");
    // The socket-fault sentence of the requests made to the company server.
    static inline const QString kServerUnreachable =
        QStringLiteral("Could not reach the company server. Check the connection and the server address.");

    OstrelTransportFault(Kind kind, const QString &detail,
                         const std::source_location &location = std::source_location::current())
        : GeneralError(detail, location), m_kind(kind)
    {}

    Kind kind() const noexcept { return m_kind; }
    // The sentence of this fault's kind; none for Other, which the caller
    // passes on as it is.
    std::optional<QString> sentence(const Sentences &sentences) const;

    // Whether a request's failure is the exchange itself going wrong (any
    // fault but Other, or an answer that did not read), which some requests
    // word as one sentence of their own; false for a server refusal and for
    // anything else, which passes on unchanged.
    static bool isFailedExchange(const std::exception_ptr &failure);
    // Throws a request's failure again as the user reads it: a fault by its
    // kind and an answer that did not read (FormatError) as
    // unexpectedAnswer, each as an OstrelApiException raised at `location`;
    // the server's own refusals, Other and everything else unchanged.
    [[noreturn]] static void rethrowWorded(const std::exception_ptr &failure, const Sentences &sentences,
                                           const std::source_location &location = std::source_location::current());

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
