/*
 * Shows report tabs over one shared filter and reads the figures they lack in the background. A
 * load raises the data version when the data may have changed, and showTab then keys the memo by
 * version, filter and day. Figures found there are shown at once; missing ones are read one source
 * at a time, each finishRead storing its result and starting the next. A load generation and the
 * memo inputs together keep late results from being stored for a newer state. showBody turns the
 * loading, reading and error state into what is seen, and settled marks the end of a pass.
 */
#include "pages/reports/reports_page.h"

#include "database/reports/report_read_ahead.h"
#include "database/reports/report_store.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "pages/gst/gst_filing_page.h"
#include "pages/reports/profit_loss_tab.h"
#include "pages/reports/report_bill_memo.h"
#include "pages/reports/report_figure_read.h"
#include "pages/reports/report_filter_bar.h"
#include "pages/reports/report_tabs.h"
#include "services/session/session_context.h"
#include "utils/all_branches.h"
#include "widgets/app_bar.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/navigation_targets.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace erp {

namespace {

// The memo entry of a tab's figures.
QString memoKey(int tab)
{
    return ReportTabs::all().at(tab).key;
}

} // namespace

const QStringList &ReportsPage::tabTitles()
{
    static const QStringList titles = ReportTabs::titles();
    return titles;
}

// The order of the set-up matters: the per-tab lists get one slot per title before anything
// indexes them, and the reader, the memos and the live refresh exist before the first load, which
// is queued for the event loop.
ReportsPage::ReportsPage(SessionContext &session, Database &database, PageStack *stack, OfflineSyncController *sync,
                         QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_tabFigures(tabTitles().size()),
      m_tabInputs(tabTitles().size()), m_release(database)
{
    setObjectName(QStringLiteral("reports-page"));
    const QDate today = m_session.now().date();
    m_filter.branch = m_session.normalizeBranch(AllBranches::kName, true);
    m_filter.period = QStringLiteral("Month");
    // The custom range starts as the whole current month. On 15 February 2024 it runs from 1
    // February to 1 March less one day, which is 29 February, so month lengths and leap years need
    // no table.
    m_filter.customFrom = QDate(today.year(), today.month(), 1);
    m_filter.customTo = m_filter.customFrom.addMonths(1).addDays(-1);
    m_filter.defaultBranch = m_session.defaultBranch();
    // value(0) gives an empty name when the company has no active branch, where at(0) would be out
    // of range.
    m_filter.firstActiveBranch = m_session.company().activeBranchNames().value(0);
    m_filter.headOfficeTown = m_session.company().headOfficeTown();

    auto *bar = new AppBar(QStringLiteral("Business Reports"), this);
    m_gstButton = new QToolButton(bar);
    m_gstButton->setObjectName(QStringLiteral("gst-filing-button"));
    m_gstButton->setToolTip(QStringLiteral("GST Filing Assistant"));
    MaterialIcons::setButtonIcon(m_gstButton, QStringLiteral("request_quote"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("GST"));
    m_gstButton->setVisible(false);
    bar->addAction(m_gstButton);
    connect(m_gstButton, &QToolButton::clicked, this, [this] {
        if (m_gstFactory && m_stack)
            m_stack->push(m_gstFactory());
    });

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("report-tabs"));
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    // "&" would mark a shortcut letter; doubled it shows as written.
    for (QString title : tabTitles())
        m_tabs->addTab(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
    // This signal also comes for a click on the tab already open, which currentChanged would not
    // report, so such a click refreshes the tab too. An index of -1 means the click hit no tab.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            chooseTab(index);
    });
    // The arrow keys move the bar's tab without a click.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // chooseTab sets m_tab before it moves the bar, so the signal its own move causes stops
        // here instead of choosing the tab a second time.
        if (index >= 0 && index != m_tab)
            chooseTab(index);
    });

    m_filters = new ReportFilterBar(m_session.allowedBranches(true), m_session.company().headOfficeTown(), this);
    connect(m_filters, &ReportFilterBar::branchChosen, this, &ReportsPage::chooseBranch);
    connect(m_filters, &ReportFilterBar::periodChosen, this, &ReportsPage::choosePeriod);
    connect(m_filters, &ReportFilterBar::refreshClicked, this, &ReportsPage::load);
    connect(m_filters, &ReportFilterBar::fromClicked, this, [this] { chooseCustomDate(true); });
    connect(m_filters, &ReportFilterBar::toClicked, this, [this] { chooseCustomDate(false); });
    m_filters->showFilter(m_filter);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(ThemePalette::css(ThemeColor::Border)));

    m_busy = LoadState::busyBar(QStringLiteral("report-busy"), this);
    m_busy->hide();
    m_body = new LoadState(this);
    connect(m_body, &LoadState::retryRequested, this, &ReportsPage::load);
    m_tabViews = new QStackedWidget(m_body);
    m_tabViews->setObjectName(QStringLiteral("report-tab-views"));
    m_profitLoss = new ProfitLossTab(m_tabViews);
    m_tabViews->addWidget(m_profitLoss);
    // Pages are added in tab order after the P&L view at 0, so a page's index in the stack equals
    // its tab index. showResult and chooseTab both rely on that.
    for (int i = 1; i < tabTitles().size(); ++i) {
        auto *area = new QScrollArea(m_tabViews);
        area->setObjectName(QStringLiteral("report-tab%1").arg(i));
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_tabViews->addWidget(area);
    }
    m_body->setContent(m_tabViews);

    auto *content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(ThemePalette::kPagePadding, 0, ThemePalette::kPagePadding, 0);
    contentLayout->addWidget(m_body);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_tabs);
    layout->addWidget(m_filters);
    layout->addWidget(divider);
    layout->addWidget(m_busy);
    layout->addWidget(content, 1);

    m_read = new ReportFigureRead(m_database, this);
    m_billMemo = std::make_shared<ReportBillMemo>();
    m_readAhead = std::make_shared<ReportReadAhead>();
    m_ledgerTimer = new QTimer(this);
    m_ledgerTimer->setSingleShot(true);
    m_ledgerTimer->setInterval(kLedgerRefreshMs);
    connect(m_ledgerTimer, &QTimer::timeout, this, [this] {
        // A hidden page skips the reload; becameCurrent goes through the live refresh when the
        // page is shown again.
        if (!isVisible())
            return;
        // One more load after the visible one that runs now.
        if (m_loading) {
            // Starting the timer again puts this reload off by another interval instead of cutting
            // short the load that is running.
            m_ledgerTimer->start();
            return;
        }
        runLoad(false);
    });
    m_ledgerKey =
        m_session.customerLedgerSync().listen([this](const CustomerLedgerChange &) { scheduleLedgerRefresh(); });
    // The future is ready at once, although the reads may still be running: their end is reported
    // through finishRead and settled, not through this callback.
    m_live = new LiveDataRefreshState(this, sync, [this] {
        runLoad(true);
        return QtFuture::makeReadyFuture();
    });
    showBody();
    // The page is the timer's context object, so the queued load is dropped if the page is
    // destroyed before the event loop reaches it.
    QTimer::singleShot(0, this, [this] { runLoad(false); });
}

ReportsPage::~ReportsPage()
{
    // The listener captures this page, so it has to be removed before the members it uses are
    // gone.
    m_session.customerLedgerSync().unlisten(m_ledgerKey);
    m_ledgerTimer->stop();
    // Its reads end (interrupted) before the page they report to goes.
    delete m_read;
    m_read = nullptr;
}

QWidget *ReportsPage::create(NavigationTarget target, const NavigationContext &context)
{
    if (!context.session || !context.database)
        return new WorkspacePlaceholderPage(NavigationTargets::label(target));
    auto *page = new ReportsPage(*context.session, *context.database,
                                 context.workspaceStack ? context.workspaceStack : context.appStack,
                                 context.session->syncController());
    // Copied out of the context because the factory runs on a later click, when the context
    // reference may no longer be valid. Both objects must outlive the page.
    SessionContext *session = context.session;
    Database *database = context.database;
    page->setGstFilingFactory([session, database] { return new GstFilingPage(*session, *database); });
    return page;
}

void ReportsPage::setGstFilingFactory(std::function<QWidget *()> factory)
{
    // An empty function hides the button again, so a visible button has a factory behind it.
    m_gstFactory = std::move(factory);
    m_gstButton->setVisible(static_cast<bool>(m_gstFactory));
}

void ReportsPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

int ReportsPage::billReadCount() const
{
    return m_billMemo->readCount();
}

bool ReportsPage::isBusy() const
{
    return m_loading || m_reading;
}

void ReportsPage::load()
{
    runLoad(false);
}

// Begins a new generation, which makes results of earlier loads stale, then prepares the store,
// decides whether kept figures still hold, and lets showTab read what is missing. If preparing
// fails, the error is shown, settled is emitted and no read starts.
void ReportsPage::runLoad(bool live)
{
    const int generation = m_live->beginLiveLoad();
    m_loadGeneration = generation;
    ++m_loads;
    // A live load leaves m_loading as it is: over shown figures it stays silent, and when it
    // overtakes a visible load the indicator remains until the newer pass has figures or an error.
    if (!live) {
        m_live->requestBackgroundSync();
        m_loading = true;
    }
    m_error.clear();
    showBody();
    try {
        ReportStore::prepare(m_database);
    } catch (const std::exception &error) {
        m_error = kLoadFailed + QString::fromUtf8(error.what());
        m_loading = false;
        showBody();
        Q_EMIT settled();
        return;
    }
    // Every figure of the older data is stale now. A silent reload over a
    // file nothing was written to since keeps them: each tap asks for one,
    // and reading and building the tab again made showing it again as slow
    // as showing it the first time.
    QVariantList stamp;
    try {
        stamp = m_database.changeStamp();
    } catch (const std::exception &) {
        // A stamp that can't be read is treated as unknown, and an unknown stamp counts as changed
        // data below.
        stamp.clear();
    }
    // With version 4 and an unchanged stamp, a live load stays at 4 and the memo still answers; a
    // visible load goes to 5 even then, so REFRESH really reads again.
    if (!live || stamp.isEmpty() || stamp != m_dataStamp)
        ++m_dataVersion;
    // Taken before the reads start, so a write that lands during them differs from this stamp and
    // the next live load raises the version.
    m_dataStamp = stamp;
    showTab();
}

void ReportsPage::scheduleLedgerRefresh()
{
    // Starting a running timer restarts it. Changes at 0, 100 and 250 ms therefore lead to one
    // load, at about 550 ms.
    m_ledgerTimer->start();
}

QVariantList ReportsPage::memoInputs() const
{
    // The day must stay last, since readMissing takes the filter's today from the end of this
    // list. Having it here also makes figures from before midnight stale on the next showTab.
    return {m_dataVersion,       m_filter.branch,   m_filter.period,
            m_filter.customFrom, m_filter.customTo, m_session.now().date()};
}

// Brings the current tab in line with the filter. The memo is moved to the new inputs first, so
// the lookup after it can't return figures of an earlier branch, period, version or day.
void ReportsPage::showTab()
{
    const QVariantList inputs = memoInputs();
    // A year's figures of every tab seen take tens of milliseconds to free.
    if (QHash<QString, std::any> dropped = m_cache.replaceInputs(inputs); !dropped.isEmpty())
        m_release.release(std::move(dropped));
    const int tab = m_tab;
    const QString key = memoKey(tab);
    if (const std::any *kept = m_cache.find(key)) {
        showResult(tab, *kept, inputs);
        // What the tab still lacks fills in while its figures show.
        m_loading = false;
    }
    // When a read starts, finishRead takes over and emits settled later, so it must not be emitted
    // here as well.
    if (readMissing(tab, inputs)) {
        showBody();
        return;
    }
    // The current tab lacks nothing, so a read still running for another tab no longer counts as
    // busy.
    m_reading = false;
    m_loading = false;
    showBody();
    Q_EMIT settled();
}

// Picks the first source missing from the memo and reads that one alone. finishRead calls this
// again, so the P&L tab, with its three sources, works through them in turn, its own figures
// first.
bool ReportsPage::readMissing(int tab, const QVariantList &inputs)
{
    int source = -1;
    for (int part : ReportTabs::sourcesOf(tab)) {
        if (!m_cache.find(memoKey(part))) {
            source = part;
            break;
        }
    }
    if (source < 0)
        return false;
    ReportFilter filter = m_filter;
    // The day comes from the inputs, not from the clock again, so a read started around midnight
    // is summed for the same day it is stored under.
    filter.today = inputs.last().toDate();
    const int generation = m_loadGeneration;
    const QString key = memoKey(source);
    m_reading = true;
    ++m_reads;
    m_read->start(ReportTabs::all().at(source).read({filter, m_billMemo, m_readAhead, inputs}),
                  [this, generation, inputs, tab, key](const std::any &result, const QString &error) {
                      finishRead(generation, inputs, tab, key, result, error);
                  });
    return true;
}

// The positions below follow the order of sourcesOf: P&L, customer profit, then trend. Until all
// three are in the memo there is no answer, which differs from an empty list of checks.
std::optional<QList<ReconciliationCheck>> ReportsPage::reconciliation()
{
    QList<const std::any *> figures;
    for (int part : ReportTabs::sourcesOf(ReportTabs::kProfitLoss)) {
        const std::any *kept = m_cache.find(memoKey(part));
        if (!kept)
            return std::nullopt;
        figures.append(kept);
    }
    return m_cache.read<QList<ReconciliationCheck>>(QStringLiteral("_reconciliationChecks"), [&] {
        return ReportTabs::reconciliation(*figures.at(0), *figures.at(1), *figures.at(2));
    });
}

void ReportsPage::finishRead(int generation, const QVariantList &inputs, int tab, const QString &key,
                             const std::any &result, const QString &error)
{
    // A result from an overtaken load leaves before it touches m_reading or m_error, which now
    // belong to the newer load.
    if (!m_live->isLatestLiveLoad(generation))
        return;
    m_reading = false;
    if (result.has_value()) {
        m_error.clear();
        // The generation alone is not enough: choosing another branch or period calls showTab
        // without a new load. A result for Month that arrives after Year was chosen has the
        // current generation but the wrong inputs, so it is not stored.
        if (m_cache.inputs() == inputs) {
            m_cache.store(key, result);
            // Figures for a tab the user has left are still stored above, so going back to it
            // under the same inputs needs no read; only the drawing is skipped.
            if (tab == m_tab) {
                // The tab's own figures build its view. A further source of the P&L tab only
                // updates the checks and leaves the figures in place.
                if (key == memoKey(tab))
                    showResult(tab, result, inputs);
                else if (ReportTabs::isProfitLoss(tab))
                    m_profitLoss->showChecks(reconciliation());
                if (readMissing(tab, inputs)) {
                    // The figures can be seen while the next source is read, so the loading state
                    // gives way to the busy bar, and settled waits for the last source.
                    m_loading = false;
                    showBody();
                    return;
                }
            }
        }
    } else {
        m_error = kLoadFailed + error;
    }
    m_loading = false;
    showBody();
    Q_EMIT settled();
}

void ReportsPage::showResult(int tab, const std::any &result, const QVariantList &inputs)
{
    const ReportTab &shown = ReportTabs::all().at(tab);
    if (!shown.table) {
        // The same inputs mean the same figures, so the view is not filled again. Checks that come
        // in later go through showChecks in finishRead.
        if (m_shown && m_tabInputs.at(tab) == inputs)
            return;
        m_tabInputs[tab] = inputs;
        m_shown = ReportTabs::profitLoss(result);
        m_profitLoss->showFigures(*m_shown, reconciliation());
        return;
    }
    auto *area = qobject_cast<QScrollArea *>(m_tabViews->widget(tab));
    if (!area)
        return;
    // The tab already shows these figures: shown again, its table and the
    // widths and heights measured for it stay as they are.
    if (area->widget() && m_tabInputs.at(tab) == inputs)
        return;
    m_tabInputs[tab] = inputs;
    QWidget *content = shown.table(result, m_filter, area);
    // The old content goes with its widgets; the figures it showed are kept
    // until then, so that they are freed off this thread.
    delete area->takeWidget();
    area->setWidget(content);
    // The slot takes the new figures and hands the previous ones to the release. This comes after
    // the old widget is deleted, as that widget may still use them.
    m_release.release(std::exchange(m_tabFigures[tab], result));
}

void ReportsPage::showBody()
{
    // Loading goes before an error, and an error before content, so a retry replaces the error
    // text with the indicator.
    if (m_loading)
        m_body->showLoading();
    else if (!m_error.isEmpty())
        m_body->showErrorText(m_error);
    else
        m_body->showContent();
    // The figures on screen are those of the inputs before while the read of
    // the chosen ones runs.
    m_busy->setVisible(m_reading && m_body->state() == LoadState::State::Content);
}

void ReportsPage::chooseBranch(const QString &branch)
{
    m_filter.branch = branch;
    m_filters->showFilter(m_filter);
    // Only the memo inputs change here, not the data version, so no sync is requested and just the
    // figures missing for the new filter are read.
    showTab();
}

void ReportsPage::choosePeriod(const QString &period)
{
    m_filter.period = period;
    m_filters->showFilter(m_filter);
    showTab();
}

void ReportsPage::pickCustomFrom(const QDate &day)
{
    ReportFilterRules::pickCustomFrom(m_filter, day);
    // The bar is redrawn from the filter once the rule has run, so it shows whatever dates the
    // rule left there.
    m_filters->showFilter(m_filter);
    showTab();
}

void ReportsPage::pickCustomTo(const QDate &day)
{
    ReportFilterRules::pickCustomTo(m_filter, day);
    m_filters->showFilter(m_filter);
    showTab();
}

void ReportsPage::chooseCustomDate(bool from)
{
    const QDate current = from ? m_filter.customFrom : m_filter.customTo;
    const std::optional<QDate> picked = DatePickerDialog::pick(
        this, from ? QStringLiteral("From") : QStringLiteral("To"), current, QDate(2020, 1, 1), QDate(2100, 1, 1));
    // A cancelled dialog leaves the filter untouched and starts no read.
    if (!picked)
        return;
    if (from)
        pickCustomFrom(*picked);
    else
        pickCustomTo(*picked);
}

void ReportsPage::chooseTab(int index)
{
    // The other methods index the tab list by m_tab without a check, so an index out of range must
    // be stopped here.
    if (index < 0 || index >= tabTitles().size())
        return;
    m_tab = index;
    if (m_tabs->currentIndex() != index)
        m_tabs->setCurrentIndex(index);
    m_tabViews->setCurrentIndex(index);
    // Kept figures are shown first, and the refresh comes after, so the switch doesn't wait for
    // the reload.
    showTab();
    // A tap on a tab also asks for fresh data.
    m_live->refreshVisibleData();
}

} // namespace erp

#include "moc_reports_page.cpp"
