#pragma once

#include "models/reports/report_reconciliation.h"

#include <QScrollArea>

#include <optional>

class QVBoxLayout;

namespace erp {

struct ProfitLossFigures;

// "PROFIT & LOSS": the return cost warning, the revenue, cost and expense
// cards, the general expense categories, the net result, the reconciliation
// of the other reports' totals and the profit rule, in one scrolling column.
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

    static inline const QString kReconciliationHeading = QStringLiteral("Business Report Reconciliation");
    // While the other reports' totals are still being read.
    static inline const QString kChecking = QStringLiteral("Checking report totals…");

    // Rebuilds the content from the figures and the reconciliation checks
    // (none: still being worked out).
    void showFigures(const ProfitLossFigures &figures,
                     const std::optional<QList<ReconciliationCheck>> &checks = std::nullopt);
    // The reconciliation card's checks; none while they are still worked out.
    void showChecks(const std::optional<QList<ReconciliationCheck>> &checks);

private:
    QWidget *reconciliationCard(QWidget *parent);
    QWidget *categoryCard(const ProfitLossFigures &figures, QWidget *parent);
    QWidget *resultCard(double netProfit, QWidget *parent);

    std::optional<QList<ReconciliationCheck>> m_checks;
    // Holds the reconciliation card, between the result and the rule.
    QVBoxLayout *m_checkSlot = nullptr;
};

} // namespace erp
