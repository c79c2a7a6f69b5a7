/*
 * Runs the GST filing screen: it loads the bills a filter selects, shows them in tabs and exports
 * them as CSV, Excel, PDF or print. A filter choice goes through filterChanged to load, and
 * runLoad then reads and derives in the background and hands back rows and memo for m_view, which
 * the tabs and exports read. Tab contents are built when first shown, with m_built marking those
 * that are current. m_loadSerial lets only the newest load's result in, and m_versions numbers
 * each load and each imported statement. Exports gather their papers on the window's thread before
 * any background drawing.
 */
#include "pages/gst/gst_filing_page.h"

#include "database/gst/gst_filing_store.h"
#include "database/sqlite/database.h"
#include "database/sqlite/read_pool.h"
#include "pages/gst/gst_filing_filter_bar.h"
#include "pages/gst/gst_filing_tabs.h"
#include "platform/file_dialogs.h"
#include "platform/user_folders.h"
#include "services/printing/a4_landscape_report.h"
#include "services/printing/gst_filing_papers.h"
#include "services/printing/gst_filing_pdf.h"
#include "services/printing/pdf_fonts.h"
#include "services/session/session_context.h"
#include "services/spreadsheet/gst_two_b_file.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "widgets/app_bar.h"
#include "widgets/background_read.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/pdf_file_save.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/system_file_dialogs.h"
#include "widgets/system_print_dialog_service.h"
#include "widgets/theme_palette.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace erp {

namespace {

// The values are tab positions. The titles, kTabIcons, the stacked pages and m_built are indexed
// by them, so the order has to agree in each.
enum Tab { Overview, Sales, Purchase, Hsn, TwoB, Validation };

const char *const kTabIcons[] = {"dashboard", "point_of_sale", "shopping_cart", "category", "compare_arrows", "rule"};

// The compact filter panel takes at most this share of the page's height.
constexpr double kFilterPanelShare = 0.28;

// What a load hands the window: the rows and the memo of every value
// derived from them.
struct GstLoad {
    std::shared_ptr<const GstFilingData> data;
    GstReportCache memo;
};

// A printed PDF: the file for the dialog and the document its printer draws.
struct GstPrint {
    QByteArray pdf;
    std::shared_ptr<const GstFilingPdf> document;
};

// Work handed to the pool's other thread; the job that handed it waits for
// it, and runs it itself when no thread has taken it yet.
GstFilingView::Aside onPool(std::shared_ptr<ReadPool> pool)
{
    // A null pool, as for a database without its own file, gives an empty function.
    if (!pool)
        return {};
    // Calling the returned function submits the work at once and gives back a second function that
    // waits for it. Pool and ticket are captured by value, so they last as long as the functions
    // that use them.
    return [pool](std::function<void()> work) -> std::function<void()> {
        const ReadTicket ticket = pool->submit([work = std::move(work)](Database &) {
            work();
            return std::any();
        });
        return [ticket] { ticket.wait(); };
    };
}

} // namespace

const QStringList &GstFilingPage::tabTitles()
{
    static const QStringList titles = {QStringLiteral("OVERVIEW"),       QStringLiteral("SALES / GSTR-1"),
                                       QStringLiteral("PURCHASE / ITC"), QStringLiteral("HSN"),
                                       QStringLiteral("GSTR-2B"),        QStringLiteral("VALIDATION")};
    return titles;
}

GstFilingPage::GstFilingPage(SessionContext &session, Database &database, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database)
{
    setObjectName(QStringLiteral("gst-filing-page"));
    // Set before the filter bar is made, since the bar takes its list of years from this filter's
    // year and then shows the filter.
    m_filter = GstFilingFilter::startingOn(m_session.now().date(), m_session.normalizeBranch(AllBranches::kName, true),
                                           m_session.defaultBranch());
    m_built = QList<bool>(tabTitles().size(), false);
    // Loads and exports have a reader each, so refreshing during an export does not start a second
    // job on the export's reader.
    m_read = new BackgroundRead(m_database, this);
    m_exportRead = new BackgroundRead(m_database, this);

    auto *bar = new AppBar(QStringLiteral("GST Filing Assistant"), this);
    m_title = bar->titleLabel();
    auto *refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("gst-refresh"));
    refresh->setToolTip(QStringLiteral("Refresh GST data"));
    MaterialIcons::setButtonIcon(refresh, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("⟳"));
    bar->addAction(refresh);
    connect(refresh, &QToolButton::clicked, this, &GstFilingPage::load);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("gst-tabs"));
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    for (const QString &title : tabTitles())
        m_tabs->addTab(title);
    // Connected after the tabs are added: the first addTab makes tab 0 current and emits
    // currentChanged, which would run chooseTab before m_tabViews is made.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            chooseTab(index);
    });

    m_filters = new GstFilingFilterBar(m_session.allowedBranches(true), m_filter.year, this);
    connect(m_filters, &GstFilingFilterBar::branchChosen, this, &GstFilingPage::chooseBranch);
    connect(m_filters, &GstFilingFilterBar::periodChosen, this, &GstFilingPage::choosePeriod);
    connect(m_filters, &GstFilingFilterBar::yearChosen, this, &GstFilingPage::chooseYear);
    connect(m_filters, &GstFilingFilterBar::monthChosen, this, &GstFilingPage::chooseMonth);
    connect(m_filters, &GstFilingFilterBar::quarterChosen, this, &GstFilingPage::chooseQuarter);
    connect(m_filters, &GstFilingFilterBar::fromClicked, this, [this] { chooseCustomDate(true); });
    connect(m_filters, &GstFilingFilterBar::toClicked, this, [this] { chooseCustomDate(false); });
    m_filters->showFilter(m_filter);
    m_filterArea = new QScrollArea(this);
    m_filterArea->setObjectName(QStringLiteral("gst-filter-area"));
    m_filterArea->setWidgetResizable(true);
    m_filterArea->setFrameShape(QFrame::NoFrame);
    m_filterArea->setWidget(m_filters);

    auto *header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                                     ThemePalette::kSpaceSmall);
    m_label = new QLabel(header);
    m_label->setObjectName(QStringLiteral("gst-filter-label"));
    m_label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    headerLayout->addWidget(m_label, 1);
    m_filterToggle = new QToolButton(header);
    m_filterToggle->setObjectName(QStringLiteral("gst-filter-toggle"));
    MaterialIcons::setButtonIcon(m_filterToggle, QStringLiteral("filter_list"),
                                 ThemePalette::color(ThemeColor::Primary), QStringLiteral("≡"));
    connect(m_filterToggle, &QToolButton::clicked, this, &GstFilingPage::toggleFilters);

    struct ExportAction {
        const char *name;
        QString wideText;
        QString menuText;
        const char *icon;
        void (GstFilingPage::*run)();
    };
    // One table feeds both forms of each export, a button for the wide layout and a menu entry for
    // the compact one, so the two run the same method.
    const ExportAction exports[] = {
        {"gst-print", QStringLiteral("PRINT"), QStringLiteral("Print"), "print", &GstFilingPage::printPdf},
        {"gst-save-pdf", QStringLiteral("SAVE PDF"), QStringLiteral("PDF"), "picture_as_pdf", &GstFilingPage::savePdf},
        {"gst-excel", QStringLiteral("EXCEL"), QStringLiteral("Excel"), "table_chart", &GstFilingPage::exportExcel},
        {"gst-csv", QStringLiteral("CSV"), QStringLiteral("CSV"), "download", &GstFilingPage::exportCsv},
    };
    m_actions = new QWidget(header);
    m_actions->setObjectName(QStringLiteral("gst-actions"));
    auto *actionsLayout = new QHBoxLayout(m_actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(ThemePalette::kSpaceSmall);
    m_exportMenu = new QToolButton(header);
    m_exportMenu->setObjectName(QStringLiteral("gst-export-menu"));
    m_exportMenu->setToolTip(QStringLiteral("Export report"));
    m_exportMenu->setPopupMode(QToolButton::InstantPopup);
    MaterialIcons::setButtonIcon(m_exportMenu, QStringLiteral("ios_share"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("⇪"));
    auto *menu = new QMenu(m_exportMenu);
    menu->setObjectName(QStringLiteral("gst-export-menu-list"));
    for (const ExportAction &action : exports) {
        auto *button = new QPushButton(action.wideText, m_actions);
        button->setObjectName(QString::fromLatin1(action.name));
        button->setIcon(
            MaterialIcons::icon(QString::fromLatin1(action.icon), ThemePalette::color(ThemeColor::Primary)));
        // Copied out of the table, which ends with the constructor while the connections live on.
        const auto run = action.run;
        connect(button, &QPushButton::clicked, this, [this, run] { (this->*run)(); });
        actionsLayout->addWidget(button);
        menu->addAction(action.menuText, this, [this, run] { (this->*run)(); });
    }
    m_exportMenu->setMenu(menu);
    headerLayout->addWidget(m_actions);
    headerLayout->addWidget(m_filterToggle);
    headerLayout->addWidget(m_exportMenu);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(ThemePalette::css(ThemeColor::Border)));

    m_body = new LoadState(this);
    m_tabViews = new QStackedWidget(m_body);
    m_tabViews->setObjectName(QStringLiteral("gst-tab-views"));
    // Empty pages hold the places, so a page's index equals its tab's from the start; showTab
    // swaps in the real contents.
    for (int i = 0; i < tabTitles().size(); ++i)
        m_tabViews->addWidget(new QWidget(m_tabViews));
    m_body->setContent(m_tabViews);
    connect(m_body, &LoadState::retryRequested, this, &GstFilingPage::load);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_tabs);
    layout->addWidget(m_filterArea);
    layout->addWidget(header);
    layout->addWidget(divider);
    layout->addWidget(m_body, 1);

    arrange();
    // Comes last because load calls showState at once, which uses the label, the body and the
    // export menu.
    load();
}

GstFilingPage::~GstFilingPage() = default;

QString GstFilingPage::filterLabel() const
{
    return GstFilingFilterRules::label(m_filter);
}

void GstFilingPage::load()
{
    // Raising the serial makes any load still under way stale: if load 4 is running and the user
    // picks another month, load 5 starts and the result of 4 is dropped on arrival.
    const int serial = ++m_loadSerial;
    m_loading = true;
    m_error.clear();
    showState();
    // The read runs once the window has drawn the progress indicator; a load
    // asked for before then takes its place.
    QTimer::singleShot(0, this, [this, serial] { runLoad(serial); });
}

void GstFilingPage::runLoad(int serial)
{
    // Two choices made before the event loop turns queue two calls; only the one whose serial is
    // still current goes on to read.
    if (serial != m_loadSerial)
        return;
    // A year is some 40,000 bills with their lines: they are read and every
    // value the tabs show is derived on the read pool, so the window only
    // draws. A 2B import meanwhile changes the memo's inputs, and the values
    // of the new statement are derived again when asked for.
    const GstFilingFilter filter = m_filter;
    // The job works on the filter, version and statement copied here, so a choice or import made
    // while it runs cannot change them underneath it.
    const quint64 version = ++m_versions;
    const std::shared_ptr<const GstTwoBData> twoB = m_twoB;
    // The pool's other thread reads the purchases and returns while this
    // one reads the bills.
    const std::shared_ptr<ReadPool> pool =
        BackgroundRead::hasOwnFile(m_database) ? ReadPool::shared(m_database.path()) : nullptr;
    // The first function does the reading and touches no member of the page; the second takes the
    // result and is the one that sets members.
    m_read->start(
        [filter, version, twoB, pool](Database &connection) {
            GstLoad load;
            GstFilingData read = GstFilingStore(connection, pool.get()).load(filter, version);
            load.data = std::make_shared<const GstFilingData>(std::move(read));
            // The view works on load.memo, which travels back with the rows; the view itself ends
            // with the job.
            GstFilingView view(load.memo);
            view.setInputs(load.data, twoB, filter);
            view.deriveAll(onPool(pool));
            return std::any(std::move(load));
        },
        [this, serial](const std::any &result, const QString &error) {
            // A newer load has begun and will end the loading state itself, so this result is
            // dropped whole, its error included.
            if (serial != m_loadSerial)
                return;
            // Holds the rows and memo shown until now, so that replacing the members below does
            // not free them here. After a failed load the members keep their old rows, and this is
            // just one more hold on them.
            GstLoad shown{m_data, m_cache};
            if (error.isEmpty()) {
                const auto &load = std::any_cast<const GstLoad &>(result);
                m_data = load.data;
                m_cache = load.memo;
            } else {
                m_error = LoadState::failureText(kLoadWhat, error);
            }
            // Cleared before rebuildTabs, because showTab builds nothing while a load is marked as
            // running.
            m_loading = false;
            // The view moves to the new inputs before the old ones are handed to retire.
            m_view.setInputs(m_data, m_twoB, m_filter);
            retire(std::any(std::move(shown)));
            rebuildTabs();
            showState();
            Q_EMIT loaded();
        });
}

void GstFilingPage::retire(std::any shown)
{
    // A year's rows and their memo are some 200,000 objects: the pool frees
    // them, not the window. A file-less database frees them here.
    if (!BackgroundRead::hasOwnFile(m_database))
        return;
    // The lambda is mutable so that it can empty the value it owns, which makes the release happen
    // while the job runs on the pool.
    ReadPool::shared(m_database.path())->submit([shown = std::move(shown)](Database &) mutable {
        shown.reset();
        return std::any();
    });
}

void GstFilingPage::filterChanged()
{
    // The bar is updated even when the choice came from it, because its fields depend on the whole
    // filter: choosing Custom, for example, has to bring up the two date buttons.
    m_filters->showFilter(m_filter);
    load();
}

void GstFilingPage::chooseBranch(const QString &branch)
{
    if (branch.isEmpty())
        return;
    m_filter.branch = branch;
    filterChanged();
}

void GstFilingPage::choosePeriod(const QString &period)
{
    // Only names from the list that fills the period box are taken; any other leaves the filter
    // alone and starts no load.
    if (!GstFilingFilterRules::periods().contains(period))
        return;
    m_filter.period = period;
    filterChanged();
}

void GstFilingPage::chooseYear(int year)
{
    if (year <= 0)
        return;
    m_filter.year = year;
    filterChanged();
}

void GstFilingPage::chooseMonth(int month)
{
    if (month < 1 || month > 12)
        return;
    m_filter.month = month;
    filterChanged();
}

void GstFilingPage::chooseQuarter(int quarter)
{
    if (quarter < 1 || quarter > 4)
        return;
    m_filter.quarter = quarter;
    filterChanged();
}

void GstFilingPage::pickCustomFrom(const QDate &day)
{
    // The rules change m_filter in place, and the whole filter is then shown again, so both date
    // buttons are refreshed.
    GstFilingFilterRules::pickCustomFrom(m_filter, day);
    filterChanged();
}

void GstFilingPage::pickCustomTo(const QDate &day)
{
    GstFilingFilterRules::pickCustomTo(m_filter, day);
    filterChanged();
}

void GstFilingPage::chooseCustomDate(bool from)
{
    const QDate current = from ? m_filter.customFrom : m_filter.customTo;
    const std::optional<QDate> day = DatePickerDialog::pick(this, from ? QStringLiteral("From") : QStringLiteral("To"),
                                                            current, QDate(2020, 1, 1), QDate(2100, 1, 1));
    // No day means nothing was picked: the filter stays and nothing is read again.
    if (!day)
        return;
    if (from)
        pickCustomFrom(*day);
    else
        pickCustomTo(*day);
}

void GstFilingPage::chooseTab(int index)
{
    if (index < 0 || index >= tabTitles().size())
        return;
    // m_tab is set before the tab bar is moved, because setCurrentIndex emits currentChanged and
    // so calls this method again. The inner call finds the index already right and builds the tab;
    // the outer showTab then finds it built, so the contents are made once.
    m_tab = index;
    if (m_tabs->currentIndex() != index)
        m_tabs->setCurrentIndex(index);
    showTab();
}

void GstFilingPage::toggleFilters()
{
    m_showFilters = !m_showFilters;
    arrange();
}

void GstFilingPage::setTwoBRows(const GstRows &rows, const QString &fileName)
{
    // A new object rather than a change to the old one: a load under way may still be reading the
    // previous statement on another thread.
    auto twoB = std::make_shared<GstTwoBData>();
    // Loads and statements draw from one counter, so no two share a number: a load with version 7
    // followed by an import gives the statement 8.
    twoB->version = ++m_versions;
    twoB->rows = rows;
    m_twoB = std::move(twoB);
    m_twoBFileName = fileName;
    m_view.setInputs(m_data, m_twoB, m_filter);
    // During a load this only clears the flags; the contents are built when the load's callback
    // calls rebuildTabs again.
    rebuildTabs();
}

void GstFilingPage::showState()
{
    m_label->setText(filterLabel());
    // Loading is tested first, so a retry shows progress.
    if (m_loading)
        m_body->showLoading();
    else if (m_error.isEmpty())
        m_body->showContent();
    else
        m_body->showErrorText(m_error);
    m_exportMenu->setEnabled(exportMenuEnabled());
}

bool GstFilingPage::exportMenuEnabled() const
{
    return !m_loading && m_error.isEmpty() && !m_exporting;
}

void GstFilingPage::setExporting(bool exporting)
{
    m_exporting = exporting;
    m_actions->setEnabled(!exporting);
    m_exportMenu->setEnabled(exportMenuEnabled());
    if (exporting)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void GstFilingPage::rebuildTabs()
{
    // All contents are out of date now, but only the tab in front is built again; the others wait
    // until they are chosen.
    m_built.fill(false);
    showTab();
}

void GstFilingPage::showTab()
{
    m_tabViews->setCurrentIndex(m_tab);
    // The page is switched even when nothing can be built, so the chosen tab is in front when a
    // load ends. After a failed load the contents stay unbuilt until a later one succeeds.
    if (m_loading || !m_error.isEmpty() || m_built.at(m_tab))
        return;
    QWidget *old = m_tabViews->widget(m_tab);
    QWidget *content = nullptr;
    switch (static_cast<Tab>(m_tab)) {
    case Overview:
        content = GstFilingTabs::overview(m_view, m_compact, m_tabViews);
        break;
    case Sales:
        content = GstFilingTabs::salesTab(m_view, m_compact, m_tabViews);
        break;
    case Purchase:
        content = GstFilingTabs::purchaseTab(m_view, m_compact, m_tabViews);
        break;
    case Hsn:
        content = GstFilingTabs::hsnTab(m_view, m_compact, m_tabViews);
        break;
    case TwoB:
        content = GstFilingTabs::twoBTab(
            m_view, m_twoBFileName, [this] { import2B(); }, m_tabViews);
        break;
    case Validation:
        content = GstFilingTabs::validationTab(m_view, m_tabViews);
        break;
    }
    // Inserting before removing keeps every other page at its tab's index. For tab 2 the new page
    // takes place 2, the old one moves to 3, and removing it brings the later pages back.
    m_tabViews->insertWidget(m_tab, content);
    m_tabViews->removeWidget(old);
    // Out of the page at once, so nothing finds the old contents.
    old->hide();
    old->setParent(nullptr);
    // Deleted later, not at once: an import started from the 2B tab's own callback reaches this
    // line through setTwoBRows, while the old tab may still be handling the click.
    old->deleteLater();
    // Inserting at or before the current page shifts the stack's current index, so it is set once
    // more.
    m_tabViews->setCurrentIndex(m_tab);
    m_built[m_tab] = true;
    ++m_builds;
}

void GstFilingPage::arrange()
{
    m_filters->setCompact(m_compact);
    ThemePalette::applyFont(m_title, m_compact ? ThemeFont::WorkspaceTitleCompact : ThemeFont::WorkspaceTitle, true);
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabIcon(i, m_compact ? QIcon()
                                        : MaterialIcons::icon(QString::fromLatin1(kTabIcons[i]),
                                                              ThemePalette::color(ThemeColor::Primary)));
    m_filterToggle->setVisible(m_compact);
    m_exportMenu->setVisible(m_compact);
    m_actions->setVisible(!m_compact);
    m_filterToggle->setToolTip(m_showFilters ? QStringLiteral("Hide filters") : QStringLiteral("Show filters"));
    // The toggle counts only in the compact layout; wide, the filters stay in view whatever
    // m_showFilters says.
    m_filterArea->setVisible(!m_compact || m_showFilters);
    if (m_compact) {
        // The filters' own height up to the cap; a scroll area alone would be
        // squeezed to a sliver by the tab pages' stretch.
        m_filterArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // On a page 640 pixels high the cap is 179: filters that want 150 get 150, and filters
        // that want 220 get 179 and scroll.
        m_filterArea->setFixedHeight(
            std::min(m_filters->sizeHint().height(), static_cast<int>(height() * kFilterPanelShare)));
    } else {
        m_filterArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_filterArea->setFixedHeight(m_filters->sizeHint().height());
    }
}

void GstFilingPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width equal to kCompactWidth is still wide. Tab contents are made for one of the two
    // layouts, so only crossing the limit rebuilds them, while arrange runs on each resize because
    // the filter panel's cap follows the page's height.
    const bool compact = event->size().width() < kCompactWidth;
    if (compact != m_compact) {
        m_compact = compact;
        m_view.setInputs(m_data, m_twoB, m_filter);
        rebuildTabs();
    }
    arrange();
}

FileDialogs &GstFilingPage::fileDialogs()
{
    // Dialogs given from outside come first; otherwise the system ones are made when first needed
    // and kept for the page's life. printDialog() chooses in the same way.
    if (m_fileDialogs)
        return *m_fileDialogs;
    if (!m_systemFileDialogs)
        m_systemFileDialogs = std::make_unique<SystemFileDialogs>(this);
    return *m_systemFileDialogs;
}

PrintDialogService &GstFilingPage::printDialog()
{
    if (m_printDialog)
        return *m_printDialog;
    if (!m_systemPrintDialog)
        m_systemPrintDialog = std::make_unique<SystemPrintDialogService>(this);
    return *m_systemPrintDialog;
}

void GstFilingPage::import2B()
{
    // The page may be destroyed while the file dialog is open; alive then reads null and the
    // method leaves without touching a member.
    const QPointer<GstFilingPage> alive(this);
    try {
        // The statement is downloaded from the GST portal, so the dialog starts where it lands.
        const std::optional<QString> path = fileDialogs().openFileIn(
            QStringLiteral("Import GSTR-2B"),
            {{QStringLiteral("GSTR-2B CSV / Excel"), {QStringLiteral("csv"), QStringLiteral("xlsx")}}},
            UserFolders::downloads());
        if (!path || !alive)
            return;
        // The file is read in full before anything is stored, so one that cannot be read leaves
        // the present statement in place.
        const GstRows rows = GstTwoBFile::read(*path);
        setTwoBRows(rows, QFileInfo(*path).fileName());
        SnackBar::showMessage(this, QStringLiteral("Imported %1 GSTR-2B rows.").arg(rows.size()));
    } catch (const std::exception &error) {
        if (alive)
            SnackBar::showError(this,
                                ScreenFailure::sentence(QStringLiteral("Could not import GSTR-2B file: "), error));
    }
}

// Reads the page's view and filter, so it belongs on the window's thread; the papers it returns
// are what a background build works from.
GstFilingPapers GstFilingPage::papers()
{
    return GstFilingPapers::from(m_view, m_session.company().businessName(), filterLabel(),
                                 GstFilingPapers::periodTagOf(m_filter));
}

// The common path of the exports: gather the papers, build the document, pass it to `use`. CSV
// does all of this before returning, while the other kinds build through m_exportRead and call
// `use` from its callback. A build function gets only the papers and must not touch the page or
// its widgets.
void GstFilingPage::buildFile(const QString &leadIn, FileKind kind, Build build,
                              std::function<void(const std::any &)> use)
{
    // One background export at a time: a request made while another is being built is ignored.
    if (m_exporting)
        return;
    GstFilingPapers gathered;
    std::any made;
    try {
        gathered = papers();
        // The document fonts are registered here, on the window's thread; a
        // missing font file stops the print before anything is drawn.
        if (kind == FileKind::Pdf)
            PdfFonts::families();
        if (kind == FileKind::Csv)
            made = build(gathered);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, leadIn, error);
        return;
    }
    // `use` runs outside the try above, both here and in the callback below, so it has to deal
    // with its own exceptions, as the functions passed by exportFile and printPdf do.
    if (kind == FileKind::Csv) {
        use(made);
        return;
    }
    // A year's papers take seconds to draw: the window stays free meanwhile.
    setExporting(true);
    // The database connection goes unused; the reader serves here to run the build away from the
    // window.
    m_exportRead->start(
        [gathered = std::move(gathered), build = std::move(build)](Database &) { return build(gathered); },
        [this, leadIn, use = std::move(use)](const std::any &result, const QString &error) {
            // Cleared before the outcome is looked at, so the export controls come back after a
            // failure as well as after a success.
            setExporting(false);
            if (!error.isEmpty()) {
                SnackBar::showError(this, leadIn + error);
                return;
            }
            use(result);
        });
}

void GstFilingPage::exportFile(const QString &leadIn, const QString &suggestedName, const QString &typeLabel,
                               const QString &extension, FileKind kind,
                               const std::function<QByteArray(const GstFilingPapers &)> &build, const QString &done)
{
    // The file is made before the dialog, so a cancelled dialog is the only
    // thing between it and the disk.
    buildFile(
        leadIn, kind, [build](const GstFilingPapers &papers) { return std::any(build(papers)); },
        [this, leadIn, suggestedName, typeLabel, extension, done](const std::any &result) {
            const QPointer<GstFilingPage> alive(this);
            try {
                // The wrapper above put a QByteArray into the std::any, and the cast has to name
                // that same type; a mismatch would throw and be shown as a failed export.
                const auto &bytes = std::any_cast<const QByteArray &>(result);
                const std::optional<QString> path = fileDialogs().saveFile(QStringLiteral("Save ") + typeLabel,
                                                                           suggestedName, {{typeLabel, {extension}}});
                // A cancelled dialog drops the bytes without a message.
                if (!path || !alive)
                    return;
                PdfFileSave::write(*path, bytes);
                SnackBar::showMessage(this, done);
            } catch (const std::exception &error) {
                if (alive)
                    ScreenFailure::show(this, leadIn, error);
            }
        });
}

void GstFilingPage::exportCsv()
{
    exportFile(
        QStringLiteral("Could not export GST CSV: "), GstFilingPapers::csvName(GstFilingPapers::periodTagOf(m_filter)),
        QStringLiteral("CSV"), QStringLiteral("csv"), FileKind::Csv,
        [](const GstFilingPapers &papers) { return papers.csvFile(); }, QStringLiteral("GST Sales CSV exported."));
}

void GstFilingPage::exportExcel()
{
    // The suggested name is worked out now, from the filter the papers are gathered with, so
    // choosing another period while the workbook is being built does not change it.
    exportFile(
        QStringLiteral("Could not export GST Excel: "),
        GstFilingPapers::workbookName(GstFilingPapers::periodTagOf(m_filter)), QStringLiteral("Excel"),
        QStringLiteral("xlsx"), FileKind::Workbook,
        [](const GstFilingPapers &papers) {
            const QByteArray bytes = papers.workbook();
            // An empty workbook is turned into an exception, so it takes the failure path and no
            // empty file is offered for saving.
            if (bytes.isEmpty())
                throw GeneralError(QStringLiteral("Excel encoding failed."));
            return bytes;
        },
        QStringLiteral("GST Excel exported."));
}

void GstFilingPage::savePdf()
{
    exportFile(
        QStringLiteral("Could not save GST PDF: "), GstFilingPapers::pdfName(GstFilingPapers::periodTagOf(m_filter)),
        QStringLiteral("PDF"), QStringLiteral("pdf"), FileKind::Pdf,
        [](const GstFilingPapers &papers) { return GstFilingPdf(papers).pdf(); }, QStringLiteral("GST PDF saved."));
}

void GstFilingPage::printPdf()
{
    const QString leadIn = QStringLiteral("Could not print GST report: ");
    buildFile(
        leadIn, FileKind::Pdf,
        [](const GstFilingPapers &papers) {
            GstPrint print;
            // The object that makes the bytes is kept for the printer to draw from, so no second
            // document is built. It is moved into the result only after pdf() has been called on
            // it.
            auto document = std::make_shared<const GstFilingPdf>(papers);
            print.pdf = document->pdf();
            print.document = std::move(document);
            return std::any(std::move(print));
        },
        [this, leadIn,
         name = GstFilingPapers::pdfName(GstFilingPapers::periodTagOf(m_filter))](const std::any &result) {
            const QPointer<GstFilingPage> alive(this);
            try {
                const auto &print = std::any_cast<const GstPrint &>(result);
                // The drawing callback gets its own share of the document, which therefore lasts
                // as long as the callback does, even once the result is gone.
                const std::shared_ptr<const GstFilingPdf> document = print.document;
                printDialog().printDocument(
                    name, print.pdf, [document](QPagedPaintDevice &device) { document->render(device); },
                    A4LandscapeReport::sheet());
            } catch (const std::exception &error) {
                if (alive)
                    ScreenFailure::show(this, leadIn, error);
            }
        });
}

} // namespace erp

#include "moc_gst_filing_page.cpp"
