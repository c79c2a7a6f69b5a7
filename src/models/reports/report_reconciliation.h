#pragma once

#include "models/reports/business_report_data.h"
#include "models/reports/party_report_data.h"
#include "models/reports/profit_loss_figures.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace erp {

// One comparison of a total reached by two report paths.
struct ReconciliationCheck {
    QString name;
    double left = 0.0;
    double right = 0.0;
    bool passed = false;
};

// The checks at the foot of the profit and loss tab: the customer profit
// rows, the daily / monthly rows and the expense categories must add up to
// the profit and loss totals of the same branch and period. A failing check
// points at a stored row that two reports count differently (a date that
// does not read falls out of every daily group, for one).
class ReportReconciliation {
public:
    static inline const QString kReconciled =
        QStringLiteral("All core report totals match for the selected branch and period.");
    static inline const QString kMismatch =
        QStringLiteral("One or more report totals do not match. Refresh and review the checks below.");

    // The seven check names in the order they are shown.
    static const QStringList &checkNames();
    // The sides are 0.01 or less apart; a side that is not a number fails.
    static bool closeEnough(double left, double right);
    static QList<ReconciliationCheck> checks(const ProfitLossFigures &profitLoss,
                                             const CustomerProfitReport &customerProfit, const TrendReport &trend);
    // Every check passes.
    static bool reconciled(const QList<ReconciliationCheck> &checks);
};

} // namespace erp
