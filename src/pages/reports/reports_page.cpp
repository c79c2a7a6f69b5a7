#include "pages/reports/reports_page.h"

#include "database/reports/report_account_store.h"
#include "database/reports/report_party_store.h"
#include "database/reports/report_read_ahead.h"
#include "database/reports/report_store.h"
#include "database/reports/report_table_store.h"
#include "pages/dashboard/navigation_registry.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "pages/gst/gst_filing_page.h"
#include "pages/reports/accounts_report_tab.h"
#include "pages/reports/document_report_tabs.h"
#include "pages/reports/party_report_tabs.h"
#include "pages/reports/profit_loss_tab.h"
#include "pages/reports/report_bill_memo.h"
#include "pages/reports/report_cells.h"
#include "pages/reports/report_figure_read.h"
#include "pages/reports/report_filter_bar.h"
#include "services/session/session_context.h"
#include "utils/all_branches.h"
#include "widgets/app_bar.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state_views.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

enum BodyPage { Loading, Failure, Tabs };

enum Tab { ProfitLoss, Sales, Purchase, Inventory, Customers, CustomerProfit, Suppliers, Service, Accounts, Trend };

// The memo entry a tab's figures are kept under; SALES and SERVICE share
// the period's bills.
QString memoKey(int tab)
{
    switch (tab) {
    case ProfitLoss:
        return QStringLiteral("_profitLoss");
    case Sales:
    case Service:
        return QStringLiteral("_bills");
    case Purchase:
        return QStringLiteral("_periodPurchases");
    case Inventory:
        return QStringLiteral("_products");
    case Trend:
        return QStringLiteral("_trendRows");
    case Customers:
        return QStringLiteral("_customerRows");
    case Suppliers:
        return QStringLiteral("_supplierRows");
    case CustomerProfit:
        return QStringLiteral("_customerProfitRows");
    case Accounts:
        return QStringLiteral("_accountsMovements");
    default:
        return {};
    }
}

// The memoised figures a tab shows, its own first: the P&L tab also
// reconciles its totals with the customer profit and daily / monthly rows.
QList<int> sourcesOf(int tab)
{
    if (tab == ProfitLoss)
        return {ProfitLoss, CustomerProfit, Trend};
    return {tab};
}

// `bills` keeps the period's bill rows of `inputs` that the P&L, CUSTOMER
// PROFIT and DAILY / MONTHLY reads share; `ahead` the card's reads the P&L
// read starts before its turn.
ReportFigureRead::Compute computeFor(int tab, const ReportFilter &filter, const std::shared_ptr<ReportBillMemo> &bills,
                                     const std::shared_ptr<ReportReadAhead> &ahead, const QVariantList &inputs)
{
    const auto billRows = [filter, bills, inputs](Database &db) {
        return bills->rows(inputs, [&] { return ReportStore(db).readPeriodBills(filter); });
    };
    const auto customerProfit = [filter](Database &db, const ReportBillRows *rows) {
        return std::any(ReportPartyStore(db).customerProfit(filter, rows));
    };
    const auto trend = [filter](Database &db, const ReportBillRows *rows) {
        return std::any(ReportTableStore(db).trend(filter, rows));
    };
    // The answer the P&L read started ahead, else read now.
    const auto takenOr = [ahead, inputs, billRows](int part, auto read) {
        return [ahead, inputs, billRows, part, read](Database &db) {
            if (std::optional<std::any> taken = ahead->take(inputs, part))
                return std::move(*taken);
            return read(db, billRows(db).get());
        };
    };
    switch (tab) {
    case ProfitLoss:
        return [filter, billRows, ahead, inputs, customerProfit, trend](Database &db) {
            const std::shared_ptr<const ReportBillRows> rows = billRows(db);
            if (BackgroundRead::hasOwnFile(db)) {
                // The card's two reads run beside this one on connections of
                // their own; the figures still show first.
                ahead->start(inputs, CustomerProfit, db.path(),
                             [rows, customerProfit](Database &own) { return customerProfit(own, rows.get()); });
                ahead->start(inputs, Trend, db.path(), [rows, trend](Database &own) { return trend(own, rows.get()); });
            }
            return std::any(ReportStore(db).profitLoss(filter, rows.get()));
        };
    case Sales:
    case Service:
        return [filter](Database &db) { return std::any(ReportTableStore(db).bills(filter)); };
    case Purchase:
        return [filter](Database &db) { return std::any(ReportTableStore(db).purchases(filter)); };
    case Inventory:
        return [](Database &db) { return std::any(ReportTableStore(db).inventory()); };
    case Trend:
        return takenOr(Trend, trend);
    case Customers:
        return [filter](Database &db) { return std::any(ReportPartyStore(db).customers(filter)); };
    case Suppliers:
        return [filter](Database &db) { return std::any(ReportPartyStore(db).suppliers(filter)); };
    case CustomerProfit:
        return takenOr(CustomerProfit, customerProfit);
    case Accounts:
        return [filter](Database &db) { return std::any(ReportAccountStore(db).accounts(filter)); };
    default:
        return {};
    }
}

} // namespace

const QStringList &ReportsPage::tabTitles()
{
    static const QStringList titles = {QStringLiteral("PROFIT & LOSS"), QStringLiteral("SALES"),
                                       QStringLiteral("PURCHASE"),      QStringLiteral("INVENTORY"),
                                       QStringLiteral("CUSTOMERS"),     QStringLiteral("CUSTOMER PROFIT"),
                                       QStringLiteral("SUPPLIERS"),     QStringLiteral("SERVICE"),
                                       QStringLiteral("ACCOUNTS"),      QStringLiteral("DAILY / MONTHLY")};
    return titles;
}

ReportsPage::ReportsPage(SessionContext &session, Database &database, PageStack *stack, OfflineSyncController *sync,
                         QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack)
{
    setObjectName(QStringLiteral("reportsPage"));
    const QDate today = m_session.now().date();
    m_filter.branch = m_session.normalizeBranch(AllBranches::kName, true);
    m_filter.period = QStringLiteral("Month");
    m_filter.customFrom = QDate(today.year(), today.month(), 1);
    m_filter.customTo = m_filter.customFrom.addMonths(1).addDays(-1);
    m_filter.defaultBranch = m_session.defaultBranch();
    m_filter.firstActiveBranch = m_session.company().activeBranchNames().value(0);
    m_filter.headOfficeTown = m_session.company().headOfficeTown();

    auto *bar = new AppBar(QStringLiteral("Business Reports"), this);
    m_gstButton = new QToolButton(bar);
    m_gstButton->setObjectName(QStringLiteral("gstFilingButton"));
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
    m_tabs->setObjectName(QStringLiteral("reportTabs"));
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    // "&" would mark a shortcut letter; doubled it shows as written.
    for (QString title : tabTitles())
        m_tabs->addTab(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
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

    m_body = new QStackedWidget(this);
    m_loadingView = LoadStateViews::createLoadingView(m_body);
    m_errorLabel = new QLabel(m_body);
    m_errorLabel->setObjectName(QStringLiteral("reportError"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_tabViews = new QStackedWidget(m_body);
    m_tabViews->setObjectName(QStringLiteral("reportTabViews"));
    m_profitLoss = new ProfitLossTab(m_tabViews);
    m_tabViews->addWidget(m_profitLoss);
    for (int i = 1; i < tabTitles().size(); ++i) {
        if (memoKey(i).isEmpty()) {
            m_tabViews->addWidget(ReportCells::table({}, {}, m_tabViews));
            continue;
        }
        auto *area = new QScrollArea(m_tabViews);
        area->setObjectName(QStringLiteral("reportTab%1").arg(i));
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_tabViews->addWidget(area);
    }
    m_body->insertWidget(Loading, m_loadingView);
    m_body->insertWidget(Failure, m_errorLabel);
    m_body->insertWidget(Tabs, m_tabViews);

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
    layout->addWidget(content, 1);

    m_read = new ReportFigureRead(m_database, this);
    m_billMemo = std::make_shared<ReportBillMemo>();
    m_readAhead = std::make_shared<ReportReadAhead>();
    m_ledgerTimer = new QTimer(this);
    m_ledgerTimer->setSingleShot(true);
    m_ledgerTimer->setInterval(kLedgerRefreshMs);
    connect(m_ledgerTimer, &QTimer::timeout, this, [this] {
        if (!isVisible())
            return;
        // One more load after the visible one that runs now.
        if (m_loading) {
            m_ledgerTimer->start();
            return;
        }
        runLoad(false);
    });
    m_ledgerKey =
        m_session.customerLedgerSync().listen([this](const CustomerLedgerChange &) { scheduleLedgerRefresh(); });
    m_live = new LiveDataRefreshState(this, sync, [this] {
        runLoad(true);
        return QtFuture::makeReadyFuture();
    });
    showBody();
    QTimer::singleShot(0, this, [this] { runLoad(false); });
}

ReportsPage::~ReportsPage()
{
    m_session.customerLedgerSync().unlisten(m_ledgerKey);
    m_ledgerTimer->stop();
    // Its reads end (interrupted) before the page they report to goes.
    delete m_read;
    m_read = nullptr;
}

QWidget *ReportsPage::create(NavigationTarget target, const NavigationContext &context)
{
    if (!context.session || !context.database)
        return new WorkspacePlaceholderPage(NavigationRegistry::label(target));
    auto *page = new ReportsPage(*context.session, *context.database,
                                 context.workspaceStack ? context.workspaceStack : context.appStack,
                                 context.session->syncController());
    SessionContext *session = context.session;
    Database *database = context.database;
    page->setGstFilingFactory([session, database] { return new GstFilingPage(*session, *database); });
    return page;
}

void ReportsPage::setGstFilingFactory(std::function<QWidget *()> factory)
{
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

void ReportsPage::runLoad(bool live)
{
    const int generation = m_live->beginLiveLoad();
    m_loadGeneration = generation;
    ++m_loads;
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
    // Every figure of the older data is stale now.
    ++m_dataVersion;
    showTab();
}

void ReportsPage::scheduleLedgerRefresh()
{
    m_ledgerTimer->start();
}

QVariantList ReportsPage::memoInputs() const
{
    return {m_dataVersion,       m_filter.branch,   m_filter.period,
            m_filter.customFrom, m_filter.customTo, m_session.now().date()};
}

void ReportsPage::showTab()
{
    const QVariantList inputs = memoInputs();
    m_cache.useInputs(inputs);
    const int tab = m_tab;
    const QString key = memoKey(tab);
    const std::any *kept = key.isEmpty() ? nullptr : m_cache.find(key);
    if (kept) {
        showResult(tab, *kept);
        // What the tab still lacks fills in while its figures show.
        m_loading = false;
    }
    if (!key.isEmpty() && readMissing(tab, inputs)) {
        showBody();
        return;
    }
    m_reading = false;
    m_loading = false;
    showBody();
    Q_EMIT settled();
}

bool ReportsPage::readMissing(int tab, const QVariantList &inputs)
{
    int source = -1;
    for (int part : sourcesOf(tab)) {
        if (!m_cache.find(memoKey(part))) {
            source = part;
            break;
        }
    }
    if (source < 0)
        return false;
    ReportFilter filter = m_filter;
    filter.today = inputs.last().toDate();
    const int generation = m_loadGeneration;
    const QString key = memoKey(source);
    m_reading = true;
    ++m_reads;
    m_read->start(computeFor(source, filter, m_billMemo, m_readAhead, inputs),
                  [this, generation, inputs, tab, key](const std::any &result, const QString &error) {
                      finishRead(generation, inputs, tab, key, result, error);
                  });
    return true;
}

std::optional<QList<ReconciliationCheck>> ReportsPage::reconciliation()
{
    const std::any *profitLoss = m_cache.find(memoKey(ProfitLoss));
    const std::any *customerProfit = m_cache.find(memoKey(CustomerProfit));
    const std::any *trend = m_cache.find(memoKey(Trend));
    if (!profitLoss || !customerProfit || !trend)
        return std::nullopt;
    return m_cache.read<QList<ReconciliationCheck>>(QStringLiteral("_reconciliationChecks"), [&] {
        return ReportReconciliation::checks(std::any_cast<const ProfitLossFigures &>(*profitLoss),
                                            std::any_cast<const CustomerProfitReport &>(*customerProfit),
                                            std::any_cast<const TrendReport &>(*trend));
    });
}

void ReportsPage::finishRead(int generation, const QVariantList &inputs, int tab, const QString &key,
                             const std::any &result, const QString &error)
{
    if (!m_live->isLatestLiveLoad(generation))
        return;
    m_reading = false;
    if (result.has_value()) {
        m_error.clear();
        if (m_cache.inputs() == inputs) {
            m_cache.store(key, result);
            if (tab == m_tab) {
                if (key == memoKey(tab))
                    showResult(tab, result);
                else if (tab == ProfitLoss)
                    m_profitLoss->showChecks(reconciliation());
                if (readMissing(tab, inputs)) {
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

void ReportsPage::showResult(int tab, const std::any &result)
{
    if (tab == ProfitLoss) {
        m_shown = std::any_cast<const ProfitLossFigures &>(result);
        m_profitLoss->showFigures(*m_shown, reconciliation());
        return;
    }
    auto *area = qobject_cast<QScrollArea *>(m_tabViews->widget(tab));
    if (!area)
        return;
    QWidget *content = nullptr;
    switch (tab) {
    case Sales:
        content = DocumentReportTabs::salesTab(std::any_cast<const BillReport &>(result), area);
        break;
    case Service:
        content = DocumentReportTabs::serviceTab(std::any_cast<const BillReport &>(result), area);
        break;
    case Purchase:
        content = DocumentReportTabs::purchaseTab(std::any_cast<const PurchaseReport &>(result), area);
        break;
    case Inventory:
        content = DocumentReportTabs::inventoryTab(std::any_cast<const InventoryReport &>(result),
                                                   AllBranches::is(m_filter.branch), area);
        break;
    case Trend:
        content = DocumentReportTabs::trendTab(std::any_cast<const TrendReport &>(result), area);
        break;
    case Customers:
        content = PartyReportTabs::customerTab(std::any_cast<const CustomerReport &>(result), area);
        break;
    case Suppliers:
        content = PartyReportTabs::supplierTab(std::any_cast<const SupplierReport &>(result), area);
        break;
    case CustomerProfit:
        content = PartyReportTabs::customerProfitTab(std::any_cast<const CustomerProfitReport &>(result), area);
        break;
    case Accounts:
        content = AccountsReportTab::build(std::any_cast<const AccountsReport &>(result), area);
        break;
    default:
        return;
    }
    // The old content goes with its widgets.
    delete area->takeWidget();
    area->setWidget(content);
}

void ReportsPage::showBody()
{
    if (m_loading) {
        m_body->setCurrentIndex(Loading);
    } else if (!m_error.isEmpty()) {
        m_errorLabel->setText(m_error);
        m_body->setCurrentIndex(Failure);
    } else {
        m_body->setCurrentIndex(Tabs);
    }
}

void ReportsPage::chooseBranch(const QString &branch)
{
    m_filter.branch = branch;
    m_filters->showFilter(m_filter);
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
    if (!picked)
        return;
    if (from)
        pickCustomFrom(*picked);
    else
        pickCustomTo(*picked);
}

void ReportsPage::chooseTab(int index)
{
    if (index < 0 || index >= tabTitles().size())
        return;
    m_tab = index;
    if (m_tabs->currentIndex() != index)
        m_tabs->setCurrentIndex(index);
    m_tabViews->setCurrentIndex(index);
    showTab();
    // A tap on a tab also asks for fresh data.
    m_live->refreshVisibleData();
}

} // namespace erp

#include "moc_reports_page.cpp"
