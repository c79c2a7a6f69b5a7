/*
 * Adds posted return lines into separate sale and purchase totals in one pass. A line must pass
 * the branch test and then the period test before its kind decides which totals it joins. Sale
 * lines also add their cost, or are counted as lacking one.
 */
#include "models/returns/return_report_summary.h"

#include "utils/all_branches.h"
#include "utils/money.h"
#include "utils/row_value.h"

namespace erp {

ReturnReportSummary ReturnReportSummary::calculate(const Rows &lines, const QString &branch,
                                                   const std::function<bool(const QVariant &)> &inPeriod)
{
    ReturnReportSummary summary;
    const bool everyBranch = AllBranches::is(branch);
    for (const Row &line : lines) {
        if (!everyBranch && RowValue::text(line, QStringLiteral("branch")) != branch)
            continue;
        // An empty period test accepts no line, so the totals stay 0; calling an empty
        // std::function would throw.
        if (!inPeriod || !inPeriod(line.value(QStringLiteral("return_date"))))
            continue;
        const qint64 tax = RowValue::integer(line, QStringLiteral("cgst_paise")) +
                           RowValue::integer(line, QStringLiteral("sgst_paise")) +
                           RowValue::integer(line, QStringLiteral("igst_paise"));
        const qint64 total = RowValue::integer(line, QStringLiteral("total_paise"));
        const QString kind = RowValue::text(line, QStringLiteral("kind"));
        // Kinds are compared exactly with the names returnKindName() gives; a line of any other
        // kind adds nothing.
        if (kind == QLatin1String("sale")) {
            summary.saleTotalPaise += total;
            summary.saleTaxPaise += tax;
            // A stored cost of 0 is a known cost and is added, while a missing one only raises the
            // counter, so the two remain distinguishable.
            const QVariant cost = line.value(QStringLiteral("cost_paise"));
            if (Lenient::isPresent(cost))
                summary.saleCostPaise += Lenient::toInt(cost);
            else
                ++summary.saleLinesWithoutCost;
        } else if (kind == QLatin1String("purchase")) {
            summary.purchaseTotalPaise += total;
            summary.purchaseTaxPaise += tax;
        }
    }
    return summary;
}

} // namespace erp
