#pragma once

// Asynchronous style of the whole company-server client: every network call
// returns a QFuture that QNetworkAccessManager's signals resolve on the
// calling (UI) thread, and callers chain QFuture continuations (then,
// unwrap). Nothing here blocks, waits, spins a local event loop or starts a
// thread; failures travel inside the future as exceptions.

#include "data/api/ostrel_http_request.h"
#include "data/api/ostrel_http_response.h"

#include <QFuture>
#include <QHash>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace erp {

// The HTTP client of the company-server client: one connection pool, an
// overall timer per request, no redirects, certificates always verified, the
// answer read up to its limit, and force-closing that fails every request in
// flight. A future fails with OstrelTransportFault when no usable answer came.
class OstrelHttpTransport : public std::enable_shared_from_this<OstrelHttpTransport> {
public:
    static std::shared_ptr<OstrelHttpTransport> create();
    ~OstrelHttpTransport();
    OstrelHttpTransport(const OstrelHttpTransport &) = delete;
    OstrelHttpTransport &operator=(const OstrelHttpTransport &) = delete;

    // Refuses, before any byte leaves, a request that carries a secret over
    // plain HTTP to another computer (OstrelApiException).
    QFuture<OstrelHttpResponse> send(const OstrelHttpRequest &request);

    // Aborts every request in flight (each fails as an incomplete exchange)
    // and drops the pooled connections; later requests fail at once.
    void forceClose();
    bool isClosed() const { return m_closed; }

    // The overall limit of one request, from opening the connection to the
    // end of the body: 8 seconds, shorter only in tests.
    static std::chrono::milliseconds requestTimeout();
    static void setRequestTimeoutForTesting(std::chrono::milliseconds timeout);

    // Plain HTTP may carry a secret only to this computer.
    static bool isThisComputer(const QString &host);

private:
    struct Pending;

    OstrelHttpTransport();
    void finish(QNetworkReply *reply, const std::shared_ptr<Pending> &pending);

    QNetworkAccessManager *m_manager;
    QHash<QNetworkReply *, std::shared_ptr<Pending>> m_inFlight;
    bool m_closed = false;
};

} // namespace erp
