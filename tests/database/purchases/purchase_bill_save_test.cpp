/*
 * Saves suppliers, purchase bills and a purchase order through their stores on an SQLite database,
 * then reads the rows back with plain SQL. A test seeds products, funds or orders, saves a header
 * with its lines, and checks the bill along with what hangs on it: stock, stock history, serials,
 * supplier payments, site fund expenses and order status. Refusals come back as text through
 * failureOf, and tables are often counted afterwards to show that a refused save left no rows.
 * Where a test saves several bills the order of calls matters, since numbers, stock and fund
 * balances carry over from one save to the next.
 */
#include "database/purchases/purchase_bill_store.h"
#include "database/purchases/purchase_order_store.h"
#include "database/sqlite/full_scan_counter.h"
#include "support/purchase_fixture.h"

using namespace erp;
using namespace erp::test;

namespace {

// Insert and update must both refuse with this exact sentence, so a change of wording in the store
// has to be made here too.
const QString kDueDays = QStringLiteral("Supplier due days must be a whole number from 0 to 3650, or blank.");

using PurchaseBillSaveTest = PurchaseDatabaseTest;

// The type counts as well as the value: 30.0 and the text "30" are refused although both amount to
// 30, while an integer 0, an integer 3650 and a null pass. The integers just outside the range, -1
// and 3651, mark its edges.
TEST_F(PurchaseBillSaveTest, SupplierDueDaysAcceptWholeNumbersInRangeOnly)
{
    SupplierStore store(*db);
    const QList<std::pair<QVariant, bool>> cases{{qint64(0), true},   {qint64(3650), true},         {QVariant(), true},
                                                 {qint64(-1), false}, {qint64(3651), false},        {7.5, false},
                                                 {30.0, false},       {QStringLiteral("30"), false}};
    for (const auto &[days, accepted] : cases) {
        // The init capture gives the lambda a plain variable, because a structured binding cannot
        // be captured portably by a lambda before C++20.
        const QString failure = failureOf([&, days = days] {
            store.insertSupplier(map({{"name", QStringLiteral("S")}, {"credit_days", days}}));
        });
        EXPECT_EQ(failure, accepted ? QStringLiteral("<no failure>") : kDueDays) << days.toString().toStdString();
    }
    // An update goes through the same check as an insert. The seeded supplier starts with 30 days,
    // so reading 30 afterwards shows that the refused -1 did not reach the row.
    EXPECT_EQ(failureOf([&] { store.updateSupplier(supplier, map({{"credit_days", qint64(-1)}})); }), kDueDays);
    EXPECT_EQ(one(QStringLiteral("SELECT credit_days FROM suppliers WHERE id = ?"), {supplier}).toLongLong(), 30);
}

// Column names cannot be bound as SQL parameters, so map keys that are not columns of the table
// have to be dropped before the statement is built. Both insert and update are given such a key
// here and still succeed.
TEST_F(PurchaseBillSaveTest, SupplierMapsKeepOnlyTableColumnsAndListsSkipInactive)
{
    SupplierStore store(*db);
    const qint64 other = store.insertSupplier(
        map({{"name", QStringLiteral("alpha stores")}, {"not_a_column", 1}, {"mobile", QStringLiteral("99")}}));
    store.insertSupplier(map({{"name", QStringLiteral("Zeta")}, {"is_active", 0}}));
    QStringList names;
    for (const QVariantMap &row : store.getSuppliers())
        names.append(row.value(QStringLiteral("name")).toString());
    // The list ignores case when sorting: a byte-wise order would put "Metro Traders" before
    // "alpha stores", because capitals come first. "Zeta" is missing because it was stored with
    // is_active 0.
    EXPECT_EQ(names, (QStringList{QStringLiteral("alpha stores"), QStringLiteral("Metro Traders")}));
    // The return value is the number of rows changed: 1 here although one key is unknown, and 0
    // below for an id that does not exist, which is not treated as a failure.
    EXPECT_EQ(store.updateSupplier(other, map({{"mobile", QStringLiteral("11")}, {"bogus; DROP", 1}})), 1);
    EXPECT_EQ(store.updateSupplier(9999, map({{"mobile", QStringLiteral("11")}})), 0);
    EXPECT_EQ(one(QStringLiteral("SELECT mobile FROM suppliers WHERE id = ?"), {other}).toString(),
              QStringLiteral("11"));
}

TEST_F(PurchaseBillSaveTest, NextPurchaseNumberFollowsTheHighestInUse)
{
    PurchaseBillStore store(*db);
    EXPECT_EQ(store.generatePurchaseNumber(), QStringLiteral("PUR-00001"));
    // Asking for the next number does not use it up. The counter still reads 0 after PUR-00001 was
    // offered, so a form that is opened and abandoned leaves no gap.
    EXPECT_EQ(one(QStringLiteral("SELECT purchase_number FROM purchase_counters WHERE id = 1")).toLongLong(), 0);

    const qint64 product = addProduct(QStringLiteral("Cable"), 0);
    // A counter far ahead of the stored bills must not win. The bills below end up as 7 and 3, so
    // the answer is 8 rather than 51, and the counter itself ends at 7.
    execute(*db, QStringLiteral("UPDATE purchase_counters SET purchase_number = 50 WHERE id = 1"));
    save(bill(100, 0, QStringLiteral("Cash"), QStringLiteral("OLD-7")), {line(product, 1)});
    // No WHERE is needed while OLD-7 is the one bill in the table. The next rename has to name
    // OLD-3, or it would overwrite this number as well.
    execute(*db, QStringLiteral("UPDATE purchase_bills SET purchase_number = 'PUR-00007'"));
    save(bill(100, 0, QStringLiteral("Cash"), QStringLiteral("OLD-3")), {line(product, 1)});
    execute(*db,
            QStringLiteral("UPDATE purchase_bills SET purchase_number = 'PUR-00003' WHERE purchase_number = 'OLD-3'"));
    // The highest number decides, not the latest bill: PUR-00003 was saved after PUR-00007, and
    // the next number is still 8.
    EXPECT_EQ(store.generatePurchaseNumber(), QStringLiteral("PUR-00008"));
    EXPECT_EQ(one(QStringLiteral("SELECT purchase_number FROM purchase_counters WHERE id = 1")).toLongLong(), 7);

    execute(*db, QStringLiteral("UPDATE purchase_bills SET purchase_number = 'PUR-99999' WHERE purchase_number = "
                                "'PUR-00007'"));
    // Five digits are a minimum width, not a limit. After 99999 the number grows to six digits
    // instead of wrapping or being cut.
    EXPECT_EQ(store.generatePurchaseNumber(), QStringLiteral("PUR-100000"));
}

// Runs the same cases with the index and then without it, so the index can change how the number
// is found but not which number comes out.
TEST_F(PurchaseBillSaveTest, NextPurchaseNumberIsReadThroughItsIndexWithTheSameAnswer)
{
    const qint64 product = addProduct(QStringLiteral("Cable"), 0);
    struct Case {
        QStringList stored;
        const char *expected;
    };
    // Any case of the prefix counts (the condition is a LIKE); leading digits
    // count, other prefixes do not.
    const QList<Case> cases{
        {{QStringLiteral("PUR-00007"), QStringLiteral("pur-00020")}, "PUR-00021"},
        {{QStringLiteral("PUR-12A"), QStringLiteral("PURX-00090")}, "PUR-00013"},
        {{QStringLiteral("OLD-3"), QStringLiteral("PUR-")}, "PUR-00001"},
    };
    // The indexed round has to come first, because the index is dropped once and not created again
    // within this test.
    for (const bool indexed : {true, false}) {
        if (!indexed)
            execute(*db, QStringLiteral("DROP INDEX idx_purchase_bills_pur_sequence"));
        for (const Case &c : cases) {
            execute(*db, QStringLiteral("DELETE FROM purchase_bills"));
            // Saving bills can move the counter, so it goes back to 0 before the next case.
            // Otherwise the result could depend on the case that ran before.
            execute(*db, QStringLiteral("UPDATE purchase_counters SET purchase_number = 0 WHERE id = 1"));
            for (const QString &number : c.stored)
                save(bill(100, 0, QStringLiteral("Cash"), number), {line(product, 1)});
            // Created after the bills are saved, so that the steps counted belong to the number
            // lookup and not to the inserts.
            FullScanCounter scans(*db);
            EXPECT_EQ(PurchaseBillStore(*db).generatePurchaseNumber(), QString::fromUtf8(c.expected))
                << c.stored.join(QLatin1Char(' ')).toStdString() << (indexed ? " indexed" : " plain");
            // A year of bills is not walked for one number.
            if (indexed) {
                // Zero steps are required in the indexed round alone. Without the index the lookup
                // may scan the table, and just its answer is checked.
                EXPECT_EQ(scans.steps(), 0);
            }
        }
    }
}

// Two windows may show the same preview. The first save keeps PUR-00001 and the second is moved on
// to PUR-00002 instead of failing, and the counter follows to 2.
TEST_F(PurchaseBillSaveTest, TwoSavesFromOnePreviewGetConsecutiveNumbers)
{
    const qint64 product = addProduct(QStringLiteral("Cable"), 0);
    const QString preview = PurchaseBillStore(*db).generatePurchaseNumber();
    const qint64 first = save(bill(100, 0, QStringLiteral("Cash"), preview), {line(product, 1)});
    const qint64 second = save(bill(100, 0, QStringLiteral("Cash"), preview), {line(product, 1)});
    EXPECT_EQ(one(QStringLiteral("SELECT purchase_number FROM purchase_bills WHERE id = ?"), {first}).toString(),
              QStringLiteral("PUR-00001"));
    EXPECT_EQ(one(QStringLiteral("SELECT purchase_number FROM purchase_bills WHERE id = ?"), {second}).toString(),
              QStringLiteral("PUR-00002"));
    EXPECT_EQ(one(QStringLiteral("SELECT purchase_number FROM purchase_counters WHERE id = 1")).toLongLong(), 2);

    // A number typed in the user's own style is not moved on as a preview is. Using INV/1 a second
    // time is refused, since replacing it silently would break the match with the supplier's
    // paper.
    save(bill(100, 0, QStringLiteral("Cash"), QStringLiteral("INV/1")), {line(product, 1)});
    EXPECT_EQ(
        failureOf([&] { save(bill(100, 0, QStringLiteral("Cash"), QStringLiteral("INV/1")), {line(product, 1)}); }),
        QStringLiteral("Purchase number INV/1 is already in use."));
    // A null number is refused as well; the save does not fall back to generating one.
    EXPECT_EQ(failureOf([&] { save(bill(100, 0, QStringLiteral("Cash"), QString()), {line(product, 1)}); }),
              QStringLiteral("Purchase number is required."));
}

// The second line must start from the stock the first one left, not from the stock before the
// bill: 4 + 2 = 6, then 6 + 5 = 11. Reading the stock once for both lines would lose one of the
// two increases.
TEST_F(PurchaseBillSaveTest, TwoLinesOfOneProductRaiseStockTwiceWithChainedHistory)
{
    const qint64 product = addProduct(QStringLiteral("Cable"), 4);
    const qint64 id = save(bill(700, 500), {line(product, 2, 100), line(product, 5, 100)});
    EXPECT_EQ(stockOf(product), 11);
    const Rows history = db->rawQuery(QStringLiteral("SELECT stock_before, stock_after, reference_number FROM "
                                                     "stock_history WHERE reference_id = ? ORDER BY id"),
                                      {id});
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].value(QStringLiteral("stock_after")).toLongLong(), 6);
    EXPECT_EQ(history[1].value(QStringLiteral("stock_before")).toLongLong(), 6);
    EXPECT_EQ(history[1].value(QStringLiteral("stock_after")).toLongLong(), 11);

    const Rows payments =
        db->rawQuery(QStringLiteral("SELECT * FROM supplier_payments WHERE purchase_bill_id = ?"), {id});
    // The 500 paid with the bill becomes a single supplier payment row with its own SPAY- receipt
    // number, and the bill keeps 700 - 500 = 200 as its balance.
    ASSERT_EQ(payments.size(), 1);
    EXPECT_TRUE(payments[0].value(QStringLiteral("receipt_number")).toString().startsWith(QStringLiteral("SPAY-")));
    EXPECT_EQ(payments[0].value(QStringLiteral("notes")).toString(), QStringLiteral("Initial payment for PUR-00001"));
    EXPECT_EQ(payments[0].value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));
    EXPECT_DOUBLE_EQ(payments[0].value(QStringLiteral("amount")).toDouble(), 500);
    EXPECT_EQ(one(QStringLiteral("SELECT credit_days FROM purchase_bills WHERE id = ?"), {id}).toLongLong(), 30);
    EXPECT_DOUBLE_EQ(one(QStringLiteral("SELECT balance_amount FROM purchase_bills WHERE id = ?"), {id}).toDouble(),
                     200);
}

// The bill and its serials keep the product the user picked, while quantity and history go to the
// product that owns the stock. The owner rises from 1 to 3 and the alias stays at 0.
TEST_F(PurchaseBillSaveTest, AliasLineKeepsItsIdWhileStockGoesToTheOwner)
{
    const qint64 owner = addProduct(QStringLiteral("Router"), 1);
    const qint64 alias = addProduct(QStringLiteral("Router old"), 0);
    // Serials of a merged product come in only where the guards are not yet.
    makeLegacyAlias(alias, owner);
    const qint64 id =
        save(bill(200), {line(alias, 2, 100, {unit(QStringLiteral("R1")), unit({}, QStringLiteral("B2"))})});
    EXPECT_EQ(stockOf(owner), 3);
    EXPECT_EQ(stockOf(alias), 0);
    EXPECT_EQ(
        one(QStringLiteral("SELECT product_id FROM purchase_items WHERE purchase_bill_id = ?"), {id}).toLongLong(),
        alias);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM product_serials WHERE purchase_bill_id = ? AND product_id = ?"),
                  {id, alias})
                  .toLongLong(),
              2);
    // A unit known by its barcode alone is stored with a NULL serial number, not with empty text.
    // Read back through the item list it converts to an empty string.
    EXPECT_TRUE(one(QStringLiteral("SELECT serial_number FROM product_serials WHERE barcode = 'B2'")).isNull());
    EXPECT_EQ(one(QStringLiteral("SELECT product_id FROM stock_history WHERE reference_id = ?"), {id}).toLongLong(),
              owner);

    const Rows items = PurchaseBillStore(*db).getPurchaseBillItems(id);
    ASSERT_EQ(items.size(), 1);
    // The entries come back in the order they were given, so index 1 is the unit that has just the
    // barcode B2.
    const QVariantList entries = items[0].value(QStringLiteral("serial_entries")).toList();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].toMap().value(QStringLiteral("serial_number")).toString(), QString());
    EXPECT_EQ(entries[1].toMap().value(QStringLiteral("barcode")).toString(), QStringLiteral("B2"));
}

// Where the alias guards are in place, serials never join a merged product;
// its plain stock still goes to the owner.
TEST_F(PurchaseBillSaveTest, SerialsOfAMergedProductAreRefusedWhilePlainStockReachesTheOwner)
{
    const qint64 owner = addProduct(QStringLiteral("Switch"), 1);
    const qint64 alias = addProduct(QStringLiteral("Switch old"), 0);
    makeAlias(alias, owner);
    // The refusals are measured against this baseline, so the check does not rely on the table
    // being empty.
    const qint64 bills = count(QStringLiteral("purchase_bills"));
    // Picking the owner directly does not get round the guard: serials are refused on both sides
    // of the merge, with the same sentence.
    for (const qint64 product : {alias, owner}) {
        EXPECT_EQ(failureOf([&] { save(bill(100), {line(product, 1, 100, {unit(QStringLiteral("S1"))})}); }),
                  QStringLiteral("Consolidated stock cannot add unreviewed serial identities"));
    }
    EXPECT_EQ(count(QStringLiteral("purchase_bills")), bills);
    EXPECT_EQ(stockOf(owner), 1);

    // The same alias is accepted once no serials come with the line, and its quantity of 2 lifts
    // the owner from 1 to 3.
    save(bill(200), {line(alias, 2, 100)});
    EXPECT_EQ(stockOf(owner), 3);
    EXPECT_EQ(stockOf(alias), 0);
}

TEST_F(PurchaseBillSaveTest, SerialEntryFailuresNameTheProblemAndStoreNothing)
{
    const qint64 product = addProduct(QStringLiteral("Router"), 0);
    // Gives the "already exists" case a stored serial to collide with. It adds a row to
    // product_serials but no stock, hence the expected 1 and 0 at the end.
    addSerial(product, QStringLiteral("OLD1"), QStringLiteral("OB1"));
    // The barcode X appears in two cases with different outcomes. Twice within one line it is
    // reported as a duplicate in this purchase; on two separate lines it is reported as already
    // existing.
    const QList<std::pair<Rows, QString>> cases{
        {{line(product, 3, 100, {unit(QStringLiteral("A")), unit(QStringLiteral("B"))})},
         QStringLiteral("Serial/Barcode count for Router must match quantity (3).")},
        {{line(product, 2, 100, {unit(QStringLiteral("A")), unit(QStringLiteral("A"))})},
         QStringLiteral("Duplicate serial number in this purchase: A")},
        {{line(product, 2, 100,
               {unit(QStringLiteral("A"), QStringLiteral("X")), unit(QStringLiteral("B"), QStringLiteral("X"))})},
         QStringLiteral("Duplicate barcode in this purchase: X")},
        {{line(product, 1, 100, {unit(QStringLiteral("A"), QStringLiteral("X"))}),
          line(product, 1, 100, {unit(QStringLiteral("B"), QStringLiteral("X"))})},
         QStringLiteral("Barcode already exists: X")},
        {{line(product, 1, 100, {unit(QStringLiteral("OLD1"))})}, QStringLiteral("Serial number already exists: OLD1")},
        {{line(product, 1, 100, {unit(QString(), QString())})},
         QStringLiteral("Every serial tracking row must contain a serial number or barcode.")},
        {{line(product, 0)}, QStringLiteral("Purchase quantity must be greater than zero.")},
        {{}, QStringLiteral("At least one purchase item is required.")},
    };
    // Each header also carries a payment of 50, so the zero payments counted below show that a
    // refused bill leaves no payment behind either.
    for (const auto &[items, message] : cases)
        EXPECT_EQ(failureOf([&, items = items] { save(bill(100, 50), items); }), message);
    EXPECT_EQ(count(QStringLiteral("purchase_bills")), 0);
    EXPECT_EQ(count(QStringLiteral("supplier_payments")), 0);
    // The one serial left is OLD1 from the setup. Units of a line that was accepted before a later
    // line failed must be gone too.
    EXPECT_EQ(count(QStringLiteral("product_serials")), 1);
    EXPECT_EQ(stockOf(product), 0);
}

// The total may be exceeded by 0.01 to absorb rounding, and no further: 100.02 against 100 is
// refused and 100.01 is accepted.
TEST_F(PurchaseBillSaveTest, PaidAboveTheTotalIsRefused)
{
    const qint64 product = addProduct(QStringLiteral("Cable"), 0);
    EXPECT_EQ(failureOf([&] { save(bill(100, 100.02), {line(product, 1)}); }),
              QStringLiteral("Paid amount cannot be greater than the Purchase Bill total ₹100.00."));
    EXPECT_EQ(failureOf([&] { save(bill(100, 100.01), {line(product, 1)}); }), QStringLiteral("<no failure>"));
}

TEST_F(PurchaseBillSaveTest, ReceivedOrderStopsTheSaveAndAnOpenOneIsMarkedReceived)
{
    const qint64 product = addProduct(QStringLiteral("Cable"), 0);
    const qint64 order = PurchaseOrderStore::save(*db,
                                                  map({{"supplier_id", supplier},
                                                       {"supplier_name", QStringLiteral("Metro Traders")},
                                                       {"purchase_date", QStringLiteral("2027-02-01")}}),
                                                  {map({{"product_id", product},
                                                        {"product_name", QStringLiteral("Cable")},
                                                        {"quantity", 1},
                                                        {"purchase_rate", 100.0}})});
    QVariantMap header = bill(100);
    header.insert(QStringLiteral("purchase_order_id"), order);
    // Saving a bill that names an open order also moves that order to RECEIVED, which is what
    // blocks the second save below.
    save(header, {line(product, 1)});
    EXPECT_EQ(one(QStringLiteral("SELECT order_status FROM purchase_orders WHERE id = ?"), {order}).toString(),
              QStringLiteral("RECEIVED"));
    // Any failure sentence will do here. What matters is that the order is not received twice, so
    // one bill and a stock of 1 remain.
    EXPECT_NE(failureOf([&] { save(header, {line(product, 1)}); }), QStringLiteral("<no failure>"));
    EXPECT_EQ(count(QStringLiteral("purchase_bills")), 1);
    EXPECT_EQ(stockOf(product), 1);
}

// The balance is the opened amount less active expenses, bill payments and returned money: 1000 -
// 300 - 200 - 50 = 450. The reversed 100 does not count.
TEST_F(PurchaseBillSaveTest, SiteFundBalanceCountsActiveEntriesOnly)
{
    const qint64 fund = openFund(1000);
    StaffSiteFundStore funds(*db);
    funds.addStaffSiteFundExpense(fund, QStringLiteral("2027-01-02"), QStringLiteral("Fuel"), {}, 300, {});
    const qint64 product = addProduct(QStringLiteral("Cable"), 0);
    save(fundPaid(200, 200, fund), {line(product, 1, 200)});
    const qint64 reversed =
        funds.addStaffSiteFundExpense(fund, QStringLiteral("2027-01-02"), QStringLiteral("Fuel"), {}, 100, {});
    execute(*db, QStringLiteral("UPDATE staff_site_fund_expenses SET entry_status = 'REVERSED' WHERE id = ?"),
            {reversed});
    execute(*db, QStringLiteral("UPDATE staff_site_funds SET returned_amount = 50 WHERE id = ?"), {fund});
    EXPECT_DOUBLE_EQ(StaffSiteFundStore::siteFundRemainingBalanceInTxn(*db, fund), 450);

    // This replaces the returned 50 with 100 rather than adding to it, so the balance becomes 400.
    // Paying 400.02 is then refused, while 400.01 falls within the 0.01 allowed for rounding.
    execute(*db, QStringLiteral("UPDATE staff_site_funds SET returned_amount = 100 WHERE id = ?"), {fund});
    EXPECT_EQ(failureOf([&] { save(fundPaid(400.02, 400.02, fund), {line(product, 1, 400.02)}); }),
              QStringLiteral("Site Fund balance is only ₹400.00."));
    EXPECT_EQ(count(QStringLiteral("purchase_bills")), 1);
    QVariantMap header = fundPaid(400.01, 400.01, fund);
    header.insert(QStringLiteral("purchase_number"), QStringLiteral("PUR-00002"));
    const qint64 id = save(header, {line(product, 1, 400.01)});

    const Rows entries = db->rawQuery(
        QStringLiteral("SELECT e.*, p.reference_number AS pay_ref FROM staff_site_fund_expenses e "
                       "JOIN supplier_payments p ON p.id = e.supplier_payment_id WHERE e.purchase_bill_id = ?"),
        {id});
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].value(QStringLiteral("description")).toString(),
              QStringLiteral("Purchase Bill PUR-00002 - Metro Traders"));
    EXPECT_EQ(entries[0].value(QStringLiteral("notes")).toString(), QStringLiteral("Paid From: Site Fund | SF-1"));
    // The payment refers to the fund by its row id, whereas the expense notes and the bill list
    // show the fund's own reference, SF-1.
    EXPECT_EQ(entries[0].value(QStringLiteral("pay_ref")).toString(), QStringLiteral("SITE-FUND-%1").arg(fund));

    const Rows listed = PurchaseBillStore(*db).getPurchaseBills();
    ASSERT_EQ(listed.size(), 2);
    // The newest bill comes first in the list, so index 0 is the bill just paid from the fund.
    EXPECT_EQ(listed[0].value(QStringLiteral("id")).toLongLong(), id);
    EXPECT_DOUBLE_EQ(listed[0].value(QStringLiteral("site_fund_paid_amount")).toDouble(), 400.01);
    EXPECT_EQ(listed[0].value(QStringLiteral("site_fund_payment_status")).toString(), QStringLiteral("ACTIVE"));
    EXPECT_EQ(listed[0].value(QStringLiteral("site_fund_reference")).toString(), QStringLiteral("SF-1"));
    EXPECT_EQ(listed[0].value(QStringLiteral("site_fund_label")).toString(), QStringLiteral("Arun - Site"));
}

// Several of these headers break more than one rule, so the sentence shows which check runs first.
// A missing amount is reported before the wrong branch, and a settled fund is also reported before
// the wrong branch.
TEST_F(PurchaseBillSaveTest, SiteFundPaymentChecksRunInOrder)
{
    const qint64 product = addProduct(QStringLiteral("Cable"), 0);
    const qint64 other = openFund(1000, QStringLiteral("Branch B"));
    EXPECT_EQ(failureOf([&] { save(fundPaid(100, 0, other), {line(product, 1)}); }),
              QStringLiteral("Enter the amount to pay from the selected Site Fund."));
    EXPECT_EQ(failureOf([&] { save(fundPaid(100, 100, other), {line(product, 1)}); }),
              QStringLiteral("Selected Site Fund belongs to Branch B, but this Purchase Bill belongs to Head Office."));
    // Fund id 0 stands for no selection and gets its own sentence instead of a failed lookup.
    EXPECT_EQ(failureOf([&] { save(fundPaid(100, 100, 0), {line(product, 1)}); }),
              QStringLiteral("Select a Site Fund."));
    execute(*db, QStringLiteral("UPDATE staff_site_funds SET fund_status = 'SETTLED' WHERE id = ?"), {other});
    EXPECT_EQ(failureOf([&] { save(fundPaid(100, 100, other), {line(product, 1)}); }),
              QStringLiteral("Only an OPEN Site Fund can pay a Purchase Bill."));
    EXPECT_EQ(count(QStringLiteral("purchase_bills")), 0);
}

TEST_F(PurchaseBillSaveTest, ListShowsLinkedPaymentsOrTheLegacyPaidAmount)
{
    const qint64 product = addProduct(QStringLiteral("Cable"), 0);
    const qint64 legacy = save(bill(1000), {line(product, 1)});
    // Mimics a bill whose paid amount was recorded on the bill alone, with no supplier payment
    // behind it. The list has to fall back to this 300.
    execute(*db, QStringLiteral("UPDATE purchase_bills SET paid_amount = 300 WHERE id = ?"), {legacy});
    QVariantMap header = bill(1000, 400);
    header.insert(QStringLiteral("purchase_number"), QStringLiteral("PUR-00002"));
    const qint64 paid = save(header, {line(product, 1)});
    // Makes the stored amount disagree with the linked payment on purpose. The payment of 400 must
    // win over 900, leaving 1000 - 400 = 600 as the balance.
    execute(*db, QStringLiteral("UPDATE purchase_bills SET paid_amount = 900 WHERE id = ?"), {paid});
    const Rows listed = PurchaseBillStore(*db).getPurchaseBills();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_DOUBLE_EQ(listed[0].value(QStringLiteral("linked_paid_amount")).toDouble(), 400);
    EXPECT_DOUBLE_EQ(listed[0].value(QStringLiteral("linked_balance_amount")).toDouble(), 600);
    EXPECT_DOUBLE_EQ(listed[1].value(QStringLiteral("linked_paid_amount")).toDouble(), 300);
    EXPECT_TRUE(listed[1].value(QStringLiteral("site_fund_payment_status")).isNull());
    // Returns one row after skipping one. With the newest bill first, that row is the older one.
    const Rows page = PurchaseBillStore(*db).getPurchaseBills(1, 1);
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(page[0].value(QStringLiteral("id")).toLongLong(), legacy);
}

// Indexes are looked up by name, so renaming one in the schema means changing it here as well. A
// missing index is printed by name, and the loop goes on to the rest.
TEST_F(PurchaseBillSaveTest, OpeningTheFileAddsThePurchaseLookupIndexes)
{
    for (const char *index :
         {"idx_supplier_payments_supplier", "idx_supplier_payments_bill", "idx_supplier_payments_date",
          "idx_staff_site_fund_expenses_bill", "idx_staff_site_fund_expenses_payment", "idx_purchase_bills_date_id",
          "idx_purchase_bills_period_figures", "idx_purchase_items_bill_figures", "idx_purchase_orders_date_id",
          "idx_purchase_order_items_order"})
        EXPECT_TRUE(db->indexExists(QString::fromUtf8(index))) << index;
}

} // namespace
