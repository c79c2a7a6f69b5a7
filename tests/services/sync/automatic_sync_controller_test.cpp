/*
 * Drives the sync controller through whole cycles against a scripted fake server and checks three
 * things: the requests that arrived, the state of the queue rows in the database, and the status
 * text. A typical test adds customers, scripts the answers to the upload endpoint, connects and
 * then inspects; later cycles are started with runCycle. Tests about stopping in the middle of a
 * cycle connect by hand instead, so that the controller is still busy when it is paused or
 * destroyed.
 */
#include "support/event_wait.h"
#include "sync_controller_fixture.h"

#include "support/held_tls_listener.h"
#include "support/test_certificates.h"

#include <QCryptographicHash>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

class AutomaticSyncControllerTest : public SyncControllerFixture {};

// The first half relies on the mode not having been loaded yet, so connecting must throw and leave
// no session behind. The second half stores local mode and runs a cycle with a customer waiting:
// the request list has to stay empty, not just free of uploads.
TEST_F(AutomaticSyncControllerTest, ConnectingNeedsCloudModeAndLocalOnlyNeverTouchesTheServer)
{
    try {
        controller->connectSession(config(), serverSession());
        ADD_FAILURE() << "connect before the mode was read";
    } catch (const ErpError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Enable Cloud Sync before connecting."));
    }
    EXPECT_FALSE(controller->session());

    DataConnectionMode(modePath).write(false);
    addCustomer(QStringLiteral("Asha"));
    runCycle();
    EXPECT_EQ(controller->statusText(), QStringLiteral("Local Only — records stay on this device; cloud sync is off"));
    EXPECT_FALSE(controller->ready());
    EXPECT_TRUE(controller->queueCounts().isEmpty());
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(AutomaticSyncControllerTest, AConflictMarksOnlyThatRowAndTheNextRowIsStillSent)
{
    const qint64 first = addCustomer(QStringLiteral("Asha"));
    const qint64 second = addCustomer(QStringLiteral("Bala"));
    // The one-time answer is used up by the first upload and the standing answer serves those
    // after it, so Asha gets the 409 and Bala is accepted.
    server->answerOnce("POST", kApply, FakeAnswer::detail(409, "Customer changed on the server"));
    server->answer("POST", kApply, accepted());
    connect();

    EXPECT_EQ(controller->statusText(), QStringLiteral("Automatic sync ready"));
    const QList<FakeRequest> applies = server->requestsTo(kApply);
    ASSERT_EQ(applies.size(), 2);
    // The key is derived from the body alone, so an identical body always carries the same key.
    // The resend tests below depend on that.
    for (const FakeRequest &request : applies) {
        EXPECT_EQ(request.header("idempotency-key"),
                  "offline-" + QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex());
    }
    EXPECT_EQ(rowStatus(first), QStringLiteral("conflict"));
    EXPECT_EQ(rowStatus(second), QStringLiteral("synced"));
    EXPECT_EQ(controller->queueCounts().value(QStringLiteral("conflict")), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT endpoint FROM offline_sync_meta WHERE id = 1")).toString(),
              config().endpointText());
}

TEST_F(AutomaticSyncControllerTest, AShopThatWorkedOfflineUploadsItsWorkOnceWhenItFirstConnects)
{
    // The file as the shop kept it before its first connection: still bound
    // to the device id it was created with, its records made by the triggers.
    test::execute(*db, QStringLiteral("UPDATE offline_sync_meta SET device_id = ? WHERE id = 1"),
                  {OfflineSyncStore::newDeviceId()});
    const qint64 first = addCustomer(QStringLiteral("Asha"));
    const qint64 second = addCustomer(QStringLiteral("Bala"));
    server->answer("POST", kApply, accepted());
    connect();

    EXPECT_EQ(controller->statusText(), QStringLiteral("Automatic sync ready"));
    QList<qint64> sent;
    for (const FakeRequest &request : server->requestsTo(kApply)) {
        // With exceptions switched off, a damaged body parses to a discarded value, which the
        // is_object check turns into a test failure instead of a throw.
        const json envelope = json::parse(request.body.toStdString(), nullptr, false);
        ASSERT_TRUE(envelope.is_object());
        EXPECT_EQ(envelope.value("entity", json()), "customer");
        sent << envelope.value("local_id", json(0)).get<qint64>();
    }
    // The list is compared in order, so this also fixes that rows go up in the order they were
    // created.
    EXPECT_EQ(sent, (QList<qint64>{first, second}));
    EXPECT_EQ(rowStatus(first), QStringLiteral("synced"));
    EXPECT_EQ(rowStatus(second), QStringLiteral("synced"));
    EXPECT_EQ(controller->queueCounts().value(QStringLiteral("review")), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT device_id FROM offline_sync_meta WHERE id = 1")).toString(),
              deviceId());

    // A later cycle sends nothing again.
    runCycle();
    EXPECT_EQ(server->requestsTo(kApply).size(), 2);
}

TEST_F(AutomaticSyncControllerTest, AStoredWriteAnswered503IsResentWithTheSameKeyAndSettlesOnce)
{
    const qint64 first = addCustomer(QStringLiteral("Asha"));
    const qint64 second = addCustomer(QStringLiteral("Bala"));
    // The client sees a 503, while the 200 with id 41 is kept as the stored result of the same
    // write. This plays a server that did the work but could not say so.
    server->answerOnce("POST", kApply,
                       FakeAnswer::detail(503, "busy").storing(FakeAnswer::json(200, {{"id", 41}, {"version", "v1"}})));
    server->answer("POST", kApply, accepted());
    connect();

    EXPECT_EQ(controller->statusText(), QStringLiteral("Offline — pending changes retained; automatic retry"));
    EXPECT_FALSE(controller->ready());
    // One request means that the 503 ended the cycle before Bala's row was tried.
    ASSERT_EQ(server->requestsTo(kApply).size(), 1);
    EXPECT_EQ(rowStatus(first), QStringLiteral("pending"));

    runCycle();
    const QList<FakeRequest> applies = server->requestsTo(kApply);
    // Three in all: Asha with the 503, then Bala, then Asha again.
    ASSERT_EQ(applies.size(), 3);
    // Rows never tried go first, so the resend is the last request.
    EXPECT_EQ(applies.at(2).body, applies.at(0).body);
    EXPECT_EQ(applies.at(2).header("idempotency-key"), applies.at(0).header("idempotency-key"));
    EXPECT_EQ(rowStatus(second), QStringLiteral("synced"));
    EXPECT_EQ(rowStatus(first), QStringLiteral("synced"));
    // The id 41 comes from the result stored with the first attempt, so the resend was settled by
    // that write and not by a second one.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT server_id FROM offline_sync_queue WHERE entity = 'customer' AND "
                                        "local_id = ?"),
                         {first})
                  .toLongLong(),
              41);
}

TEST_F(AutomaticSyncControllerTest, ATimedOutUploadIsResentByteForByte)
{
    const qint64 first = addCustomer(QStringLiteral("Asha"));
    // Here no status comes back at all, so the client cannot know whether the write was done. It
    // must repeat the same bytes under the same key, not build a new request.
    server->answerOnce("POST", kApply, FakeAnswer::noAnswer());
    server->answer("POST", kApply, accepted());
    connect();
    EXPECT_EQ(controller->statusText(), QStringLiteral("Offline — pending changes retained; automatic retry"));
    runCycle();
    const QList<FakeRequest> applies = server->requestsTo(kApply);
    ASSERT_EQ(applies.size(), 2);
    EXPECT_EQ(applies.at(1).body, applies.at(0).body);
    EXPECT_EQ(applies.at(1).header("idempotency-key"), applies.at(0).header("idempotency-key"));
    EXPECT_EQ(rowStatus(first), QStringLiteral("synced"));
}

TEST_F(AutomaticSyncControllerTest, ARefusedUploadForgetsTheDevice)
{
    // The device is remembered first, so that there is an entry whose removal the last check can
    // show.
    rememberDevice(deviceId());
    addCustomer(QStringLiteral("Asha"));
    server->answer("POST", kApply, FakeAnswer::detail(401, "Signed out"));
    connect();
    EXPECT_EQ(controller->statusText(), QStringLiteral("Device sign-in expired or was revoked; sign in once again"));
    EXPECT_FALSE(controller->session());
    EXPECT_FALSE(store->entries().contains(RememberedServer::key(user)));
}

TEST_F(AutomaticSyncControllerTest, A150RowQueueGoesUpAs100Then50AndStops)
{
    for (int i = 0; i < 150; ++i)
        addCustomer(QStringLiteral("Customer %1").arg(i));
    server->answer("POST", kApply, accepted());
    connect();
    // The first cycle stops at 100 rows even though 50 are still waiting.
    EXPECT_EQ(server->requestsTo(kApply).size(), 100);

    // The remaining 50 must follow without a call to runCycle; the test merely keeps events
    // moving. The deadline turns a stall into a wrong count below instead of an endless loop.
    QDeadlineTimer deadline(20000);
    while (server->requestsTo(kApply).size() < 150 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    // Nothing more goes once the cycle is done.
    ASSERT_TRUE(erp::test::drainEvents());
    EXPECT_EQ(server->requestsTo(kApply).size(), 150);
    // Capabilities are asked for twice, once for each of the two batches, so no third, empty cycle
    // followed.
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/offline-sync/capabilities")).size(), 2);
    EXPECT_EQ(controller->queueCounts().value(QStringLiteral("pending")), 0);
}

TEST_F(AutomaticSyncControllerTest, TheSessionIsRefreshedFromTheRememberedDeviceAtFiveMinutes)
{
    rememberDevice(deviceId());
    // The limit is inclusive: at 299 seconds the token is still used as it is, and at 300 it is
    // refreshed. The clock has to be set before connecting, since the cycle reads it.
    clockNow = signedInAt.addSecs(299);
    connect();
    EXPECT_TRUE(server->requestsTo(QStringLiteral("api/v1/device-session/refresh")).isEmpty());
    EXPECT_EQ(controller->session()->accessToken, QStringLiteral("token-1"));

    clockNow = signedInAt.addSecs(300);
    runCycle();
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/device-session/refresh")).size(), 1);
    EXPECT_EQ(controller->session()->accessToken, QStringLiteral("fresh"));
    EXPECT_EQ(controller->statusText(), QStringLiteral("Automatic sync ready"));
}

TEST_F(AutomaticSyncControllerTest, ARememberedCredentialOfAnotherDeviceStopsTheCycle)
{
    // No session is connected here, so the remembered credential is all the cycle could sign in
    // with. The mismatch has to be noticed locally, before a single request leaves.
    rememberDevice(QString(48, QLatin1Char('c')));
    DataConnectionMode(modePath).write(true);
    runCycle();
    EXPECT_EQ(controller->statusText(), QStringLiteral("Offline — automatic retry; local work remains available"));
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(AutomaticSyncControllerTest, AQueueBoundToAnotherAddressUploadsNothing)
{
    addCustomer(QStringLiteral("Asha"));
    test::execute(*db,
                  QStringLiteral("UPDATE offline_sync_meta SET endpoint = 'https://old.example.com/' WHERE id = 1"));
    // An accepting answer is in place, so an empty list of uploads shows that the controller held
    // the row back, not that the server refused it.
    server->answer("POST", kApply, accepted());
    connect();
    EXPECT_EQ(controller->statusText(), QStringLiteral("Needs Review: queue is linked to another server address"));
    EXPECT_TRUE(server->requestsTo(kApply).isEmpty());
}

TEST_F(AutomaticSyncControllerTest, ShutdownDuringAnUploadLeavesTheRowInFlightQuietly)
{
    const qint64 first = addCustomer(QStringLiteral("Asha"));
    server->answer("POST", kApply, FakeAnswer::noAnswer());
    DataConnectionMode(modePath).write(true);
    // The mode must be loaded before connecting; otherwise connectSession throws, as the first
    // test shows.
    ASSERT_TRUE(controller->loadConnectionMode());
    controller->connectSession(config(), serverSession());
    QDeadlineTimer deadline(erp::test::kGenerousWaitMs);
    // Events are pumped just until the upload has reached the server, which never answers it. The
    // pause below therefore meets an open request.
    while (server->requestsTo(kApply).isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(server->requestsTo(kApply).size(), 1);
    const QString before = controller->statusText();
    // The controller has to give up the open request by itself within three seconds, as no answer
    // will come to end it.
    ASSERT_TRUE(waitFor(controller->pauseUntilIdle(true), 3000));
    EXPECT_FALSE(controller->running());
    EXPECT_EQ(controller->statusText(), before);
    EXPECT_EQ(rowStatus(first), QStringLiteral("pending"));
    // The row still counts as pending, but its inflight column stays filled, which records that an
    // upload was begun and its outcome is unknown.
    EXPECT_FALSE(db->scalar(QStringLiteral("SELECT inflight FROM offline_sync_queue WHERE entity = 'customer' AND "
                                           "local_id = ?"),
                            {first})
                     .isNull());
}

TEST_F(AutomaticSyncControllerTest, ClosingWhileTheCyclesHandshakeWaitsOnTheWindowEndsItsNetworkThread)
{
    TestCertificates::trustTestAuthority();
    HeldTlsListener listener;
    DataConnectionMode(modePath).write(true);
    ASSERT_TRUE(controller->loadConnectionMode());
    controller->connectSession(OstrelServerConfig::parse(listener.address(), false), serverSession());
    ASSERT_TRUE(listener.holdClientAtHandshake());
    ASSERT_TRUE(controller->running());
    // The thread is noted while the handshake is held, since the controller is gone afterwards.
    // Having exactly one makes the final check about this connection's thread and rules out
    // passing with nothing to wait for.
    const QStringList started = listener.clientThreads();
    ASSERT_EQ(started.size(), 1);

    controller.reset();

    // Left running, the thread would go on with the connection while the
    // program that closed the engine is taken down.
    EXPECT_TRUE(HeldTlsListener::threadsEnd(started));
}

} // namespace
} // namespace erp::test
