/*
 * Runs whole sync cycles against the fake company server with the serial inventory applier that
 * ships with the services, and reads the result back from the database. SetUp ties a local product
 * to server id 500, and page() builds a snapshot for that same id. The server's answer has to be
 * registered before connect(), because connect() runs the first cycle to its end. The two tests
 * differ in the device id the page carries.
 */
#include "services/sync/serial_inventory_page_applier.h"

#include "support/serial_inventory_rows.h"
#include "sync_controller_fixture.h"
#include "sync_download_doubles.h"

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

const QString kSerialPath = QStringLiteral("api/v1/offline-sync/serial-inventory");

class SerialInventoryCycleTest : public SyncControllerFixture {
protected:
    void SetUp() override
    {
        SyncControllerFixture::SetUp();
        controller->stores().setEntityDownloads(std::make_shared<RecordingEntityStore>());
        controller->stores().setSerialInventory(std::make_shared<SerialInventoryPageApplier>());
        // Takes the place of the base fixture's capabilities answer. The empty entities list
        // leaves no entity stream to fetch, so the serial page is the only data this cycle brings.
        server->answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"),
                       FakeAnswer::json(200, {{"download", true},
                                              {"entities", json::array()},
                                              {"serial_inventory_download", true},
                                              {"serial_issue_download", true}}));
        product = insert(*db, QStringLiteral("products"),
                         {{QStringLiteral("name"), QStringLiteral("Dome camera")}, {QStringLiteral("stock"), 0}});
        // Makes the product look already uploaded: local_id leads to server id 500, and its row no
        // longer waits for upload. The version of 64 'a' is the one page() sends as
        // product_version, so both sides agree.
        execute(*db,
                QStringLiteral("UPDATE offline_sync_queue SET status = 'synced', server_id = 500, server_version = ? "
                               "WHERE entity = 'product' AND local_id = ?"),
                {QString(64, QLatin1Char('a')), product});
    }

    // The stock of 3 matches the serials DC-1 to DC-3, and next_id 40 is the cursor expected after
    // the page is applied.
    json page(const std::string &device) const
    {
        json serials = json::array();
        for (int i = 1; i <= 3; ++i) {
            serials.push_back(serialObject(i, "DC-" + std::to_string(i), 500));
        }
        json snapshot = {{"product_id", 500},
                         {"product_version", std::string(64, 'a')},
                         {"version", std::string(64, 'c')},
                         {"proof", std::string(64, 'd')},
                         {"stock", 3},
                         {"serials", serials}};
        return {{"protocol", 2},
                {"entity", "serial-inventory"},
                {"items", json::array({snapshot})},
                {"next_id", 40},
                {"upper_id", 90},
                {"complete", false},
                {"server_user_id", 7},
                {"device_id", device}};
    }

    QVariant cursor() const
    {
        return db->scalar(
            QStringLiteral("SELECT cursor FROM offline_download_state WHERE entity = 'serial-inventory'"));
    }
    qint64 serials() const
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM product_serials WHERE product_id = ?"), {product})
            .toLongLong();
    }

    qint64 product = 0;
};

TEST_F(SerialInventoryCycleTest, TheCycleAppliesTheServersSerialsThenMovesTheCursor)
{
    server->answer("GET", kSerialPath, FakeAnswer::json(200, page(deviceId().toStdString())));
    connect();
    ASSERT_EQ(server->requestsTo(kSerialPath).size(), 1);
    EXPECT_EQ(serials(), 3);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {product}).toLongLong(), 3);
    EXPECT_EQ(cursor(), QVariant(qint64(40)));
    // A pending row would mean that the applied serials or the new stock had been queued to go
    // back to the server.
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE status = 'pending'")).toLongLong(), 0);
}

TEST_F(SerialInventoryCycleTest, APageOfAnotherDeviceChangesNothingAndKeepsTheCursor)
{
    server->answer("GET", kSerialPath, FakeAnswer::json(200, page(std::string(48, 'f'))));
    connect();
    ASSERT_EQ(server->requestsTo(kSerialPath).size(), 1);
    EXPECT_EQ(serials(), 0);
    EXPECT_TRUE(cursor().isNull());
    // The page is dropped whole, without even an issue being recorded for it.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM offline_download_issues")).toLongLong(), 0);
}

} // namespace
} // namespace erp::test
