/*
 * Turns the period's bill sums and sale returns into the net figures of the profit and loss, and
 * prepares the expense categories and the return cost warning. applyBills sets only the fields
 * that come from bills and returns; the header's totals are worked out from the fields at each
 * call, so they follow later changes.
 */
#include "models/reports/profit_loss_figures.h"

#include "utils/money.h"

#include <algorithm>

namespace erp {

void ProfitLossFigures::applyBills(const ReportBillSums &bills, const ReturnReportSummary &returns)
{
    // A return of 118000 paise with 18000 tax takes 1000 rupees off revenue and 180 off GST. The
    // fields are assigned, not added to, so a repeated call does not deduct twice.
    salesRevenue = bills.salesRevenue - Money::fromPaise(returns.saleTotalPaise - returns.saleTaxPaise);
    serviceRevenue = bills.serviceRevenue;
    gstCollected = bills.gst - Money::fromPaise(returns.saleTaxPaise);
    salesProductCost = bills.salesCost - Money::fromPaise(returns.saleCostPaise);
    serviceProductCost = bills.servicePartsCost;
    returnLinesWithoutCost = returns.saleLinesWithoutCost;
}

QList<ExpenseCategoryRow> ProfitLossFigures::sortedCategories(const QMap<QString, double> &totals)
{
    QList<ExpenseCategoryRow> rows;
    rows.reserve(totals.size());
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        rows.append({it.key(), it.value()});
    std::stable_sort(rows.begin(), rows.end(), [](const ExpenseCategoryRow &a, const ExpenseCategoryRow &b) {
        if (a.amount != b.amount)
            return a.amount > b.amount;
        return a.category < b.category;
    });
    return rows;
}

QString ProfitLossFigures::categoryOf(const QVariant &value)
{
    // " Rent " and "Rent" share one category, but letter case still separates them.
    const QString text = Lenient::toText(value).trimmed();
    return text.isEmpty() ? QStringLiteral("Other") : text;
}

QString ProfitLossFigures::returnCostWarning(qint64 linesWithoutCost)
{
    if (linesWithoutCost <= 0)
        return {};
    return QString::number(linesWithoutCost) +
           QStringLiteral(" returned item(s) need original cost review. Profit figures are provisional until their "
                          "historical cost is available.");
}

} // namespace erp
