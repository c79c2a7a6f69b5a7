/*
 * Checks how changes to E-Sevai bills reach the upload queue and how one bill is turned into JSON
 * for upload. The tests write bills, lines and receipts, and the triggers set up by
 * EsavaiSchema::ensureTables are expected to mark the bill's queue row pending and raise its
 * revision. EsavaiUploadStore::contents then reads the bill inside a transaction, with its lines
 * and receipts, and refuses while the receipts don't cover the amount received. The two halves
 * share the bill id, which a receipt stores as a negative number shifted by kOffset.
 */
#include "database/esavai/esavai_upload_store.h"
#include "database/sync/sync_dependency_pending.h"

#include "../sync/sync_fixture.h"
#include "database/schema/esavai_schema.h"

namespace erp::test {
namespace {

using Json = nlohmann::ordered_json;

// A receipt points to E-Sevai bill n by storing -kOffset - n in bill_id, so bill 5 is -kOffset -
// 5. Positive values stay free for other bills in the same column.
constexpr qint64 kOffset = EsavaiUploadStore::kReceiptOffset;

// Row builders and queue readers for the tests below. Each builder returns the value given by
// insert, which the tests use as the row's id.
class EsavaiUploadTest : public SyncFixture {
protected:
    // The total is fixed at 100, and with received left at 0 the bill has no receipts to wait for.
    // A test that needs contents to wait must pass a received amount.
    qint64 bill(const QString &number, const QVariant &customerId = QVariant(), double received = 0.0)
    {
        return insert(QStringLiteral("esavai_bills"), {{QStringLiteral("bill_number"), number},
                                                       {QStringLiteral("bill_type"), QStringLiteral("ESAVAI")},
                                                       {QStringLiteral("bill_date"), QStringLiteral("2026-05-02")},
                                                       {QStringLiteral("customer_id"), customerId},
                                                       {QStringLiteral("grand_total"), 100.0},
                                                       {QStringLiteral("received_amount"), received}});
    }
    // Adds one line priced 10. The bill's own total isn't adjusted, so lines and grand_total
    // needn't agree in these tests.
    qint64 line(qint64 billId, const QString &name)
    {
        return insert(QStringLiteral("esavai_bill_items"), {{QStringLiteral("bill_id"), billId},
                                                            {QStringLiteral("item_name"), name},
                                                            {QStringLiteral("quantity"), 1},
                                                            {QStringLiteral("unit_price"), 10.0},
                                                            {QStringLiteral("total"), 10.0}});
    }
    // Takes billRef as the raw column value, so callers can pass shifted, ordinary or null
    // references. A customerId of 0 means no customer was given.
    qint64 receipt(const QVariant &billRef, double amount, qint64 customerId = 0)
    {
        // The walk-in customer is inserted before the payment because the payment row stores its
        // id.
        if (customerId == 0) {
            customerId = insert(QStringLiteral("customers"), {{QStringLiteral("name"), QStringLiteral("Walk-in")},
                                                              {QStringLiteral("mobile"), QString()}});
        }
        return insert(QStringLiteral("customer_payments"),
                      {{QStringLiteral("customer_id"), customerId},
                       {QStringLiteral("bill_id"), billRef},
                       {QStringLiteral("amount"), amount},
                       {QStringLiteral("payment_date"), QStringLiteral("2026-05-02")},
                       {QStringLiteral("receipt_number"), QStringLiteral("REC-%1").arg(queueCount() + amount)}});
    }
    // The revision counts changes: 1 when the bill is first queued, then one more for each tracked
    // change. Tests compare it to show that a change was counted even where the status stays the
    // same.
    qint64 revision(qint64 billId) const
    {
        return queueRow(QStringLiteral("esavai"), billId).value(QStringLiteral("revision")).toLongLong();
    }
    QString status(qint64 billId) const
    {
        return queueRow(QStringLiteral("esavai"), billId).value(QStringLiteral("status")).toString();
    }
};

TEST_F(EsavaiUploadTest, TablesAndTriggersComeOnceBothSidesExist)
{
    // Counts schema objects by type and name pattern. In LIKE an underscore matches any single
    // character, so the pattern is slightly looser than it looks.
    const auto names = [this](const QString &type, const QString &like) {
        return number(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = ? AND name LIKE ?"),
                      {type, like});
    };
    EXPECT_EQ(names(QStringLiteral("trigger"), QStringLiteral("live_esavai_%")), 9);
    for (const char *table : {"esavai_bills", "esavai_bill_items", "esavai_expenses", "developer_products",
                              "developer_leads", "developer_followups", "developer_sales", "developer_licenses"})
        EXPECT_TRUE(db->tableExists(QLatin1String(table))) << table;

    // Twice changes nothing and keeps the rows.
    const qint64 kept = bill(QStringLiteral("ESV-00001"));
    // Joins the SQL of the whole schema into one string, so a table, index or trigger that was
    // added, dropped or reworded by the second run would show as a difference.
    const QString schemaBefore = text(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master"));
    db->transaction([](Transaction &txn) { EsavaiSchema::ensureTables(txn); });
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")), schemaBefore);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM esavai_bills WHERE id = ?"), {kept}), 1);

    // Product names differing only in case and blanks collide.
    insert(QStringLiteral("developer_products"), {{QStringLiteral("product_name"), QStringLiteral("billing app")}});
    // The name is stored with other capitals and a blank on each side, so a plain unique column
    // would accept it. The rejection shows that uniqueness is judged on the trimmed name without
    // regard to case.
    EXPECT_ANY_THROW(insert(QStringLiteral("developer_products"),
                            {{QStringLiteral("product_name"), QStringLiteral(" Billing App ")}}));
}

TEST_F(EsavaiUploadTest, WithoutTheOutboxNoTriggersUntilItExists)
{
    // A separate database is used because the fixture's own one already has the outbox tables and
    // therefore the triggers.
    auto bare = Database::open(testHome() + QStringLiteral("/bare.db"));
    bare->transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY)"));
        txn.execute(QStringLiteral("CREATE TABLE customer_payments (id INTEGER PRIMARY KEY, bill_id INTEGER)"));
        EsavaiSchema::ensureTables(txn);
    });
    const auto triggers = [&bare] {
        return bare->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")).toLongLong();
    };
    // The first run creates the E-Sevai tables but no triggers, since the queue and meta tables
    // they would use don't exist yet.
    EXPECT_EQ(triggers(), 0);
    // The order matters here: the bill goes in first, then the outbox tables, and only then does
    // ensureTables run again. The bill is therefore older than the triggers.
    bare->transaction([](Transaction &txn) {
        txn.execute(
            QStringLiteral("INSERT INTO esavai_bills (bill_number, bill_type, bill_date) VALUES ('E1', 'X', 'd')"));
        txn.execute(QStringLiteral("CREATE TABLE offline_sync_meta (id INTEGER PRIMARY KEY, applying_download INTEGER "
                                   "NOT NULL DEFAULT 0)"));
        // This single row holds the applying_download flag, left at its default of 0, so the
        // triggers aren't silenced and the empty queue checked below has another cause.
        txn.execute(QStringLiteral("INSERT INTO offline_sync_meta (id) VALUES (1)"));
        txn.execute(QStringLiteral("CREATE TABLE offline_sync_queue (entity TEXT, local_id INTEGER, revision INTEGER "
                                   "NOT NULL DEFAULT 1, baseline INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL "
                                   "DEFAULT 'pending')"));
        EsavaiSchema::ensureTables(txn);
    });
    EXPECT_EQ(triggers(), 9);
    // The bill made before the triggers has no row, and its edits add none.
    bare->transaction([](Transaction &txn) { txn.execute(QStringLiteral("UPDATE esavai_bills SET remarks = 'x'")); });
    EXPECT_EQ(bare->scalar(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue")).toLongLong(), 0);
}

TEST_F(EsavaiUploadTest, TriggersFollowBillLinesAndReceipts)
{
    const qint64 first = bill(QStringLiteral("ESV-00001"));
    const qint64 second = bill(QStringLiteral("ESV-00002"));
    EXPECT_EQ(status(first), QStringLiteral("pending"));
    EXPECT_EQ(revision(first), 1);
    EXPECT_EQ(queueRow(QStringLiteral("esavai"), first).value(QStringLiteral("baseline")).toLongLong(), 0);
    // Both rows are put back to synced, so a later pending status can only come from the change
    // under test.
    markSynced(QStringLiteral("esavai"), first);
    markSynced(QStringLiteral("esavai"), second);

    // Adding a line counts as a change to its bill, which takes the revision from 1 to 2.
    const qint64 item = line(first, QStringLiteral("Aadhaar print"));
    EXPECT_EQ(status(first), QStringLiteral("pending"));
    EXPECT_EQ(revision(first), 2);
    markSynced(QStringLiteral("esavai"), first);
    // A line moved to the second bill re-pends only the bill it names now.
    exec(QStringLiteral("UPDATE esavai_bill_items SET bill_id = ? WHERE id = ?"), {second, item});
    EXPECT_EQ(status(first), QStringLiteral("synced"));
    EXPECT_EQ(status(second), QStringLiteral("pending"));
    markSynced(QStringLiteral("esavai"), second);

    // Receipts: only references of E-Sevai bills 1 to 999999999 count.
    for (const QVariant &other :
         {QVariant(-kOffset), QVariant(-2 * kOffset), QVariant(-2 * kOffset - 5), QVariant(qint64(12)), QVariant()}) {
        // Taken as bill ids, the shifted values give 0, kOffset and kOffset + 5, just below and
        // above the accepted range. The other two are an ordinary positive reference and no
        // reference at all.
        receipt(other, 5.0);
    }
    EXPECT_EQ(status(first), QStringLiteral("synced"));
    EXPECT_EQ(status(second), QStringLiteral("synced"));
    const qint64 paid = receipt(-kOffset - first, 40.0);
    EXPECT_EQ(status(first), QStringLiteral("pending"));
    markSynced(QStringLiteral("esavai"), first);
    // Moving the receipt behaves like moving a line: the bill named after the update is queued
    // again, and the one it left stays synced.
    exec(QStringLiteral("UPDATE customer_payments SET bill_id = ? WHERE id = ?"), {-kOffset - second, paid});
    EXPECT_EQ(status(first), QStringLiteral("synced"));
    EXPECT_EQ(status(second), QStringLiteral("pending"));
    markSynced(QStringLiteral("esavai"), second);
    // 77 is outside the shifted range, so after this update the receipt names no E-Sevai bill and
    // nothing is queued.
    exec(QStringLiteral("UPDATE customer_payments SET bill_id = 77 WHERE id = ?"), {paid});
    EXPECT_EQ(status(second), QStringLiteral("synced"));

    // Review and conflict keep their status but count the change.
    exec(QStringLiteral("UPDATE offline_sync_queue SET status = 'review' WHERE entity = 'esavai' AND local_id = ?"),
         {first});
    // Kept as the starting point for two checks: one edit adds exactly 1, and the silent edit at
    // the end adds nothing.
    const qint64 before = revision(first);
    exec(QStringLiteral("UPDATE esavai_bills SET remarks = 'checked' WHERE id = ?"), {first});
    EXPECT_EQ(status(first), QStringLiteral("review"));
    EXPECT_EQ(revision(first), before + 1);

    // Deleting a bill sends its row to review for good.
    exec(QStringLiteral("DELETE FROM esavai_bill_items WHERE bill_id = ?"), {second});
    exec(QStringLiteral("DELETE FROM esavai_bills WHERE id = ?"), {second});
    EXPECT_EQ(status(second), QStringLiteral("review"));

    // Written by the download side: silent.
    exec(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1 WHERE id = 1"));
    const qint64 downloaded = bill(QStringLiteral("ESV-00003"));
    exec(QStringLiteral("UPDATE esavai_bills SET remarks = 'x' WHERE id = ?"), {first});
    exec(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 0 WHERE id = 1"));
    // The bill inserted under the flag has no queue row at all, not merely one with another
    // status.
    EXPECT_TRUE(queueRow(QStringLiteral("esavai"), downloaded).isEmpty());
    EXPECT_EQ(revision(first), before + 1);
}

TEST_F(EsavaiUploadTest, ContentsCarryTheWholeBillAndWaitForItsReceipts)
{
    const qint64 customer =
        insert(QStringLiteral("customers"), {{QStringLiteral("name"), QStringLiteral("Ravi")},
                                             {QStringLiteral("mobile"), QStringLiteral("9876543210")}});
    const qint64 walkIn = bill(QStringLiteral("ESV-00001"));
    // Reads one bill in its own transaction, so each call sees the rows as the previous statements
    // left them.
    const auto contents = [this](qint64 id) {
        return db->transaction([id](Transaction &txn) { return EsavaiUploadStore::contents(txn, id); });
    };
    const Json plain = contents(walkIn);
    // With no lines or receipts both keys are still present as empty arrays, not null or missing.
    EXPECT_EQ(plain["_payments"], Json::array());
    EXPECT_EQ(plain["items"], Json::array());
    EXPECT_EQ(plain["bill_number"], "ESV-00001");
    EXPECT_EQ(plain["grand_total"], 100.0);

    // The bill claims 100.0 received, so contents has to find receipts adding up to that before it
    // will return anything.
    const qint64 owed = bill(QStringLiteral("ESV-00002"), customer, 100.0);
    line(owed, QStringLiteral("Print"));
    line(owed, QStringLiteral("Scan"));
    receipt(-kOffset - owed, 60.0, customer);
    // This receipt belongs to the other bill and must not be counted. If it were, the sum would be
    // 60 + 39.99 + 1 = 100.99 and the bill would no longer wait.
    receipt(-kOffset - walkIn, 1.0, customer);
    const qint64 last = receipt(-kOffset - owed, 39.99, customer);
    try {
        // The receipts add up to 99.99, which is 0.01 short of 100, and that is already enough to
        // make the bill wait.
        contents(owed);
        ADD_FAILURE() << "a bill whose receipts fall short must wait";
    } catch (const SyncDependencyPending &waiting) {
        EXPECT_EQ(waiting.message(), QStringLiteral("Waiting for complete E-Sevai receipt details to download"));
    }
    // The sum becomes 99.996. The missing 0.004 is accepted, so the comparison allows for less
    // than a hundredth of difference.
    exec(QStringLiteral("UPDATE customer_payments SET amount = 39.996 WHERE id = ?"), {last});
    const Json whole = contents(owed);
    // The sizes are asserted because indexing a const JSON array past its end is undefined.
    ASSERT_EQ(whole["items"].size(), 2u);
    EXPECT_EQ(whole["items"][1]["item_name"], "Scan");
    ASSERT_EQ(whole["_payments"].size(), 2u);
    // The payment keeps the shifted negative reference as stored; it isn't turned back into the
    // plain bill id.
    EXPECT_EQ(whole["_payments"][0]["bill_id"], -kOffset - owed);
    EXPECT_EQ(whole["customer_id"], customer);

    exec(QStringLiteral("DELETE FROM esavai_bill_items WHERE bill_id = ?"), {walkIn});
    exec(QStringLiteral("DELETE FROM esavai_bills WHERE id = ?"), {walkIn});
    // A missing bill raises StateError and not SyncDependencyPending, because waiting for more
    // downloads wouldn't bring it back.
    try {
        contents(walkIn);
        ADD_FAILURE() << "a deleted bill must fail";
    } catch (const StateError &gone) {
        EXPECT_EQ(gone.toString(), QStringLiteral("Bad state: E-Sevai bill was deleted; review required"));
    }
}

} // namespace
} // namespace erp::test
