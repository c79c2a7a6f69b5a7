/*
 * Pins the supplier account rules on plain values: money sums, due days, financial years, payment
 * kinds, settlement titles and receipt file names, plus the way stored dates are shown. Larger
 * groups of inputs sit in a local table of cases, and a loop passes each one to the rule and
 * prints the case's text or name when it fails. The tests share no state, so their order does not
 * matter.
 */
#include "models/purchases/supplier_account_rules.h"
#include "utils/app_date.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using Rules = SupplierAccountRules;

TEST(SupplierAccountRulesTest, MetricsFloorMoneyPaidAheadAndRoundToPaise)
{
    // The figures are given by position. The sums are purchases before the period, purchases in
    // it, paid before it and paid in it. The expected metrics are previous due, purchases, paid,
    // total payable and balance due.
    struct Case {
        const char *what;
        double opening;
        SupplierPeriodSums sums;
        SupplierMetrics expected;
    };
    // In the second case the previous due is 300 - 100 = 200, the payable 200 + 1000 = 1200 and
    // the balance 1200 - 400 = 800. In the third, 100 - 600 would be -500; it is floored to 0, so
    // the period still owes its full 1000.
    const QList<Case> cases = {
        {"nothing", 0, {}, {0, 0, 0, 0, 0}},
        {"last year's bill is the previous due", 0, {300, 1000, 100, 400}, {200, 1000, 400, 1200, 800}},
        {"paid ahead before the period is not carried", 0, {100, 1000, 600, 0}, {0, 1000, 0, 1000, 1000}},
        {"negative opening balance acts as paid ahead", -500, {0, 200, 0, 0}, {0, 200, 0, 200, 200}},
        {"a refund in the period lowers paid", 0, {0, 1000, 0, 400 - 100}, {0, 1000, 300, 1000, 700}},
        {"overpaid in the period leaves no negative balance", 100, {0, 0, 0, 250}, {100, 0, 250, 100, 0}},
        // Unrounded bill totals leave no ghost due of a fraction of a paisa.
        {"fractions of a paisa", 0, {0, 0.1 + 0.2, 0, 0.3}, {0, 0.3, 0.3, 0.3, 0}},
    };
    for (const Case &c : cases) {
        const SupplierMetrics m = Rules::metrics(c.opening, c.sums);
        EXPECT_DOUBLE_EQ(m.previousDue, c.expected.previousDue) << c.what;
        EXPECT_DOUBLE_EQ(m.periodPurchases, c.expected.periodPurchases) << c.what;
        EXPECT_DOUBLE_EQ(m.periodPaid, c.expected.periodPaid) << c.what;
        EXPECT_DOUBLE_EQ(m.totalPayable, c.expected.totalPayable) << c.what;
        EXPECT_DOUBLE_EQ(m.balanceDue, c.expected.balanceDue) << c.what;
    }
    // The summary adds floored balances, so it can exceed payable - paid.
    const SupplierMetrics sum = Rules::metrics(100, {0, 0, 0, 250}) + Rules::metrics(0, {0, 500, 0, 0});
    // The first supplier has 100 payable and 250 paid, so its balance is floored to 0; the second
    // owes 500. The floors come before the addition, which gives 500 and not 600 - 250 = 350.
    EXPECT_DOUBLE_EQ(sum.totalPayable, 600);
    EXPECT_DOUBLE_EQ(sum.periodPaid, 250);
    EXPECT_DOUBLE_EQ(sum.balanceDue, 500);
}

TEST(SupplierAccountRulesTest, LedgerDueAndAdvance)
{
    // Due and advance are the two sides of one balance, opening plus purchases less payments: a
    // balance of -500 is no due and an advance of 500.
    EXPECT_DOUBLE_EQ(Rules::dueAmount(-500, 0, 0), 0);
    EXPECT_DOUBLE_EQ(Rules::advanceAmount(-500, 0, 0), 500);
    // Half a paisa rounds up: 100 + 900.005 gives 1000.01.
    EXPECT_DOUBLE_EQ(Rules::dueAmount(100, 900.005, 0), 1000.01);
    // In doubles 0.1 + 0.2 is slightly more than 0.3. Rounding must remove the difference, or a
    // settled supplier would show a due.
    EXPECT_DOUBLE_EQ(Rules::advanceAmount(0, 0.1 + 0.2, 0.3), 0);
    EXPECT_DOUBLE_EQ(Rules::dueAmount(0, 0.1 + 0.2, 0.3), 0);
}

TEST(SupplierAccountRulesTest, DueDaysTable)
{
    struct Case {
        const char *text;
        bool valid;
        std::optional<qint64> days;
    };
    // Blank text is valid but holds no days, which differs from a valid 0. The largest accepted
    // value is 3650. Spaces around the number and a plus sign are accepted; fractions, exponents
    // and numbers too large are not, and they leave the days empty.
    const QList<Case> cases = {
        {"", true, std::nullopt}, {"   ", true, std::nullopt}, {"0", true, 0},
        {"3650", true, 3650},     {" 30 ", true, 30},          {"+7", true, 7},
        {"3651", false, {}},      {"-1", false, {}},           {"20.5", false, {}},
        {"abc", false, {}},       {"1e2", false, {}},          {"99999999999", false, {}},
    };
    for (const Case &c : cases) {
        const Rules::DueDays parsed = Rules::parseDueDays(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.valid, c.valid) << c.text;
        EXPECT_EQ(parsed.days, c.days) << c.text;
    }
}

TEST(SupplierAccountRulesTest, FinancialYears)
{
    // The financial year turns on 1 April, so 31 March 2027 still belongs to 2026-27. The second
    // argument is the answer for a date that cannot be read.
    EXPECT_EQ(Rules::financialYear(QStringLiteral("2027-03-31"), QStringLiteral("2030-31")), QStringLiteral("2026-27"));
    EXPECT_EQ(Rules::financialYear(QStringLiteral("2027-04-01T09:00:00"), QStringLiteral("2030-31")),
              QStringLiteral("2027-28"));
    // Day-first text is not read here, so the fallback year comes back.
    EXPECT_EQ(Rules::financialYear(QStringLiteral("31-03-2027"), QStringLiteral("2030-31")), QStringLiteral("2030-31"));
    // The suffix is the last two digits of the next year, so 2099 is followed by 00.
    EXPECT_EQ(Rules::financialYearOf(QDate(2099, 6, 1)), QStringLiteral("2099-00"));
    // The list runs without gaps from the year of the given day, 2025-26, to that of the latest
    // stored date, 2031-32. Unreadable and null dates add nothing.
    const QStringList years =
        Rules::financialYears(QDate(2025, 5, 1), {QStringLiteral("2031-07-01"), QStringLiteral("bad"), QVariant()});
    EXPECT_EQ(years, QStringList({QStringLiteral("2025-26"), QStringLiteral("2026-27"), QStringLiteral("2027-28"),
                                  QStringLiteral("2028-29"), QStringLiteral("2029-30"), QStringLiteral("2030-31"),
                                  QStringLiteral("2031-32")}));
}

TEST(SupplierAccountRulesTest, DisplayDates)
{
    EXPECT_EQ(AppDate::displayStored(QStringLiteral("2026-04-05")), QStringLiteral("05-04-2026"));
    EXPECT_EQ(AppDate::displayStored(QStringLiteral("2026-05-10T14:03:09")), QStringLiteral("10-05-2026"));
    // Text that is not in the stored year-first form is shown unchanged, not dropped.
    EXPECT_EQ(AppDate::displayStored(QStringLiteral("05/04/2026")), QStringLiteral("05/04/2026"));
    EXPECT_EQ(AppDate::displayStored(QVariant(), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(AppDate::displayStored(QString()), QString());
}

TEST(SupplierAccountRulesTest, PaymentKindsAndProtection)
{
    struct Case {
        QVariantMap row;
        Rules::PaymentKind kind;
        bool isProtected;
    };
    const auto row = [](double amount, const QVariant &bill, const QString &notes, const QString &reference = {}) {
        return QVariantMap{{QStringLiteral("amount"), amount},
                           {QStringLiteral("purchase_bill_id"), bill},
                           {QStringLiteral("notes"), notes},
                           {QStringLiteral("reference_number"), reference}};
    };
    // A negative amount or a refund note makes a refund even when a bill is set. Otherwise a row
    // without a bill is an advance and one with a bill is a payment. Protection is decided apart
    // from the kind: a generated note or reference protects a row, while a user's own note such as
    // the cheque number does not.
    const QList<Case> cases = {
        {row(-100, QVariant(), QString()), Rules::PaymentKind::Refund, true},
        {row(100, 4, QStringLiteral("Supplier Refund for PUR-1")), Rules::PaymentKind::Refund, true},
        {row(100, QVariant(), QString()), Rules::PaymentKind::Advance, false},
        {row(100, QVariant(), QStringLiteral("Supplier Advance from cancelled Purchase PUR-2")),
         Rules::PaymentKind::Advance, true},
        {row(100, 4, QStringLiteral("Supplier Advance applied to Purchase PUR-3.")), Rules::PaymentKind::Payment, true},
        {row(100, 4, QString(), QStringLiteral("Cancelled Purchase PUR-4")), Rules::PaymentKind::Payment, true},
        {row(100, 4, QStringLiteral("cheque 22")), Rules::PaymentKind::Payment, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Rules::paymentKind(c.row), c.kind) << c.row.value(QStringLiteral("notes")).toString().toStdString();
        EXPECT_EQ(Rules::isProtected(c.row), c.isProtected)
            << c.row.value(QStringLiteral("notes")).toString().toStdString();
    }
}

TEST(SupplierAccountRulesTest, SettlementTitles)
{
    // Known types match whatever their case; for an unknown type the underscores become spaces.
    EXPECT_EQ(Rules::settlementTitle(QStringLiteral("supplier_refund")), QStringLiteral("Supplier Refund received"));
    EXPECT_EQ(Rules::settlementTitle(QStringLiteral("SUPPLIER_ADVANCE")), QStringLiteral("Supplier Advance created"));
    EXPECT_EQ(Rules::settlementTitle(QStringLiteral("SUPPLIER_ADVANCE_APPLIED")),
              QStringLiteral("Supplier Advance applied"));
    EXPECT_EQ(Rules::settlementTitle(QStringLiteral("CUSTOMER_CREDIT_NOTE")), QStringLiteral("CUSTOMER CREDIT NOTE"));
}

TEST(SupplierAccountRulesTest, ReceiptFileNames)
{
    struct Case {
        QString number;
        QString base;
    };
    // Separators become underscores, but control characters are removed without a replacement.
    // Trailing dots and spaces are cut, so ".." ends up empty and takes the default name, as a
    // missing number does. Long names stop at 100 characters.
    const QList<Case> cases = {
        {QStringLiteral("SPAY-00012"), QStringLiteral("SPAY-00012")},
        {QString(), QStringLiteral("supplier_payment")},
        {QStringLiteral("A/B:C"), QStringLiteral("A_B_C")},
        {QStringLiteral("..\\..\\x"), QStringLiteral(".._.._x")},
        {QStringLiteral("SPAY-1. . "), QStringLiteral("SPAY-1")},
        {QStringLiteral(".."), QStringLiteral("supplier_payment")},
        {QStringLiteral("a\nb\tc"), QStringLiteral("abc")},
        {QString(150, QLatin1Char('x')), QString(100, QLatin1Char('x'))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Rules::receiptFileBase(c.number), c.base) << c.number.toStdString();
}

} // namespace
} // namespace erp
