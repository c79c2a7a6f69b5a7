/*
 * Compares totals that two report paths reach separately, so a row counted differently by one of
 * them shows up as a failed pair. checks() sums the expense categories and the trend rows, sets
 * each sum beside its profit and loss counterpart, and joins the pairs to checkNames() by
 * position. closeEnough() decides each pair, and reconciled() turns the finished list into one
 * answer. Apart from the fixed name list, nothing is kept between calls.
 */
#include "models/reports/report_reconciliation.h"

#include "utils/money.h"

#include <cmath>

namespace erp {

namespace {

// Sums that should meet exactly still differ in the last bits of a double;
// this keeps a difference of exactly one paisa on the passing side.
constexpr double kBitNoise = 1e-9;

} // namespace

const QStringList &ReportReconciliation::checkNames()
{
    static const QStringList names = {
        QStringLiteral("Sales + Service + E-Sevai + Developer revenue"),
        QStringLiteral("Product / Parts cost"),
        QStringLiteral("Expense category total"),
        QStringLiteral("Daily / Monthly revenue"),
        QStringLiteral("Daily / Monthly cost"),
        QStringLiteral("Daily / Monthly expense"),
        QStringLiteral("Daily / Monthly net profit"),
    };
    return names;
}

// For example, 100.01 against 100.00 passes although the double difference is slightly above 0.01,
// while 100.02 against 100.00 fails.
bool ReportReconciliation::closeEnough(double left, double right)
{
    // Written so that a NaN difference compares false.
    return std::fabs(left - right) <= Money::kTolerance + kBitNoise;
}

QList<ReconciliationCheck> ReportReconciliation::checks(const ProfitLossFigures &profitLoss,
                                                        const CustomerProfitReport &customerProfit,
                                                        const TrendReport &trend)
{
    double categoryTotal = 0.0;
    for (const ExpenseCategoryRow &row : profitLoss.categoryRows)
        categoryTotal += row.amount;
    // Profit is added up from each row's profit() rather than worked out from the other three
    // sums, so the last check also covers that method.
    double trendRevenue = 0.0;
    double trendCost = 0.0;
    double trendExpense = 0.0;
    double trendProfit = 0.0;
    for (const TrendRow &row : trend.rows) {
        trendRevenue += row.revenue;
        trendCost += row.cost;
        trendExpense += row.expense;
        trendProfit += row.profit();
    }
    // The order here must follow checkNames(), because the loop below joins the two by index
    // alone. A name without a pair would read past the end of this array, and a pair without a
    // name would never be compared.
    const double sides[][2] = {
        {customerProfit.rows.sum(QStringLiteral("total_revenue")) + profitLoss.esavaiRevenue +
             profitLoss.developerRevenue,
         profitLoss.totalRevenue()},
        {customerProfit.rows.sum(QStringLiteral("cost")), profitLoss.costOfGoods()},
        {categoryTotal, profitLoss.generalExpenses},
        {trendRevenue, profitLoss.totalRevenue()},
        {trendCost, profitLoss.costOfGoods()},
        {trendExpense, profitLoss.operatingExpense()},
        {trendProfit, profitLoss.netProfit()},
    };
    QList<ReconciliationCheck> result;
    const QStringList &names = checkNames();
    for (int i = 0; i < names.size(); ++i)
        result.append({names.at(i), sides[i][0], sides[i][1], closeEnough(sides[i][0], sides[i][1])});
    return result;
}

// An empty list counts as reconciled, since only a failed check gives false.
bool ReportReconciliation::reconciled(const QList<ReconciliationCheck> &checks)
{
    for (const ReconciliationCheck &check : checks) {
        if (!check.passed)
            return false;
    }
    return true;
}

} // namespace erp
