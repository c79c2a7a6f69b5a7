/*
 * Checks the counter side of the business on a test database: numbering, saving, listing, editing
 * and removing bills, the expenses and summary beside them, and the customers that bills link to.
 * Most tests go through the save helper, which asks the bill store for a number and saves a
 * complete bill, and then read back the bill, its lines and its receipts. A bill and its receipts
 * are tied by a derived reference, so edits and removals have to keep both in step. Refusals are
 * checked by message and, in several tests, by comparing stored data before and after.
 */
#include "database/esavai/esavai_bill_store.h"
#include "database/esavai/esavai_expense_store.h"
#include "database/esavai/internal_bill_edit_store.h"
#include "database/esavai/internal_customer_store.h"
#include "database/esavai/internal_receipts.h"
#include "database/schema/esavai_schema.h"
#include "support/customer_money_fixture.h"
#include "support/table_snapshot.h"

#include <memory>

namespace erp::test {
namespace {

// Holds just the three values a caller supplies; line totals are left for the store to work out.
QVariantMap line(const QString &name, double quantity, double price)
{
    return map({{"item_name", name}, {"quantity", quantity}, {"unit_price", price}});
}

class EsavaiCounterStoreTest : public CustomerMoneyTest {
protected:
    void SetUp() override
    {
        CustomerMoneyTest::SetUp();
        // The counter tables are created before the stores that use them, inside one transaction.
        db->transaction([](Transaction &txn) { EsavaiSchema::ensureTables(txn); });
        bills = std::make_unique<EsavaiBillStore>(*db, &announcer);
        edits = std::make_unique<InternalBillEditStore>(*db, &announcer);
    }

    // Asks for the number immediately before saving, as the counter would, and returns the id and
    // number actually stored. With the defaults a bill is 10 copies at 2.00, a total of 20, and
    // many of the figures below rest on that.
    EsavaiBillStore::SavedBill save(const QString &type, std::optional<qint64> customerId, double received,
                                    QList<QVariantMap> items = {}, double cashIn = 0.0, double cashUse = 0.0,
                                    const QString &date = QStringLiteral("2026-05-02T10:15:00.000"))
    {
        EsavaiBillStore::NewBill bill;
        bill.billDate = date;
        bill.billType = type;
        bill.billNumber = bills->nextEsavaiBillNumber(type);
        bill.customerId = customerId;
        bill.customerName = QStringLiteral("Ravi Kumar");
        bill.customerMobile = QStringLiteral("9876543210");
        // An empty list means the default line, so this helper cannot produce a bill without
        // items.
        bill.items = items.isEmpty() ? QList<QVariantMap>{line(QStringLiteral("Copies"), 10, 2.0)} : items;
        bill.cashIn = cashIn;
        bill.cashUse = cashUse;
        bill.receivedAmount = received;
        return bills->saveEsavaiBill(bill);
    }
    // Ordered by id, so that first() is the oldest receipt, which for a paid customer bill is the
    // initial one.
    Rows receiptsOf(qint64 billId) const
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE bill_id = ? ORDER BY id"),
                            {InternalReceipts::esavaiReference(billId)});
    }
    Row billRow(qint64 id) const
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM esavai_bills WHERE id = ?"), {id}).value(0);
    }
    qint64 count(const QString &sql, const QVariantList &args = {}) const { return db->scalar(sql, args).toLongLong(); }

    // Given by address to both stores, so it stands before them and outlives them. It collects ids
    // from saves and edits alike, and tests clear it when they need to see one step alone.
    RecordingAnnouncer announcer;
    // Built once the fixture has opened the database.
    std::unique_ptr<EsavaiBillStore> bills;
    std::unique_ptr<InternalBillEditStore> edits;
};

// The next number is one more than the larger of two values: the highest row id and the highest
// plain number already used with that prefix.
TEST_F(EsavaiCounterStoreTest, NumbersRunPerTypeFromRowIdsAndPlainSuffixes)
{
    EXPECT_EQ(bills->nextEsavaiBillNumber(QStringLiteral("xerox")), QStringLiteral("XRX-00001"));
    EXPECT_EQ(bills->nextEsavaiBillNumber(QStringLiteral("ESAVAI")), QStringLiteral("ESV-00001"));

    const auto raw = [&](qint64 id, const QString &number, const QString &type, const QString &status) {
        insert(*db, QStringLiteral("esavai_bills"),
               map({{"id", id},
                    {"bill_number", number},
                    {"bill_type", type},
                    {"bill_date", QStringLiteral("2026-05-01")},
                    {"bill_status", status}}));
    };
    // Id 9 outranks the suffix 7, so the next number is 10 and not 8. A cancelled bill still
    // counts.
    raw(9, QStringLiteral("ESV-00007"), QStringLiteral("ESAVAI"), QStringLiteral("CANCELLED"));
    EXPECT_EQ(bills->nextEsavaiBillNumber(QStringLiteral("ESAVAI")), QStringLiteral("ESV-00010"));
    // Here the suffix wins: 12 + 1 = 13 is more than the id's 10 + 1 = 11. The stored number needs
    // no zero padding to be read.
    raw(10, QStringLiteral("XRX-12"), QStringLiteral("XEROX"), QStringLiteral("ACTIVE"));
    EXPECT_EQ(bills->nextEsavaiBillNumber(QStringLiteral("XEROX")), QStringLiteral("XRX-00013"));
    // A trailing letter or a missing dash disqualifies the text. If either 99 were read, the next
    // number would be 100; it stays 13, which is also what the new highest id 12 gives.
    raw(11, QStringLiteral("XRX-0099A"), QStringLiteral("XEROX"), QStringLiteral("ACTIVE"));
    raw(12, QStringLiteral("XRX99"), QStringLiteral("XEROX"), QStringLiteral("ACTIVE"));
    EXPECT_EQ(bills->nextEsavaiBillNumber(QStringLiteral("XEROX")), QStringLiteral("XRX-00013"));
    // Suffixes longer than five digits are read and continued in full.
    raw(20, QStringLiteral("XRX-1234567"), QStringLiteral("XEROX"), QStringLiteral("ACTIVE"));
    EXPECT_EQ(bills->nextEsavaiBillNumber(QStringLiteral("XEROX")), QStringLiteral("XRX-1234568"));
}

// The previewed number is a proposal and is settled again during the save. Two counters showing
// the same preview therefore both succeed, the second with the next number, and callers must use
// the number that is returned.
TEST_F(EsavaiCounterStoreTest, TwoSavesFromOnePreviewTakeConsecutiveNumbers)
{
    EsavaiBillStore::NewBill bill;
    bill.billDate = QStringLiteral("2026-05-02");
    bill.billType = QStringLiteral("XEROX");
    bill.billNumber = bills->nextEsavaiBillNumber(bill.billType);
    bill.items = {line(QStringLiteral("Copies"), 2, 3.0)};
    EXPECT_EQ(bills->saveEsavaiBill(bill).billNumber, QStringLiteral("XRX-00001"));
    EXPECT_EQ(bills->saveEsavaiBill(bill).billNumber, QStringLiteral("XRX-00002"));
}

// Follows one paid service bill through everything a save writes: the bill, its line, the receipt,
// the announcement and the entry queued for sync.
TEST_F(EsavaiCounterStoreTest, SaveWritesExactFiguresLinesAndTheInitialReceipt)
{
    const auto saved = save(QStringLiteral("esavai"), customer, 150.0,
                            {line(QStringLiteral(" Patta transfer "), 1, 50.0)}, 150.0, 100.0);
    const Row row = billRow(saved.id);
    EXPECT_EQ(row.value(QStringLiteral("bill_type")).toString(), QStringLiteral("ESAVAI"));
    EXPECT_EQ(row.value(QStringLiteral("branch")).toString(), QStringLiteral("Kelvanur"));
    // For this type the total is the cash taken in, not the sum of the lines, and the income is
    // what remains after the cash used: 150 - 100 = 50.
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("grand_total")).toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("service_income")).toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("cash_use")).toDouble(), 100.0);
    EXPECT_EQ(row.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PAID"));
    const Rows items = bills->esavaiBillItems(saved.id);
    ASSERT_EQ(items.size(), 1);
    // The item was entered with spaces around it and is stored trimmed.
    EXPECT_EQ(items.first().value(QStringLiteral("item_name")).toString(), QStringLiteral("Patta transfer"));

    const Rows receipts = receiptsOf(saved.id);
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_DOUBLE_EQ(receipts.first().value(QStringLiteral("amount")).toDouble(), 150.0);
    EXPECT_EQ(receipts.first().value(QStringLiteral("notes")).toString(), QStringLiteral("Initial E-Sevai payment"));
    EXPECT_EQ(receipts.first().value(QStringLiteral("reference_number")).toString(), saved.billNumber);
    // The financial year runs from April to March, so a bill of May 2026 falls in 2026-27.
    EXPECT_EQ(receipts.first().value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));
    EXPECT_TRUE(receipts.first().value(QStringLiteral("receipt_number")).toString().startsWith(QStringLiteral("REC-")));
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});

    // Asserted first because the count below needs the table to exist.
    ASSERT_TRUE(db->tableExists(QStringLiteral("offline_sync_queue")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE entity = 'esavai' "
                                   "AND local_id = ? AND status = 'pending'"),
                    {saved.id}),
              1);
}

// A receipt needs both money and a customer; the bill itself is saved without either.
TEST_F(EsavaiCounterStoreTest, NoReceiptWithoutMoneyOrCustomerAndNothingWrittenOnARefusal)
{
    const auto unpaid = save(QStringLiteral("XEROX"), customer, 0.0);
    const auto walkIn = save(QStringLiteral("XEROX"), std::nullopt, 20.0);
    EXPECT_TRUE(receiptsOf(unpaid.id).isEmpty());
    EXPECT_TRUE(receiptsOf(walkIn.id).isEmpty());
    // The money from a walk-in is still recorded on the bill, although no receipt row carries it.
    EXPECT_DOUBLE_EQ(billRow(walkIn.id).value(QStringLiteral("received_amount")).toDouble(), 20.0);
    // The unpaid bill still changes what the customer owes; the walk-in tells no one.
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});

    const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM esavai_bills"));
    // The default bill totals 20, and here even 0.01 above the total is refused. A developer sale,
    // by contrast, tolerates that much.
    EXPECT_EQ(failureOf([&] { save(QStringLiteral("XEROX"), customer, 20.01); }),
              QStringLiteral("Check bill items, government cost, total and received amount"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM esavai_bills")), before);
}

// Each refused case must leave the whole table snapshot as it was and announce no one, which shows
// that date and customer are checked before anything stays written.
TEST_F(EsavaiCounterStoreTest, BillsWithImpossibleDatesOrAnUnknownCustomerAreRefusedAndNothingWritten)
{
    const struct {
        const char *name;
        std::optional<qint64> customerId;
        const char *date;
        const char *text;
    } cases[] = {
        {"30 February", customer, "2026-02-30", "Bad state: Enter a valid bill date."},
        {"a word", customer, "yesterday", "Bad state: Enter a valid bill date."},
        {"empty", std::nullopt, "", "Bad state: Enter a valid bill date."},
        {"year 9999", std::nullopt, "9999-12-31", "Bad state: Enter a valid bill date."},
        {"unknown customer", customer + 1000, "2026-05-02", "Bad state: Customer not found."},
        {"customer 0", 0, "2026-05-02", "Bad state: Customer not found."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = tableSnapshot(*db);
        EXPECT_EQ(failureTextOf([&] {
                      save(QStringLiteral("XEROX"), c.customerId, 5.0, {}, 0, 0, QString::fromUtf8(c.date));
                  }).toStdString(),
                  c.text);
        // The comparison sits inside EXPECT_TRUE so that a mismatch prints the short message and
        // not two complete snapshots.
        EXPECT_TRUE(tableSnapshot(*db) == before) << "the file changed";
        EXPECT_TRUE(announcer.ids.isEmpty());
    }
    // The dates the bill's own edit takes are saved.
    for (const char *date : {"2026-05-02", "2026-05-02T10:15:00.000", "1900-01-01", "2199-12-31"}) {
        SCOPED_TRACE(date);
        const auto saved = save(QStringLiteral("XEROX"), customer, 5.0, {}, 0, 0, QString::fromLatin1(date));
        EXPECT_EQ(billRow(saved.id).value(QStringLiteral("bill_date")).toString(), QString::fromLatin1(date));
    }
}

// A very long search has to return an empty list like any other search without a match, not raise
// an error.
TEST_F(EsavaiCounterStoreTest, APastedSearchOfTwoMegabytesIsAnsweredNotRefused)
{
    const auto saved = save(QStringLiteral("XEROX"), customer, 0.0);
    // Starts with a real bill number, so a search that cut the text short to that number would
    // wrongly find the bill.
    QString paste = saved.billNumber;
    // The repeated piece is a percent sign, an underscore, a backslash and an x, so the text is
    // also full of characters that mean something special in a LIKE pattern.
    while (paste.size() < 2 * 1024 * 1024)
        paste += QStringLiteral("%_\\x");
    for (const QString &search : {paste, QStringLiteral("zz") + paste}) {
        Rows found;
        // "<no failure>" is what the helper is expected to report when the call returns normally.
        EXPECT_EQ(failureTextOf([&] { found = bills->esavaiBills({}, search); }).toStdString(), "<no failure>");
        EXPECT_TRUE(found.isEmpty());
    }
}

// The list works out what has been received from the receipts at reading time, so later payments
// show without the bill row being rewritten.
TEST_F(EsavaiCounterStoreTest, ListBringsReceivedUpToDateAndPagesSearchesAndSkipsCancelled)
{
    const auto first = save(QStringLiteral("XEROX"), customer, 10.0); // total 20
    // The bill already has an initial receipt of 10, so the receipts now add up to 25 against a
    // total of 20. The balance below is expected to stop at 0 and not go to -5.
    addReceipt(InternalReceipts::esavaiReference(first.id), customer, 15.0, QStringLiteral("2026-05-03"));
    const auto second = save(QStringLiteral("XEROX"), std::nullopt, 0.0, {}, 0, 0, QStringLiteral("2026-05-04"));
    const auto cancelled = save(QStringLiteral("XEROX"), std::nullopt, 0.0);
    // With both flags false this cancels a counter bill and keeps its row, which is the state the
    // list has to skip.
    edits->removeInternalBill(false, false, cancelled.id);

    const Rows all = bills->esavaiBills();
    ASSERT_EQ(all.size(), 2);
    // The bill of 4 May comes before the one of 2 May: newest first.
    EXPECT_EQ(all.at(0).value(QStringLiteral("id")).toLongLong(), second.id);
    const Row &paid = all.at(1);
    EXPECT_DOUBLE_EQ(paid.value(QStringLiteral("received_amount")).toDouble(), 25.0); // the larger of 10 and 10 + 15
    EXPECT_DOUBLE_EQ(paid.value(QStringLiteral("balance_amount")).toDouble(), 0.0);
    EXPECT_EQ(paid.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PAID"));
    EXPECT_DOUBLE_EQ(billRow(first.id).value(QStringLiteral("received_amount")).toDouble(),
                     10.0); // stored row unchanged

    // One row per page, skipping one, which gives the older of the two bills.
    EXPECT_EQ(bills->esavaiBills({}, {}, 1, 1).value(0).value(QStringLiteral("id")).toLongLong(), first.id);
    // Both remaining bills are XEROX, so filtering by the other type leaves nothing. The type may
    // be given in lower case.
    EXPECT_EQ(bills->esavaiBills(QStringLiteral("esavai")).size(), 0);
    EXPECT_EQ(bills->esavaiBills({}, QStringLiteral("%")).size(), 0); // the user's % is a plain character
    EXPECT_EQ(bills->esavaiBills({}, first.billNumber).size(), 1);
}

// A range given as plain dates includes the whole of its last day, and an empty end leaves that
// side open.
TEST_F(EsavaiCounterStoreTest, SummaryCoversWholeDaysAndOpenEnds)
{
    // One minute before midnight: comparing the full text with "2026-04-01" would put this bill
    // after the end of the day.
    save(QStringLiteral("XEROX"), customer, 20.0, {}, 0, 0, QStringLiteral("2026-04-01T23:59:00"));
    save(QStringLiteral("ESAVAI"), std::nullopt, 150.0, {line(QStringLiteral("Patta"), 1, 50.0)}, 150.0, 100.0,
         QStringLiteral("2026-04-02"));
    // As an older file or another device left it: the save itself refuses such a date.
    insert(*db, QStringLiteral("esavai_bills"),
           map({{"bill_number", QStringLiteral("XRX-09999")},
                {"bill_type", QStringLiteral("XEROX")},
                {"bill_date", QStringLiteral("not a date")},
                {"subtotal", 20.0},
                {"service_income", 20.0},
                {"cash_in", 20.0},
                {"grand_total", 20.0},
                {"bill_status", QStringLiteral("ACTIVE")}}));
    EsavaiExpenseStore expenses(*db);
    expenses.addEsavaiExpense({QStringLiteral("Paper"), QString(), QStringLiteral("2026-04-01"), QStringLiteral("Cash"),
                               QString(), QString(), 12.5});

    // The service bill of the next day stays out. Profit is the income less the expenses: 20 -
    // 12.5 = 7.5.
    const QVariantMap day = bills->esavaiSummary(QStringLiteral("2026-04-01"), QStringLiteral("2026-04-01"));
    EXPECT_DOUBLE_EQ(day.value(QStringLiteral("xerox_income")).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(day.value(QStringLiteral("esavai_income")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(day.value(QStringLiteral("cash_in")).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(day.value(QStringLiteral("expenses")).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(day.value(QStringLiteral("net_profit")).toDouble(), 7.5);

    // With both ends open the two valid bills are added up: cash in is 20 + 150 = 170. The undated
    // bill would have raised the xerox income to 40.
    const QVariantMap everything = bills->esavaiSummary(QString(), QString());
    EXPECT_DOUBLE_EQ(everything.value(QStringLiteral("xerox_income")).toDouble(),
                     20.0); // the undated bill is never in range
    EXPECT_DOUBLE_EQ(everything.value(QStringLiteral("esavai_income")).toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(everything.value(QStringLiteral("cash_in")).toDouble(), 170.0);
    EXPECT_DOUBLE_EQ(everything.value(QStringLiteral("cash_use")).toDouble(), 100.0);
}

// Follows one expense through its life: added, edited, cancelled, then deleted. Cancelling hides
// the row but keeps it, while deleting removes it.
TEST_F(EsavaiCounterStoreTest, ExpensesAddCancelEditAndDelete)
{
    EsavaiExpenseStore expenses(*db);
    EXPECT_EQ(failureOf([&] {
                  expenses.addEsavaiExpense(
                      {QStringLiteral("Paper"), {}, QStringLiteral("2026-04-01"), QStringLiteral("Cash"), {}, {}, 0.0});
              }),
              QStringLiteral("Expense amount must be greater than zero."));
    const qint64 id = expenses.addEsavaiExpense({QStringLiteral("Paper"),
                                                 QStringLiteral("A4 ream"),
                                                 QStringLiteral("2026-04-01"),
                                                 QStringLiteral("Cash"),
                                                 {},
                                                 {},
                                                 250.0});
    const Row added = expenses.esavaiExpenses().value(0);
    EXPECT_EQ(added.value(QStringLiteral("branch")).toString(), QStringLiteral("Kelvanur"));
    EXPECT_EQ(added.value(QStringLiteral("duplicate_guard_note")).toString(),
              QStringLiteral("User confirmed not duplicated in main Payroll/Expense"));

    // Text that is not a number is refused with its own message and is not taken as 0.
    EXPECT_EQ(failureOf([&] {
                  expenses.updateEsavaiExpense(id, map({{"amount", QStringLiteral("abc")}}));
              }),
              QStringLiteral("Enter a valid expense amount."));
    // Keys that are not columns, the id and the status never reach the row.
    expenses.updateEsavaiExpense(
        id,
        map({{"amount", 300.0}, {"id", 99}, {"expense_status", QStringLiteral("CANCELLED")}, {"amount = 0; --", 1}}));
    EXPECT_DOUBLE_EQ(expenses.esavaiExpenses().value(0).value(QStringLiteral("amount")).toDouble(), 300.0);
    EXPECT_EQ(expenses.esavaiExpenses().value(0).value(QStringLiteral("id")).toLongLong(), id);

    // The third argument cancels and the fourth deletes. The list leaves out cancelled expenses,
    // so the amount is then read from the table itself.
    expenses.updateEsavaiExpense(id, {}, true);
    EXPECT_TRUE(expenses.esavaiExpenses().isEmpty());
    // The return value is the number of rows changed, so a caller can tell that the edit did not
    // take effect.
    EXPECT_EQ(expenses.updateEsavaiExpense(id, map({{"amount", 5.0}})), 0); // a cancelled row stays
    EXPECT_DOUBLE_EQ(db->scalar(QStringLiteral("SELECT amount FROM esavai_expenses WHERE id = ?"), {id}).toDouble(),
                     300.0);
    // Deleting still works on a row that has already been cancelled.
    expenses.updateEsavaiExpense(id, {}, false, true);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM esavai_expenses")), 0);
}

// An edit works out every figure again from the new lines and values, by the rules of the bill's
// type, and a refused edit must change nothing.
TEST_F(EsavaiCounterStoreTest, EditRecomputesCounterBillsExactly)
{
    const auto xerox = save(QStringLiteral("XEROX"), customer, 10.0);
    // Drops the announcement made by the save, so that the check below sees the edit's alone.
    announcer.ids.clear();
    // The new total is 3 x 2.5 + 1 x 30 = 37.5; with 20 received, 17.5 is still due. For this type
    // cash in follows the received amount. The bill number and customer id in the map are ignored.
    edits->editInternalBill(
        false, xerox.id,
        QList<QVariantMap>{line(QStringLiteral("Copies"), 3, 2.5), line(QStringLiteral("Spiral"), 1, 30.0)},
        map({{"received_amount", 20.0}, {"bill_number", QStringLiteral("HACKED")}, {"customer_id", 77}}));
    const Row row = billRow(xerox.id);
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("grand_total")).toDouble(), 37.5);
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("cash_in")).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("balance_amount")).toDouble(), 17.5);
    EXPECT_EQ(row.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PARTIAL"));
    EXPECT_EQ(row.value(QStringLiteral("bill_number")).toString(), xerox.billNumber);
    EXPECT_EQ(row.value(QStringLiteral("customer_id")).toLongLong(), customer);
    EXPECT_EQ(bills->esavaiBillItems(xerox.id).size(), 2);
    // The initial receipt is brought from 10 to 20 in place of adding a second one, so the
    // receipts still match the bill.
    ASSERT_EQ(receiptsOf(xerox.id).size(), 1);
    EXPECT_DOUBLE_EQ(receiptsOf(xerox.id).first().value(QStringLiteral("amount")).toDouble(), 20.0);
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});

    // Cash in of 150, cash use of 100 and nothing received: the refusals below are measured
    // against these stored figures.
    const auto service =
        save(QStringLiteral("ESAVAI"), customer, 0.0, {line(QStringLiteral("Patta"), 1, 50.0)}, 150.0, 100.0);
    struct Case {
        const char *what;
        QList<QVariantMap> lines;
        QVariantMap values;
        QString expected;
    };
    // Values left out of the map keep their stored figures. So a cash use of 200 fails against the
    // stored cash in of 150, and 150.01 received fails against the total of 150. An empty list is
    // refused, unlike std::nullopt, which leaves the lines alone.
    const Case cases[] = {
        {"two lines",
         {line(QStringLiteral("A"), 1, 1.0), line(QStringLiteral("B"), 1, 1.0)},
         {},
         QStringLiteral("E-Sevai needs one work description.")},
        {"no lines", {}, {}, QStringLiteral("At least one bill item is required.")},
        {"rate of three decimals",
         {line(QStringLiteral("A"), 1, 1.005)},
         {},
         QStringLiteral("Check item name, quantity and rate.")},
        {"cash use above cash in",
         {line(QStringLiteral("A"), 1, 1.0)},
         map({{"cash_use", 200.0}}),
         QStringLiteral("Cash in cannot be less than cash use.")},
        {"bad date",
         {line(QStringLiteral("A"), 1, 1.0)},
         map({{"bill_date", QStringLiteral("yesterday")}}),
         QStringLiteral("Enter a valid bill date.")},
        {"unknown mode",
         {line(QStringLiteral("A"), 1, 1.0)},
         map({{"payment_mode", QStringLiteral("Barter")}}),
         QStringLiteral("Choose Cash, Bank, UPI, Card, Cheque, Online, Digital, Credit or Mixed.")},
        {"received above total",
         {line(QStringLiteral("A"), 1, 1.0)},
         map({{"received_amount", 150.01}}),
         QStringLiteral("Check total and received amount.")},
    };
    const QString before = schemaFingerprint(*db);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf([&] { edits->editInternalBill(false, service.id, c.lines, c.values); }), c.expected);
    }
    EXPECT_EQ(schemaFingerprint(*db), before);

    // The quantity 4 and rate 9.0 are not kept. A service bill holds one line of quantity 1 that
    // carries the income, here the new cash in of 180 less the stored cash use of 100, which is
    // 80.
    edits->editInternalBill(false, service.id, QList<QVariantMap>{line(QStringLiteral("Patta"), 4, 9.0)},
                            map({{"cash_in", 180.0}, {"payment_mode", QStringLiteral("Mixed")}}));
    const Row edited = billRow(service.id);
    EXPECT_DOUBLE_EQ(edited.value(QStringLiteral("service_income")).toDouble(), 80.0);
    const Row item = bills->esavaiBillItems(service.id).value(0);
    EXPECT_DOUBLE_EQ(item.value(QStringLiteral("quantity")).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(item.value(QStringLiteral("total")).toDouble(), 80.0);
}

// The received figure of a bill is its initial receipt plus the later payments. An edit changes
// the initial part alone, so it cannot go below what was paid later.
TEST_F(EsavaiCounterStoreTest, ReceivedNeverGoesBelowLaterPayments)
{
    const auto bill = save(QStringLiteral("XEROX"), customer, 100.0, {line(QStringLiteral("Binding"), 1, 500.0)});
    addReceipt(InternalReceipts::esavaiReference(bill.id), customer, 300.0);
    // The initial receipt is recognised by its notes text, so the later payment under the same
    // reference is not counted.
    const auto initial = [&] {
        return count(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE bill_id = ? AND notes = ?"),
                     {InternalReceipts::esavaiReference(bill.id), QStringLiteral("Initial E-Sevai payment")});
    };
    // Later payments already come to 300, so 250 would need an initial receipt of -50. The refusal
    // leaves the existing one in place.
    EXPECT_EQ(failureOf([&] {
                  edits->editInternalBill(false, bill.id, std::nullopt, map({{"received_amount", 250.0}}));
              }),
              QStringLiteral("Received cannot be less than later payments."));
    EXPECT_EQ(initial(), 1);
    // 300 - 300 leaves nothing for the initial receipt, so its row is removed and not kept at
    // zero.
    edits->editInternalBill(false, bill.id, std::nullopt, map({{"received_amount", 300.0}}));
    EXPECT_EQ(initial(), 0);
    // The initial receipt is created again with the difference, 350 - 300 = 50.
    edits->editInternalBill(false, bill.id, std::nullopt, map({{"received_amount", 350.0}}));
    ASSERT_EQ(initial(), 1);
    EXPECT_DOUBLE_EQ(db->scalar(QStringLiteral("SELECT amount FROM customer_payments WHERE bill_id = ? AND notes = ?"),
                                {InternalReceipts::esavaiReference(bill.id), QStringLiteral("Initial E-Sevai payment")})
                         .toDouble(),
                     50.0);
}

// Cancelling and deleting are separate steps: the first keeps the bill but removes its receipts,
// the second also removes the bill and its lines.
TEST_F(EsavaiCounterStoreTest, RemovingBillsAndSales)
{
    const auto bill = save(QStringLiteral("XEROX"), customer, 20.0);
    edits->removeInternalBill(false, false, bill.id);
    EXPECT_EQ(billRow(bill.id).value(QStringLiteral("payment_status")).toString(), QStringLiteral("CANCELLED"));
    EXPECT_TRUE(receiptsOf(bill.id).isEmpty());
    // A cancelled bill can no longer be edited, even with an edit that changes nothing.
    EXPECT_EQ(failureOf([&] { edits->editInternalBill(false, bill.id, std::nullopt, {}); }),
              QStringLiteral("Active bill not found."));
    // The first flag asks for deletion, which works on a bill that is already cancelled.
    edits->removeInternalBill(true, false, bill.id);
    EXPECT_TRUE(billRow(bill.id).isEmpty());
    EXPECT_TRUE(bills->esavaiBillItems(bill.id).isEmpty());
    edits->removeInternalBill(true, false, 4242); // unknown: nothing happens

    // The lead and the sale refer to each other. The lead is stored first because the sale needs
    // its id, and the link back to the sale can be filled in just after that.
    const qint64 lead = insert(*db, QStringLiteral("developer_leads"),
                               map({{"lead_number", QStringLiteral("DL-1")},
                                    {"name", QStringLiteral("Ravi")},
                                    {"status", QStringLiteral("Converted")}}));
    const qint64 sale = insert(*db, QStringLiteral("developer_sales"),
                               map({{"sale_number", QStringLiteral("DEV-SALE-00001")},
                                    {"lead_id", lead},
                                    {"customer_id", customer},
                                    {"product_name", QStringLiteral("Billing app")},
                                    {"sale_date", QStringLiteral("2026-05-02")},
                                    {"amount", 1000.0}}));
    db->transaction([&](Transaction &txn) {
        txn.update(QStringLiteral("developer_leads"),
                   map({{"converted_sale_id", sale}, {"converted_reference", QStringLiteral("DEV-SALE-00001")}}),
                   QStringLiteral("id = ?"), {lead});
    });
    // Cancelling the sale frees its lead: the status goes back to New and both conversion fields
    // are cleared, so the lead can be converted again.
    edits->removeInternalBill(false, true, sale);
    const Row released = db->rawQuery(QStringLiteral("SELECT * FROM developer_leads WHERE id = ?"), {lead}).value(0);
    EXPECT_EQ(released.value(QStringLiteral("status")).toString(), QStringLiteral("New"));
    EXPECT_TRUE(released.value(QStringLiteral("converted_sale_id")).isNull());
    EXPECT_EQ(released.value(QStringLiteral("converted_reference")).toString(), QString());
}

// The year changes between 31 March and 1 April.
TEST_F(EsavaiCounterStoreTest, FinancialYearOfAReceiptDate)
{
    EXPECT_EQ(InternalReceipts::financialYear(QStringLiteral("2027-03-31")), QStringLiteral("2026-27"));
    EXPECT_EQ(InternalReceipts::financialYear(QStringLiteral("2027-04-01")), QStringLiteral("2027-28"));
    // The second part is the last two digits of the following year, so 2100 is written as 00.
    EXPECT_EQ(InternalReceipts::financialYear(QStringLiteral("2099-05-01")), QStringLiteral("2099-00"));
}

// Looking up and creating treat a mobile number differently: a lookup compares all its digits,
// while ensureCustomer matches on a key of ten digits, so that a country code does not create a
// second customer.
TEST_F(EsavaiCounterStoreTest, CustomersByMobileAndSuggestions)
{
    InternalCustomerStore customers(*db);
    EXPECT_EQ(customers.findCustomerByMobile(QStringLiteral("+91 98765 43210")), std::nullopt); // other digits
    EXPECT_EQ(customers.findCustomerByMobile(QStringLiteral("98765 43210"))->id, customer);
    // Without any digit there is nothing to look up, so no customer is found.
    EXPECT_EQ(customers.findCustomerByMobile(QStringLiteral("--")), std::nullopt);
    // The same 10-digit key under other digits links to the stored customer.
    EXPECT_EQ(customers.ensureCustomer(QStringLiteral("+91 98765 43210"), QStringLiteral("Ravi")).id, customer);
    // A name of blanks counts as missing, so an unknown number alone does not create a customer.
    EXPECT_EQ(failureOf([&] { customers.ensureCustomer(QStringLiteral("9000000001"), QStringLiteral("  ")); }),
              QStringLiteral("Customer name and mobile number are required."));
    const Customer created = customers.ensureCustomer(QStringLiteral(" 9000000001 "), QStringLiteral(" Meena "));
    ASSERT_TRUE(created.id.has_value());
    EXPECT_GT(*created.id, customer);
    EXPECT_EQ(created.notes, QStringLiteral("Auto-created from internal module"));

    addCustomer(QStringLiteral("Shop 98"), QStringLiteral("7000000000"));
    // A single character gives no suggestions, although stored customers do match it; two are
    // enough.
    EXPECT_TRUE(customers.customerSuggestions(QStringLiteral("9")).isEmpty());
    // One match comes from the name and the other from the mobile number, so both fields are
    // searched. The customer created above has no 98 in either.
    const QList<Customer> both = customers.customerSuggestions(QStringLiteral("98"));
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both.at(0).name, QStringLiteral("Shop 98")); // newest first
    EXPECT_EQ(both.at(1).id, customer);
    // Found from the start of the name in lower case, so the case of the typed text does not
    // matter.
    EXPECT_EQ(customers.customerSuggestions(QStringLiteral("mee")).value(0).id, created.id);
}

} // namespace
} // namespace erp::test
