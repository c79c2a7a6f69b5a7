#pragma once

#include "models/reports/profit_loss_figures.h"
#include "models/reports/report_filter.h"
#include "models/reports/report_reconciliation.h"
#include "widgets/background_read.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <any>
#include <functional>
#include <memory>

class QWidget;

namespace erp {

class ReportBillMemo;
class ReportReadAhead;

// What a tab's read is handed: the filter (its day set), the bill rows the
// period's tabs share, the reads the P&L tab starts ahead, and the memo
// inputs those two are kept under.
struct ReportTabRead {
    ReportFilter filter;
    std::shared_ptr<ReportBillMemo> bills;
    std::shared_ptr<ReportReadAhead> ahead;
    QVariantList inputs;
};

// One tab of "Business Reports".
struct ReportTab {
    // As the tab bar shows it.
    QString title;
    // The memo entry its figures are kept under; SALES and SERVICE share the
    // period's bills.
    QString key;
    // Its figures, read off the window's thread.
    std::function<BackgroundRead::Compute(const ReportTabRead &)> read;
    // Its content built from its figures; none for the P&L tab, which has a
    // view of its own with the reconciliation card.
    std::function<QWidget *(const std::any &figures, const ReportFilter &filter, QWidget *parent)> table;
};

// The reports page's tabs in their order, each with its title, memo key,
// read and table; a new report tab is one more entry here. The figures'
// types meet the memo's untyped answers only inside this registry.
class ReportTabs {
public:
    static const QList<ReportTab> &all();
    static QStringList titles();
    // The memoised figures the tab shows, its own first: the P&L tab also
    // reconciles its totals with the customer profit and daily / monthly rows.
    static QList<int> sourcesOf(int tab);
    // The P&L tab (the first).
    static constexpr int kProfitLoss = 0;
    static bool isProfitLoss(int tab) { return tab == kProfitLoss; }
    static const ProfitLossFigures &profitLoss(const std::any &figures);
    // The P&L card's checks from the three tabs' figures.
    static QList<ReconciliationCheck> reconciliation(const std::any &profitLoss, const std::any &customerProfit,
                                                     const std::any &trend);
};

} // namespace erp
