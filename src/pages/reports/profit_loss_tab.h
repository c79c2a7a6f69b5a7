#pragma once

#include <QScrollArea>

namespace erp {

struct ProfitLossFigures;

// "PROFIT & LOSS": the return cost warning, the revenue, cost and expense
// cards, the general expense categories, the net result and the profit rule,
// in one scrolling column.
class ProfitLossTab : public QScrollArea {
    Q_OBJECT

public:
    static inline const QString kProfitRule = QStringLiteral(
        "Profit rule: P&L is invoice/accrual based. Revenue excludes GST. E-Sevai/Xerox is Non-GST; E-Sevai revenue "
        "uses only the actual service income/margin, while pass-through bank cash use appears in Cash Flow instead "
        "of being deducted again from P&L. Developer sales are internal non-GST revenue: the full active sale "
        "amount is P&L revenue, while only received_amount affects Cash/Bank flow. Inventory Purchase Bills are not "
        "directly deducted from profit; product cost is recognized when stock is sold or used in Service. Salary "
        "Advance is not a second expense—the salary expense is recognized through Payroll. Site Fund cash issue is "
        "not an expense by itself; only actual Site Fund expense entries are counted. Loan receipt is a financing "
        "Cash/Bank inflow and is not P&L revenue. Loan principal repayment is not a P&L expense; only the interest "
        "portion of active Loan Payments is counted as Loan Interest Expense. Do not also enter the same staff "
        "salary as both E-Sevai Expense and Payroll/manual Expense, otherwise it will be counted twice.");

    explicit ProfitLossTab(QWidget *parent = nullptr);

    // Rebuilds the content from the figures.
    void showFigures(const ProfitLossFigures &figures);

private:
    QWidget *categoryCard(const ProfitLossFigures &figures, QWidget *parent);
    QWidget *resultCard(double netProfit, QWidget *parent);
};

} // namespace erp
