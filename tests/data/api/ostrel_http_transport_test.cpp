// Closing the HTTP client of the company server while a request is in flight.
#include "data/api/ostrel_http_transport.h"

#include "data/api/ostrel_transport_fault.h"
#include "support/held_tls_listener.h"
#include "support/test_certificates.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

// Waits, without running this thread's events, until no more network
// threads run than `count`.
bool networkThreadsDropTo(int count)
{
    QDeadlineTimer deadline(3000);
    while (HeldTlsListener::networkThreads() > count && !deadline.hasExpired())
        QThread::msleep(10);
    return HeldTlsListener::networkThreads() <= count;
}

TEST(HttpTransportClose, ClosingWhileTheNetworkThreadWaitsOnAHandshakeFailsTheRequestAndEndsThatThread)
{
    TestCertificates::trustTestAuthority();
    HeldTlsListener listener;
    const int threadsBefore = HeldTlsListener::networkThreads();
    auto transport = OstrelHttpTransport::create();
    OstrelHttpRequest request;
    request.url = QUrl(listener.address(QStringLiteral("health")));
    request.carriesSecret = false;
    QFuture<OstrelHttpResponse> answer = transport->send(request);
    ASSERT_TRUE(listener.holdClientAtHandshake());
    ASSERT_EQ(HeldTlsListener::networkThreads(), threadsBefore + 1);

    transport->forceClose();

    ASSERT_TRUE(answer.isFinished());
    try {
        answer.waitForFinished();
        ADD_FAILURE() << "the request in flight did not fail";
    } catch (const OstrelTransportFault &fault) {
        EXPECT_EQ(fault.kind(), OstrelTransportFault::Kind::IncompleteExchange);
    }
    // The network thread ends on its own: left running, it would go on with
    // the connection while its client and the program are taken down.
    EXPECT_TRUE(networkThreadsDropTo(threadsBefore));
    EXPECT_TRUE(transport->isClosed());
    const QFuture<OstrelHttpResponse> later = transport->send(request);
    ASSERT_TRUE(later.isFinished());
    EXPECT_THROW(QFuture<OstrelHttpResponse>(later).waitForFinished(), OstrelTransportFault);
    transport.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace erp::test
