/*
 * Exercises the turns where a cycle does less than usual: it is skipped, paused, unable to sign
 * in, refused by the server or left with another local user. Each test prepares answers and local
 * rows, lets the controller run to rest and then judges it by its status text, by the requests the
 * fake server logged and by the database. Counting requests matters here, since several tests
 * prove that something was not asked.
 */
#include "return_sync_doubles.h"
#include "sync_controller_fixture.h"
#include "sync_download_doubles.h"

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

const QString kLease = QStringLiteral("api/v1/device-session/lease");
const QString kSyncCapabilities = QStringLiteral("api/v1/offline-sync/capabilities");

class SyncCycleEdgeTest : public SyncControllerFixture {};

TEST_F(SyncCycleEdgeTest, ACycleRequestedWhileOneRunsDoesNothingAndTellsNobody)
{
    startHangingCycle();

    int notified = 0;
    // Added after the hanging cycle has started, so the notices of that start are not counted.
    const int listener = controller->addChangeListener([&notified] { ++notified; });
    const QFuture<void> skipped = controller->runCycle();
    EXPECT_TRUE(skipped.isFinished());
    controller->tick();
    QCoreApplication::processEvents();
    EXPECT_EQ(notified, 0);
    // The one request is the hanging one. A second would show that runCycle() or tick() had
    // started another cycle.
    EXPECT_EQ(server->requestsTo(kSyncCapabilities).size(), 1);
    // The listener holds a reference to a local variable, and the controller lives on until
    // TearDown, so it must be removed before the test returns.
    controller->removeChangeListener(listener);
}

TEST_F(SyncCycleEdgeTest, ThePauseOfAnIdleControllerCompletesAtOnce)
{
    // With no cycle running there is nothing to wait for, so the future has to be finished without
    // a turn of the event loop.
    EXPECT_TRUE(controller->pauseAndWait(false).isFinished());
    EXPECT_TRUE(controller->paused());
    // Switching to Local Only while paused keeps the controller paused.
    ASSERT_TRUE(waitFor(controller->setCloudEnabled(false)));
    EXPECT_TRUE(controller->paused());
    EXPECT_EQ(controller->statusText(), QStringLiteral("Local Only — records stay on this device; cloud sync is off"));
}

TEST_F(SyncCycleEdgeTest, WithoutASessionOrARememberedDeviceTheCycleAsksForASignIn)
{
    // Only the mode file is written; connectSession() is not called, so the cycle starts in cloud
    // mode with no session to use.
    DataConnectionMode(modePath).write(true);
    runCycle();
    EXPECT_EQ(controller->statusText(), QStringLiteral("Server sign-in required; local work remains available"));
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(SyncCycleEdgeTest, TheLeaseOfOneSessionIsAskedAgainOnlyAfterFiveMinutes)
{
    // The limit lies at exactly 300 seconds. After 299 only the request made by connect() counts,
    // which gives 1; after 300 the second cycle asks again, which gives 2.
    const struct {
        qint64 seconds;
        int requests;
    } cases[] = {{299, 1}, {300, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        // A new controller carries over no lease from the case before.
        makeController();
        clockNow = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 30));
        // The server and its log are shared by both cases, so only the difference counts: the
        // second case goes from 1 to 3.
        const qsizetype before = server->requestsTo(kLease).size();
        connect();
        clockNow = clockNow.addSecs(c.seconds);
        runCycle();
        EXPECT_EQ(server->requestsTo(kLease).size() - before, c.requests);
        EXPECT_EQ(controller->statusText(), QStringLiteral("Automatic sync ready"));
    }
}

TEST_F(SyncCycleEdgeTest, A424ClearsTheFrozenEnvelopeAndTheRowStaysPending)
{
    const qint64 customer = addCustomer(QStringLiteral("Asha"));
    server->answerOnce("POST", kApply, FakeAnswer::detail(424, "Depends on an unknown record"));
    connect();
    EXPECT_EQ(rowStatus(customer), QStringLiteral("pending"));
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT inflight FROM offline_sync_queue WHERE entity = 'customer' AND "
                                          "local_id = ?"),
                           {customer})
                    .isNull());
    // A 424 concerns the one row and not the cycle, which still ends ready, unlike after the 500
    // in the next test.
    EXPECT_EQ(controller->statusText(), QStringLiteral("Automatic sync ready"));
}

TEST_F(SyncCycleEdgeTest, AServerErrorDuringTheUploadSkipsReturnsAndDownloads)
{
    auto entities = std::make_shared<RecordingEntityStore>();
    auto returns = std::make_shared<RecordingReturnStores>();
    controller->stores().setEntityDownloads(entities);
    controller->stores().setReturnStores(returns);
    // Downloads have to be allowed here, or the missing download requests below would prove
    // nothing.
    server->answer("GET", kSyncCapabilities, FakeAnswer::json(200, {{"download", true}, {"entities", {"customer"}}}));
    // Without a queued customer there would be no upload that could fail.
    addCustomer(QStringLiteral("Asha"));
    server->answer("POST", kApply, FakeAnswer::detail(500, "Internal error"));
    connect();
    EXPECT_EQ(controller->statusText(), QStringLiteral("Offline — pending changes retained; automatic retry"));
    EXPECT_TRUE(server->requestsTo(QStringLiteral("api/v1/document-returns/capabilities")).isEmpty());
    EXPECT_TRUE(server->requestsTo(QStringLiteral("api/v1/offline-sync/download")).isEmpty());
    EXPECT_TRUE(entities->pages.isEmpty());
}

// The name becomes the suffix of the generated test, so it must be unique and made of letters and
// digits.
struct LeaseRoleCase {
    const char *name;
    QString role;
    QString branchScope;
    QString status;
};

class SyncLeaseRoleTest : public SyncControllerFixture, public ::testing::WithParamInterface<LeaseRoleCase> {};

TEST_P(SyncLeaseRoleTest, ADeviceControlledLeaseNeedsTheSameRoleAndScopeButAnMdKeepsItsOwnPermissions)
{
    const LeaseRoleCase &c = GetParam();
    server->answer("GET", kLease, FakeAnswer::json(200, {{"device_controlled", true}}));
    // The steps of connect() are repeated by hand because connect() would send serverSession()
    // unchanged.
    DataConnectionMode(modePath).write(true);
    ASSERT_TRUE(controller->loadConnectionMode());
    OstrelServerSession connected = serverSession();
    connected.user.role = c.role;
    connected.user.branchScope = c.branchScope;
    // The server grants none of the local permissions.
    connected.user.permissions = {};
    controller->connectSession(config(), connected);
    settle();
    EXPECT_EQ(controller->statusText(), c.status);
}

// The first case matches the local administrator in both fields. "md" fails although only its case
// differs, so roles are compared case-sensitively; "Main" fails although the role is right, so
// both fields must match.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncLeaseRoleTest,
    ::testing::Values(LeaseRoleCase{"SameMdRoleAndScope", QStringLiteral("MD"), QStringLiteral("All Branches"),
                                    QStringLiteral("Automatic sync ready")},
                      LeaseRoleCase{"RoleTextInAnotherCase", QStringLiteral("md"), QStringLiteral("All Branches"),
                                    QStringLiteral("Device sign-in expired or was revoked; sign in once again")},
                      LeaseRoleCase{"AnotherScope", QStringLiteral("MD"), QStringLiteral("Main"),
                                    QStringLiteral("Device sign-in expired or was revoked; sign in once again")}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(SyncCycleEdgeTest, AnotherSignedInUserSeesNoServerSessionAndTheNextCycleDisconnects)
{
    connect();
    ASSERT_TRUE(controller->session());
    createUser(QStringLiteral("clerk"), QStringLiteral("Sales"));
    // Logs in on the same session object that the controller was built with, so the controller is
    // not told about the change by any call.
    ASSERT_TRUE(session->login(helper(), QStringLiteral("clerk"), QStringLiteral("pass1")));
    // The session and its config are hidden at once, before a cycle has run. The disconnect itself
    // shows only in the status after the next cycle.
    EXPECT_FALSE(controller->session());
    EXPECT_FALSE(controller->config());

    runCycle();
    EXPECT_EQ(controller->statusText(), QStringLiteral("Sign in to the company server to enable automatic sync"));
}

} // namespace
} // namespace erp::test
