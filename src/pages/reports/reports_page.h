#pragma once

#include "models/reports/gst_report_cache.h"
#include "models/reports/profit_loss_figures.h"
#include "models/reports/report_filter.h"
#include "models/reports/report_reconciliation.h"
#include "widgets/background_release.h"
#include "widgets/stacked_page.h"

#include <QStringList>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class QProgressBar;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;

namespace erp {

class Database;
class LiveDataRefreshState;
class LoadState;
class OfflineSyncController;
class PageStack;
class ProfitLossTab;
class ReportBillMemo;
class ReportFigureRead;
class ReportFilterBar;
class ReportReadAhead;
class SessionContext;
struct NavigationContext;
enum class NavigationTarget;

// "Business Reports": ten report tabs over one branch and period filter.
// Each tab's figures are summed by the report store for the filter, off the
// window's thread, and kept in the memo until the data (every load raises
// its version), the filter or the day changes; a tab switch or a redraw with
// the same inputs reads nothing. Committed customer money changes reload
// 300 ms after the last of them; sync changes and the page becoming current
// reload silently through the live refresh. While a read for other inputs
// runs, the figures before stay in view under a slim busy bar.
class ReportsPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static constexpr int kLedgerRefreshMs = 300;
    static inline const QString kLoadFailed = QStringLiteral("Could not load reports: ");

    static const QStringList &tabTitles();

    ReportsPage(SessionContext &session, Database &database, PageStack *stack, OfflineSyncController *sync = nullptr,
                QWidget *parent = nullptr);
    ~ReportsPage() override;

    // The "Reports" workspace as the dashboard opens it.
    static QWidget *create(NavigationTarget target, const NavigationContext &context);

    // What the app bar's "GST Filing Assistant" opens; hidden without one.
    void setGstFilingFactory(std::function<QWidget *()> factory);
    void becameCurrent() override;

    // A visible load (REFRESH): a progress indicator, a sync request, the
    // data version raised and the shown tab read again.
    void load();
    void chooseBranch(const QString &branch);
    void choosePeriod(const QString &period);
    void pickCustomFrom(const QDate &day);
    void pickCustomTo(const QDate &day);
    void chooseTab(int index);

    // What the user sees.
    bool isLoading() const { return m_loading; }
    // A load or a figure read is still running.
    bool isBusy() const;
    const QString &errorText() const { return m_error; }
    const ReportFilter &filter() const { return m_filter; }
    int currentTab() const { return m_tab; }
    // The P&L figures on screen, if the tab has been shown.
    const std::optional<ProfitLossFigures> &shownFigures() const { return m_shown; }
    // Loads started so far (visible and live), and figure reads started.
    int loadCount() const { return m_loads; }
    int figureReadCount() const { return m_reads; }
    // Reads of the period's bill rows so far (the tabs of one load share one).
    int billReadCount() const;

Q_SIGNALS:
    // The shown tab holds the figures of the current inputs (or the error).
    void settled();

private:
    // One load: `live` for the silent reloads of the live refresh.
    void runLoad(bool live);
    void scheduleLedgerRefresh();
    void showTab();
    // Starts the read of the first figures the tab still lacks; false when
    // it has them all.
    bool readMissing(int tab, const QVariantList &inputs);
    // The P&L tab's reconciliation checks, once the figures they compare are
    // all in the memo.
    std::optional<QList<ReconciliationCheck>> reconciliation();
    QVariantList memoInputs() const;
    void finishRead(int generation, const QVariantList &inputs, int tab, const QString &key, const std::any &result,
                    const QString &error);
    // Builds the tab's content from its figures, read for `inputs`; a tab
    // that shows the figures of those inputs already is left as it is.
    void showResult(int tab, const std::any &result, const QVariantList &inputs);
    void showBody();
    void chooseCustomDate(bool from);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    LiveDataRefreshState *m_live = nullptr;
    ReportFigureRead *m_read = nullptr;
    // Shared with the reads, which may outlive the page's last look at them.
    std::shared_ptr<ReportBillMemo> m_billMemo;
    std::shared_ptr<ReportReadAhead> m_readAhead;
    GstReportCache m_cache;
    // The figures each table tab shows, and where figures the page drops
    // are freed.
    QList<std::any> m_tabFigures;
    // The memo inputs each table tab's content was built for.
    QList<QVariantList> m_tabInputs;
    BackgroundRelease m_release;
    ReportFilter m_filter;
    std::function<QWidget *()> m_gstFactory;
    quint64 m_ledgerKey = 0;
    QTimer *m_ledgerTimer = nullptr;

    bool m_loading = true;
    bool m_reading = false;
    int m_loadGeneration = 0;
    int m_dataVersion = 0;
    // The file's change stamp at the last load.
    QVariantList m_dataStamp;
    int m_tab = 0;
    int m_loads = 0;
    int m_reads = 0;
    QString m_error;
    std::optional<ProfitLossFigures> m_shown;

    QToolButton *m_gstButton = nullptr;
    QTabBar *m_tabs = nullptr;
    ReportFilterBar *m_filters = nullptr;
    // Over the shown figures while a read for other inputs runs.
    QProgressBar *m_busy = nullptr;
    LoadState *m_body = nullptr;
    QStackedWidget *m_tabViews = nullptr;
    ProfitLossTab *m_profitLoss = nullptr;
};

} // namespace erp
