/*
 * Checks that the same period's money agrees when added up along different paths: the profit and
 * loss figures, the customer groups and the daily trend rows. Reports holds one set of figures
 * that agrees everywhere. A test disturbs one of them, runs the checks and compares the names of
 * those that fail. That shows both that a slip is noticed and that unrelated checks stay quiet.
 * Names and order of the checks are part of what is expected.
 */
#include "models/reports/report_reconciliation.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace erp {
namespace {

TEST(ReportReconciliationTest, SidesWithinOnePaisaMatch)
{
    // A side that is not finite fails even against itself, since infinity less infinity is not a
    // number.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double left;
        double right;
        bool close;
    };
    // The allowance is absolute, not relative: 0.02 is too much even at ten million. It also has
    // to leave room for rounding in doubles, because 100.01 - 100.0 comes out slightly above 0.01
    // and must still pass, while 0.015 must not.
    const Case cases[] = {
        {0.0, 0.0, true},      {100.0, 100.005, true}, {100.005, 100.0, true}, {100.0, 100.01, true},
        {100.01, 100.0, true}, {100.0, 100.02, false}, {-5.0, -5.015, false},  {1e7, 1e7 + 0.02, false},
        {nan, 0.0, false},     {0.0, nan, false},      {inf, inf, false},      {inf, 0.0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportReconciliation::closeEnough(c.left, c.right), c.close) << c.left << " vs " << c.right;
}

// Figures of one period that agree on every path: revenue 2000 (sales 1000,
// service 500, counter 200, developer 300), cost 500, operating expense 420
// (general 250 in two categories, payroll 150, loan interest 20).
struct Reports {
    ProfitLossFigures profitLoss;
    CustomerProfitReport customerProfit;
    TrendReport trend;

    Reports()
    {
        // Net profit follows as 2000 - 500 - 420 = 1080. A changed amount here has to be matched
        // in the customer groups and the trend rows below, or the case with agreeing figures
        // fails.
        profitLoss.salesRevenue = 1000.0;
        profitLoss.serviceRevenue = 500.0;
        profitLoss.esavaiRevenue = 200.0;
        profitLoss.developerRevenue = 300.0;
        profitLoss.salesProductCost = 400.0;
        profitLoss.serviceProductCost = 100.0;
        profitLoss.generalExpenses = 250.0;
        profitLoss.categoryRows = {{QStringLiteral("Rent"), 200.0}, {QStringLiteral("Other"), 50.0}};
        profitLoss.payrollExpense = 150.0;
        profitLoss.loanInterestExpense = 20.0;

        // The groups carry sales and service only: 900 + 100 + 500 = 1500. The counter's 200 and
        // the developer's 300 bring that to the 2000 of the profit and loss side. Their costs, 350
        // + 150, give the same 500.
        CustomerProfitGroup asha{7, QStringLiteral("Asha"), {}, 2, 900.0, 0.0, 350.0, 550.0};
        CustomerProfitGroup walkIn{0, CustomerProfitReport::kWalkInName, {}, 1, 100.0, 500.0, 150.0, 450.0};
        customerProfit.add(asha, 0.0);
        customerProfit.add(walkIn, 0.0);

        // The last three amounts of a row are revenue, cost and expense: 1500 + 500, 400 + 100 and
        // 300 + 120 over the two days. The "Kelvanur" day is last, and tests drop it with
        // removeLast.
        TrendRow march{QStringLiteral("2025-03-11"), QStringLiteral("North"), 0.0, 200.0, 1500.0, 400.0, 300.0};
        TrendRow head{QStringLiteral("2025-03-10"), QStringLiteral("Kelvanur"), 0.0, 0.0, 500.0, 100.0, 120.0};
        trend.rows = {march, head};
    }

    // Keeps the order of the checks, so the expected lists must name failures in that order too.
    QStringList failing() const
    {
        QStringList names;
        for (const ReconciliationCheck &check : ReportReconciliation::checks(profitLoss, customerProfit, trend)) {
            if (!check.passed)
                names << check.name;
        }
        return names;
    }
};

TEST(ReportReconciliationTest, NoDataPassesAllSevenChecksInOrder)
{
    // Empty reports compare zero with zero, so a period without data counts as reconciled and not
    // as a failure.
    const QList<ReconciliationCheck> checks =
        ReportReconciliation::checks(ProfitLossFigures(), CustomerProfitReport(), TrendReport());
    QStringList names;
    for (const ReconciliationCheck &check : checks) {
        names << check.name;
        EXPECT_TRUE(check.passed) << check.name.toStdString();
    }
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Sales + Service + E-Sevai + Developer revenue"),
                           QStringLiteral("Product / Parts cost"), QStringLiteral("Expense category total"),
                           QStringLiteral("Daily / Monthly revenue"), QStringLiteral("Daily / Monthly cost"),
                           QStringLiteral("Daily / Monthly expense"), QStringLiteral("Daily / Monthly net profit")}));
    EXPECT_TRUE(ReportReconciliation::reconciled(checks));
}

TEST(ReportReconciliationTest, EachCheckComparesItsOwnTwoPaths)
{
    const QString revenue = QStringLiteral("Sales + Service + E-Sevai + Developer revenue");
    const QString cost = QStringLiteral("Product / Parts cost");
    const QString categories = QStringLiteral("Expense category total");
    const QString trendRevenue = QStringLiteral("Daily / Monthly revenue");
    const QString trendCost = QStringLiteral("Daily / Monthly cost");
    const QString trendExpense = QStringLiteral("Daily / Monthly expense");
    const QString trendProfit = QStringLiteral("Daily / Monthly net profit");
    struct Case {
        const char *what;
        std::function<void(Reports &)> change;
        QStringList failing;
    };
    // Which checks fail shows what feeds them. Net profit is worked out from revenue, cost and
    // expense, so a slip of 0.02 in one trend amount fails that amount's check and the profit
    // check. Extra counter income leaves the first check passing because it is added on both of
    // its sides, but the trend rows don't have it. A slip of 0.005 stays within the allowance.
    const Case cases[] = {
        {"agreeing figures", [](Reports &) {}, {}},
        {"customer revenue 0.005 over",
         [](Reports &r) { r.customerProfit.rows[0][QStringLiteral("total_revenue")] = 900.005; },
         {}},
        {"customer revenue 0.02 over",
         [](Reports &r) { r.customerProfit.rows[0][QStringLiteral("total_revenue")] = 900.02; },
         {revenue}},
        {"customer revenue read leniently from text",
         [](Reports &r) { r.customerProfit.rows[0][QStringLiteral("total_revenue")] = QStringLiteral("900.00"); },
         {}},
        {"customer cost 0.02 under",
         [](Reports &r) { r.customerProfit.rows[1][QStringLiteral("cost")] = 149.98; },
         {cost}},
        {"a category 0.02 over", [](Reports &r) { r.profitLoss.categoryRows[1].amount = 50.02; }, {categories}},
        {"general expenses 0.02 over the categories and the days",
         [](Reports &r) { r.profitLoss.generalExpenses += 0.02; },
         {categories, trendExpense, trendProfit}},
        {"day revenue 0.02 over", [](Reports &r) { r.trend.rows[1].revenue += 0.02; }, {trendRevenue, trendProfit}},
        {"day cost 0.005 over", [](Reports &r) { r.trend.rows[1].cost += 0.005; }, {}},
        {"day cost 0.02 over", [](Reports &r) { r.trend.rows[1].cost += 0.02; }, {trendCost, trendProfit}},
        {"day expense 0.02 under", [](Reports &r) { r.trend.rows[0].expense -= 0.02; }, {trendExpense, trendProfit}},
        {"a day that fell out of the grouping",
         [](Reports &r) { r.trend.rows.removeLast(); },
         {trendRevenue, trendCost, trendExpense, trendProfit}},
        {"a revenue that is not a number",
         [](Reports &r) { r.trend.rows[0].revenue = std::numeric_limits<double>::quiet_NaN(); },
         {trendRevenue, trendProfit}},
        {"sales revenue 0.02 over every other path",
         [](Reports &r) { r.profitLoss.salesRevenue += 0.02; },
         {revenue, trendRevenue, trendProfit}},
        {"counter income only on the P&L",
         [](Reports &r) { r.profitLoss.esavaiRevenue += 50.0; },
         {trendRevenue, trendProfit}},
    };
    for (const Case &c : cases) {
        // Built anew for each case, so that one change can't leak into the next.
        Reports reports;
        c.change(reports);
        EXPECT_EQ(reports.failing(), c.failing) << c.what;
        // The overall answer must be true exactly when the list of failing checks is empty.
        EXPECT_EQ(ReportReconciliation::reconciled(
                      ReportReconciliation::checks(reports.profitLoss, reports.customerProfit, reports.trend)),
                  c.failing.isEmpty())
            << c.what;
    }
}

TEST(ReportReconciliationTest, ChecksCarryBothSides)
{
    Reports reports;
    // Takes away the day with revenue 500, cost 100 and expense 120, so the trend no longer agrees
    // with the other two reports.
    reports.trend.rows.removeLast();
    const QList<ReconciliationCheck> checks =
        ReportReconciliation::checks(reports.profitLoss, reports.customerProfit, reports.trend);
    // Stops the test here if the count is off, since the fixed positions read below would
    // otherwise run past the end.
    ASSERT_EQ(checks.size(), 7);
    // The first check doesn't use the trend, so the lost day leaves both sides at 2000.
    EXPECT_DOUBLE_EQ(checks.at(0).left, 2000.0);
    EXPECT_DOUBLE_EQ(checks.at(0).right, 2000.0);
    EXPECT_DOUBLE_EQ(checks.at(3).left, 1500.0);
    EXPECT_DOUBLE_EQ(checks.at(3).right, 2000.0);
    // The trend stands on the left: 1500 - 400 - 300 = 800 for the remaining day, against 2000 -
    // 500 - 420 = 1080 on the right.
    EXPECT_DOUBLE_EQ(checks.at(6).left, 800.0);
    EXPECT_DOUBLE_EQ(checks.at(6).right, 1080.0);
}

} // namespace
} // namespace erp
