/*
 * Runs the purchase order store against a real SQLite file and checks the values it returns, the
 * texts it refuses with and the rows it leaves behind. The base fixture builds the tables in three
 * committed steps, and its helpers make order and item maps, read rows back, and write rows by
 * plain SQL to reach states that a save would not produce. A refused call goes through a helper
 * that turns the exception into text, so success and failure are compared the same way. A derived
 * fixture adds a flag row and a recording trigger to watch what marking an order received leaves
 * behind. The last test runs the schema step over older table layouts, twice.
 */
#include "database/purchases/purchase_order_store.h"
#include "database/schema/core_schema.h"
#include "database/sqlite/database.h"
#include "support/test_environment.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <functional>

namespace erp {
namespace {

// The texts are compared whole, so rewording one in the store means changing it here too. This one
// is also expected for an id that has no order row, such as 4242 or 999 below.
const QString kNotOpen = QStringLiteral("This purchase order is already received or cancelled.");
// Expected when a bill row points at the order, even while the order's own status still reads
// OPEN.
const QString kBilled = QStringLiteral("A Purchase Bill already exists for this order.");
// One text covers a blank name, a bad quantity and a bad rate, which is why the table of refused
// saves prints a label for each case.
const QString kBadItem = QStringLiteral("Enter valid product, quantity and rate.");
const QString kNoSupplier = QStringLiteral("Select a supplier and add at least one item.");

// Returns the message without its kind. The placeholder text makes a call that wrongly succeeds
// show up as a mismatch; an exception that is not an ErpError passes through and fails the test by
// itself.
QString errorTextOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ErpError &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

// The failure with its kind ("Invalid argument(s): ...").
QString fullFailureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ErpError &error) {
        return error.toString();
    }
    return QStringLiteral("<no failure>");
}

QVariantMap orderMap(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    QVariantMap result;
    // insert replaces, so a key listed twice would keep its last value.
    for (const auto &[key, value] : entries)
        result.insert(QString::fromUtf8(key), value);
    return result;
}

class PurchaseOrderStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests count on an empty file: PO-00001 as the first number and the zero row counts
        // would not hold with rows left from another test.
        db = Database::open(test::testHome() + QStringLiteral("/orders.db"));
        db->transaction([&](Transaction &txn) { CoreSchema::createSalesCoreTables(txn); });
        db->transaction([&](Transaction &txn) { CoreSchema::createPurchaseTables(txn); });
        // This step adds purchase_order_id and the one-bill index to a purchase_bills table it
        // finds, and skips tables that are missing, so it runs after the steps that create the
        // others.
        db->transaction([&](Transaction &txn) { CoreSchema::createPurchaseOrderTables(txn); });
    }

    // A header that save accepts. Each call returns a fresh map, so a test can change or remove
    // one key without touching the next save. The grand total of 1180 is not the sum of the items,
    // and save takes it as it is.
    static QVariantMap header()
    {
        return orderMap({{"supplier_id", 3},
                         {"supplier_name", QStringLiteral("Acme Traders")},
                         {"purchase_date", QStringLiteral("2026-04-02")},
                         {"branch", QStringLiteral("Head Office")},
                         {"grand_total", 1180.0}});
    }
    // Quantity and rate are QVariant so that a test can pass a null or a text. The total stays 200
    // whatever they are: 4 at 50 happens to match it, 3 at 10 does not.
    static QVariantMap item(const char *name, QVariant quantity = 2, QVariant rate = 100.0)
    {
        return orderMap({{"product_id", 11},
                         {"product_name", QString::fromUtf8(name)},
                         {"quantity", quantity},
                         {"purchase_rate", rate},
                         {"total", 200.0}});
    }

    Row order(qint64 id) const
    {
        // value(0) gives an empty row when no order has this id, so a later comparison fails on
        // its text instead of reading past the end.
        return db->rawQuery(QStringLiteral("SELECT * FROM purchase_orders WHERE id = ?"), {id}).value(0);
    }
    // Keeps the order in which the store returns the items, so comparing the list checks their
    // sequence as well as their names.
    QStringList itemNames(qint64 id) const
    {
        QStringList names;
        for (const Row &row : PurchaseOrderStore::items(*db, id))
            names << row.value(QStringLiteral("product_name")).toString();
        return names;
    }
    // Goes around save, which assigns the number and the status itself, to plant numbers and
    // states of the test's choosing.
    void insertOrderNumber(const QString &number, const QString &status)
    {
        erp::test::execute(*db,
                           QStringLiteral("INSERT INTO purchase_orders (purchase_number, purchase_date, order_status) "
                                          "VALUES (?, '2026-04-01', ?)"),
                           {number, status});
    }
    // Writes the bill without touching the order, whose status therefore stays as it was. The
    // order id may be null for a bill that comes from no order.
    void insertBill(const QString &number, const QVariant &orderId)
    {
        erp::test::execute(
            *db,
            QStringLiteral("INSERT INTO purchase_bills (purchase_number, purchase_date, purchase_order_id) "
                           "VALUES (?, '2026-04-03', ?)"),
            {number, orderId});
    }
    QString nextNumber() const { return PurchaseOrderStore::nextNumber(*db); }

    std::unique_ptr<Database> db;
};

// The next number is one above the highest number in use, whatever the status of the order that
// holds it.
TEST_F(PurchaseOrderStoreTest, NumbersNeverRepeatAndIgnoreHandTypedText)
{
    // With no orders at all the count starts at 1.
    EXPECT_EQ(nextNumber(), QStringLiteral("PO-00001"));
    insertOrderNumber(QStringLiteral("PO-00007"), QStringLiteral("RECEIVED"));
    insertOrderNumber(QStringLiteral("PO-00012"), QStringLiteral("CANCELLED"));
    // Neither text may count as a number. Reading 2026 out of the first would give PO-02027, and
    // reading 99 out of the second would give PO-00100.
    insertOrderNumber(QStringLiteral("PO-2026-A"), QStringLiteral("OPEN"));
    insertOrderNumber(QStringLiteral("Manual 99"), QStringLiteral("OPEN"));
    // The highest usable number is 12, so 13 follows. Counting the four rows would give 5, and
    // filling the first gap would give 1.
    EXPECT_EQ(nextNumber(), QStringLiteral("PO-00013"));
    // Five digits are a minimum width and not a limit: 99999 + 1 is written with six digits.
    insertOrderNumber(QStringLiteral("PO-99999"), QStringLiteral("OPEN"));
    EXPECT_EQ(nextNumber(), QStringLiteral("PO-100000"));
}

// A header may arrive with payment fields and with values that belong to the store. The save must
// succeed all the same, drop what is no order column and set the protected values itself.
TEST_F(PurchaseOrderStoreTest, SaveKeepsOnlyOrderColumnsAndOpensTheOrder)
{
    QVariantMap h = header();
    h.insert(QStringLiteral("payment_mode"), QStringLiteral("Cash"));
    h.insert(QStringLiteral("paid_amount"), 500.0);
    h.insert(QStringLiteral("balance_amount"), 680.0);
    // From here on the caller tries to set what the store decides: status, number, id and creation
    // time. The checks after the save show that none of the four values gets through.
    h.insert(QStringLiteral("order_status"), QStringLiteral("RECEIVED"));
    h.insert(QStringLiteral("purchase_number"), QStringLiteral("PO-77777"));
    h.insert(QStringLiteral("id"), 99);
    h.insert(QStringLiteral("created_at"), QStringLiteral("yesterday"));
    // A key with a quote in it would break the SQL if it were used as a column name, so unknown
    // keys have to be dropped before the statement is built.
    h.insert(QStringLiteral("weird\"column"), 1);

    QVariantMap free = item("Cable", 1, 0.0); // a free item is allowed
    QVariantMap counted = item("Switch", 4, 50.0);
    // The unit is trimmed and brought to one spelling: " pcs " is stored as NOS and "box" as BOX.
    counted.insert(QStringLiteral("unit"), QStringLiteral(" pcs "));
    // Item maps are filtered like the header. The list is no obstacle to the save, and the foreign
    // order id 555 gives way to the id of the order being saved.
    counted.insert(QStringLiteral("serial_entries"), QVariantList{});
    counted.insert(QStringLiteral("purchase_order_id"), 555);
    counted.insert(QStringLiteral("id"), 555);
    QVariantMap boxed = item("Screws", 3, 10.0);
    boxed.insert(QStringLiteral("unit"), QStringLiteral("box"));

    const qint64 id = PurchaseOrderStore::save(*db, h, {free, counted, boxed});
    EXPECT_NE(id, 99);
    const Row stored = order(id);
    EXPECT_EQ(stored.value(QStringLiteral("purchase_number")).toString(), QStringLiteral("PO-00001"));
    EXPECT_EQ(stored.value(QStringLiteral("order_status")).toString(), QStringLiteral("OPEN"));
    EXPECT_EQ(stored.value(QStringLiteral("supplier_name")).toString(), QStringLiteral("Acme Traders"));
    // Checks just that the caller's text was not kept.
    EXPECT_NE(stored.value(QStringLiteral("created_at")).toString(), QStringLiteral("yesterday"));

    const Rows items = PurchaseOrderStore::items(*db, id);
    // An ASSERT, because at(0) further down needs the rows to be there.
    ASSERT_EQ(items.size(), 3);
    QStringList units;
    for (const Row &row : items) {
        units << row.value(QStringLiteral("unit")).toString();
        EXPECT_EQ(row.value(QStringLiteral("purchase_order_id")).toLongLong(), id);
    }
    // The first NOS is the default for Cable, which names no unit; the second comes from " pcs "
    // and BOX from "box".
    EXPECT_EQ(units, (QStringList{QStringLiteral("NOS"), QStringLiteral("NOS"), QStringLiteral("BOX")}));
    EXPECT_EQ(itemNames(id),
              (QStringList{QStringLiteral("Cable"), QStringLiteral("Switch"), QStringLiteral("Screws")}));
    EXPECT_EQ(items.at(0).value(QStringLiteral("purchase_rate")).toDouble(), 0.0);
}

TEST_F(PurchaseOrderStoreTest, RefusedSavesWriteNothing)
{
    // A null supplier and a missing supplier key are separate cases, since a check for the key
    // alone would let the null through.
    QVariantMap nullSupplier = header();
    nullSupplier.insert(QStringLiteral("supplier_id"), QVariant());
    QVariantMap noSupplier = header();
    noSupplier.remove(QStringLiteral("supplier_id"));
    // The key is removed here because passing QVariant() to item would leave it present with a
    // null value, which is a case of its own.
    QVariantMap noRate = item("Cable");
    noRate.remove(QStringLiteral("purchase_rate"));
    QVariantMap noQuantity = item("Cable");
    noQuantity.remove(QStringLiteral("quantity"));

    // One save that must be refused. Apart from the fault named by the label the input is meant to
    // be acceptable, so the message shows which rule stopped it.
    struct Case {
        const char *label;
        QVariantMap header;
        Rows items;
        QString message;
    };
    // A rate of 0 is allowed elsewhere, so the absent, null and text rates show that a missing or
    // unreadable rate is not taken for zero. In the case with a bad second item the first one is
    // good, and it must not be left behind either.
    const std::vector<Case> cases = {
        {"no items", header(), {}, kNoSupplier},
        {"null supplier", nullSupplier, {item("Cable")}, kNoSupplier},
        {"no supplier", noSupplier, {item("Cable")}, kNoSupplier},
        {"zero quantity", header(), {item("Cable", 0)}, kBadItem},
        {"negative quantity", header(), {item("Cable", -2)}, kBadItem},
        {"absent quantity", header(), {noQuantity}, kBadItem},
        {"absent rate", header(), {noRate}, kBadItem},
        {"null rate", header(), {item("Cable", 1, QVariant())}, kBadItem},
        {"negative rate", header(), {item("Cable", 1, -0.5)}, kBadItem},
        {"text rate", header(), {item("Cable", 1, QStringLiteral("abc"))}, kBadItem},
        {"blank name", header(), {item("   ")}, kBadItem},
        {"bad second item", header(), {item("Cable"), item("Cable", 1, -1.0)}, kBadItem},
        {"bad unit",
         header(),
         {orderMap({{"product_name", QStringLiteral("X")},
                    {"quantity", 1},
                    {"purchase_rate", 1.0},
                    {"unit", QStringLiteral("1KG")}})},
         QStringLiteral("Enter a unit using letters, numbers or spaces (maximum 24 characters).")},
    };
    // Bad input is an argument failure, whatever part of it is bad.
    for (const Case &c : cases) {
        EXPECT_EQ(fullFailureOf([&] { PurchaseOrderStore::save(*db, c.header, c.items); }),
                  QStringLiteral("Invalid argument(s): ") + c.message)
            << c.label;
    }
    // Counted once after all the cases, so a row left by any of them shows. Both tables are
    // checked because a header could stay behind without its items.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM purchase_orders")).toLongLong(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM purchase_order_items")).toLongLong(), 0);
}

// Saving with an order id rewrites that order. The number stays, the item list is replaced as a
// whole, and a refused save changes neither header nor items.
TEST_F(PurchaseOrderStoreTest, ResaveKeepsNumberAndReplacesItemsOrChangesNothing)
{
    const qint64 first = PurchaseOrderStore::save(*db, header(), {item("Cable"), item("Plug")});
    const qint64 second = PurchaseOrderStore::save(*db, header(), {item("Lamp")});
    EXPECT_EQ(order(second).value(QStringLiteral("purchase_number")).toString(), QStringLiteral("PO-00002"));

    QVariantMap edited = header();
    // The order already holds PO-00001, so this number must be ignored.
    edited.insert(QStringLiteral("purchase_number"), QStringLiteral("PO-00050"));
    edited.insert(QStringLiteral("notes"), QStringLiteral("Call before delivery"));
    EXPECT_EQ(PurchaseOrderStore::save(*db, edited, {item("Switch")}, first), first);
    EXPECT_EQ(order(first).value(QStringLiteral("purchase_number")).toString(), QStringLiteral("PO-00001"));
    EXPECT_EQ(order(first).value(QStringLiteral("notes")).toString(), QStringLiteral("Call before delivery"));
    // Cable and Plug are gone: the new list replaces the old one and is not added to it.
    EXPECT_EQ(itemNames(first), QStringList{QStringLiteral("Switch")});
    // Removing the old items must be limited to the order being saved.
    EXPECT_EQ(itemNames(second), QStringList{QStringLiteral("Lamp")});

    // A bad item after the header was rewritten leaves the order as it was.
    QVariantMap later = header();
    later.insert(QStringLiteral("notes"), QStringLiteral("changed"));
    // Bulb is valid and the blank name after it is not, so anything already written for this save
    // has to be undone.
    EXPECT_EQ(errorTextOf([&] { PurchaseOrderStore::save(*db, later, {item("Bulb"), item("", 1)}, first); }), kBadItem);
    EXPECT_EQ(order(first).value(QStringLiteral("notes")).toString(), QStringLiteral("Call before delivery"));
    EXPECT_EQ(itemNames(first), QStringList{QStringLiteral("Switch")});

    PurchaseOrderStore::cancel(*db, second);
    // A cancelled order can no longer be edited, though its row and items still exist.
    EXPECT_EQ(errorTextOf([&] { PurchaseOrderStore::save(*db, header(), {item("Lamp")}, second); }), kNotOpen);
    // An unknown id is refused and does not turn into a new order.
    EXPECT_EQ(errorTextOf([&] { PurchaseOrderStore::save(*db, header(), {item("Lamp")}, 4242); }), kNotOpen);
    EXPECT_EQ(itemNames(second), QStringList{QStringLiteral("Lamp")});
}

TEST_F(PurchaseOrderStoreTest, OnlyOpenUnbilledOrdersPassTheOpenCheck)
{
    const qint64 open = PurchaseOrderStore::save(*db, header(), {item("Cable")});
    const qint64 billed = PurchaseOrderStore::save(*db, header(), {item("Cable")});
    const qint64 lowerCase = PurchaseOrderStore::save(*db, header(), {item("Cable")});
    // Set by plain SQL, since a save writes OPEN in capitals. The status is compared exactly, so
    // lower case does not pass as open.
    erp::test::execute(*db, QStringLiteral("UPDATE purchase_orders SET order_status = 'open' WHERE id = ?"),
                       {lowerCase});
    // This order keeps the status OPEN but has a bill, so the status alone would let it pass.
    insertBill(QStringLiteral("PUR-00001"), billed);

    // requireOpen needs a running transaction. The exception leaves that transaction before
    // errorTextOf catches it, so each check ends its own transaction and the next one starts
    // fresh.
    const auto check = [&](qint64 id) {
        return errorTextOf(
            [&] { db->transaction([&](Transaction &txn) { PurchaseOrderStore::requireOpen(txn, id); }); });
    };
    EXPECT_EQ(check(open), QStringLiteral("<no failure>"));
    EXPECT_EQ(check(billed), kBilled);
    EXPECT_EQ(check(lowerCase), kNotOpen);
    // No order has this id, and that counts as not open.
    EXPECT_EQ(check(999), kNotOpen);

    // Cancelling an order that already has its bill fails though it still reads OPEN.
    EXPECT_EQ(errorTextOf([&] { PurchaseOrderStore::cancel(*db, billed); }), kBilled);
    EXPECT_EQ(order(billed).value(QStringLiteral("order_status")).toString(), QStringLiteral("OPEN"));

    // Cancelling changes the status and keeps the row and its items, so the order can still be
    // read.
    PurchaseOrderStore::cancel(*db, open);
    EXPECT_EQ(order(open).value(QStringLiteral("order_status")).toString(), QStringLiteral("CANCELLED"));
    EXPECT_EQ(itemNames(open), QStringList{QStringLiteral("Cable")});
    // A second cancel is refused and not silently accepted.
    EXPECT_EQ(errorTextOf([&] { PurchaseOrderStore::cancel(*db, open); }), kNotOpen);
}

// The rule sits in the database itself: these bills are written by plain SQL, without the store's
// open check.
TEST_F(PurchaseOrderStoreTest, OneBillPerOrderWhateverPathWritesIt)
{
    const qint64 id = PurchaseOrderStore::save(*db, header(), {item("Cable")});
    insertBill(QStringLiteral("PUR-00001"), id);
    EXPECT_THROW(insertBill(QStringLiteral("PUR-00002"), id), DatabaseError);
    // Bills without an order carry null, and nulls do not collide with each other, so there may be
    // several.
    insertBill(QStringLiteral("PUR-00003"), QVariant());
    insertBill(QStringLiteral("PUR-00004"), QVariant());
    // One bill for the order plus two without one; the refused insert left no row.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM purchase_bills")).toLongLong(), 3);
}

// Makes the side effect of markReceived visible. An update of an order adds an outbox row while
// the flag is 0, and adds none while it is 1.
class MarkReceivedTest : public PurchaseOrderStoreTest {
protected:
    void SetUp() override
    {
        // The tables have to exist first, because the trigger below is attached to
        // purchase_orders.
        PurchaseOrderStoreTest::SetUp();
        // A stand-in for the sync outbox: one trigger that records order
        // changes unless downloads are being applied.
        erp::test::execute(
            *db,
            QStringLiteral(
                "CREATE TABLE offline_sync_meta (id INTEGER PRIMARY KEY, applying_download INTEGER NOT NULL DEFAULT 0);"
                "INSERT INTO offline_sync_meta (id, applying_download) VALUES (1, 0);"
                "CREATE TABLE outbox (order_id INTEGER, status TEXT);"
                "CREATE TRIGGER order_outbox AFTER UPDATE ON purchase_orders "
                "WHEN (SELECT applying_download FROM offline_sync_meta WHERE id = 1) = 0 "
                "BEGIN INSERT INTO outbox VALUES (NEW.id, NEW.order_status); END;"));
        // Saved after the trigger is in place. The trigger reacts to updates and not to inserts,
        // and the first test relies on the outbox still being empty after this save.
        orderId = PurchaseOrderStore::save(*db, header(), {item("Cable")});
    }
    // Reads row 1, the same row the trigger looks at.
    qint64 flag() const
    {
        return db->scalar(QStringLiteral("SELECT applying_download FROM offline_sync_meta WHERE id = 1")).toLongLong();
    }
    qint64 outboxSize() const { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM outbox")).toLongLong(); }
    qint64 orderId = 0;
};

// The steps of billing an order, in one transaction so that the bill and the new status are
// committed together or not at all.
TEST_F(MarkReceivedTest, BillFromOrderReceivesItSilently)
{
    db->transaction([&](Transaction &txn) {
        // Has to come before the insert: once the bill exists, the same check would refuse the
        // order as already billed.
        PurchaseOrderStore::requireOpen(txn, orderId);
        txn.execute(QStringLiteral("INSERT INTO purchase_bills (purchase_number, purchase_date, purchase_order_id) "
                                   "VALUES ('PUR-00001', '2026-04-03', ?)"),
                    {orderId});
        PurchaseOrderStore::markReceived(txn, orderId);
    });
    EXPECT_EQ(order(orderId).value(QStringLiteral("order_status")).toString(), QStringLiteral("RECEIVED"));
    // The status did change, so an empty outbox means the flag was up during that update. The next
    // check shows it was lowered again.
    EXPECT_EQ(outboxSize(), 0);
    EXPECT_EQ(flag(), 0);
    // The order is now both received and billed, and the status is what gets reported, so it is
    // checked before the bill.
    EXPECT_EQ(errorTextOf([&] { PurchaseOrderStore::cancel(*db, orderId); }), kNotOpen);

    // The trigger itself is live: an ordinary change is recorded.
    erp::test::execute(*db, QStringLiteral("UPDATE purchase_orders SET notes = 'x' WHERE id = ?"), {orderId});
    // Without this, an empty outbox above could just as well mean a trigger that does not work.
    EXPECT_EQ(outboxSize(), 1);
}

TEST_F(MarkReceivedTest, FlagIsRestoredAlsoWhenTheChangeFails)
{
    // ABORT undoes the failing statement but leaves the transaction open, so the flag can still be
    // read and written after the failure.
    erp::test::execute(
        *db, QStringLiteral("CREATE TRIGGER refuse_receipt BEFORE UPDATE OF order_status ON purchase_orders "
                            "WHEN NEW.order_status = 'RECEIVED' BEGIN SELECT RAISE(ABORT, 'receipt refused'); END"));
    // Both starting values are needed. Leaving the flag up after the failure would pass with 1 and
    // fail with 0; resetting it to 0 regardless would pass with 0 and fail with 1.
    for (qint64 previous : {0, 1}) {
        erp::test::execute(*db, QStringLiteral("UPDATE offline_sync_meta SET applying_download = ? WHERE id = 1"),
                           {previous});
        // Here the error is caught inside the transaction, so the transaction goes on and commits,
        // unlike in the open check above.
        db->transaction([&](Transaction &txn) {
            EXPECT_EQ(errorTextOf([&] { PurchaseOrderStore::markReceived(txn, orderId); }),
                      QStringLiteral("receipt refused"));
            // The caller may carry on in the same transaction: the flag must
            // not stay raised and silence its later writes.
            EXPECT_EQ(
                txn.scalar(QStringLiteral("SELECT applying_download FROM offline_sync_meta WHERE id = 1")).toLongLong(),
                previous);
        });
    }
    EXPECT_EQ(order(orderId).value(QStringLiteral("order_status")).toString(), QStringLiteral("OPEN"));
}

// If the flag was already up, whoever raised it still needs it, so a successful markReceived has
// to leave it at 1 too.
TEST_F(MarkReceivedTest, KeepsARaisedFlagRaised)
{
    erp::test::execute(*db, QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1 WHERE id = 1"));
    db->transaction([&](Transaction &txn) { PurchaseOrderStore::markReceived(txn, orderId); });
    EXPECT_EQ(flag(), 1);
    EXPECT_EQ(order(orderId).value(QStringLiteral("order_status")).toString(), QStringLiteral("RECEIVED"));
}

// Uses the base fixture, which has no offline_sync_meta table. Receiving an order must work there
// as well and not fail on the missing flag.
TEST_F(PurchaseOrderStoreTest, MarkReceivedWithoutSyncMetadataStillReceives)
{
    const qint64 id = PurchaseOrderStore::save(*db, header(), {item("Cable")});
    db->transaction([&](Transaction &txn) { PurchaseOrderStore::markReceived(txn, id); });
    EXPECT_EQ(order(id).value(QStringLiteral("order_status")).toString(), QStringLiteral("RECEIVED"));
}

// A plain test without the fixture, because the fixture would create the current tables and leave
// nothing old to extend.
TEST(PurchaseOrderSchemaTest, ExtendsOlderTablesOnceAndSkipsMissingOnes)
{
    auto db = Database::open(test::testHome() + QStringLiteral("/older.db"));
    // Older layouts without unit and purchase_order_id; no quotation tables.
    erp::test::execute(
        *db,
        QStringLiteral("CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT);"
                       "INSERT INTO products (id, name) VALUES (1, 'Wire');"
                       "CREATE TABLE purchase_items (id INTEGER PRIMARY KEY, product_id INTEGER);"
                       "CREATE TABLE bill_items (id INTEGER PRIMARY KEY, product_id INTEGER, unit TEXT DEFAULT 'KG');"
                       "CREATE TABLE service_job_card_parts (id INTEGER PRIMARY KEY);"
                       "CREATE TABLE purchase_bills (id INTEGER PRIMARY KEY, purchase_number TEXT);"));

    db->transaction([&](Transaction &txn) { CoreSchema::createPurchaseOrderTables(txn); });
    // The full definition of every table, index and trigger in a fixed order, so two snapshots are
    // equal just when no schema object was added, changed or dropped. Rows are not covered.
    const auto snapshot = [&] {
        return db->rawQuery(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    };
    const Rows first = snapshot();

    for (const char *table : {"products", "purchase_items", "service_job_card_parts"}) {
        const QString name = QString::fromUtf8(table);
        // SQLite appends an added column at the end, so unit being last shows that the table was
        // extended.
        EXPECT_EQ(db->tableColumns(name).last(), QStringLiteral("unit")) << table;
    }
    // A missing table is skipped and not created.
    EXPECT_FALSE(db->tableExists(QStringLiteral("quotation_items")));
    // The product was there before the column, so it takes its value from the column default.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT unit FROM products WHERE id = 1")).toString(), QStringLiteral("NOS"));
    // A table that already has a unit column keeps its own definition.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT dflt_value FROM pragma_table_info('bill_items') WHERE name = 'unit'"))
                  .toString(),
              QStringLiteral("'KG'"));
    EXPECT_TRUE(db->tableColumns(QStringLiteral("purchase_bills")).contains(QStringLiteral("purchase_order_id")));
    EXPECT_TRUE(db->tableExists(QStringLiteral("purchase_orders")));
    EXPECT_TRUE(db->tableExists(QStringLiteral("purchase_order_items")));
    // An older purchase_bills table gets the index as well, so the one-bill rule holds for
    // existing files too.
    EXPECT_FALSE(db->rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND "
                                             "name = 'idx_purchase_order_bill_once'"))
                     .isEmpty());

    // Adding a column that already exists is an error in SQLite, so the second run has to notice
    // what is already in place.
    db->transaction([&](Transaction &txn) { CoreSchema::createPurchaseOrderTables(txn); });
    EXPECT_EQ(snapshot(), first);
}

} // namespace
} // namespace erp
