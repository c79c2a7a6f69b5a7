/*
 * Sends requests through one QNetworkAccessManager and settles a promise for each. A Pending
 * record, shared by the in-flight table and the reply's signal handlers, gathers the body and
 * notes why a reply was aborted. Timeout, oversized body and forced close all end in an abort, so
 * finish reads those notes to choose between an answer and a fault. Closing is final: later sends
 * fail at once. There is no locking, so a transport must be used from one thread.
 */
#include "data/api/ostrel_http_transport.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_future.h"
#include "data/api/ostrel_transport_fault.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>

namespace erp {

namespace {

constexpr std::chrono::milliseconds kDefaultTimeout{8000};
// Shared by all transports and read when a request is sent, so a change does not touch requests
// already running.
std::chrono::milliseconds g_timeout = kDefaultTimeout;

// Read at most this much from the socket before the body limit is checked
// again, so an oversized answer is never held whole.
constexpr qint64 kReadBufferSize = 64 * 1024;

} // namespace

// The flags must be set before abort() is called, because aborting makes the reply emit finished,
// and finish then reads them.
struct OstrelHttpTransport::Pending {
    QPromise<OstrelHttpResponse> promise;
    QByteArray body;
    qint64 limit = 0;
    bool tooLarge = false;
    bool timedOut = false;
    bool closedByOwner = false;
};

std::shared_ptr<OstrelHttpTransport> OstrelHttpTransport::create()
{
    // The private constructor rules out make_shared. Shared ownership is required, since send and
    // finish rely on weak_from_this and shared_from_this.
    return std::shared_ptr<OstrelHttpTransport>(new OstrelHttpTransport());
}

OstrelHttpTransport::OstrelHttpTransport() : m_manager(new QNetworkAccessManager())
{
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

OstrelHttpTransport::~OstrelHttpTransport()
{
    // Deleted later: the last reference may go while one of its replies is
    // still emitting.
    m_manager->deleteLater();
}

std::chrono::milliseconds OstrelHttpTransport::requestTimeout()
{
    return g_timeout;
}

void OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds timeout)
{
    // Zero or a negative value restores the default of 8 seconds.
    g_timeout = timeout.count() > 0 ? timeout : kDefaultTimeout;
}

bool OstrelHttpTransport::isThisComputer(const QString &host)
{
    // No name is looked up: apart from "localhost", only a literal loopback address counts. Any
    // other host name gives a null QHostAddress and is treated as another computer.
    if (host == QLatin1String("localhost")) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QFuture<OstrelHttpResponse> OstrelHttpTransport::send(const OstrelHttpRequest &request)
{
    // Tested before anything is handed to the network manager, so the secret never leaves. A
    // request with carriesSecret false may use plain HTTP to any host.
    if (request.carriesSecret && request.url.scheme() == QLatin1String("http") && !isThisComputer(request.url.host())) {
        return OstrelFuture::failedWith<OstrelHttpResponse>(
            OstrelApiException(QStringLiteral("An unsecured address is only allowed to this computer. Use a secure "
                                              "address (https://) for a server on your network.")));
    }
    if (m_closed) {
        return OstrelFuture::failedWith<OstrelHttpResponse>(OstrelTransportFault(
            OstrelTransportFault::Kind::IncompleteExchange, QStringLiteral("The HTTP client was closed.")));
    }

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setMaximumRedirectsAllowed(0);
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto &[name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    QNetworkReply *reply = nullptr;
    if (request.body) {
        networkRequest.setRawHeader(QByteArrayLiteral("content-type"),
                                    QByteArrayLiteral("application/json; charset=utf-8"));
        reply = m_manager->sendCustomRequest(networkRequest, request.method, *request.body);
    } else {
        reply = m_manager->sendCustomRequest(networkRequest, request.method);
    }
    reply->setReadBufferSize(kReadBufferSize);

    auto pending = std::make_shared<Pending>();
    pending->limit = request.answerLimit;
    pending->promise.start();
    QFuture<OstrelHttpResponse> future = pending->promise.future();
    // The raw pointer stays a valid key because finish and forceClose both take the entry out
    // before the reply is deleted.
    m_inFlight.insert(reply, pending);

    // Being a child of the reply, the timer goes with it. Arriving data does not restart it, so an
    // answer that is slow but steady is cut off as well.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, pending] {
        pending->timedOut = true;
        reply->abort();
    });
    timer->start(g_timeout);

    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, pending] {
        if (pending->tooLarge) {
            return;
        }
        pending->body += reply->readAll();
        // At the default limit, 2097152 bytes pass; one more marks the answer as too large, and
        // the body is cut back to the limit.
        if (pending->body.size() > pending->limit) {
            pending->tooLarge = true;
            pending->body.truncate(pending->limit);
            reply->abort();
        }
    });
    // The handler holds only a weak pointer, so a running request does not prolong the transport's
    // life. If the transport is gone, the other branch still fails the promise, and the waiting
    // caller gets an answer.
    std::weak_ptr<OstrelHttpTransport> weak = weak_from_this();
    QObject::connect(reply, &QNetworkReply::finished, reply, [weak, reply, pending, timer] {
        timer->stop();
        if (auto self = weak.lock()) {
            self->finish(reply, pending);
        } else {
            pending->closedByOwner = true;
            pending->promise.setException(std::make_exception_ptr(OstrelTransportFault(
                OstrelTransportFault::Kind::IncompleteExchange, QStringLiteral("The HTTP client was closed."))));
            pending->promise.finish();
        }
        // Deleted later because the reply is still emitting finished at this point.
        reply->deleteLater();
    });
    return future;
}

void OstrelHttpTransport::finish(QNetworkReply *reply, const std::shared_ptr<Pending> &pending)
{
    // Keep this transport alive while continuations run: one of them may
    // drop the last reference to it.
    const auto self = shared_from_this();
    // Must come before the promise is settled: a continuation may call forceClose at once, as the
    // device exchange does, and that would delete the very reply being handled here.
    m_inFlight.remove(reply);

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const auto fault = OstrelTransportFault::classify(reply->error(), status);

    auto fail = [&](OstrelTransportFault::Kind kind) {
        pending->promise.setException(std::make_exception_ptr(OstrelTransportFault(kind, reply->errorString())));
        pending->promise.finish();
    };

    // Aborting leaves an error on the reply whatever the reason, so the recorded reasons are
    // tested before the classified fault. An oversized answer still counts as an answer: its
    // status stays usable, and only readableBody refuses it.
    if (pending->tooLarge && status > 0) {
        pending->promise.addResult(OstrelHttpResponse{status, pending->body, true});
        pending->promise.finish();
        return;
    }
    if (pending->timedOut) {
        fail(OstrelTransportFault::Kind::Timeout);
        return;
    }
    if (pending->closedByOwner) {
        fail(OstrelTransportFault::Kind::IncompleteExchange);
        return;
    }
    if (fault) {
        fail(*fault);
        return;
    }
    if (status <= 0) {
        fail(reply->error() == QNetworkReply::NoError ? OstrelTransportFault::Kind::IncompleteExchange
                                                      : OstrelTransportFault::Kind::Other);
        return;
    }
    // Picks up bytes that no readyRead has collected yet, which is why the limit is tested once
    // more below.
    pending->body += reply->readAll();
    OstrelHttpResponse response{status, pending->body, false};
    if (response.body.size() > pending->limit) {
        response.tooLarge = true;
        response.body.truncate(pending->limit);
    }
    pending->promise.addResult(std::move(response));
    pending->promise.finish();
}

void OstrelHttpTransport::forceClose()
{
    if (m_closed) {
        return;
    }
    // Set before the aborts, since these can run continuations, and a new send from one of them
    // must already be refused.
    m_closed = true;
    // A continuation run by an abort may drop the last outside reference while this loop is still
    // working.
    const auto self = shared_from_this();
    // The loops walk a copy because each abort can reach finish, which removes entries from
    // m_inFlight. The copy also keeps the Pending records alive.
    const auto inFlight = m_inFlight;
    for (auto it = inFlight.begin(); it != inFlight.end(); ++it) {
        it.value()->closedByOwner = true;
        it.key()->abort();
    }
    // Clearing the cache waits for the network thread to end, and that
    // thread may itself be waiting on this one to take a reply's call (the
    // end of a TLS handshake): Qt would give up after five seconds and leave
    // the thread running. Deleting the aborted replies takes back every such
    // call, so the thread ends at once.
    for (auto it = inFlight.begin(); it != inFlight.end(); ++it) {
        const std::shared_ptr<Pending> &pending = it.value();
        // Normally the abort has already settled the promise. This covers a reply that did not
        // emit finished, whose deletion would otherwise leave the caller without the closing
        // fault.
        if (!pending->promise.future().isFinished()) {
            pending->promise.setException(std::make_exception_ptr(OstrelTransportFault(
                OstrelTransportFault::Kind::IncompleteExchange, QStringLiteral("The HTTP client was closed."))));
            pending->promise.finish();
        }
        m_inFlight.remove(it.key());
        delete it.key();
    }
    m_manager->clearConnectionCache();
}

} // namespace erp
