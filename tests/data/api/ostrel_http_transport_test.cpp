// Closing the HTTP client of the company server while a request is in flight.
#include "data/api/ostrel_http_transport.h"

#include "data/api/ostrel_transport_fault.h"
#include "support/held_tls_listener.h"
#include "support/test_certificates.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

TEST(HttpTransportClose, ClosingWhileTheNetworkThreadWaitsOnAHandshakeFailsTheRequestAndEndsThatThread)
{
    TestCertificates::trustTestAuthority();
    HeldTlsListener listener;
    auto transport = OstrelHttpTransport::create();
    OstrelHttpRequest request;
    request.url = QUrl(listener.address(QStringLiteral("health")));
    request.carriesSecret = false;
    QFuture<OstrelHttpResponse> answer = transport->send(request);
    ASSERT_TRUE(listener.holdClientAtHandshake());
    const QStringList started = listener.clientThreads();
    ASSERT_EQ(started.size(), 1);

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
    EXPECT_TRUE(HeldTlsListener::threadsEnd(started));
    EXPECT_TRUE(transport->isClosed());
    const QFuture<OstrelHttpResponse> later = transport->send(request);
    ASSERT_TRUE(later.isFinished());
    EXPECT_THROW(QFuture<OstrelHttpResponse>(later).waitForFinished(), OstrelTransportFault);
    transport.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace erp::test
