// The end of the day: the exit backup, the next start on the same folder,
// and the first connection to the company server.
#include "scenario/shop_day.h"

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_http_transport.h"
#include "database/database_helper.h"
#include "pages/billing/bill_history_page.h"
#include "services/session/session_context.h"
#include "services/sync/automatic_sync_controller.h"
#include "services/sync/data_connection_mode.h"
#include "support/fake_company_server.h"
#include "widgets/paged_table_model.h"

#include <QDir>
#include <QLabel>
#include <QSet>

namespace erp::test {

// Closes the program, starts it again on the same home folder, and then sends the day's sync queue
// to a fake company server, comparing records before and after each move. Both methods let the
// event loop run through waitUntil(), since pages and sync cycles finish their work there. The
// restart hands on the fixture's `store`, and the upload needs a running program, because it takes
// the sync controller from `app`. Both expect the earlier steps to have left their records behind.
void ShopDay::closeAndStartAgain()
{
    // Counted before the close, so that the checks after the restart compare with what this run
    // made and not with a fixed number.
    const qint64 bills = count(QStringLiteral("SELECT COUNT(*) FROM bills"));
    SHOP_STEP(closeWithExitBackup());
    // One match is required: none means the exit backup did not happen, and two would mean a
    // second closing in this folder.
    const QStringList backups = QDir(DatabaseHelper::getBackupDirectory())
                                    .entryList({QStringLiteral("auto_exit_*.db")}, QDir::Files, QDir::Name);
    ASSERT_EQ(backups.size(), 1) << backups.join(QLatin1Char(',')).toStdString();

    // The next morning, on the same folder.
    SHOP_STEP(startProgram(store));
    SHOP_STEP(signInAgain());
    SHOP_STEP(openWorkspace(QStringLiteral("invoice")));
    auto *history = qobject_cast<BillHistoryPage *>(workspaceTop());
    ASSERT_NE(history, nullptr);
    // Rows and summary have separate flags; both must be down before the model is counted.
    ASSERT_TRUE(waitUntil([history] { return !history->isLoading() && !history->isSummarizing(); }));
    EXPECT_EQ(history->model()->rowCount(), bills);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), bills);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM service_job_cards")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM document_returns WHERE kind = 'sale'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers")), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT business_name FROM company_profile")).toString(),
              QStringLiteral("Zuri Electronics"));
}

void ShopDay::connectAndUploadTheDay()
{
    OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(3000));
    FakeCompanyServer server;
    // The server takes every kind of record the day made.
    nlohmann::ordered_json entities = nlohmann::ordered_json::array();
    // Reading the entities from the queue keeps the announced list in step with the day; ten
    // queued rows of one entity give one entry.
    for (const Row &row : db().rawQuery(QStringLiteral("SELECT DISTINCT entity FROM offline_sync_queue")))
        entities.push_back(row.value(QStringLiteral("entity")).toString().toStdString());
    server.answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"),
                  FakeAnswer::json(200, {{"entities", entities}}));
    // A server without managed staff access: no lease to keep.
    server.answer("GET", QStringLiteral("api/v1/device-session/lease"), FakeAnswer::detail(404, "Not Found"));
    server.answer("GET", QStringLiteral("api/v1/backend-capabilities"),
                  FakeAnswer::json(200, {{"package_version", 9}, {"base_api_version", 9}, {"schema_tables", 70}}));
    int nextId = 500;
    // The counter is raised before use, so the first record gets id 501 and the second 502.
    server.answerWith("POST", QStringLiteral("api/v1/offline-sync/apply"), [&nextId](const FakeRequest &) {
        return FakeAnswer::json(200, {{"id", ++nextId}, {"version", "v1"}});
    });

    const qint64 queued = count(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue"));
    // With an empty queue the checks below would hold without a single request.
    ASSERT_GT(queued, 0) << "the day left nothing to upload";
    auto *controller = dynamic_cast<AutomaticSyncController *>(app->session().syncController());
    ASSERT_NE(controller, nullptr);
    // Until now the shop worked locally only.
    EXPECT_TRUE(server.requests().isEmpty());

    // The mode is stored before the controller loads it, and the session is connected only after
    // that.
    DataConnectionMode::forInstallation().write(true);
    ASSERT_TRUE(controller->loadConnectionMode());
    OstrelServerSession serverSession;
    serverSession.accessToken = QStringLiteral("token-1");
    serverSession.user.id = 7;
    serverSession.capabilities.baseApiVersion = 9;
    serverSession.signedInAt = QDateTime::currentDateTime();
    controller->connectSession(OstrelServerConfig::parse(server.address(), true), serverSession);
    const auto settled = [this] {
        return count(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE status <> 'synced'")) == 0;
    };
    // The result is kept rather than asserted at once, so that the loops below can first report
    // each open row and, after a timeout, the requests that did arrive.
    const bool uploaded = waitUntil(settled, 30000);
    const Rows open = db().rawQuery(
        QStringLiteral("SELECT entity, local_id, status, message FROM offline_sync_queue WHERE status <> 'synced'"));
    for (const Row &row : open) {
        ADD_FAILURE() << row.value(QStringLiteral("entity")).toString().toStdString() << " "
                      << row.value(QStringLiteral("local_id")).toLongLong() << " "
                      << row.value(QStringLiteral("status")).toString().toStdString() << ": "
                      << row.value(QStringLiteral("message")).toString().toStdString();
    }
    if (!uploaded) {
        for (const FakeRequest &request : server.requests())
            ADD_FAILURE() << "asked " << request.method.toStdString() << " " << request.path.toStdString();
    }
    ASSERT_TRUE(uploaded) << controller->statusText().toStdString();
    waitUntil([controller] { return !controller->running(); });

    // Every record of the day went up exactly once.
    const QList<FakeRequest> applies = server.requestsTo(QStringLiteral("api/v1/offline-sync/apply"));
    // The set drops repeated keys: five requests with four different keys give 4 against 5 and
    // fail.
    QSet<QByteArray> keys;
    for (const FakeRequest &request : applies)
        keys.insert(request.header("idempotency-key"));
    EXPECT_EQ(keys.size(), applies.size()) << "a record was sent twice";
    // Compared with the whole queue, synced rows included, so a row marked synced without a
    // request of its own is noticed too.
    EXPECT_EQ(applies.size(), count(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue")));

    // A further cycle finds nothing left to send.
    const qint64 sent = applies.size();
    controller->runCycle();
    // The cycle may go on in the event loop after runCycle() returns, so the requests are counted
    // once it has stopped.
    waitUntil([controller] { return !controller->running(); });
    EXPECT_EQ(server.requestsTo(QStringLiteral("api/v1/offline-sync/apply")).size(), sent);
    // Disconnected while the server, a local of this method, still exists.
    controller->disconnectSession();
    OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(0));
}

} // namespace erp::test
