// The entity download store under the real sync cycle against the fake
// company server.
#include "database/sync/offline_download_store.h"
#include "services/sync/offline_entity_downloads.h"
#include "support/event_wait.h"
#include "sync_controller_fixture.h"

#include <QTimer>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// Serves pages through the fake server, so a download passes through the controller's capability
// check, request and page handling before it reaches the store.
class EntityDownloadCycleTest : public SyncControllerFixture {
protected:
    // A complete page of `count` customers, server ids from 1.
    static json customerPage(int count)
    {
        json items = json::array();
        for (int serverId = 1; serverId <= count; ++serverId) {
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
        // The page is complete and its next_id equals the count. A cursor of 0 after it was
        // applied thus comes from the completion and not from the page's own numbers.
        return {{"entity", "customer"}, {"protocol", 2},    {"items", items},
                {"complete", true},     {"next_id", count}, {"upper_id", count}};
    }
};

TEST_F(EntityDownloadCycleTest, ACycleAfterAnInterruptedPageAppliesEachCustomerOnce)
{
    const json page = customerPage(14);
    const json &items = page.at("items");
    // What a page killed after its second batch of four leaves: eight
    // customers applied, the cursor where it was.
    OfflineDownloadStore applied(*db);
    // The items go straight through the store without the page runner, so customers 1 to 8 exist
    // while no cursor has been moved. The cycle must then ask from the beginning and meet them
    // again.
    for (int i = 0; i < 8; ++i)
        applied.apply(QStringLiteral("customer"), items.at(static_cast<size_t>(i)));
    // The answers and the entity downloads are set before connect(), since the cycle it starts
    // asks for the capabilities and then for the page.
    server->answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"),
                   FakeAnswer::json(200, {{"entities", {"customer"}}, {"download", true}}));
    server->answer("GET", QStringLiteral("api/v1/offline-sync/download"), FakeAnswer::json(200, page));
    controller->stores().setEntityDownloads(std::make_shared<OfflineEntityDownloads>());
    connect();

    // One request is enough because the page says that it is complete. Its after_id of 0 shows
    // that the eight customers applied earlier did not count as progress.
    ASSERT_EQ(server->requestsTo(QStringLiteral("api/v1/offline-sync/download")).size(), 1);
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/offline-sync/download"))
                  .first()
                  .queryItems()
                  .queryItemValue(QStringLiteral("after_id")),
              QStringLiteral("0"));
    for (int serverId = 1; serverId <= 14; ++serverId) {
        SCOPED_TRACE(serverId);
        // The join ties the customer's mobile number to a synced queue row with its server id. A
        // result of 0 means a lost customer or link, and 2 a customer applied twice.
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM customers c JOIN offline_sync_queue q ON "
                                            "q.entity = 'customer' AND q.local_id = c.id AND q.server_id = ? "
                                            "AND q.status = 'synced' WHERE c.mobile = ?"),
                             {serverId, QString::number(9100000000LL + serverId)})
                      .toLongLong(),
                  1);
    }
    // The total also catches a customer without any queue row, which the join above would not see.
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
    // An ordinary local edit must turn the synced row into a pending one. This would fail if the
    // mark for applying a download still kept local changes from being recorded.
    update(*db, QStringLiteral("customers"), {{QStringLiteral("name"), QStringLiteral("Edited after the download")}},
           QStringLiteral("id = ?"), {downloaded});
    EXPECT_EQ(rowStatus(downloaded), QStringLiteral("pending"));
}

TEST_F(EntityDownloadCycleTest, APageWhoseEngineAndFileClosedBetweenBatchesStopsThereTouchingNeither)
{
    server->answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"),
                   FakeAnswer::json(200, {{"entities", {"customer"}}, {"download", true}}));
    server->answer("GET", QStringLiteral("api/v1/offline-sync/download"), FakeAnswer::json(200, customerPage(12)));
    DownloadPageRunner::Options options;
    // Twelve customers in batches of four make three batches, so two are still to come when the
    // first one reports.
    options.maxBatchItems = 4;
    options.batchMilliseconds = 600000;
    int batches = 0;
    // The hook runs inside the page's own work, so it does not close anything itself. The zero
    // timer puts the closing off to a later turn of the event loop, after the hook has returned.
    options.batchFinished = [&](qint64) {
        // The program ends before the next batch runs: the engine closes,
        // then the data file.
        if (++batches == 1)
            QTimer::singleShot(0, qApp, [this] {
                controller.reset();
                helper().closeDatabase();
            });
    };
    controller->stores().setEntityDownloads(std::make_shared<OfflineEntityDownloads>(options));
    DataConnectionMode(modePath).write(true);
    ASSERT_TRUE(controller->loadConnectionMode());
    // The test starts the session and turns the event loop itself, because the controller is
    // destroyed while its page is under way.
    controller->connectSession(config(), serverSession());
    QDeadlineTimer deadline(erp::test::kGenerousWaitMs);
    // The loop ends when the timer has reset the controller. The deadline keeps a page that never
    // finishes a batch from hanging the test, and the assertion below then reports it.
    while (controller && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(controller);
    // The page's next batch comes up after the close.
    ASSERT_TRUE(erp::test::drainEvents());

    EXPECT_EQ(batches, 1);
    // The file was closed by the timer, so the pointer is taken anew from the helper before
    // anything is read.
    db = &helper().database();
    // The first batch of four was committed and stays. The cursor was not moved, so a later cycle
    // would ask for the page again.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong(), 4);
    const Row state = OfflineDownloadStore(*db).state(QStringLiteral("customer"));
    EXPECT_EQ(state.value(QStringLiteral("cursor")).toLongLong(), 0);
    EXPECT_TRUE(state.value(QStringLiteral("last_completed")).toString().isEmpty());
}

} // namespace
} // namespace erp::test
