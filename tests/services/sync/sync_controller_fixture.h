/*
 * Drives the automatic sync controller against a fake company server, one cycle at a time. SetUp
 * signs in, binds the outbox to the device id and builds the controller last; a test then adjusts
 * answers and stores before connect() starts the first cycle. The helpers share one mode file and
 * one support folder with the controller, so what they write is what it reads. The controller's
 * time is clockNow, while the waiting loops use real deadlines.
 */
#pragma once

#include "services/sync/automatic_sync_controller.h"
#include "support/event_wait.h"

#include "data/api/ostrel_http_transport.h"
#include "database/sync/offline_sync_store.h"
#include "services/sync/data_connection_mode.h"
#include "services/sync/remembered_server.h"
#include "support/fake_company_server.h"
#include "support/future_wait.h"
#include "support/session_fixture.h"
#include "support/test_environment.h"
#include "support/test_writes.h"

#include <QDir>

namespace erp::test {

inline const QString kApply = QStringLiteral("api/v1/offline-sync/apply");

// A signed-in administrator, this installation's outbox, the fake company
// server answering capabilities, lease and device refresh, and a controller
// on the test clock that the test connects when it is ready.
class SyncControllerFixture : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // This timeout and the one for held answers are set through static functions, so they
        // outlast the fixture object. TearDown sets both to 0 again, or later tests in the process
        // would inherit them.
        OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(kGenerousWaitMs));
        folder = QDir(testHome()).filePath(QStringLiteral("support"));
        QDir().mkpath(folder);
        modePath = QDir(folder).filePath(QString::fromLatin1(DataConnectionMode::kFileName));
        server = std::make_unique<FakeCompanyServer>();
        // A held request ends only by the client's timeout.
        server->shortenClientTimeoutForHeldAnswers(std::chrono::milliseconds(1500));
        // Without a "download" flag the cycle fetches no pages, so a test about downloads has to
        // replace this answer.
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
        // The controller goes before the base class tears down the session it was built on.
        controller.reset();
        OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(0));
        FakeCompanyServer::shortenClientTimeoutForHeldAnswers(std::chrono::milliseconds(0));
        SessionFixture::TearDown();
    }

    // May be called again within a test. The new controller is built before the assignment
    // destroys the old one, so both exist for a moment.
    void makeController()
    {
        AutomaticSyncController::Options options;
        options.connectionModePath = modePath;
        options.supportFolder = folder;
        // Reads clockNow at each call, so a test moves time by assigning to it. The captured
        // pointer means the controller must not outlive the fixture.
        options.clock = [this] { return clockNow; };
        controller = std::make_unique<AutomaticSyncController>(helper(), *session, options);
    }

    OstrelServerConfig config() const { return OstrelServerConfig::parse(server->address(), true); }

    // User 7 is the same id that the refresh answer and rememberDevice() use. Role, branch scope
    // and permissions are left at their defaults for a test to fill in.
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
        // The mode has to be on disk before loadConnectionMode() reads it. An ASSERT that fails in
        // this helper leaves only the helper, not the test that called it.
        DataConnectionMode(modePath).write(true);
        ASSERT_TRUE(controller->loadConnectionMode());
        controller->connectSession(config(), serverSession());
        settle();
    }

    // Lets the running cycle (and nothing more) finish.
    void settle(int milliseconds = 15000)
    {
        QDeadlineTimer deadline(milliseconds);
        // Events are handled once before running() is first checked, which gives work that is
        // already queued its turn. A cycle that hangs ends in a failed assertion at the deadline.
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        } while (controller->running() && !deadline.hasExpired());
        ASSERT_FALSE(controller->running());
    }

    // Connected, with the first cycle hanging on its capabilities request.
    void startHangingCycle()
    {
        server->answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"), FakeAnswer::noAnswer());
        DataConnectionMode(modePath).write(true);
        ASSERT_TRUE(controller->loadConnectionMode());
        controller->connectSession(config(), serverSession());
        QDeadlineTimer deadline(erp::test::kGenerousWaitMs);
        // Waits until the request has reached the server, so that a caller can count it from then
        // on.
        while (server->requestsTo(QStringLiteral("api/v1/offline-sync/capabilities")).isEmpty() &&
               !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(controller->running());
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

    // The id is fixed when the answer is built: the first call gives 101, the next 102. One answer
    // registered for several requests therefore repeats its id.
    FakeAnswer accepted() { return FakeAnswer::json(200, {{"id", ++nextId}, {"version", "v1"}}); }

    void rememberDevice(const QString &deviceId)
    {
        const nlohmann::ordered_json entry = {
            {"endpoint", config().endpointText().toStdString()},
            {"server_user", 7},
            {"credential", {{"device_id", deviceId.toStdString()}, {"secret", std::string(64, 'b')}}}};
        // Stored under the local user's key, with the endpoint that config() yields.
        store->write(RememberedServer::key(user), QString::fromStdString(entry.dump()));
    }

    // Uses the folder that the controller gets as its support folder, so both work with the same
    // id.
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

} // namespace erp::test
