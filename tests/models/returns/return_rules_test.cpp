/*
 * Covers the arithmetic of returned goods, kept in whole paise. A line's amount is split over
 * partial returns, the returned total is settled against what is still owed, the original cost is
 * recovered from stock history, and stored return lines are summed for reports. Impossible input
 * is refused with an ArgumentError, whereas a cost that can't be proven comes back as no value, so
 * that it isn't mistaken for a cost of zero. Small builders make the rows that the cost and report
 * rules read by column name.
 */
#include "models/returns/return_cost_rules.h"
#include "models/returns/return_report_summary.h"
#include "models/returns/return_rules.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <limits>

namespace erp {
namespace {

// Gives the refusal's text so that tests can compare the whole message. The fallback text equals
// no expected message, so an action that wrongly succeeds fails the comparison. Other exception
// types pass through.
QString refusal(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ArgumentError &error) {
        return error.toString();
    }
    return QStringLiteral("<no failure>");
}

TEST(ReturnRulesTest, ComponentSharesAddUpToTheWholeLine)
{
    struct Case {
        qint64 already, amount, lineQty, qty, expected;
    };
    // A share is the rounded running total after this return less the one before it. For 1000 over
    // 3 units the running totals are 333, 667 and 1000, which gives 333, 334 and 333. Halves round
    // up: 999 over 2 gives 500 first and leaves 499. Rounding each share by itself would give 333
    // three times and lose a paisa.
    const Case cases[] = {{0, 1000, 3, 1, 333},  {1, 1000, 3, 1, 334}, {2, 1000, 3, 1, 333},
                          {0, 1000, 3, 3, 1000}, {0, 0, 5, 2, 0},      {1, 999, 2, 1, 499}};
    for (const Case &c : cases)
        EXPECT_EQ(ReturnRules::component(c.already, c.amount, c.lineQty, c.qty), c.expected)
            << c.already << "/" << c.qty;
}

TEST(ReturnRulesTest, ComponentKeepsLargeAmountsExact)
{
    // 2*a*n overflows 64 bits here; the share must still be exact.
    const qint64 amount = std::numeric_limits<qint64>::max() / 4;
    EXPECT_EQ(ReturnRules::component(0, amount, 3, 3), amount);
    // Returning one unit and then the other two must give back the full amount, with nothing lost
    // between the two calls.
    EXPECT_EQ(ReturnRules::component(0, amount, 3, 1) + ReturnRules::component(1, amount, 3, 2), amount);
}

TEST(ReturnRulesTest, ComponentRefusesImpossibleQuantities)
{
    const QString message = QStringLiteral("Invalid argument(s): Invalid return quantity or amount");
    // Two units already returned plus two more exceed the three on the line. The calls after it
    // try a zero quantity, a negative amount, a line without units and a negative earlier return.
    // An amount of zero is allowed, as the test of shares shows.
    EXPECT_EQ(refusal([] { ReturnRules::component(2, 1000, 3, 2); }), message);
    EXPECT_EQ(refusal([] { ReturnRules::component(0, 1000, 3, 0); }), message);
    EXPECT_EQ(refusal([] { ReturnRules::component(0, -1, 3, 1); }), message);
    EXPECT_EQ(refusal([] { ReturnRules::component(0, 1000, 0, 1); }), message);
    EXPECT_EQ(refusal([] { ReturnRules::component(-1, 1000, 3, 1); }), message);
}

TEST(ReturnRulesTest, SettleReducesDueFirstThenRefundsOrCredits)
{
    struct Case {
        ReturnSettlement settlement;
        qint64 outstanding, refundable, total, due, credit, refund;
    };
    // The three parts add up to the total. Of 50000, the 40000 still owed is cancelled first and
    // 10000 remains. An immediate refund is capped by what can be refunded: with 4000 available,
    // the other 6000 becomes credit. A credit settlement refunds nothing even where 60000 could be
    // refunded.
    const Case cases[] = {
        {ReturnSettlement::credit, 40000, 60000, 50000, 40000, 10000, 0},
        {ReturnSettlement::immediateRefund, 40000, 60000, 50000, 40000, 0, 10000},
        {ReturnSettlement::immediateRefund, 40000, 4000, 50000, 40000, 6000, 4000},
        {ReturnSettlement::credit, 0, 0, 1, 0, 1, 0},
    };
    for (const Case &c : cases) {
        const ReturnSettlementAmounts amounts = ReturnRules::settle(c.settlement, c.outstanding, c.refundable, c.total);
        EXPECT_EQ(amounts.dueReductionPaise, c.due);
        EXPECT_EQ(amounts.creditPaise, c.credit);
        EXPECT_EQ(amounts.refundPaise, c.refund);
    }
    const QString message = QStringLiteral("Invalid argument(s): Invalid return or outstanding amount");
    // The total must be above zero, while the outstanding and refundable amounts may be zero but
    // not negative.
    EXPECT_EQ(refusal([] { ReturnRules::settle(ReturnSettlement::credit, 0, 0, 0); }), message);
    EXPECT_EQ(refusal([] { ReturnRules::settle(ReturnSettlement::credit, -1, 0, 5); }), message);
    EXPECT_EQ(refusal([] { ReturnRules::settle(ReturnSettlement::credit, 0, -1, 5); }), message);
}

Row line(qint64 id, QVariant product, qint64 quantity)
{
    return {
        {QStringLiteral("id"), id}, {QStringLiteral("product_id"), product}, {QStringLiteral("quantity"), quantity}};
}

// Units leave stock on a sale, so the quantity is stored negated.
Row sale(qint64 bill, qint64 product, qint64 units, QVariant unitCost, const char *referenceType = "SALES_BILL")
{
    return {{QStringLiteral("reference_id"), bill},
            {QStringLiteral("product_id"), product},
            {QStringLiteral("entry_type"), QStringLiteral("SALE")},
            {QStringLiteral("reference_type"), QString::fromLatin1(referenceType)},
            {QStringLiteral("quantity_change"), -units},
            {QStringLiteral("unit_cost"), unitCost}};
}

TEST(ReturnCostRulesTest, SplitsTheProvenCostOverTheProductsLines)
{
    const Rows lines = {line(10, 5, 2), line(11, 5, 1), line(12, QVariant(), 1)};
    // Both spellings of the reference type count as this bill's sales. The rows are pooled per
    // product and not paired with lines: 2 × 100.25 + 50.00 is 25050 paise for 3 units, or 8350
    // each, so the line of two units gets 16700.
    const Rows history = {sale(7, 5, 2, 100.25), sale(7, 5, 1, 50.0, "bill")};
    EXPECT_EQ(ReturnCostRules::originalLineCost(7, history, 10, lines), std::optional<qint64>(16700));
    EXPECT_EQ(ReturnCostRules::originalLineCost(7, history, 11, lines), std::optional<qint64>(8350));
    // A line without product costs nothing.
    EXPECT_EQ(ReturnCostRules::originalLineCost(7, history, 12, lines), std::optional<qint64>(0));
}

TEST(ReturnCostRulesTest, GivesNoValueWhenTheHistoryProvesNothing)
{
    const Rows lines = {line(10, 5, 2), line(11, 5, 1)};
    struct Case {
        const char *what;
        Rows history;
        qint64 item;
    };
    const Case cases[] = {
        {"fewer units sold in history", {sale(7, 5, 2, 100.25)}, 10},
        {"negative unit cost", {sale(7, 5, 2, 100.25), sale(7, 5, 1, -1.0)}, 10},
        {"unit cost not a number", {sale(7, 5, 2, 100.25), sale(7, 5, 1, QStringLiteral("x"))}, 10},
        {"no proving row", {sale(8, 5, 3, 10.0)}, 10},
        {"other reference type", {sale(7, 5, 3, 10.0, "PURCHASE")}, 10},
        {"line not on the bill", {sale(7, 5, 3, 10.0)}, 99},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(ReturnCostRules::originalLineCost(7, c.history, c.item, lines).has_value()) << c.what;
}

// The tax goes into both the CGST and the SGST column, so a line carries twice the amount passed
// in. The null IGST must add nothing.
Row reportLine(const char *kind, const char *branch, const char *date, qint64 total, qint64 tax, QVariant cost)
{
    return {{QStringLiteral("kind"), QString::fromLatin1(kind)},
            {QStringLiteral("branch"), QString::fromLatin1(branch)},
            {QStringLiteral("return_date"), QString::fromLatin1(date)},
            {QStringLiteral("total_paise"), total},
            {QStringLiteral("cgst_paise"), tax},
            {QStringLiteral("sgst_paise"), tax},
            {QStringLiteral("igst_paise"), QVariant()},
            {QStringLiteral("cost_paise"), cost}};
}

TEST(ReturnReportSummaryTest, SumsLinesOfTheBranchAndPeriod)
{
    const Rows lines = {reportLine("sale", "Head Office", "2026-05-01T10:00:00.000", 11800, 900, 8000),
                        reportLine("sale", "Town", "2026-05-02T10:00:00.000", 5900, 450, QVariant()),
                        reportLine("purchase", "Head Office", "2026-05-03T10:00:00.000", 2360, 180, 2000),
                        reportLine("sale", "Head Office", "2026-07-01T10:00:00.000", 100, 0, 50)};
    // The period comes in as a test on the stored date, which here lets through May 2026 and drops
    // the July line.
    const auto may = [](const QVariant &date) { return date.toString().startsWith(QLatin1String("2026-05")); };

    const ReturnReportSummary all = ReturnReportSummary::calculate(lines, QStringLiteral("All Branches"), may);
    // 11800 + 5900 gives 17700, and the tax is twice 900 plus twice 450. The "Town" line has no
    // cost, so it is counted as such and the cost stays at 8000.
    EXPECT_EQ(all.saleTotalPaise, 17700);
    EXPECT_EQ(all.saleTaxPaise, 2700);
    EXPECT_EQ(all.saleCostPaise, 8000);
    EXPECT_EQ(all.saleLinesWithoutCost, 1);
    EXPECT_EQ(all.purchaseTotalPaise, 2360);
    EXPECT_EQ(all.purchaseTaxPaise, 360);

    // Narrowing to one branch drops the "Town" line, and with it the only line without a cost.
    const ReturnReportSummary head = ReturnReportSummary::calculate(lines, QStringLiteral("Head Office"), may);
    EXPECT_EQ(head.saleTotalPaise, 11800);
    EXPECT_EQ(head.saleLinesWithoutCost, 0);
    EXPECT_EQ(head.purchaseTotalPaise, 2360);
}

} // namespace
} // namespace erp
