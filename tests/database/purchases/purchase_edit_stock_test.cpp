/*
 * Checks how editing a stored purchase bill changes stock, stock history and serial units. The
 * tests write the old lines, serials and stock with plain SQL, then call edit, which takes
 * PurchaseEditStock through prepare, saveSerial and apply inside one transaction. The plan
 * compares old and new quantities per stock owner and moves the net difference, while units
 * already sold or in service must keep their identity. A refusal surfaces as an ErpError whose
 * text edit returns, and the tests then check that lines, serials and stock stand as before.
 */
#include "database/products/product_identity_store.h"
#include "database/purchases/purchase_edit_stock.h"
#include "database/schema/core_schema.h"
#include "database/schema/product_record_schema.h"
#include "database/sqlite/database.h"
#include "support/test_environment.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"
#include "utils/iso_date.h"

#include <gtest/gtest.h>

#include <functional>

namespace erp {
namespace {

// One sentence covers a changed product, serial, barcode or branch as well as a dropped unit, so
// the tests cannot tell those reasons apart by text and label their cases instead.
const QString kKeepUsed = QStringLiteral("Keep the product, serial/barcode and branch of units already sold or used "
                                         "in Service. Other purchase details can be edited.");
// Must match the branch written by storeSerial, or an edit meant to leave the branch alone would
// look like a move.
const QString kHeadOffice = QStringLiteral("Head Office");

// Turns the outcome into text so that success and refusal can be compared in the same way. Just
// ErpError is caught; another exception type passes through and fails the test.
QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ErpError &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

QVariantMap line(qint64 productId, qint64 quantity, const QVariantList &serials = {})
{
    QVariantMap item;
    item.insert(QStringLiteral("product_id"), productId);
    item.insert(QStringLiteral("quantity"), quantity);
    // A line without units has no serial_entries key at all, which is how untracked products are
    // entered. The count check would otherwise have to tell an empty list from an absent one.
    if (!serials.isEmpty())
        item.insert(QStringLiteral("serial_entries"), serials);
    return item;
}

QVariant unit(const QString &serial, const QString &barcode = {})
{
    QVariantMap entry;
    entry.insert(QStringLiteral("serial_number"), serial);
    entry.insert(QStringLiteral("barcode"), barcode);
    return entry;
}

// A purchase bill (id 1, PUR-00001) as stored, edited through the plan the
// way the purchase bill update drives it.
class PurchaseEditStockTest : public ::testing::Test {
protected:
    // Creates the tables the plan works on and two products with fixed ids, which the tests then
    // use as plain numbers. Both start with no stock, so a test that stores a line also sets the
    // stock that goes with it.
    void SetUp() override
    {
        db = Database::open(test::testHome() + QStringLiteral("/edit.db"));
        db->transaction([&](Transaction &txn) { CoreSchema::createSalesCoreTables(txn); });
        db->transaction([&](Transaction &txn) { CoreSchema::createPurchaseTables(txn); });
        db->transaction([&](Transaction &txn) { CoreSchema::createProductSerialTable(txn); });
        addProduct(1, QStringLiteral("Widget"), 0, 40.0);
        addProduct(2, QStringLiteral("Gadget"), 0, 75.0);
    }

    void addProduct(qint64 id, const QString &name, qint64 stock, double price)
    {
        erp::test::execute(*db,
                           QStringLiteral("INSERT INTO products (id, name, stock, purchase_price) VALUES (?, ?, ?, ?)"),
                           {id, name, stock, price});
    }
    void setStock(qint64 id, qint64 stock)
    {
        // Sets the stock without writing history, so the rows returned by history() come from the
        // edit under test and can be counted exactly.
        erp::test::execute(*db, QStringLiteral("UPDATE products SET stock = ? WHERE id = ?"), {stock, id});
    }
    qint64 stock(qint64 id) const
    {
        return db->scalar(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {id}).toLongLong();
    }
    Rows history() const { return db->rawQuery(QStringLiteral("SELECT * FROM stock_history ORDER BY id")); }

    // Stores a bill line with its quantity and, optionally, serial units.
    qint64 storeLine(qint64 productId, qint64 quantity)
    {
        // Bill id 1 is written into the line directly; no bill header row is stored for it. The
        // stock is not touched, so the test decides how many of these units are still there.
        return erp::test::rawInsert(
            *db,
            QStringLiteral("INSERT INTO purchase_items (purchase_bill_id, product_id, product_name, "
                           "quantity) VALUES (1, ?, 'line', ?)"),
            {productId, quantity});
    }
    // The defaults describe an unsold unit of the bill being edited. Passing another billId makes
    // it a unit of a different purchase, which storedSerials then leaves out.
    qint64 storeSerial(qint64 productId, const QString &serial, const QString &barcode = {},
                       const QString &status = QStringLiteral("AVAILABLE"), const QVariant &saleBill = {},
                       qint64 billId = 1)
    {
        return erp::test::rawInsert(
            *db,
            QStringLiteral("INSERT INTO product_serials (product_id, serial_number, barcode, "
                           "purchase_bill_id, status, sale_bill_id, branch) "
                           "VALUES (?, ?, ?, ?, ?, ?, 'Head Office')"),
            {productId, serial.isEmpty() ? QVariant() : QVariant(serial), barcode, billId, status, saleBill});
    }
    Rows storedItems() const
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM purchase_items WHERE purchase_bill_id = 1"));
    }
    Rows storedSerials() const
    {
        // Ordering by id puts units that survived an edit before units it added, and the tests
        // rely on that when they index the rows.
        return db->rawQuery(QStringLiteral("SELECT * FROM product_serials WHERE purchase_bill_id = 1 ORDER BY id"));
    }
    qint64 serialCount() const
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM product_serials")).toLongLong();
    }

    // The purchase bill update: prepare, rewrite the lines, save each serial
    // entry, apply. Returns the failure sentence, if any.
    QString edit(const Rows &edited, const QString &newBranch = kHeadOffice, const QString &oldBranch = kHeadOffice,
                 const std::function<void(Transaction &)> &priceUpdate = {})
    {
        // Lines and serials are read before the transaction rewrites them. The plan needs the old
        // quantities, and after the DELETE below they could no longer be read from the table.
        const Rows items = storedItems();
        const Rows serials = storedSerials();
        // The catch sits outside the transaction, so the exception leaves the transaction first
        // and rolls it back before it is turned into text. Catching inside would let a
        // half-finished edit commit.
        return failureOf([&] {
            db->transaction([&](Transaction &txn) {
                const PurchaseEditStock plan =
                    PurchaseEditStock::prepare(txn, edited, newBranch, oldBranch, items, serials);
                // The lines are deleted and inserted again, so they get new ids. The serial rows
                // are not deleted here; removing units that are no longer listed is left to the
                // plan.
                txn.execute(QStringLiteral("DELETE FROM purchase_items WHERE purchase_bill_id = 1"));
                for (const QVariantMap &item : edited) {
                    const qint64 itemId = txn.rawInsert(
                        QStringLiteral("INSERT INTO purchase_items (purchase_bill_id, product_id, product_name, "
                                       "quantity) VALUES (1, ?, 'line', ?)"),
                        {item.value(QStringLiteral("product_id")), item.value(QStringLiteral("quantity"))});
                    for (const QVariant &value : item.value(QStringLiteral("serial_entries")).toList()) {
                        QVariantMap row = value.toMap();
                        row.insert(QStringLiteral("product_id"), item.value(QStringLiteral("product_id")));
                        // AVAILABLE is sent for sold units too. The plan must not write it over a
                        // unit that has left stock, which the test of sold units checks.
                        row.insert(QStringLiteral("status"), QStringLiteral("AVAILABLE"));
                        row.insert(QStringLiteral("purchase_bill_id"), 1);
                        // A kept unit has to be pointed at the new line, because the line it was
                        // stored with has just been deleted.
                        row.insert(QStringLiteral("purchase_item_id"), itemId);
                        row.insert(QStringLiteral("purchase_number"), QStringLiteral("PUR-00001"));
                        row.insert(QStringLiteral("purchase_date"), QStringLiteral("2026-04-09"));
                        row.insert(QStringLiteral("branch"), newBranch);
                        // Not a column of the serial table. It stands for extra keys a form may
                        // carry, which saveSerial has to leave out of its statement.
                        row.insert(QStringLiteral("_ui_only"), true);
                        plan.saveSerial(txn, row);
                    }
                }
                // Runs before apply so that a price changed by the edit is already in place when
                // the history row takes its unit cost.
                if (priceUpdate)
                    priceUpdate(txn);
                // Comes last, once lines and serials are written. The id and number given here end
                // up as the reference on the history rows.
                plan.apply(txn, 1, QStringLiteral("PUR-00001"));
            });
        });
    }

    std::unique_ptr<Database> db;
};

// Must stay equal to the text failureOf returns when nothing is thrown.
const QString kOk = QStringLiteral("<no failure>");

// Quantities are summed per product before they are compared. The old lines of 5 and 3 equal the
// new line of 8, so there is no movement; comparing line by line would report false changes.
TEST_F(PurchaseEditStockTest, UnchangedQuantitiesMoveNothing)
{
    storeLine(1, 5);
    storeLine(1, 3);
    setStock(1, 8);
    // Prices, dates and the like change; quantities stay; two lines of one
    // product merge into one line of the same total.
    EXPECT_EQ(edit({line(1, 8)}), kOk);
    EXPECT_EQ(stock(1), 8);
    EXPECT_TRUE(history().isEmpty());
}

// Going from 5 to 8 adds one history row of +3, not a -5 followed by a +8. That keeps the stock
// from dipping and the history short.
TEST_F(PurchaseEditStockTest, RaisedLineMovesOnlyTheDifference)
{
    storeLine(1, 5);
    setStock(1, 5);
    const auto newPrice = [](Transaction &txn) {
        txn.execute(QStringLiteral("UPDATE products SET purchase_price = 42.5 WHERE id = 1"));
    };
    EXPECT_EQ(edit({line(1, 8)}, kHeadOffice, kHeadOffice, newPrice), kOk);
    EXPECT_EQ(stock(1), 8);
    const Rows rows = history();
    ASSERT_EQ(rows.size(), 1);
    const Row &row = rows.first();
    EXPECT_EQ(row.value(QStringLiteral("product_id")).toLongLong(), 1);
    EXPECT_EQ(row.value(QStringLiteral("entry_type")).toString(), QStringLiteral("PURCHASE"));
    EXPECT_EQ(row.value(QStringLiteral("quantity_change")).toLongLong(), 3);
    EXPECT_EQ(row.value(QStringLiteral("stock_before")).toLongLong(), 5);
    EXPECT_EQ(row.value(QStringLiteral("stock_after")).toLongLong(), 8);
    // Shows the price set within the same edit, 42.5, and not the 40.0 the product had before.
    EXPECT_EQ(row.value(QStringLiteral("unit_cost")).toDouble(), 42.5);
    EXPECT_EQ(row.value(QStringLiteral("reference_type")).toString(), QStringLiteral("PURCHASE_BILL"));
    EXPECT_EQ(row.value(QStringLiteral("reference_id")).toLongLong(), 1);
    EXPECT_EQ(row.value(QStringLiteral("reference_number")).toString(), QStringLiteral("PUR-00001"));
    // The note marks the row as a correction, so that it can be told apart from the original
    // purchase in the history.
    EXPECT_EQ(row.value(QStringLiteral("notes")).toString(),
              QStringLiteral("Purchase Bill edited; net quantity adjustment only"));
    EXPECT_TRUE(IsoDate::parseDateTime(row.value(QStringLiteral("entry_date"))).has_value());
}

// A swap is two movements: product 1 gives back 5 and product 2 receives 5. The give-back is
// expected first and carries product 1's own price of 40.0 as its cost.
TEST_F(PurchaseEditStockTest, SwappedProductMovesBoth)
{
    storeLine(1, 5);
    setStock(1, 5);
    EXPECT_EQ(edit({line(2, 5)}), kOk);
    EXPECT_EQ(stock(1), 0);
    EXPECT_EQ(stock(2), 5);
    const Rows rows = history();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).value(QStringLiteral("quantity_change")).toLongLong(), -5);
    EXPECT_EQ(rows.at(0).value(QStringLiteral("unit_cost")).toDouble(), 40.0);
    EXPECT_EQ(rows.at(1).value(QStringLiteral("quantity_change")).toLongLong(), 5);
}

TEST_F(PurchaseEditStockTest, AliasAndCanonicalProductShareOneStock)
{
    addProduct(5, QStringLiteral("Widget (old)"), 0, 40.0);
    db->transaction([&](Transaction &txn) { ProductRecordSchema::ensureIdentityAliases(txn); });
    // Makes product 5 an alias of product 1, so both ids have to resolve to the one stock held by
    // product 1.
    erp::test::execute(*db, QStringLiteral("INSERT INTO product_identity_aliases VALUES (5, 1, 'k', ?, '2026-04-01')"),
                       {QString(64, QLatin1Char('f'))});
    storeLine(1, 4);
    setStock(1, 4);
    EXPECT_EQ(edit({line(5, 4)}), kOk); // swapped to the alias: same owner
    EXPECT_TRUE(history().isEmpty());

    // Starts from the line the previous edit left, 4 of product 5. The difference of 2 lifts the
    // owner from 4 to 6, and this is the one history row, since the first edit moved nothing.
    EXPECT_EQ(edit({line(5, 6)}), kOk); // more of the alias lands on the owner
    EXPECT_EQ(stock(1), 6);
    EXPECT_EQ(stock(5), 0);
    ASSERT_EQ(history().size(), 1);
    EXPECT_EQ(history().first().value(QStringLiteral("product_id")).toLongLong(), 1);
}

TEST_F(PurchaseEditStockTest, CannotTakeBackUnitsThatLeftStock)
{
    storeLine(1, 10);
    setStock(1, 3); // 7 of the 10 were sold
    // Going from 10 to 4 would take back 6 while 3 are left, so it is refused. Reducing to 7 takes
    // back exactly those 3 and leaves a stock of 0, which is allowed.
    EXPECT_EQ(edit({line(1, 4)}), QStringLiteral("Cannot reduce Widget by 6; only 3 units remain. Keep the quantity "
                                                 "already sold or used in Service."));
    EXPECT_EQ(stock(1), 3);
    // The line still reads 10, so the rewrite was rolled back along with the rest. The next edit
    // depends on that, because it measures its reduction from 10.
    EXPECT_EQ(storedItems().first().value(QStringLiteral("quantity")).toLongLong(), 10);

    EXPECT_EQ(edit({line(1, 7)}), kOk);
    EXPECT_EQ(stock(1), 0);
}

// Every case is refused, so each starts from the same stored line of 2 and the cases do not affect
// one another. Blanks are trimmed before comparing: a serial of spaces counts as missing, and "
// SN1 " repeats SN1 even on a line of another product.
TEST_F(PurchaseEditStockTest, RefusesMalformedLines)
{
    storeLine(1, 2);
    setStock(1, 2);
    struct Case {
        const char *label;
        Rows edited;
        QString message;
    };
    const std::vector<Case> cases = {
        {"zero quantity", {line(1, 0)}, QStringLiteral("Purchase quantity must be greater than zero.")},
        {"count",
         {line(1, 2, {unit(QStringLiteral("A"))})},
         QStringLiteral("Serial/Barcode count must match purchase quantity.")},
        {"not a map",
         {line(1, 2, {unit(QStringLiteral("A")), QStringLiteral("B")})},
         QStringLiteral("Invalid serial/barcode entry.")},
        {"blank unit",
         {line(1, 2, {unit(QStringLiteral("A")), unit(QStringLiteral("  "), QStringLiteral(" "))})},
         QStringLiteral("Enter a serial number or barcode for every tracked unit.")},
        {"serial twice",
         {line(1, 1, {unit(QStringLiteral("SN1"))}), line(2, 1, {unit(QStringLiteral(" SN1 "))})},
         QStringLiteral("Duplicate serial/barcode in this Purchase Bill.")},
        {"barcode twice",
         {line(1, 2,
               {unit(QStringLiteral("A"), QStringLiteral("890")), unit(QStringLiteral("B"), QStringLiteral("890"))})},
         QStringLiteral("Duplicate serial/barcode in this Purchase Bill.")},
        {"missing product", {line(1, 2), line(77, 1)}, QStringLiteral("Selected product was not found.")},
        {"no product", {line(1, 2), line(0, 1)}, QStringLiteral("Invalid product reference")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(edit(c.edited), c.message) << c.label;
    EXPECT_EQ(stock(1), 2);
    EXPECT_TRUE(history().isEmpty());

    // Serials and barcodes are tracked apart: one unit's serial may equal
    // another unit's barcode.
    EXPECT_EQ(edit({line(1, 2, {unit(QStringLiteral("X1")), unit(QStringLiteral("Y1"), QStringLiteral("X1"))})}), kOk);
}

// The line holds two units, one sold and one in stock, which is why the stock is set to 1.
TEST_F(PurchaseEditStockTest, SoldUnitsKeepProductSerialBarcodeAndBranch)
{
    storeLine(1, 2);
    setStock(1, 1);
    const qint64 sold = storeSerial(1, QStringLiteral("SN1"), QStringLiteral("B1"), QStringLiteral("SOLD"), 9);
    storeSerial(1, QStringLiteral("SN2"), QStringLiteral("B2"));

    struct Case {
        const char *label;
        Rows edited;
        QString newBranch;
    };
    // Dropping SN1 takes back one unit, which the stock of 1 could cover, so that refusal comes
    // from the sold unit and not from the quantity. Changing the product would also run short of
    // stock, yet the sentence about used units is the one reported.
    const std::vector<Case> refused = {
        {"barcode changed",
         {line(1, 2,
               {unit(QStringLiteral("SN1"), QStringLiteral("B9")), unit(QStringLiteral("SN2"), QStringLiteral("B2"))})},
         kHeadOffice},
        {"product changed",
         {line(2, 2,
               {unit(QStringLiteral("SN1"), QStringLiteral("B1")), unit(QStringLiteral("SN2"), QStringLiteral("B2"))})},
         kHeadOffice},
        {"unit dropped", {line(1, 1, {unit(QStringLiteral("SN2"), QStringLiteral("B2"))})}, kHeadOffice},
        {"branch moved",
         {line(1, 2,
               {unit(QStringLiteral("SN1"), QStringLiteral("B1")), unit(QStringLiteral("SN2"), QStringLiteral("B2"))})},
         QStringLiteral("Town")},
    };
    for (const Case &c : refused)
        EXPECT_EQ(edit(c.edited, c.newBranch), kKeepUsed) << c.label;
    EXPECT_EQ(serialCount(), 2);

    // Kept with the same identity (blanks around it do not matter) the sold
    // unit passes and keeps its sale.
    EXPECT_EQ(edit({line(1, 2,
                         {unit(QStringLiteral(" SN1 "), QStringLiteral("B1 ")),
                          unit(QStringLiteral("SN2"), QStringLiteral("B2"))})}),
              kOk);
    const Rows serials = storedSerials();
    ASSERT_EQ(serials.size(), 2);
    // The sold unit is updated in place. Its id, status and sale survive although the edit sends
    // AVAILABLE, while the purchase date, an ordinary detail, takes the new value.
    EXPECT_EQ(serials.first().value(QStringLiteral("id")).toLongLong(), sold);
    EXPECT_EQ(serials.first().value(QStringLiteral("status")).toString(), QStringLiteral("SOLD"));
    EXPECT_EQ(serials.first().value(QStringLiteral("sale_bill_id")).toLongLong(), 9);
    EXPECT_EQ(serials.first().value(QStringLiteral("purchase_date")).toString(), QStringLiteral("2026-04-09"));
}

TEST_F(PurchaseEditStockTest, UnitsInServiceCountAsUsed)
{
    storeLine(1, 1);
    setStock(1, 0);
    const qint64 id = storeSerial(1, QStringLiteral("SN1"));
    // The status stays AVAILABLE and just the job card is set, so the plan has to look at the job
    // card too. Checking the status alone would let this unit be replaced.
    erp::test::execute(*db, QStringLiteral("UPDATE product_serials SET service_job_card_id = 4 WHERE id = ?"), {id});
    EXPECT_EQ(edit({line(1, 1, {unit(QStringLiteral("SN7"))})}), kKeepUsed);
}

TEST_F(PurchaseEditStockTest, UnsoldUnitsAreKeptOrDropped)
{
    storeLine(1, 2);
    setStock(1, 2);
    const qint64 kept = storeSerial(1, QStringLiteral("SN1"));
    const qint64 dropped = storeSerial(1, QStringLiteral("SN2"));

    // SN1 stays, SN2 goes and SN3 is new, while the branch moves to Town. An unsold unit may
    // change branch, unlike a sold one.
    EXPECT_EQ(edit({line(1, 2, {unit(QStringLiteral("SN1")), unit(QStringLiteral("SN3"))})}, QStringLiteral("Town")),
              kOk);
    const Rows serials = storedSerials();
    ASSERT_EQ(serials.size(), 2);
    // The same id shows that the kept unit was updated rather than deleted and inserted again, so
    // whatever refers to that row still finds it.
    EXPECT_EQ(serials.at(0).value(QStringLiteral("id")).toLongLong(), kept);
    EXPECT_EQ(serials.at(0).value(QStringLiteral("branch")).toString(), QStringLiteral("Town"));
    EXPECT_EQ(serials.at(0).value(QStringLiteral("purchase_item_id")),
              storedItems().first().value(QStringLiteral("id")));
    EXPECT_EQ(serials.at(1).value(QStringLiteral("serial_number")).toString(), QStringLiteral("SN3"));
    EXPECT_TRUE(db->rawQuery(QStringLiteral("SELECT 1 FROM product_serials WHERE id = ?"), {dropped}).isEmpty());
    // One unit was replaced by another and the quantity is still 2, so the stock does not move
    // even though the serial rows did.
    EXPECT_EQ(stock(1), 2);
}

// An unsold unit can pass from product 1 to product 2 within the bill. It must not be taken for a
// duplicate of its own stored row, and its stock goes along: 1 to 0 and 0 to 1.
TEST_F(PurchaseEditStockTest, SerialMayMoveBetweenLinesOfTheBill)
{
    storeLine(1, 1);
    setStock(1, 1);
    storeSerial(1, QStringLiteral("SN1"), QStringLiteral("B1"));
    EXPECT_EQ(edit({line(2, 1, {unit(QStringLiteral("SN1"), QStringLiteral("B1"))})}), kOk);
    const Rows serials = storedSerials();
    ASSERT_EQ(serials.size(), 1);
    EXPECT_EQ(serials.first().value(QStringLiteral("product_id")).toLongLong(), 2);
    EXPECT_EQ(stock(1), 0);
    EXPECT_EQ(stock(2), 1);
}

TEST_F(PurchaseEditStockTest, SerialOfAnotherBillRefusesTheWholeEdit)
{
    storeLine(1, 1);
    setStock(1, 1);
    const qint64 own = storeSerial(1, QStringLiteral("SN1"));
    // Stored with blanks around it, to show that the search trims the stored value as well as the
    // entered one. A plain comparison would miss this clash with bill 2.
    storeSerial(2, QStringLiteral(" OTHER-7 "), QString(), QStringLiteral("AVAILABLE"), {}, 2);
    storeSerial(2, QString(), QStringLiteral("BC-5"), QStringLiteral("AVAILABLE"), {}, 2);

    EXPECT_EQ(edit({line(1, 2, {unit(QStringLiteral("SN1")), unit(QStringLiteral("OTHER-7"))})}),
              QStringLiteral("This serial/barcode already belongs to another purchased unit: OTHER-7"));
    // The same rule holds for barcodes, here with the blank on the entered side. The sentence
    // names the trimmed value.
    EXPECT_EQ(edit({line(1, 1, {unit(QStringLiteral("SN9"), QStringLiteral(" BC-5"))})}),
              QStringLiteral("This serial/barcode already belongs to another purchased unit: BC-5"));

    // Nothing of the edit remains: the dropped unit, the lines and the stock.
    EXPECT_EQ(stock(1), 1);
    EXPECT_TRUE(history().isEmpty());
    ASSERT_EQ(storedSerials().size(), 1);
    // SN9 would have replaced SN1 in the second edit. Finding the same id here shows that the unit
    // was not dropped, or that its removal was undone with the rest.
    EXPECT_EQ(storedSerials().first().value(QStringLiteral("id")).toLongLong(), own);
    EXPECT_EQ(storedItems().first().value(QStringLiteral("quantity")).toLongLong(), 1);
}

} // namespace
} // namespace erp
