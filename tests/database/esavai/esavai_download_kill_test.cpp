// A process killed while it applies a page of E-Sevai bills leaves each bill
// wholly applied or untouched, no cursor and the download flag at 0; the page
// applied again ends as an uninterrupted run.
#include "database/esavai/esavai_download_store.h"
#include "support/child_process.h"

#include "../sync/sync_fixture.h"

#include <QFile>

#include <unistd.h>

namespace erp::test {
namespace {

using Json = nlohmann::ordered_json;

const QString kServerAddress = QStringLiteral("https://erp.example.in/");

// Builds one page of bills 1 to 100 whose amounts follow from the id: bill 7 has 7 copies at 2.0,
// so its total is 14.0, and the free Bind line adds 0.0. Two lines per bill let the test spot a
// bill whose lines were only partly written.
Json pageFor(const std::string &device)
{
    Json items = Json::array();
    for (int id = 1; id <= 100; ++id) {
        const Json data{
            {"id", id},
            {"bill_number", "SRV-" + std::to_string(id)},
            {"bill_type", "XEROX"},
            {"branch", "Kelvanur"},
            {"customer_id", nullptr},
            {"customer_name", ""},
            {"customer_mobile", ""},
            {"bill_date", "2026-06-01"},
            {"subtotal", 2.0 * id},
            {"cash_use", 0.0},
            {"cash_in", 2.0 * id},
            {"service_income", 2.0 * id},
            {"grand_total", 2.0 * id},
            {"received_amount", 2.0 * id},
            {"balance_amount", 0.0},
            {"payment_mode", "Cash"},
            {"payment_status", "PAID"},
            {"remarks", ""},
            {"bill_status", "ACTIVE"},
            {"items",
             Json::array(
                 {Json{{"bill_id", id},
                       {"item_name", "Copy"},
                       {"quantity", id},
                       {"unit_price", 2.0},
                       {"total", 2.0 * id}},
                  Json{
                      {"bill_id", id}, {"item_name", "Bind"}, {"quantity", 1}, {"unit_price", 0.0}, {"total", 0.0}}})}};
        items.push_back(Json{{"server_id", id},
                             {"version", std::string(64, 'b')},
                             {"content_hash", std::string(64, 'c')},
                             {"proof", std::string(64, 'a')},
                             {"data", data}});
    }
    // The device id has to be the one held by the database that receives the page, so both callers
    // read it from offline_sync_meta first.
    return Json{{"protocol", 1},  {"entity", "esavai"}, {"server_user_id", 70}, {"device_id", device},
                {"items", items}, {"next_id", 0},       {"upper_id", 100},      {"complete", true}};
}

// Applies the page to ERP_TEST_DB and stops dead when asked about bill
// ERP_TEST_STOP_AT, its batch still open.
int applyUntilKilled()
{
    auto db = Database::open(qEnvironmentVariable("ERP_TEST_DB"));
    const std::string device =
        db->scalar(QStringLiteral("SELECT device_id FROM offline_sync_meta WHERE id = 1")).toString().toStdString();
    // An unset or unreadable number gives 0, which the counter never equals because its first
    // value is 1; apply would then run to its end and the ready file would never appear.
    const int stopAt = qEnvironmentVariableIntValue("ERP_TEST_STOP_AT");
    int asked = 0;
    EsavaiDownloadStore::apply(
        *db, pageFor(device),
        [&asked, stopAt] {
            // The question comes before each bill, so the 70th is asked with 69 bills handled and
            // bill 70 not begun. The callback does not return from there, which holds apply in
            // mid-page; the empty ready file tells the parent that this point is reached.
            if (++asked == stopAt) {
                QFile ready(qEnvironmentVariable("ERP_TEST_READY"));
                ready.open(QIODevice::WriteOnly);
                ready.close();
                // pause returns once a signal handler has run, so the loop puts the process back
                // to sleep until the parent kills it.
                for (;;)
                    ::pause();
            }
            return true;
        },
        kServerAddress, 1, 70);
    return 1;
}

// Initialising this constant registers the role as a side effect. The string must equal the one
// given to ChildProcess in the test.
const bool kRole = ChildProcess::addRole("apply-esavai-until-killed", applyUntilKilled);

class EsavaiDownloadKillTest : public SyncFixture {};

TEST_F(EsavaiDownloadKillTest, KilledMidPageLeavesWholeBillsAndTheNextRunCompletes)
{
    const QString path = testHome() + QStringLiteral("/killed.db");
    db.reset();
    db = openFresh(QStringLiteral("killed.db"));
    exec(QStringLiteral("UPDATE offline_sync_meta SET endpoint = ?, download_user = 70, download_local_user = 1 "
                        "WHERE id = 1"),
         {kServerAddress});
    const std::string device =
        text(QStringLiteral("SELECT device_id FROM offline_sync_meta WHERE id = 1")).toStdString();
    db.reset();
    const QString ready = testHome() + QStringLiteral("/killed-ready");
    {
        ChildProcess child(
            QStringLiteral("apply-esavai-until-killed"), testHome(),
            {{"ERP_TEST_DB", path.toUtf8()}, {"ERP_TEST_STOP_AT", "70"}, {"ERP_TEST_READY", ready.toUtf8()}});
        ASSERT_TRUE(waitForFile(ready, 30000));
        child.kill();
    }
    db = Database::open(path);
    const qint64 applied = number(QStringLiteral("SELECT COUNT(*) FROM esavai_bills"));
    // Bill 70 was never begun, so at most 69 bills can be stored; those in the open batch are lost
    // too, which is why no exact number is expected.
    EXPECT_LT(applied, 70);
    for (int id = 1; id <= 100; ++id) {
        SCOPED_TRACE(id);
        const qint64 bills = number(QStringLiteral("SELECT COUNT(*) FROM esavai_bills WHERE bill_number = ?"),
                                    {QStringLiteral("SRV-%1").arg(id)});
        const qint64 lines = number(QStringLiteral("SELECT COUNT(*) FROM esavai_bill_items i JOIN esavai_bills b ON "
                                                   "b.id = i.bill_id WHERE b.bill_number = ?"),
                                    {QStringLiteral("SRV-%1").arg(id)});
        const qint64 mapped =
            number(QStringLiteral("SELECT COUNT(*) FROM esavai_download_map WHERE server_id = ?"), {id});
        // A missing bill must show 0 in all three counts, a stored one 1 bill, 2 lines and 1 map
        // row. Any other mix means that a bill was split.
        EXPECT_EQ(lines, 2 * bills);
        EXPECT_EQ(mapped, bills);
        // Bills go in by page order, so the survivors form an unbroken run from 1: with 50 stored,
        // SRV-50 exists and SRV-51 does not.
        EXPECT_EQ(bills, id <= applied ? 1 : 0);
    }
    EXPECT_EQ(number(QStringLiteral("SELECT applying_download FROM offline_sync_meta")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_download_state WHERE entity = 'esavai'")), 0);

    // The same page without a callback runs to its end. Bills stored before the kill must be
    // recognised and not added twice, or the counts would pass 100 and 200.
    EsavaiDownloadStore::apply(*db, pageFor(device), {}, kServerAddress, 1, 70);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM esavai_bills")), 100);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM esavai_bill_items")), 200);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_download_issues")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE entity = 'esavai'")), 0);
    // Local edits are still recorded after the kill.
    exec(QStringLiteral("INSERT INTO esavai_bills (bill_number, bill_type, bill_date) VALUES ('LOCAL-1', 'XEROX', "
                        "'2026-06-02')"));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE entity = 'esavai' AND "
                                    "status = 'pending'")),
              1);
    Q_UNUSED(kRole);
}

} // namespace
} // namespace erp::test
