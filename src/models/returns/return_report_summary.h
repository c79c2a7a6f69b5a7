#pragma once

#include "utils/row.h"

#include <QString>

#include <functional>

namespace erp {

// Totals of posted return lines for the reports page, in paise.
struct ReturnReportSummary {
    qint64 saleTotalPaise = 0;
    qint64 saleTaxPaise = 0;
    qint64 saleCostPaise = 0;
    qint64 purchaseTotalPaise = 0;
    qint64 purchaseTaxPaise = 0;
    // Sales return lines whose cost is unknown; profit is not reliable while
    // this is above 0.
    qint64 saleLinesWithoutCost = 0;

    // Sums the lines (rows of ReturnStore::reportLines) of one branch, or of
    // every branch for "All Branches", whose return_date the period test accepts.
    static ReturnReportSummary calculate(const Rows &lines, const QString &branch,
                                         const std::function<bool(const QVariant &)> &inPeriod);
};

} // namespace erp
