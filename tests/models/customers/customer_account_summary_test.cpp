/*
 * Checks the money summary of one customer: which bills, receipts and return notes count, what is
 * derived from them, and the balances that result. calculate takes bills, the customer and
 * receipts, with an optional branch and financial year, and the tests read totals and lists off
 * the summary it returns. The closing balance is the opening balance plus sales, less returns and
 * receipts. The last test holds addReceipt, which changes a summary in place, to the result of a
 * fresh calculate over the rows after the save.
 */
#include "models/customers/customer_account_summary.h"
#include "models/customers/customer_account_summary_financial_year.h"
#include "support/rule_rows.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace erp {
namespace {

using test::at;
using test::row;
using test::txt;

// A default customer adds nothing to the balance: with it, a 500 bill that is fully received
// closes at 0.
const Customer kReceivable;

// The type goes in exactly as given, so a test can pass spaces, lower case or an unknown word.
Customer customerWith(double opening, const char *type)
{
    Customer customer;
    customer.openingBalance = opening;
    customer.openingBalanceType = txt(type);
    return customer;
}

// Builds an active Head Office bill. The entries in more are inserted last, so they replace a
// default with the same key; that is how the cancelled and other-branch bills are made.
QVariantMap bill(qint64 id, double total, const char *date,
                 std::initializer_list<std::pair<const char *, QVariant>> more = {})
{
    QVariantMap map = row({{"id", id},
                           {"bill_number", txt("BILL-%1").arg(id)},
                           {"bill_status", txt("ACTIVE")},
                           {"bill_date", txt(date)},
                           {"grand_total", total},
                           {"branch", txt("Head Office")}});
    for (const auto &[key, value] : more)
        map.insert(QString::fromUtf8(key), value);
    return map;
}

// A null billId makes a receipt on account: the key is present but holds no value. No receipt id
// is set, so a test that depends on ids has to add them.
QVariantMap receipt(const QVariant &billId, double amount, const char *date)
{
    return row({{"bill_id", billId}, {"amount", amount}, {"payment_date", txt(date)}, {"branch", txt("Head Office")}});
}

// Amounts here are whole paise, while bills and receipts use rupees as doubles: 20000 has to come
// out of the summary as 200.0.
QVariantMap returnNote(qint64 id, qint64 totalPaise, qint64 refundPaise, const char *date)
{
    return row({{"id", id},
                {"total_paise", totalPaise},
                {"refund_paise", refundPaise},
                {"return_date", txt(date)},
                {"branch", txt("Head Office")},
                {"financial_year", txt("2024-25")},
                {"payment_mode", txt("UPI")}});
}

// Keeps the receipts that carry a marker key of a derived receipt. The presence of the key is
// enough, whatever its value.
QList<QVariantMap> derived(const QList<QVariantMap> &receipts)
{
    QList<QVariantMap> result;
    for (const QVariantMap &r : receipts) {
        if (r.contains(txt("is_legacy")) || r.contains(txt("_derived_source")))
            result.append(r);
    }
    return result;
}

TEST(CustomerAccountSummaryTest, PayableOpeningBalanceIsNegative)
{
    // The type is matched after trimming and without regard to letter case, so the 500 turns
    // negative: -500 + 1000 - 300 = 200.
    const Customer customer = customerWith(500.0, " payable ");
    const auto summary =
        CustomerAccountSummary::calculate({bill(1, 1000.0, "2025-04-02")}, customer, {receipt(1, 300.0, "2025-04-03")});
    EXPECT_DOUBLE_EQ(summary.openingBalance(), -500.0);
    EXPECT_DOUBLE_EQ(summary.totalSales(), 1000.0);
    EXPECT_DOUBLE_EQ(summary.totalReceived(), 300.0);
    EXPECT_DOUBLE_EQ(summary.closingBalance(), 200.0);

    const auto receivable = CustomerAccountSummary::calculate({}, customerWith(250.0, "RECEIVABLE"), {});
    EXPECT_DOUBLE_EQ(receivable.closingBalance(), 250.0);
    // Starting with the word is not enough for a match, so this balance keeps its positive sign
    // like a receivable one.
    const auto unknownType = CustomerAccountSummary::calculate({}, customerWith(250.0, "PAYABLE-ISH"), {});
    EXPECT_DOUBLE_EQ(unknownType.closingBalance(), 250.0);
}

TEST(CustomerAccountSummaryTest, LegacyReceiptCoversMoneyOnlyOnTheBill)
{
    // The bill records 400 but its receipt is for 250, so a derived receipt has to cover the other
    // 150. Without it the totals would miss money that was noted on the bill alone.
    const QVariantMap withAdvance = bill(1, 1000.0, "2025-03-15",
                                         {{"advance_paid", 400.0},
                                          {"payment_date", txt("15-03-2025")},
                                          {"financial_year", txt("2023-24")},
                                          {"payment_mode", QVariant()}});
    // Here the receipt of 500 exceeds the 400 recorded on the bill, so there is nothing left to
    // derive and the receipt counts in full.
    const QVariantMap overReceipted =
        bill(2, 900.0, "2025-04-10", {{"received_amount", 400.0}, {"payment_mode", txt("UPI")}});
    const auto summary = CustomerAccountSummary::calculate(
        {withAdvance, overReceipted}, kReceivable, {receipt(1, 250.0, "2025-03-16"), receipt(2, 500.0, "2025-04-11")});

    const QList<QVariantMap> legacy = derived(summary.receipts());
    ASSERT_EQ(legacy.size(), 1);
    const QVariantMap &r = legacy.first();
    EXPECT_DOUBLE_EQ(r.value(txt("amount")).toDouble(), 150.0);
    EXPECT_EQ(r.value(txt("bill_id")).toLongLong(), 1);
    EXPECT_TRUE(r.value(txt("is_legacy")).toBool());
    // The day-first payment date is not ISO, so the bill date stands in; the year follows the bill date.
    EXPECT_EQ(r.value(txt("payment_date")).toString(), txt("2025-03-15"));
    EXPECT_EQ(r.value(txt("financial_year")).toString(), txt("2024-25"));
    EXPECT_EQ(r.value(txt("receipt_number")).toString(), txt("Payment with BILL-1"));
    EXPECT_EQ(r.value(txt("reference_number")).toString(), txt("BILL-1"));
    // The bill holds a null payment mode, and Cash stands in for it.
    EXPECT_EQ(r.value(txt("payment_mode")).toString(), txt("Cash"));
    EXPECT_EQ(r.value(txt("branch")).toString(), txt("Head Office"));

    // The two receipts handed in and the derived one make 900. Taking the bills' own figures, 400
    // and 400, would lose 100.
    EXPECT_DOUBLE_EQ(summary.totalReceived(), 250.0 + 150.0 + 500.0);
    // The derived receipt shows up in receipts but not in payments, which holds just the two
    // handed in.
    EXPECT_EQ(summary.payments().size(), 2);
}

TEST(CustomerAccountSummaryTest, LegacyReceiptTakesAnIsoPaymentDate)
{
    // No receipts are handed in, so the whole 500 recorded on the bill becomes one derived
    // receipt. Its payment date reads as ISO and is taken over with its time, in place of the bill
    // date 2025-04-01.
    const QVariantMap b =
        bill(4, 500.0, "2025-04-01",
             {{"received_amount", 500.0}, {"payment_date", txt("2025-04-05T10:00:00")}, {"payment_mode", txt("Card")}});
    const auto summary = CustomerAccountSummary::calculate({b}, kReceivable, {});
    ASSERT_EQ(summary.receipts().size(), 1);
    EXPECT_EQ(summary.receipts().first().value(txt("payment_date")).toString(), txt("2025-04-05T10:00:00"));
    EXPECT_EQ(summary.receipts().first().value(txt("payment_mode")).toString(), txt("Card"));
    EXPECT_DOUBLE_EQ(summary.closingBalance(), 0.0);
}

TEST(CustomerAccountSummaryTest, ReturnNoteLowersSalesAndRefundRaisesBalance)
{
    QVariantMap b = bill(1, 1000.0, "2025-04-02");
    // 20000 paise returned is 200 and 5000 paise refunded is 50. The refund becomes a receipt of
    // -50, so the balance falls by the return and rises again by the refund: 1000 - 200 + 50 =
    // 850.
    b.insert(txt("_returns"), QVariantList{returnNote(7, 20000, 5000, "2025-04-05")});
    const auto summary = CustomerAccountSummary::calculate({b}, kReceivable, {});
    EXPECT_DOUBLE_EQ(summary.totalReturned(), 200.0);
    EXPECT_DOUBLE_EQ(summary.totalReceived(), -50.0);
    EXPECT_DOUBLE_EQ(summary.closingBalance(), 1000.0 - 200.0 + 50.0);

    ASSERT_EQ(summary.receipts().size(), 1);
    const QVariantMap &refund = summary.receipts().first();
    // value gives an invalid QVariant for an absent key as well, so isNull alone could not tell a
    // stored null from a missing key.
    EXPECT_TRUE(refund.contains(txt("bill_id")));
    EXPECT_TRUE(refund.value(txt("bill_id")).isNull());
    EXPECT_DOUBLE_EQ(refund.value(txt("amount")).toDouble(), -50.0);
    EXPECT_EQ(refund.value(txt("payment_date")).toString(), txt("2025-04-05"));
    EXPECT_EQ(refund.value(txt("payment_mode")).toString(), txt("UPI"));
    EXPECT_EQ(refund.value(txt("financial_year")).toString(), txt("2024-25"));
    EXPECT_EQ(refund.value(txt("receipt_number")).toString(), txt("CREF-RET-7"));
    EXPECT_EQ(refund.value(txt("notes")).toString(), txt("Sales return refund"));
    // This text names the note the refund came from. The next test relies on the same form to keep
    // a refund from being made twice.
    EXPECT_EQ(refund.value(txt("_derived_source")).toString(), txt("return:7"));
}

TEST(CustomerAccountSummaryTest, ReturnNotesAreTakenOncePerIdAndRefundsOnce)
{
    // The same note reaches the summary from two rows; the later copy wins but keeps the first place.
    QVariantMap first = bill(1, 1000.0, "2025-04-02");
    // The notes are stored as a QList<QVariantMap> here and as a QVariantList below. A QVariant
    // treats these as different types, so the summary has to read both.
    first.insert(txt("_returns"), QVariant::fromValue(QList<QVariantMap>{returnNote(7, 10000, 0, "2025-04-05"),
                                                                         returnNote(8, 3000, 3000, "2025-04-06")}));
    QVariantMap cancelled = bill(2, 500.0, "2025-04-03", {{"bill_status", txt("CANCELLED")}});
    // Notes count even when they hang on a cancelled bill. This copy of note 7 says 20000 paise
    // where the first says 10000, so the returned total is 200 + 30 = 230 and not 130.
    cancelled.insert(txt("_returns"), QVariantList{returnNote(7, 20000, 0, "2025-04-05")});
    QVariantMap none = bill(3, 100.0, "2025-04-04");
    // A null under the key has to read as no notes at all.
    none.insert(txt("_returns"), QVariant());

    // A refund receipt already handed in for note 8 is not made a second time.
    QVariantMap existingRefund = receipt(QVariant(), -30.0, "2025-04-06");
    existingRefund.insert(txt("_derived_source"), txt("return:8"));

    const auto summary = CustomerAccountSummary::calculate({first, cancelled, none}, kReceivable, {existingRefund});
    ASSERT_EQ(summary.returns().size(), 2);
    EXPECT_EQ(summary.returns().at(0).value(txt("id")).toLongLong(), 7);
    EXPECT_EQ(summary.returns().at(0).value(txt("total_paise")).toLongLong(), 20000);
    EXPECT_EQ(summary.returns().at(1).value(txt("id")).toLongLong(), 8);
    EXPECT_DOUBLE_EQ(summary.totalReturned(), 230.0);
    // A second refund for note 8 would make this -60.
    EXPECT_DOUBLE_EQ(summary.totalReceived(), -30.0);
}

TEST(CustomerAccountSummaryTest, CountedReceipts)
{
    const QVariantMap active = bill(1, 1000.0, "2025-04-02");
    // Spaces and letter case in the status are ignored, so this bill is cancelled and its receipt
    // drops out with it.
    const QVariantMap cancelled = bill(2, 800.0, "2025-04-02", {{"bill_status", txt(" cancelled ")}});
    const QVariantMap zeroTotal = bill(3, 0.0, "2025-04-02");
    struct Case {
        const char *name;
        QVariantMap payment;
        bool counted;
    };
    // Each case hands in one receipt against the same three bills. A receipt counts if it is on
    // account or names an active bill with a positive total, provided its amount is not
    // practically zero; a negative amount counts too. Bill 99 is not among the bills, so a receipt
    // for it is left out rather than treated as on account.
    const QList<Case> cases = {
        {"receipt of an active bill", receipt(1, 100.0, "2025-04-03"), true},
        {"bill id stored as text", receipt(txt("1"), 100.0, "2025-04-03"), true},
        {"on account", receipt(QVariant(), 100.0, "2025-04-03"), true},
        {"on account without the key", row({{"amount", 100.0}}), true},
        {"negative receipt", receipt(1, -20.0, "2025-04-03"), true},
        {"cancelled bill", receipt(2, 100.0, "2025-04-03"), false},
        {"bill without positive total", receipt(3, 100.0, "2025-04-03"), false},
        {"bill not handed in", receipt(99, 100.0, "2025-04-03"), false},
        {"amount within 0.0001 of zero", receipt(QVariant(), 0.00005, "2025-04-03"), false},
        {"zero amount", receipt(1, 0.0, "2025-04-03"), false},
    };
    for (const Case &c : cases) {
        const auto summary =
            CustomerAccountSummary::calculate({active, cancelled, zeroTotal}, kReceivable, {c.payment});
        // With no branch or year limit set, allPayments and payments have to agree.
        EXPECT_EQ(summary.allPayments().size(), c.counted ? 1 : 0) << c.name;
        EXPECT_EQ(summary.payments().size(), c.counted ? 1 : 0) << c.name;
    }
    const auto summary = CustomerAccountSummary::calculate({active, cancelled, zeroTotal}, kReceivable, {});
    // Bills 2 and 3 drop out, one for its status and one for its zero total.
    EXPECT_EQ(summary.bills().size(), 1);
}

TEST(CustomerAccountSummaryTest, YearLimitFollowsTheDateBeforeTheStoredYear)
{
    // A readable date decides the year and the stored value is a fallback. Bill 1 falls on the
    // last day of 2024-25 and stays in despite its stored year; bill 2, one day later, drops out
    // despite its own. The dates of bills 3 and 4 do not read, so their stored years decide after
    // trimming, which leaves 100 + 400 = 500.
    const QList<QVariantMap> bills = {
        bill(1, 100.0, "2025-03-31", {{"financial_year", txt("2025-26")}}),
        bill(2, 200.0, "2025-04-01", {{"financial_year", txt("2024-25")}}),
        bill(3, 400.0, "31/03/2025", {{"financial_year", txt(" 2024-25 ")}}),
        bill(4, 800.0, "garbage", {{"financial_year", txt("2025-26")}}),
    };
    const auto summary = CustomerAccountSummary::calculate(bills, kReceivable, {}, AllBranches::kName, txt("2024-25"));
    ASSERT_EQ(summary.bills().size(), 2);
    EXPECT_EQ(summary.bills().at(0).value(txt("id")).toLongLong(), 1);
    EXPECT_EQ(summary.bills().at(1).value(txt("id")).toLongLong(), 3);
    EXPECT_DOUBLE_EQ(summary.totalSales(), 500.0);
}

TEST(CustomerAccountSummaryTest, BranchAndYearLimitRowsButNotTheOpeningBalanceOrBillDue)
{
    const Customer customer = customerWith(1000.0, "RECEIVABLE");
    // With no branch key the bill is still found under Head Office below, so a missing branch has
    // to stand for that one.
    QVariantMap noBranch = bill(1, 500.0, "2025-04-02");
    noBranch.remove(txt("branch"));
    const QVariantMap other = bill(2, 700.0, "2025-04-02", {{"branch", txt("Kelvanur East")}});
    const QVariantMap lastYear = bill(3, 300.0, "2024-06-01");
    QVariantMap otherBranchReceipt = receipt(2, 700.0, "2025-04-03");
    otherBranchReceipt.insert(txt("branch"), txt("Kelvanur East"));
    // Both receipts of bill 3 lower its due, 300 - 100 - 50 = 150, although just the second falls
    // in the limited year.
    const QList<QVariantMap> payments = {
        receipt(3, 100.0, "2024-06-02"), // last year's receipt of last year's bill
        receipt(3, 50.0, "2025-04-10"),  // this year's receipt of last year's bill
        otherBranchReceipt,
    };
    const auto summary = CustomerAccountSummary::calculate({noBranch, other, lastYear}, customer, payments,
                                                           txt("Head Office"), txt("2025-26"));
    ASSERT_EQ(summary.bills().size(), 1);
    EXPECT_EQ(summary.bills().first().value(txt("id")).toLongLong(), 1);
    // The 50 alone passes both limits: the 100 is dated in 2024-25 and the 700 belongs to the
    // other branch. allPayments is not narrowed by branch or year, so it keeps all three.
    EXPECT_EQ(summary.payments().size(), 1);
    EXPECT_EQ(summary.allPayments().size(), 3);
    EXPECT_DOUBLE_EQ(summary.openingBalance(), 1000.0);
    // The opening balance belongs to no branch or year and goes in whole, which gives 1450.
    EXPECT_DOUBLE_EQ(summary.closingBalance(), 1000.0 + 500.0 - 50.0);
    // Last year's bill is out of the limit, but its due counts every receipt.
    EXPECT_DOUBLE_EQ(summary.billDue(lastYear), 150.0);

    // The branch name is compared letter for letter, so lower case finds nothing, not even the
    // bill that has no branch of its own.
    const auto exact = CustomerAccountSummary::calculate({noBranch}, kReceivable, {}, txt("head office"));
    EXPECT_TRUE(exact.bills().isEmpty());
}

TEST(CustomerAccountSummaryTest, DueBillsAndTheirAge)
{
    // Bill 3 is covered by its own received_amount and stays out of the unpaid lists below, even
    // with no receipt handed in for it.
    const QList<QVariantMap> bills = {
        bill(1, 1000.0, "2025-03-01"),
        bill(2, 500.0, "2025-04-01"),
        bill(3, 300.0, "2025-02-01", {{"received_amount", 300.0}}),
    };
    const QDateTime today = at(2025, 4, 11, 9, 0);
    const auto owing = CustomerAccountSummary::calculate(bills, kReceivable, {receipt(1, 400.0, "2025-03-05")});
    ASSERT_EQ(owing.unpaidBills().size(), 2);
    EXPECT_EQ(owing.dueBillCount(), 2);
    // The age runs from the oldest unpaid bill: 2025-03-01 to 2025-04-11 is 31 + 10 = 41 days.
    // Bill 3 is older but paid, so it must not set the age.
    EXPECT_EQ(owing.oldestDueDays(today), 41);
    EXPECT_DOUBLE_EQ(owing.billDue(bills.at(0)), 600.0);

    // On-account money covers the bills: nothing is counted as due although each bill is unpaid.
    const auto covered =
        CustomerAccountSummary::calculate(bills, kReceivable, {receipt(QVariant(), 1500.0, "2025-04-02")});
    // Billed 1800, less 300 derived from bill 3 and 1500 on account, leaves 0. unpaidBills goes
    // bill by bill and takes no notice of money on account, whereas dueBillCount drops to 0 once
    // the closing balance is settled.
    EXPECT_DOUBLE_EQ(covered.closingBalance(), 0.0);
    EXPECT_EQ(covered.unpaidBills().size(), 2);
    EXPECT_EQ(covered.dueBillCount(), 0);
    const auto nearlyCovered =
        CustomerAccountSummary::calculate(bills, kReceivable, {receipt(QVariant(), 1499.98, "2025-04-02")});
    // An open balance of 0.02 is enough to bring both unpaid bills back into the count.
    EXPECT_EQ(nearlyCovered.dueBillCount(), 2);

    const auto paid = CustomerAccountSummary::calculate({bills.at(2)}, kReceivable, {});
    EXPECT_TRUE(paid.unpaidBills().isEmpty());
    // With no unpaid bill there is no date to count from, and the age is 0.
    EXPECT_EQ(paid.oldestDueDays(today), 0);
}

TEST(CustomerAccountSummaryTest, EmptySummary)
{
    // A summary that never went through calculate has to answer like one without rows.
    const CustomerAccountSummary empty;
    EXPECT_DOUBLE_EQ(empty.closingBalance(), 0.0);
    EXPECT_EQ(empty.dueBillCount(), 0);
    EXPECT_EQ(empty.oldestDueDays(at(2025, 1, 1)), 0);
}

TEST(CustomerAccountSummaryTest, ActiveBillTable)
{
    // A missing status counts as active, and a total stored as text is read as a number. A
    // cancelled status, despite spaces and letter case, or a total of zero or below rules the bill
    // out.
    EXPECT_TRUE(CustomerAccountSummary::isActiveBill(row({{"grand_total", 100.0}})));
    EXPECT_TRUE(CustomerAccountSummary::isActiveBill(row({{"bill_status", txt("ACTIVE")}, {"grand_total", txt("5")}})));
    EXPECT_FALSE(
        CustomerAccountSummary::isActiveBill(row({{"bill_status", txt(" Cancelled ")}, {"grand_total", 100.0}})));
    EXPECT_FALSE(CustomerAccountSummary::isActiveBill(row({{"grand_total", 0.0}})));
    EXPECT_FALSE(CustomerAccountSummary::isActiveBill(row({{"grand_total", -10.0}})));
}

TEST(CustomerAccountSummaryTest, FinancialYearTable)
{
    // financialYear tries the date first and then the stored text. fromDate sees the date alone,
    // so its column is empty where the year came from the stored text.
    struct Case {
        QVariant stored;
        QVariant date;
        const char *year;
        const char *fromDate;
    };
    // A year runs from 1 April to 31 March and is named by its first year and the last two digits
    // of the next, so 2099-06-01 gives 2099-00 and 2000-01-15 gives 1999-00. The time of day does
    // not shift it: 23:59:59 on 31 March still belongs to the old year. 2025-02-30 is no calendar
    // day and, with nothing stored, gives an empty text.
    const QList<Case> cases = {
        {QVariant(), txt("2024-04-01"), "2024-25", "2024-25"},
        {txt("2030-31"), txt("2025-03-31T23:59:59"), "2024-25", "2024-25"},
        {QVariant(), txt("2025-04-01 00:00"), "2025-26", "2025-26"},
        {QVariant(), txt("2099-06-01"), "2099-00", "2099-00"},
        {QVariant(), txt("2000-01-15"), "1999-00", "1999-00"},
        {QVariant(), QVariant(QDate(2026, 2, 1)), "2025-26", "2025-26"},
        {QVariant(), QVariant(at(2026, 7, 1, 10, 0)), "2026-27", "2026-27"},
        {txt(" 2023-24 "), txt("31-03-2025"), "2023-24", ""},
        {txt("2023-24"), QVariant(), "2023-24", ""},
        {QVariant(), txt("2025-02-30"), "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CustomerAccountSummary::financialYear(c.stored, c.date), txt(c.year)) << c.year;
        EXPECT_EQ(CustomerAccountSummaryFinancialYear::fromDate(c.date), txt(c.fromDate)) << c.fromDate;
    }
}

// A receipt added to a summary leaves it as a fresh calculation over the rows
// as they read after the save: the receipt among the receipts and its bill
// with the money the save recorded on it. Where earlier years' money would
// move, which only a fresh read sums, the summary refuses and stays.
TEST(CustomerAccountSummaryTest, AReceiptAddedGivesWhatAFreshCalculationGives)
{
    // Gives the bill as a save leaves it. recorded is the running total and not the new receipt's
    // amount: bill 1 with 200 received and 300 added is written as 500. The bill is taken by
    // value, so the shared rows stay unchanged.
    const auto paid = [](QVariantMap bill, double recorded, const char *date) {
        bill.insert(txt("advance_paid"), recorded);
        bill.insert(txt("received_amount"), recorded);
        bill.insert(txt("payment_date"), txt(date));
        return bill;
    };
    // The id matters here because it settles the order of receipts with the same payment date.
    const auto withId = [](QVariantMap receipt, qint64 id) {
        receipt.insert(txt("id"), id);
        return receipt;
    };
    // Bill 2 records 300 but has a receipt of 100, leaving 200 as derived money. Bill 3 lies in
    // 2024-25 and its 200 has no receipt at all. Bill 4 is the one outside Head Office.
    const QList<QVariantMap> bills{
        bill(1, 1000.0, "2025-05-10"),
        paid(bill(2, 800.0, "2025-06-01"), 300.0, "2025-06-01"),
        paid(bill(3, 500.0, "2024-07-01"), 200.0, "2024-07-01"),
        bill(4, 600.0, "2025-08-01", {{"branch", txt("Town")}}),
    };
    // As the store reads them: by payment date, then id.
    const QList<QVariantMap> payments{
        withId(receipt(1, 200.0, "2025-05-11T10:00:00"), 10),
        withId(receipt(2, 100.0, "2025-06-05T10:00:00"), 12),
        withId(receipt(QVariant(), 50.0, "2025-07-01T09:00:00"), 11),
    };
    const Customer customer = customerWith(150.0, "RECEIVABLE");
    struct Case {
        const char *name;
        QVariantMap payment;
        // Empty for a receipt on account; otherwise the bill as it reads after the save, not
        // before it.
        std::optional<QVariantMap> bill;
        QString branch;
        // Empty means no year limit.
        std::optional<QString> year;
        // False where addReceipt has to refuse. With the year limited, bill 3's 200 without a
        // receipt would take the new payment date and move from 2024-25 into 2025-26. A receipt
        // dated before the limited year is refused too, while one dated after it is taken. The
        // bill passed in has to be counted by the summary and be the one the receipt names, and a
        // receipt on account must come without a bill.
        bool added;
    };
    const QString all = AllBranches::kName;
    const QString year = txt("2025-26");
    // Ids 5 and 6 lie below the stored 10 to 12 to show that the date orders first: 5 goes between
    // two later ids by its date, and 6 goes before 10 because both share one moment. Receipt 21
    // shares that moment as well and has to follow 10.
    const Case cases[] = {
        {"on account", withId(receipt(QVariant(), 75.0, "2025-09-01T10:00:00"), 20), std::nullopt, all, year, true},
        {"a bill's, at the moment of an earlier one", withId(receipt(1, 300.0, "2025-05-11T10:00:00"), 21),
         paid(bills[0], 500.0, "2025-05-11T10:00:00"), all, year, true},
        {"back-dated between two, with an id below theirs", withId(receipt(QVariant(), 20.0, "2025-06-01T10:00:00"), 5),
         std::nullopt, all, year, true},
        {"at the moment of the first, with an id below it", withId(receipt(QVariant(), 20.0, "2025-05-11T10:00:00"), 6),
         std::nullopt, all, year, true},
        {"a bill's with money only on the bill", withId(receipt(2, 100.0, "2025-09-01T10:00:00"), 22),
         paid(bills[1], 400.0, "2025-09-01T10:00:00"), all, year, true},
        {"a bill's that clears it", withId(receipt(1, 800.0, "2025-10-01T10:00:00"), 23),
         paid(bills[0], 1000.0, "2025-10-01T10:00:00"), all, year, true},
        {"an earlier year's bill, over every year", withId(receipt(3, 100.0, "2025-09-01T10:00:00"), 24),
         paid(bills[2], 300.0, "2025-09-01T10:00:00"), all, std::nullopt, true},
        {"a later year's, on account", withId(receipt(QVariant(), 40.0, "2026-05-01T10:00:00"), 25), std::nullopt, all,
         year, true},
        {"another branch's bill in its branch", withId(receipt(4, 100.0, "2025-09-01T10:00:00"), 26),
         paid(bills[3], 100.0, "2025-09-01T10:00:00"), txt("Town"), year, true},
        {"another branch's bill in the first branch", withId(receipt(4, 100.0, "2025-09-01T10:00:00"), 27),
         paid(bills[3], 100.0, "2025-09-01T10:00:00"), txt("Head Office"), year, true},
        {"money on an earlier year's bill moves into the year", withId(receipt(3, 100.0, "2025-09-01T10:00:00"), 28),
         paid(bills[2], 300.0, "2025-09-01T10:00:00"), all, year, false},
        {"dated in an earlier year", withId(receipt(QVariant(), 30.0, "2025-03-01T10:00:00"), 29), std::nullopt, all,
         year, false},
        {"a bill the summary does not count", withId(receipt(99, 30.0, "2025-09-01T10:00:00"), 30),
         bill(99, 100.0, "2025-09-01"), all, year, false},
        {"a bill other than the one it names", withId(receipt(1, 30.0, "2025-09-01T10:00:00"), 31), bills[1], all, year,
         false},
        {"on account with a bill", withId(receipt(QVariant(), 30.0, "2025-09-01T10:00:00"), 32), bills[0], all, year,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CustomerAccountSummary before =
            CustomerAccountSummary::calculate(bills, customer, payments, c.branch, c.year);
        CustomerAccountSummary summary = before;
        // A wrong answer ends the whole test here, because the rows built below depend on c.added
        // being what happened.
        ASSERT_EQ(summary.addReceipt(c.payment, c.bill), c.added);
        QList<QVariantMap> billsAfter = bills;
        QList<QVariantMap> paymentsAfter = payments;
        // After a refusal both lists stay as they were, so the comparison below also shows that
        // the refused call left the summary unchanged.
        if (c.added) {
            if (c.bill) {
                // The saved bill replaces the stored one, since its recorded money and payment
                // date feed the derived receipt in the fresh calculation.
                for (QVariantMap &stored : billsAfter) {
                    if (stored.value(txt("id")) == c.bill->value(txt("id")))
                        stored = *c.bill;
                }
            }
            // Receipts are read by payment date, then id.
            paymentsAfter.append(c.payment);
            // Comparing the dates as text gives time order because the receipts in this test share
            // one ISO form with a time of day.
            std::stable_sort(
                paymentsAfter.begin(), paymentsAfter.end(), [](const QVariantMap &a, const QVariantMap &b) {
                    const QString left = a.value(txt("payment_date")).toString();
                    const QString right = b.value(txt("payment_date")).toString();
                    return left != right ? left < right
                                         : a.value(txt("id")).toLongLong() < b.value(txt("id")).toLongLong();
                });
        }
        const CustomerAccountSummary fresh =
            CustomerAccountSummary::calculate(billsAfter, customer, paymentsAfter, c.branch, c.year);
        // Whole lists are compared, so a row in the wrong place fails just as a wrong value does.
        EXPECT_EQ(summary.bills(), fresh.bills());
        EXPECT_EQ(summary.payments(), fresh.payments());
        EXPECT_EQ(summary.receipts(), fresh.receipts());
        EXPECT_EQ(summary.allPayments(), fresh.allPayments());
        EXPECT_EQ(summary.unpaidBills(), fresh.unpaidBills());
        EXPECT_DOUBLE_EQ(summary.totalSales(), fresh.totalSales());
        EXPECT_DOUBLE_EQ(summary.totalReceived(), fresh.totalReceived());
        EXPECT_DOUBLE_EQ(summary.closingBalance(), fresh.closingBalance());
        EXPECT_EQ(summary.dueBillCount(), fresh.dueBillCount());
        // All four bills are checked, including those outside the branch or year, because billDue
        // answers for them too and has to take in the added receipt.
        for (const QVariantMap &shown : billsAfter)
            EXPECT_DOUBLE_EQ(summary.billDue(shown), fresh.billDue(shown)) << shown.value(txt("id")).toLongLong();
    }
}

} // namespace
} // namespace erp
