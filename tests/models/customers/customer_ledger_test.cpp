/*
 * Follows bills, receipts and returns through to the customer ledger: its rows, running balances,
 * filters, search and totals. Small builders make the input rows, ledgerOf runs them through the
 * account summary and then builds the ledger from it, and the tests read the resulting rows back
 * by reference or figure. The moment of building is fixed at noon on 30 September 2027, so the
 * days past due never depend on the real clock. A positive balance means the customer owes money
 * and a negative one means money is held for them. The later tests call static helpers for due
 * texts, financial years and settlement lines without a ledger.
 */
#include "models/customers/customer_ledger.h"

#include "models/customers/customer_due_rules.h"
#include "support/rule_rows.h"

#include <gtest/gtest.h>

namespace erp::test {
namespace {

// The opening figure is passed unsigned; the type alone decides which side it falls on.
Customer ledgerCustomer(double opening, const char *type = "RECEIVABLE")
{
    Customer customer;
    customer.id = 7;
    customer.name = QStringLiteral("Ravi");
    customer.openingBalance = opening;
    customer.openingBalanceType = txt(type);
    return customer;
}

// Dated and priced by the caller, with the remaining fields fixed to an active GST bill of one
// branch, so that tests differ only in what they are about.
QVariantMap ledgerBill(qint64 id, const char *number, const char *date, double total, const char *mode = "Cash")
{
    return row({{"id", id},
                {"bill_number", txt(number)},
                {"bill_date", txt(date)},
                {"grand_total", total},
                {"branch", txt("Head Office")},
                {"payment_mode", txt(mode)},
                {"bill_type", txt("GST")},
                {"bill_status", txt("ACTIVE")}});
}

// A null billId makes the receipt a payment on account. The receipt number follows the id, so id 4
// appears in the ledger as REC-4.
QVariantMap ledgerReceipt(qint64 id, QVariant billId, const char *date, double amount, const char *notes = "",
                          const char *mode = "UPI")
{
    return row({{"id", id},
                {"receipt_number", QStringLiteral("REC-%1").arg(id)},
                {"bill_id", billId},
                {"payment_date", txt(date)},
                {"branch", txt("Head Office")},
                {"amount", amount},
                {"payment_mode", txt(mode)},
                {"notes", txt(notes)}});
}

CustomerLedger ledgerOf(const QList<QVariantMap> &bills, const QList<QVariantMap> &payments,
                        const Customer &customer = ledgerCustomer(0), const QString &year = QStringLiteral("2027-28"))
{
    // The summary and the ledger must be given the same year: the summary picks the rows in scope,
    // and the ledger dates its opening row by the year.
    const CustomerAccountSummary account =
        CustomerAccountSummary::calculate(bills, customer, payments, QStringLiteral("All Branches"), year);
    return CustomerLedger::build(account, year, at(2027, 9, 30, 12));
}

// Rows are identified by reference in their ledger order, so comparing the list checks sorting and
// filtering together.
QStringList references(const QList<QVariantMap> &rows)
{
    QStringList result;
    for (const QVariantMap &entry : rows)
        result.append(entry.value(QStringLiteral("reference")).toString());
    return result;
}

// A missing or null value reads as 0.
double number(const QVariantMap &entry, const char *key)
{
    return entry.value(txt(key)).toDouble();
}

TEST(CustomerLedgerTest, TheOpeningRowStandsOnTheSignedOpeningBalanceOfTheYear)
{
    struct Case {
        double opening;
        const char *type;
        double debit;
        double credit;
        double balance;
    };
    // Payable 500 is a credit and gives -500, receivable 500 is a debit and gives 500. The
    // lowercase type shows that case does not matter, and a zero opening still gets its row.
    const Case cases[] = {{500, "PAYABLE", 0, 500, -500}, {500, "receivable", 500, 0, 500}, {0, "PAYABLE", 0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const CustomerLedger ledger = ledgerOf({}, {}, ledgerCustomer(c.opening, c.type));
        // Stops the test here if the row is missing, because first() on an empty list is not
        // allowed.
        ASSERT_EQ(ledger.rows().size(), 1);
        const QVariantMap opening = ledger.rows().first();
        // The opening row carries the first day of the financial year, 1 April, not the date of
        // any entry.
        EXPECT_EQ(opening.value(QStringLiteral("date")).toString(), QStringLiteral("2027-04-01"));
        EXPECT_EQ(opening.value(QStringLiteral("reference")).toString(), QStringLiteral("OB"));
        EXPECT_EQ(opening.value(QStringLiteral("particulars")).toString(), QStringLiteral("Opening Balance"));
        EXPECT_EQ(number(opening, "debit"), c.debit);
        EXPECT_EQ(number(opening, "credit"), c.credit);
        EXPECT_EQ(number(opening, "balance"), c.balance);
        // The unsigned figure as entered in the customer master.
        EXPECT_EQ(ledgerCustomer(c.opening, c.type).openingBalance, c.opening);
        // With no other rows, the opening balance is also the closing one.
        EXPECT_EQ(ledger.closingBalance(), c.balance);
    }
}

TEST(CustomerLedgerTest, ReceiptsAreNamedAndSidedByTheirAmountBillAndNotes)
{
    struct Case {
        const char *name;
        QVariant billId;
        double amount;
        const char *notes;
        const char *particulars;
        double debit;
        double credit;
    };
    // The name and the side are decided separately. A negative amount is a refund and goes to
    // debit as a positive figure, so -200 takes the balance from 1000 to 1200. In the last row the
    // notes alone make the name a refund, while the positive 300 stays a credit and brings the
    // balance to 700.
    const Case cases[] = {
        {"refund", QVariant(), -200, "", "Customer Refund", 200, 0},
        {"on account", QVariant(), 300, "", "Customer Advance", 0, 300},
        {"against a bill", QVariant(1), 300, "", "Payment Received", 0, 300},
        {"notes mention a refund", QVariant(1), 300, "Refund adjusted", "Customer Refund", 0, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CustomerLedger ledger = ledgerOf({ledgerBill(1, "GST-1", "2027-05-01", 1000)},
                                               {ledgerReceipt(4, c.billId, "2027-05-02", c.amount, c.notes)});
        // The receipt is dated a day after the bill, so it is the last row.
        const QVariantMap entry = ledger.rows().last();
        EXPECT_EQ(entry.value(QStringLiteral("type")).toString(), QStringLiteral("payment"));
        EXPECT_EQ(entry.value(QStringLiteral("particulars")).toString(), txt(c.particulars));
        EXPECT_EQ(number(entry, "debit"), c.debit);
        EXPECT_EQ(number(entry, "credit"), c.credit);
        // The balance moves by the row's own sides after the bill of 1000.
        EXPECT_DOUBLE_EQ(number(entry, "balance"), 1000 + c.debit - c.credit);
    }
}

// Money paid on account clears the due the year opened with before any of
// it is an advance; a receipt that pays part of that due is named for it.
TEST(CustomerLedgerTest, APaymentOnAccountThatPaysTheOpeningDueIsNoAdvance)
{
    struct Case {
        const char *name;
        double opening;
        const char *type;
        QStringList particulars;
    };
    const QStringList onAccount(2, QStringLiteral("Payment on account"));
    // With 1000 due at the opening, the first 600 leaves 400. The next 600 pays that 400 and has
    // 200 over, but still counts as a payment on account because part of it met the due. The 300
    // that follows finds nothing left and is an advance. Against 2000, all three fit, 1500 in
    // total. An opening held for the customer is no due, so every receipt on account is an advance
    // there.
    const Case cases[] = {
        {"opening due of 1000", 1000, "RECEIVABLE", onAccount + QStringList{QStringLiteral("Customer Advance")}},
        {"opening due of 2000", 2000, "RECEIVABLE", onAccount + QStringList{QStringLiteral("Payment on account")}},
        {"no opening due", 0, "RECEIVABLE", QStringList(3, QStringLiteral("Customer Advance"))},
        {"opening held for the customer", 500, "PAYABLE", QStringList(3, QStringLiteral("Customer Advance"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CustomerLedger ledger =
            ledgerOf({ledgerBill(1, "GST-1", "2027-05-01", 5000)},
                     {ledgerReceipt(4, QVariant(), "2027-05-02", 600), ledgerReceipt(5, QVariant(1), "2027-05-03", 100),
                      ledgerReceipt(6, QVariant(), "2027-05-04", 600), ledgerReceipt(7, QVariant(), "2027-05-05", 300)},
                     ledgerCustomer(c.opening, c.type));
        QStringList named;
        for (const QVariantMap &entry : ledger.rows()) {
            // REC-5 is left out because it pays a bill and is named by another rule, checked on
            // its own below.
            if (entry.value(QStringLiteral("type")).toString() == QLatin1String("payment") &&
                entry.value(QStringLiteral("reference")).toString() != QLatin1String("REC-5"))
                named.append(entry.value(QStringLiteral("particulars")).toString());
        }
        EXPECT_EQ(named, c.particulars);
        // Index 3 is REC-5, after the opening row, the bill and REC-4.
        EXPECT_EQ(ledger.rows().at(3).value(QStringLiteral("particulars")).toString(),
                  QStringLiteral("Payment Received"));
    }
}

TEST(CustomerLedgerTest, AReturnNoteCreditsItsPaiseAsRupees)
{
    QVariantMap sold = ledgerBill(1, "GST-1", "2027-05-01", 200);
    // The nested list has to be wrapped with fromValue as a QList of maps, the exact type, for it
    // to be read back from the variant.
    sold.insert(QStringLiteral("_returns"),
                QVariant::fromValue(QList<QVariantMap>{row({{"id", 31},
                                                            {"return_date", txt("2027-05-03")},
                                                            {"branch", txt("Head Office")},
                                                            {"total_paise", 9875},
                                                            {"refund_paise", 0}})}));
    const CustomerLedger ledger = ledgerOf({sold}, {});
    const QVariantMap entry = ledger.rows().last();
    EXPECT_EQ(entry.value(QStringLiteral("particulars")).toString(), QStringLiteral("Sales Return"));
    EXPECT_EQ(entry.value(QStringLiteral("reference")).toString(), QStringLiteral("RET-31"));
    // 9875 paise become 98.75 rupees, which leaves 101.25 of the bill of 200.
    EXPECT_DOUBLE_EQ(number(entry, "credit"), 98.75);
    EXPECT_DOUBLE_EQ(number(entry, "balance"), 101.25);
    EXPECT_DOUBLE_EQ(ledger.totalReturned(), 98.75);
}

TEST(CustomerLedgerTest, RowsSortByDateWithTheBillFirstOnTheSameDay)
{
    // The receipt was collected before its bill (lower id, earlier in the
    // input): the bill of the same day still comes first.
    const QList<QVariantMap> bills{ledgerBill(9, "GST-9", "2027-06-10", 500),
                                   ledgerBill(3, "GST-3", "2027-05-01", 100)};
    // REC-2 has a time of day while its bill has a bare date. Both fall on 1 May, so the bill
    // still leads.
    const QList<QVariantMap> payments{ledgerReceipt(1, 9, "2027-06-10", 200),
                                      ledgerReceipt(2, 3, "2027-05-01T09:00:00", 100)};
    const CustomerLedger ledger = ledgerOf(bills, payments);
    EXPECT_EQ(references(ledger.rows()),
              QStringList({QStringLiteral("OB"), QStringLiteral("GST-3"), QStringLiteral("REC-2"),
                           QStringLiteral("GST-9"), QStringLiteral("REC-1")}));
}

TEST(CustomerLedgerTest, AnUndatedRowSortsBeforeEveryDatedRowButAfterTheOpening)
{
    QVariantMap undated = ledgerBill(5, "GST-5", "", 50);
    // An empty date gives no year to derive, so the row names its own year to fall within the
    // ledger's scope.
    undated.insert(QStringLiteral("financial_year"), txt("2027-28"));
    // A date that cannot be read sorts like an empty one: ahead of GST-3, which has a real date,
    // and behind the opening row.
    QVariantMap odd = ledgerReceipt(2, QVariant(), "someday", 10);
    odd.insert(QStringLiteral("financial_year"), txt("2027-28"));
    const CustomerLedger ledger = ledgerOf({ledgerBill(3, "GST-3", "2027-04-02", 100), undated}, {odd});
    EXPECT_EQ(references(ledger.rows()), QStringList({QStringLiteral("OB"), QStringLiteral("GST-5"),
                                                      QStringLiteral("REC-2"), QStringLiteral("GST-3")}));
}

TEST(CustomerLedgerTest, TheLastRunningBalanceIsTheClosingBalance)
{
    QVariantMap returned = ledgerBill(2, "GST-2", "2027-07-01", 333.33);
    // The return of 33.33 is refunded in full, so its credit and the refund's debit cancel out in
    // the balance.
    returned.insert(
        QStringLiteral("_returns"),
        QVariant::fromValue(QList<QVariantMap>{
            row({{"id", 8}, {"return_date", txt("2027-07-05")}, {"total_paise", 3333}, {"refund_paise", 3333}})}));
    const CustomerLedger ledger =
        ledgerOf({ledgerBill(1, "GST-1", "2027-05-01", 1000.10), returned},
                 {ledgerReceipt(1, 1, "2027-05-02", 400.05), ledgerReceipt(2, QVariant(), "2027-08-01", 99.99)},
                 ledgerCustomer(250.25));
    // The opening row, two bills, two receipts and the return already make six rows; fewer would
    // mean that an entry was lost and the comparison below proves little.
    ASSERT_GT(ledger.rows().size(), 5);
    // The running balance and the closing balance add the same figures by different routes, so
    // they are compared with a tolerance for binary rounding.
    EXPECT_NEAR(number(ledger.rows().last(), "balance"), ledger.closingBalance(), 0.000001);
    // Sales less the return come to 1550.35 with the opening, and receipts less the refund to
    // 466.71, which gives 1083.64.
    EXPECT_NEAR(ledger.closingBalance(), 250.25 + 1000.10 + 333.33 - 33.33 - (400.05 + 99.99 - 33.33), 0.000001);
}

TEST(CustomerLedgerTest, DueFiltersKeepOnlyOwingBillsOfTheirAge)
{
    // Today is 2027-09-30 for every bill's days past due.
    const QList<QVariantMap> bills{ledgerBill(1, "OLD", "2027-08-01", 100), ledgerBill(2, "WEEK", "2027-09-27", 100),
                                   ledgerBill(3, "TODAY", "2027-09-30", 100),
                                   ledgerBill(4, "PAIDOLD", "2027-07-01", 100),
                                   ledgerBill(5, "NEARLY", "2027-07-02", 100)};
    // PAIDOLD is settled in full. NEARLY keeps about 0.005, half a paisa, which counts as paid, so
    // neither shows up under a due filter despite their age.
    const QList<QVariantMap> payments{ledgerReceipt(1, 4, "2027-07-02", 100),
                                      ledgerReceipt(2, 5, "2027-07-03", 99.995)};
    const CustomerLedger ledger = ledgerOf(bills, payments);
    struct Case {
        QString filter;
        QStringList shown;
    };
    // OLD is 60 days past its date, WEEK 3 and TODAY none. The plain due filter takes all three in
    // date order.
    const Case cases[] = {
        {CustomerDueRules::kDue31PlusDays, {QStringLiteral("OLD")}},
        {CustomerDueRules::kDue1To7Days, {QStringLiteral("WEEK")}},
        {CustomerDueRules::kDueToday, {QStringLiteral("TODAY")}},
        {CustomerDueRules::kDue, {QStringLiteral("OLD"), QStringLiteral("WEEK"), QStringLiteral("TODAY")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        EXPECT_EQ(references(ledger.visibleRows(c.filter, QString())), c.shown);
    }
    // The search narrows the filtered bills; balances are the whole ledger's.
    const QList<QVariantMap> narrowed = ledger.visibleRows(CustomerDueRules::kDue, QStringLiteral("  week "));
    // Must hold before first() is called on the narrowed list below.
    ASSERT_EQ(references(narrowed), QStringList({QStringLiteral("WEEK")}));
    // Kept in one variable so that both iterators of the search walk the same list.
    const QList<QVariantMap> all = ledger.rows();
    const auto full = std::find_if(all.cbegin(), all.cend(), [](const QVariantMap &entry) {
        return entry.value(QStringLiteral("reference")).toString() == QLatin1String("WEEK");
    });
    // WEEK stands at about 200.005: the 0.005 left on NEARLY, 100 for OLD and its own 100. Adding
    // up only the rows shown would give 100 instead.
    EXPECT_EQ(number(narrowed.first(), "balance"), number(*full, "balance"));
}

TEST(CustomerLedgerTest, SearchingCashFindsCashReceiptsAndBillsButNotTheOpeningRow)
{
    const CustomerLedger ledger =
        ledgerOf({ledgerBill(1, "GST-1", "2027-05-01", 100, "Cash"), ledgerBill(2, "GST-2", "2027-05-02", 100, "UPI")},
                 {ledgerReceipt(1, 1, "2027-05-03", 50, "", "Cash"), ledgerReceipt(2, 2, "2027-05-04", 50, "", "UPI")},
                 ledgerCustomer(100));
    // The match comes from the payment mode, since no reference here contains the word.
    EXPECT_EQ(references(ledger.visibleRows(CustomerDueRules::kAllTransactions, QStringLiteral("CASH"))),
              QStringList({QStringLiteral("GST-1"), QStringLiteral("REC-1")}));
    // An empty search hides nothing: the opening row, two bills and two receipts.
    EXPECT_EQ(ledger.visibleRows(CustomerDueRules::kAllTransactions, QString()).size(), 5);
}

TEST(CustomerLedgerTest, ABillsDueLineReadsPaidAtHalfAPaisa)
{
    struct Case {
        double due;
        int days;
        const char *line;
        const char *detail;
    };
    // Up to half a paisa the bill reads as paid and its 40 days no longer matter. Otherwise both
    // texts hold the same two parts in opposite order, with the amount shown to two decimals.
    const Case cases[] = {{0.005, 40, "Paid", "Paid"},
                          {0.0, 0, "Paid", "Paid"},
                          {1250, 0, "Due today • ₹1250.00", "₹1250.00 • Due today"},
                          {12.5, 3, "Due 3 days • ₹12.50", "₹12.50 • Due 3 days"}};
    for (const Case &c : cases) {
        // Only the type, the due amount and the days are given, which is enough for both texts.
        const QVariantMap entry = row({{"type", txt("bill")}, {"due_amount", c.due}, {"due_days", c.days}});
        EXPECT_EQ(CustomerLedger::dueLine(entry), txt(c.line));
        EXPECT_EQ(CustomerLedger::dueDetail(entry), txt(c.detail));
    }
}

TEST(CustomerLedgerTest, FiguresComeFromTheSummaryOfTheScope)
{
    // GST-OLD is dated May 2026, in the year before, so sales are 1500 and not 2200. The receipt
    // of 0 leaves both bills fully due.
    const CustomerLedger ledger =
        ledgerOf({ledgerBill(1, "GST-1", "2027-05-01", 1000), ledgerBill(2, "GST-2", "2027-05-02", 500),
                  ledgerBill(3, "GST-OLD", "2026-05-02", 700)},
                 {ledgerReceipt(1, 1, "2027-05-03", 0.0)}, ledgerCustomer(0));
    EXPECT_EQ(ledger.totalSales(), 1500);
    EXPECT_EQ(ledger.totalDue(), 1500);
    EXPECT_EQ(ledger.dueBillCount(), 2);
    // Nothing owing: the receivable opening alone is due, with no bill.
    const CustomerLedger opening = ledgerOf({}, {}, ledgerCustomer(500));
    EXPECT_EQ(opening.totalDue(), 500);
    EXPECT_EQ(opening.dueBillCount(), 0);
    // Money held for the customer is no due.
    const CustomerLedger advance = ledgerOf({}, {ledgerReceipt(1, QVariant(), "2027-05-03", 250)});
    EXPECT_EQ(advance.closingBalance(), -250);
    EXPECT_EQ(advance.totalDue(), 0);
}

TEST(CustomerLedgerTest, FinancialYearsAreTheFixedFiveTodaysAndTheGivenOnesSortedAsText)
{
    // January 2032 still belongs to 2031-32, which is not among the fixed five and is added as a
    // sixth.
    EXPECT_EQ(CustomerLedger::financialYears(QDate(2032, 1, 5)),
              QStringList({QStringLiteral("2026-27"), QStringLiteral("2027-28"), QStringLiteral("2028-29"),
                           QStringLiteral("2029-30"), QStringLiteral("2030-31"), QStringLiteral("2031-32")}));
    // An empty text would sort ahead of everything, so 2025-26 coming first shows that it was
    // dropped.
    EXPECT_EQ(CustomerLedger::financialYears(QDate(2027, 3, 31),
                                             {QStringLiteral("2025-26"), QStringLiteral("junk"), QString()})
                  .first(),
              QStringLiteral("2025-26"));
    // 1 April 2027 opens 2027-28, which the fixed five already hold, so nothing is listed twice.
    EXPECT_EQ(CustomerLedger::financialYears(QDate(2027, 4, 1)).size(), 5);
    // One day apart across the turn of the year: 31 March 2024 belongs to 2023-24 and 1 April to
    // 2024-25, with or without a time of day.
    EXPECT_EQ(
        CustomerLedger::yearsOf({ledgerBill(1, "A", "2024-03-31", 1)}, {ledgerReceipt(1, 1, "2024-04-01T10:00:00", 1)}),
        QStringList({QStringLiteral("2023-24"), QStringLiteral("2024-25")}));
    struct Case {
        const char *year;
        const char *start;
    };
    // The start comes from the first year of the text, so 2099-00 causes no trouble at the turn of
    // the century. A text that is no year falls back to 2026-04-01.
    for (const Case &c : {Case{"2027-28", "2027-04-01"}, Case{"bad", "2026-04-01"}, Case{"2099-00", "2099-04-01"}})
        EXPECT_EQ(CustomerLedger::financialYearStartDate(txt(c.year)), txt(c.start));
}

TEST(CustomerLedgerTest, SettlementTextsReadAsTheScreenShowsThem)
{
    // Known codes are recognised in any case.
    EXPECT_EQ(CustomerLedger::settlementLabel(txt("customer_advance")), QStringLiteral("Customer Advance created"));
    EXPECT_EQ(CustomerLedger::settlementLabel(txt("CUSTOMER_REFUND")), QStringLiteral("Customer Refund"));
    EXPECT_EQ(CustomerLedger::settlementLabel(txt("CUSTOMER_ADVANCE_APPLIED")),
              QStringLiteral("Customer Advance applied"));
    // A code without a label of its own is shown as it stands, with spaces for underscores.
    EXPECT_EQ(CustomerLedger::settlementLabel(txt("CUSTOMER_ADVANCE_RECEIVED")),
              QStringLiteral("CUSTOMER ADVANCE RECEIVED"));
    // A reference of blanks is dropped together with its separator.
    EXPECT_EQ(CustomerLedger::settlementLine(row({{"settlement_date", txt("2027-05-03T10:00:00")},
                                                  {"source_number", txt("ADV-00004")},
                                                  {"reference_number", txt("  ")}})),
              QStringLiteral("03-05-2027  •  ADV-00004"));
    // The source number keeps its place even when null, which leaves two separators around
    // nothing; only the reference is optional.
    EXPECT_EQ(CustomerLedger::settlementLine(row({{"settlement_date", txt("2027-05-03")},
                                                  {"source_number", QVariant()},
                                                  {"reference_number", txt("UTR9")}})),
              QStringLiteral("03-05-2027  •    •  UTR9"));
    // No date shows nothing before the separator; a text that is no date shows as written.
    EXPECT_EQ(
        CustomerLedger::settlementLine(
            row({{"settlement_date", QVariant()}, {"source_number", txt("ADV-1")}, {"reference_number", QVariant()}})),
        QStringLiteral("  •  ADV-1"));
    EXPECT_EQ(
        CustomerLedger::settlementLine(row(
            {{"settlement_date", txt("someday")}, {"source_number", txt("ADV-1")}, {"reference_number", QVariant()}})),
        QStringLiteral("someday  •  ADV-1"));
}

} // namespace
} // namespace erp::test
