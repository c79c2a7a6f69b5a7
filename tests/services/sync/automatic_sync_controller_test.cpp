#include "services/sync/automatic_sync_controller.h"

#include "data/api/ostrel_http_transport.h"
#include "database/sync/offline_download_store.h"
#include "database/sync/offline_sync_store.h"
#include "services/sync/data_connection_mode.h"
#include "services/sync/offline_entity_downloads.h"
#include "services/sync/remembered_server.h"
#include "support/fake_company_server.h"
#include "support/future_wait.h"
#include "support/session_fixture.h"
#include "support/test_environment.h"
#include "support/test_writes.h"

#include <QCryptographicHash>
#include <QDir>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

const QString kApply = QStringLiteral("api/v1/offline-sync/apply");

class AutomaticSyncControllerTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(1500));
        folder = QDir(testHome()).filePath(QStringLiteral("support"));
        QDir().mkpath(folder);
        modePath = QDir(folder).filePath(QString::fromLatin1(DataConnectionMode::kFileName));
        server = std::make_unique<FakeCompanyServer>();
        server->answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"),
                       FakeAnswer::json(200, {{"entities", {"customer", "product"}}}));
        server->answer("GET", QStringLiteral("api/v1/device-session/lease"),
                       FakeAnswer::json(200, {{"device_controlled", false}}));
        server->answer("GET", QStringLiteral("api/v1/backend-capabilities"),
                       FakeAnswer::json(200, {{"package_version", 9}, {"base_api_version", 9}, {"schema_tables", 70}}));
        server->answer("POST", QStringLiteral("api/v1/device-session/refresh"),
                       FakeAnswer::json(200, {{"access_token", "fresh"}, {"user", {{"id", 7}}}}));
        nextId = 100;
        user = signInAdmin();
        // This installation's outbox, as the first cycle after setup leaves it.
        OfflineSyncStore(*db).bindInstallation(deviceId());
        makeController();
    }

    void TearDown() override
    {
        controller.reset();
        OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(0));
        SessionFixture::TearDown();
    }

    void makeController()
    {
        AutomaticSyncController::Options options;
        options.connectionModePath = modePath;
        options.supportFolder = folder;
        options.clock = [this] { return clockNow; };
        controller = std::make_unique<AutomaticSyncController>(helper(), *session, options);
    }

    OstrelServerConfig config() const { return OstrelServerConfig::parse(server->address(), true); }

    OstrelServerSession serverSession() const
    {
        OstrelServerSession out;
        out.accessToken = QStringLiteral("token-1");
        out.user.id = 7;
        out.capabilities.baseApiVersion = 9;
        out.signedInAt = signedInAt;
        return out;
    }

    // Cloud mode, connected, first cycle finished.
    void connect()
    {
        DataConnectionMode(modePath).write(true);
        ASSERT_TRUE(controller->loadConnectionMode());
        controller->connect(config(), serverSession());
        settle();
    }

    // Lets the running cycle (and nothing more) finish.
    void settle(int milliseconds = 15000)
    {
        QDeadlineTimer deadline(milliseconds);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        } while (controller->running() && !deadline.hasExpired());
        ASSERT_FALSE(controller->running());
    }

    void runCycle()
    {
        ASSERT_TRUE(waitFor(controller->runCycle()));
        settle();
    }

    qint64 addCustomer(const QString &name)
    {
        return insert(*db, QStringLiteral("customers"),
                      {{QStringLiteral("name"), name}, {QStringLiteral("mobile"), QStringLiteral("98")}});
    }

    QString rowStatus(qint64 customerId) const
    {
        return db
            ->scalar(QStringLiteral("SELECT status FROM offline_sync_queue WHERE entity = 'customer' AND "
                                    "local_id = ?"),
                     {customerId})
            .toString();
    }

    FakeAnswer accepted() { return FakeAnswer::json(200, {{"id", ++nextId}, {"version", "v1"}}); }

    void rememberDevice(const QString &deviceId)
    {
        const json entry = {{"endpoint", config().endpointText().toStdString()},
                            {"server_user", 7},
                            {"credential", {{"device_id", deviceId.toStdString()}, {"secret", std::string(64, 'b')}}}};
        store->write(RememberedServer::key(user), QString::fromStdString(entry.dump()));
    }

    QString deviceId() const { return RememberedServer::installationId(folder); }

    QString folder;
    QString modePath;
    std::unique_ptr<FakeCompanyServer> server;
    std::unique_ptr<AutomaticSyncController> controller;
    QDateTime signedInAt = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    QDateTime clockNow = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 30));
    qint64 user = 0;
    int nextId = 100;
};

TEST_F(AutomaticSyncControllerTest, ConnectingNeedsCloudModeAndLocalOnlyNeverTouchesTheServer)
{
    try {
        controller->connect(config(), serverSession());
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
    server->answerOnce("POST", kApply, FakeAnswer::detail(409, "Customer changed on the server"));
    server->answer("POST", kApply, accepted());
    connect();

    EXPECT_EQ(controller->statusText(), QStringLiteral("Automatic sync ready"));
    const QList<FakeRequest> applies = server->requestsTo(kApply);
    ASSERT_EQ(applies.size(), 2);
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

TEST_F(AutomaticSyncControllerTest, AStoredWriteAnswered503IsResentWithTheSameKeyAndSettlesOnce)
{
    const qint64 first = addCustomer(QStringLiteral("Asha"));
    const qint64 second = addCustomer(QStringLiteral("Bala"));
    server->answerOnce("POST", kApply,
                       FakeAnswer::detail(503, "busy").storing(FakeAnswer::json(200, {{"id", 41}, {"version", "v1"}})));
    server->answer("POST", kApply, accepted());
    connect();

    EXPECT_EQ(controller->statusText(), QStringLiteral("Offline — pending changes retained; automatic retry"));
    EXPECT_FALSE(controller->ready());
    ASSERT_EQ(server->requestsTo(kApply).size(), 1);
    EXPECT_EQ(rowStatus(first), QStringLiteral("pending"));

    runCycle();
    const QList<FakeRequest> applies = server->requestsTo(kApply);
    ASSERT_EQ(applies.size(), 3);
    // Rows never tried go first, so the resend is the last request.
    EXPECT_EQ(applies.at(2).body, applies.at(0).body);
    EXPECT_EQ(applies.at(2).header("idempotency-key"), applies.at(0).header("idempotency-key"));
    EXPECT_EQ(rowStatus(second), QStringLiteral("synced"));
    EXPECT_EQ(rowStatus(first), QStringLiteral("synced"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT server_id FROM offline_sync_queue WHERE entity = 'customer' AND "
                                        "local_id = ?"),
                         {first})
                  .toLongLong(),
              41);
}

TEST_F(AutomaticSyncControllerTest, ATimedOutUploadIsResentByteForByte)
{
    const qint64 first = addCustomer(QStringLiteral("Asha"));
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
    EXPECT_EQ(server->requestsTo(kApply).size(), 100);

    QDeadlineTimer deadline(20000);
    while (server->requestsTo(kApply).size() < 150 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    QDeadlineTimer quiet(800);
    while (!quiet.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(server->requestsTo(kApply).size(), 150);
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/offline-sync/capabilities")).size(), 2);
    EXPECT_EQ(controller->queueCounts().value(QStringLiteral("pending")), 0);
}

TEST_F(AutomaticSyncControllerTest, TheSessionIsRefreshedFromTheRememberedDeviceAtFiveMinutes)
{
    rememberDevice(deviceId());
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
    ASSERT_TRUE(controller->loadConnectionMode());
    controller->connect(config(), serverSession());
    QDeadlineTimer deadline(5000);
    while (server->requestsTo(kApply).isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(server->requestsTo(kApply).size(), 1);
    const QString before = controller->statusText();
    ASSERT_TRUE(waitFor(controller->pauseUntilIdle(true), 3000));
    EXPECT_FALSE(controller->running());
    EXPECT_EQ(controller->statusText(), before);
    EXPECT_EQ(rowStatus(first), QStringLiteral("pending"));
    EXPECT_FALSE(db->scalar(QStringLiteral("SELECT inflight FROM offline_sync_queue WHERE entity = 'customer' AND "
                                           "local_id = ?"),
                            {first})
                     .isNull());
}

TEST_F(AutomaticSyncControllerTest, ACycleAfterAnInterruptedPageAppliesEachCustomerOnce)
{
    json items = json::array();
    for (int serverId = 1; serverId <= 14; ++serverId) {
        items.push_back({{"server_id", serverId},
                         {"version", std::string(64, 'a')},
                         {"proof", std::string(64, 'b')},
                         {"content_hash", std::string(64, 'c')},
                         {"historical", false},
                         {"data",
                          {{"id", serverId},
                           {"name", "Downloaded " + std::to_string(serverId)},
                           {"mobile", std::to_string(9100000000LL + serverId)}}}});
    }
    // What a page killed after its second batch of four leaves: eight
    // customers applied, the cursor where it was.
    OfflineDownloadStore applied(*db);
    for (int i = 0; i < 8; ++i)
        applied.apply(QStringLiteral("customer"), items.at(static_cast<size_t>(i)));
    server->answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"),
                   FakeAnswer::json(200, {{"entities", {"customer"}}, {"download", true}}));
    server->answer("GET", QStringLiteral("api/v1/offline-sync/download"),
                   FakeAnswer::json(200, {{"entity", "customer"},
                                          {"protocol", 2},
                                          {"items", items},
                                          {"complete", true},
                                          {"next_id", 14},
                                          {"upper_id", 14}}));
    controller->stores().setEntityDownloads(std::make_shared<OfflineEntityDownloads>());
    connect();

    ASSERT_EQ(server->requestsTo(QStringLiteral("api/v1/offline-sync/download")).size(), 1);
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/offline-sync/download"))
                  .first()
                  .queryItems()
                  .queryItemValue(QStringLiteral("after_id")),
              QStringLiteral("0"));
    for (int serverId = 1; serverId <= 14; ++serverId) {
        SCOPED_TRACE(serverId);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM customers c JOIN offline_sync_queue q ON "
                                            "q.entity = 'customer' AND q.local_id = c.id AND q.server_id = ? "
                                            "AND q.status = 'synced' WHERE c.mobile = ?"),
                             {serverId, QString::number(9100000000LL + serverId)})
                      .toLongLong(),
                  1);
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong(), 14);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM offline_download_issues")).toLongLong(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT applying_download FROM offline_sync_meta")).toLongLong(), 0);
    const Row state = OfflineDownloadStore(*db).state(QStringLiteral("customer"));
    EXPECT_EQ(state.value(QStringLiteral("cursor")).toLongLong(), 0);
    EXPECT_FALSE(state.value(QStringLiteral("last_completed")).toString().isEmpty());

    const qint64 downloaded =
        db->scalar(
              QStringLiteral("SELECT local_id FROM offline_sync_queue WHERE entity = 'customer' AND server_id = 1"))
            .toLongLong();
    update(*db, QStringLiteral("customers"), {{QStringLiteral("name"), QStringLiteral("Edited after the download")}},
           QStringLiteral("id = ?"), {downloaded});
    EXPECT_EQ(rowStatus(downloaded), QStringLiteral("pending"));
}

} // namespace
} // namespace erp::test
