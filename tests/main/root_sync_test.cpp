/*
 * Runs the real sync controller inside the root object against a fake company server and checks
 * how sign-out and window close end its work. SetUp prepares timeouts, server answers and the
 * controller factory before the base fixture builds the root object. A test then scripts the
 * capabilities answer, signs in through the page and calls connectController(), which starts a
 * sync cycle. The tests pump the event loop themselves, because the cycle and the close both
 * finish asynchronously.
 */
#include "data/api/ostrel_http_transport.h"
#include "services/sync/automatic_sync_controller.h"
#include "services/sync/data_connection_mode.h"
#include "support/event_wait.h"
#include "support/fake_company_server.h"
#include "support/root_fixture.h"

#include <QDeadlineTimer>
#include <QDir>

namespace erp::test {
namespace {

// The program's own sync controller inside the root object, against the
// fake company server.
class RootSyncTest : public RootAppTest {
protected:
    void SetUp() override
    {
        // A static setting, so it applies to the whole process and TearDown has to set it back.
        OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(kGenerousWaitMs));
        server = std::make_unique<FakeCompanyServer>();
        // A held request ends only by the client's timeout.
        server->shortenClientTimeoutForHeldAnswers(std::chrono::milliseconds(3000));
        // A server without managed staff access: no lease to check.
        server->answer("GET", QStringLiteral("api/v1/device-session/lease"), FakeAnswer::detail(404, "Not Found"));
        syncFactory = [this](SessionContext &session) {
            controller = std::make_shared<AutomaticSyncController>(DatabaseHelper::instance(), session);
            return controller;
        };
        RootAppTest::SetUp();
    }

    void TearDown() override
    {
        // The root object goes first, then the controller; the server is a fixture member and
        // outlives both.
        RootAppTest::TearDown();
        controller.reset();
        OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(0));
        FakeCompanyServer::shortenClientTimeoutForHeldAnswers(std::chrono::milliseconds(0));
    }

    void connectController()
    {
        // The stored mode must be written before loadConnectionMode() reads it; true selects the
        // server connection, and the load returns that value.
        DataConnectionMode::forInstallation().write(true);
        ASSERT_TRUE(controller->loadConnectionMode());
        OstrelServerSession session;
        session.accessToken = QStringLiteral("token-1");
        session.user.id = 7;
        session.capabilities.baseApiVersion = 9;
        session.signedInAt = QDateTime::currentDateTime();
        controller->connectSession(OstrelServerConfig::parse(server->address(), true), session);
    }

    static QStringList exitBackups()
    {
        // Only plain files whose names start with auto_exit_ count, so other backups in the folder
        // do not affect the result.
        return QDir(DatabaseHelper::getBackupDirectory())
            .entryList({QStringLiteral("auto_exit_*")}, QDir::Files, QDir::Name);
    }

    std::unique_ptr<FakeCompanyServer> server;
    std::shared_ptr<AutomaticSyncController> controller;
};

TEST_F(RootSyncTest, SigningOutDisconnectsTheServerSession)
{
    // An empty JSON object is enough for the cycle to finish in the ready state. The answer has to
    // be scripted before connectController(), which triggers the request.
    server->answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"),
                   FakeAnswer::json(200, nlohmann::ordered_json::object()));
    signInThroughThePage();
    connectController();
    QDeadlineTimer deadline(erp::test::kGenerousWaitMs);
    while (controller->running() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The loop above also ends on its deadline, so the status text is what proves that the cycle
    // completed.
    ASSERT_EQ(controller->statusText(), QStringLiteral("Automatic sync ready"));
    ASSERT_TRUE(controller->session());
    EXPECT_EQ(app->session().syncController(), controller.get());

    app->signOut();
    settle();
    EXPECT_FALSE(controller->session());
    EXPECT_FALSE(controller->config());
    EXPECT_FALSE(controller->ready());
    EXPECT_EQ(controller->statusText(), QStringLiteral("Sign in to the company server to enable automatic sync"));
}

TEST_F(RootSyncTest, ClosingDuringACycleEndsItQuietlyThenBacksUp)
{
    // The cycle hangs on its first request until the close cancels it.
    server->answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"), FakeAnswer::noAnswer());
    signInThroughThePage();
    connectController();
    QDeadlineTimer started(erp::test::kGenerousWaitMs);
    // Waiting for the request to arrive at the server makes sure the close hits a cycle that is
    // really in flight.
    while (server->requestsTo(QStringLiteral("api/v1/offline-sync/capabilities")).isEmpty() && !started.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(controller->running());
    // Kept for comparison after the close: a cancelled cycle must not replace the status with an
    // error.
    const QString status = controller->statusText();

    confirmAnswer = true;
    app->onWindowClose();
    QDeadlineTimer deadline(erp::test::kGenerousWaitMs);
    while (!window->isDestroyed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    EXPECT_TRUE(window->isDestroyed());
    EXPECT_FALSE(controller->running());
    EXPECT_TRUE(controller->paused());
    EXPECT_EQ(controller->statusText(), status);
    EXPECT_EQ(exitBackups().size(), 2);
}

} // namespace
} // namespace erp::test
