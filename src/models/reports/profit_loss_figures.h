#pragma once

#include "models/returns/return_report_summary.h"

#include <QList>
#include <QMap>
#include <QString>

namespace erp {

// One row of the general expense breakdown.
struct ExpenseCategoryRow {
    QString category;
    double amount = 0.0;
    bool operator==(const ExpenseCategoryRow &) const = default;
};

// What the period's bills add up to before returns, as the store sums them
// bill by bill: sales bills and service invoices apart.
struct ReportBillSums {
    double salesRevenue = 0.0;
    double serviceRevenue = 0.0;
    double gst = 0.0;
    double salesCost = 0.0;
    double servicePartsCost = 0.0;
};

// The accrual profit and loss of one branch and period, in rupees.
struct ProfitLossFigures {
    double salesRevenue = 0.0;
    double serviceRevenue = 0.0;
    double esavaiRevenue = 0.0;
    double developerRevenue = 0.0;
    double gstCollected = 0.0;
    double salesProductCost = 0.0;
    double serviceProductCost = 0.0;
    double generalExpenses = 0.0;
    double payrollExpense = 0.0;
    // Site-fund and counter expense entries are counted once, inside the
    // general expenses; these two cards stay at 0.
    double siteExpense = 0.0;
    double esavaiExpense = 0.0;
    double loanInterestExpense = 0.0;
    // Largest first; equal amounts in ascending text order.
    QList<ExpenseCategoryRow> categoryRows;
    // Sale return lines without a known original cost.
    qint64 returnLinesWithoutCost = 0;

    double totalRevenue() const { return salesRevenue + serviceRevenue + esavaiRevenue + developerRevenue; }
    double costOfGoods() const { return salesProductCost + serviceProductCost; }
    double grossProfit() const { return totalRevenue() - costOfGoods(); }
    double operatingExpense() const
    {
        return generalExpenses + payrollExpense + siteExpense + esavaiExpense + loanInterestExpense;
    }
    double netProfit() const { return grossProfit() - operatingExpense(); }

    // Sales revenue and product cost lose the period's sale returns (revenue
    // without their tax); the GST collected loses the returns' tax. Service
    // invoices are not adjusted.
    void applyBills(const ReportBillSums &bills, const ReturnReportSummary &returns);
    // Totals by category (trimmed; blank is "Other") into the sorted rows.
    static QList<ExpenseCategoryRow> sortedCategories(const QMap<QString, double> &totals);
    // The category a stored value falls under.
    static QString categoryOf(const QVariant &value);

    // The warning every profit tab shows while returned lines lack their
    // original cost; empty when none does.
    static QString returnCostWarning(qint64 linesWithoutCost);
    // The basis of every cost of goods and stock value the reports show.
    static inline const QString kCostBasisNote =
        QStringLiteral("Stock and product cost valued at cost without claimable GST: GST purchases from registered "
                       "suppliers count without the GST claimed as input tax credit; other purchases count at their "
                       "full cost.");
};

} // namespace erp
