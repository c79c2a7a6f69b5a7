/*
 * Runs the lead workspace around one filter, m_filter, which the search field, chips, combo boxes
 * and dashboard all change and which the list, exports and reports all read. A control's setter
 * updates the filter, applyFilter passes it to the model, and syncControls writes the result back
 * to the controls. loadLeads does the same after rereading the summary counts. Card menus are
 * built from a lead's conversion rows, and the chosen text is dispatched to the helper objects for
 * actions, activities and conversions, or to the page's own edit and delete.
 */
#include "pages/crm/crm_lead_page.h"

#include "database/crm/crm_lead_store.h"
#include "database/sqlite/database.h"
#include "models/crm/crm_lead_action_rules.h"
#include "models/crm/crm_lead_form_rules.h"
#include "models/crm/crm_lead_lock_rules.h"
#include "pages/crm/crm_dashboard_card.h"
#include "pages/crm/crm_lead_actions.h"
#include "pages/crm/crm_lead_activities.h"
#include "pages/crm/crm_lead_card.h"
#include "pages/crm/crm_lead_conversions.h"
#include "pages/crm/crm_lead_form_dialog.h"
#include "pages/crm/crm_lead_list_model.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "services/printing/crm_lead_report.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "widgets/button_roles.h"
#include "widgets/card_list_view.h"
#include "widgets/confirm_dialog.h"
#include "widgets/crm_colors.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/pdf_file_save.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/system_file_dialogs.h"
#include "widgets/system_print_dialog_service.h"
#include "widgets/theme_palette.h"
#include "widgets/wrap_layout.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// These texts are filter values as well as labels: they are compared with and stored in m_filter,
// so changing the wording changes what is filtered.
const QString kAll = QStringLiteral("All");
const QString kPending = QStringLiteral("Pending");
constexpr int kWideWindow = 700;

// The selected chip uses the third colour for both background and border, so its outline
// disappears into the fill.
QString chipStyle()
{
    return QStringLiteral(
               "QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 12px; background: %2; }"
               "QPushButton:checked { background: %3; color: %4; border-color: %3; }")
        .arg(ThemePalette::css(ThemeColor::Border), ThemePalette::css(ThemeColor::Surface),
             ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary));
}

} // namespace

// The combo box shows these entries and setFollowupFilter stores the chosen text unchanged as the
// filter value. openTodayFollowups writes "Today" by hand, so that entry has to keep its exact
// spelling for the combo box to follow.
const QStringList &CrmLeadPage::followupFilters()
{
    static const QStringList values{kAll,
                                    QStringLiteral("Today"),
                                    QStringLiteral("Tomorrow"),
                                    QStringLiteral("Overdue"),
                                    QStringLiteral("This Week"),
                                    QStringLiteral("This Month")};
    return values;
}

// The order matters. m_live must exist before loadLeads asks it for a load number, the filter must
// be set before buildUi copies its search text into the field, and m_conversions must exist before
// m_actions receives a reference to it. loadLeads comes last because it writes to the finished
// widgets.
CrmLeadPage::CrmLeadPage(SessionContext &session, Database &database, const QString &leadNumber,
                         OfflineSyncController *sync, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_leadNumber(leadNumber), m_store(database)
{
    setObjectName(QStringLiteral("crm-lead-page"));
    // loadLeads does its work before returning, so the refresh callback can hand back a future
    // that is already finished.
    m_live = new LiveDataRefreshState(this, sync, [this] {
        loadLeads();
        return QtFuture::makeReadyFuture();
    });
    // Opened with a lead number, the page starts as a search for that lead. With an empty or blank
    // one it starts with the dashboard showing and the Pending filter set.
    m_filter.search = leadNumber;
    if (leadNumber.trimmed().isEmpty()) {
        m_dashboardShown = true;
        m_filter.status = kPending;
    }
    m_conversions = std::make_unique<CrmLeadConversions>(*this, session, database);
    m_actions = std::make_unique<CrmLeadActions>(*this, session, database, *m_conversions);
    m_activities = std::make_unique<CrmLeadActivities>(*this, session, database);
    buildUi();
    loadLeads();
}

// Defined here, where the helper classes held by unique_ptr are complete types, as their deletion
// requires.
CrmLeadPage::~CrmLeadPage() = default;

// Without a session or a database a placeholder carrying the target's label takes the page's
// place, since the constructor needs references to both. A missing lead number argument becomes an
// empty string, which opens the page in its dashboard form.
QWidget *CrmLeadPage::create(NavigationTarget target, const NavigationContext &context)
{
    if (!context.session || !context.database)
        return new WorkspacePlaceholderPage(NavigationTargets::label(target));
    return new CrmLeadPage(*context.session, *context.database, context.arguments.value(kLeadNumber).toString(),
                           context.session->syncController());
}

// The date comes from the session's clock, and the summary, the list and the exports all use it,
// so "Today" and "Overdue" are judged by the same day everywhere on the page.
QDate CrmLeadPage::today() const
{
    return m_session.now().date();
}

// Builds the page from top to bottom: title bar, dashboard, search header, status chips, filter
// row, list. The model and list are made after the filter controls, so no control may reach
// applyFilter while it is being set up. syncControls runs at the end because it touches widgets
// from all of these parts.
void CrmLeadPage::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                               ThemePalette::kSpaceSmall);
    layout->setSpacing(ThemePalette::kSpaceSmall);

    auto *bar = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("CRM - Leads"), this);
    title->setObjectName(QStringLiteral("page-title"));
    ThemePalette::applyFont(title, ThemeFont::WorkspaceTitle, true);
    bar->addWidget(title);
    bar->addStretch();
    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("refresh-button"));
    MaterialIcons::setButtonIcon(m_refresh, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("Refresh"));
    m_refresh->setText(QString());
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    connect(m_refresh, &QPushButton::clicked, this, &CrmLeadPage::loadLeads);
    m_dashboardToggle = new QToolButton(this);
    m_dashboardToggle->setObjectName(QStringLiteral("dashboard-toggle"));
    connect(m_dashboardToggle, &QToolButton::clicked, this, &CrmLeadPage::toggleDashboard);
    auto *newLead = new QPushButton(QStringLiteral("New Lead"), this);
    newLead->setObjectName(QStringLiteral("new-lead-button"));
    newLead->setToolTip(QStringLiteral("New Lead"));
    newLead->setIcon(MaterialIcons::icon(QStringLiteral("person_add"), ThemePalette::color(ThemeColor::OnPrimary)));
    newLead->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; "
                                          "padding: 5px 12px; }")
                               .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary)));
    // The lambda drops the button's checked flag and passes no lead, which opens the form for a
    // new one.
    connect(newLead, &QPushButton::clicked, this, [this] { openLeadForm(); });
    // Kept so that resizeEvent can remove and restore the button's text.
    m_newLead = newLead;
    bar->addWidget(m_refresh);
    bar->addWidget(m_dashboardToggle);
    bar->addWidget(newLead);
    layout->addLayout(bar);

    // The callbacks are positional: clear, by status, by follow-up, today's follow-ups. They end
    // in applyFilter, so a click on the dashboard also updates the chips and combo boxes below it.
    m_dashboard = new CrmDashboardCard(
        {[this] { clearDashboardFilters(); }, [this](const QString &status) { filterDashboardByStatus(status); },
         [this](const QString &filter) { filterDashboardByFollowup(filter); }, [this] { openTodayFollowups(); }},
        this);
    layout->addWidget(m_dashboard);
    layout->addWidget(buildHeader());
    layout->addWidget(buildStatusChips());
    layout->addWidget(buildFilterControls());

    m_body = new LoadState(this);
    m_model = new CrmLeadListModel(m_database, this);
    // Page reads by the model report failure through this signal, so an error while scrolling is
    // shown here and not through the catch block of loadLeads.
    connect(m_model, &CrmLeadListModel::fetchFailed, this,
            [this](const QString &text) { showMessage(QStringLiteral("Could not load CRM leads: ") + text, true); });
    m_list = new CardListView(CrmLeadCard::description(), m_model, QStringLiteral("lead-list"), m_body);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, which is what indexAt expects; the menu needs
    // it mapped to the screen.
    connect(m_list, &QListView::customContextMenuRequested, this,
            [this](const QPoint &at) { openRowMenu(m_list->indexAt(at), m_list->viewport()->mapToGlobal(at)); });
    connect(m_list, &CardListView::actionRequested, this, [this](int row, int action) {
        const QModelIndex index = m_model->index(row, 0);
        // The menu opens under the card's own menu button, so its place depends on the action's
        // rectangle and not on the mouse.
        if (action == CrmLeadCard::Menu) {
            openRowMenu(index, m_list->viewport()->mapToGlobal(m_list->actionRect(row, action).bottomLeft()));
            return;
        }
        // The card list asks once the click has been handled: the sheet is modal.
        showLeadDetails(m_model->rowAt(row));
    });

    // The button resets the whole filter, search text included. syncControls hides it while the
    // filter is already clear, when it could reveal nothing more.
    m_showAll = m_body->setEmptyAction(QStringLiteral("Show All Leads"));
    connect(m_showAll, &QPushButton::clicked, this, &CrmLeadPage::clearDashboardFilters);
    m_body->setContent(m_list);
    layout->addWidget(m_body, 1);
    syncControls();
}

QWidget *CrmLeadPage::buildHeader()
{
    auto *header = new QWidget(this);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(QStringLiteral("Search Leads"), header);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("search-field"));
    m_search->setPlaceholderText(QStringLiteral("Name, mobile, lead no, department, status..."));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextMuted)),
                        QLineEdit::LeadingPosition);
    // Filled before the signal is connected, so the opening lead number does not pass through
    // setSearchText while the model and list are still unbuilt.
    m_search->setText(m_filter.search);
    connect(m_search, &QLineEdit::textChanged, this, &CrmLeadPage::setSearchText);
    layout->addWidget(caption);
    layout->addWidget(m_search, 1);
    // The order must match the counts array in refreshFigures, which fills these labels by index:
    // total, pending, won, lost.
    const std::pair<const char *, CrmColors::Tile> chips[] = {{"Total", CrmColors::Tile::Blue},
                                                              {"Pending", CrmColors::Tile::Orange},
                                                              {"Won", CrmColors::Tile::Green},
                                                              {"Lost", CrmColors::Tile::Red}};
    for (const auto &[label, tile] : chips) {
        const QColor color = CrmColors::tile(tile);
        auto *count = new QLabel(QStringLiteral("0"), header);
        count->setObjectName(QStringLiteral("count-") + QLatin1String(label));
        count->setAlignment(Qt::AlignCenter);
        count->setMinimumWidth(26);
        count->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 11px; "
                                            "padding: 2px 6px; font-weight: bold; }")
                                 .arg(color.name(), ThemePalette::css(ThemeColor::OnPrimary)));
        layout->addWidget(count);
        layout->addWidget(new QLabel(QLatin1String(label), header));
        m_countChips.append(count);
    }
    m_headerToggle = new QPushButton(header);
    m_headerToggle->setObjectName(QStringLiteral("header-dashboard-button"));
    ButtonRoles::set(m_headerToggle, ButtonRole::Secondary);
    connect(m_headerToggle, &QPushButton::clicked, this, &CrmLeadPage::toggleDashboard);
    layout->addWidget(m_headerToggle);
    return header;
}

// Pending must stay first, because refreshFigures puts the count into the first chip's text. The
// object name keeps the plain value, which syncControls reads back when it decides which chip is
// checked.
QWidget *CrmLeadPage::buildStatusChips()
{
    auto *row = new QWidget(this);
    auto *layout = new WrapLayout(row, ThemePalette::kSpaceSmall);
    layout->setContentsMargins(0, 0, 0, 0);
    QStringList values{kPending, kAll};
    values.append(CrmLeadFormRules::statuses());
    for (const QString &value : values) {
        auto *chip = new QPushButton(value, row);
        chip->setObjectName(QStringLiteral("status-chip-") + value);
        chip->setCheckable(true);
        chip->setStyleSheet(chipStyle());
        connect(chip, &QPushButton::clicked, this, [this, value] { setStatusFilter(value); });
        layout->addWidget(chip);
        m_statusChips.append(chip);
    }
    return row;
}

QWidget *CrmLeadPage::buildFilterControls()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Priority:"), row));
    m_priority = new QComboBox(row);
    m_priority->setObjectName(QStringLiteral("priority-filter"));
    m_priority->addItem(kAll);
    m_priority->addItems(CrmLeadFormRules::priorities());
    // Connected once the entries are in, since adding the first entry to an empty combo box
    // selects it and would call the setter before the model exists.
    connect(m_priority, &QComboBox::currentTextChanged, this, &CrmLeadPage::setPriorityFilter);
    layout->addWidget(m_priority);
    layout->addSpacing(ThemePalette::kSpaceMedium);
    layout->addWidget(new QLabel(QStringLiteral("Follow-up:"), row));
    m_followup = new QComboBox(row);
    m_followup->setObjectName(QStringLiteral("followup-filter"));
    m_followup->addItems(followupFilters());
    // Connected after filling for the same reason as the priority box.
    connect(m_followup, &QComboBox::currentTextChanged, this, &CrmLeadPage::setFollowupFilter);
    layout->addWidget(m_followup);
    layout->addStretch();
    const std::tuple<const char *, const char *, const char *> buttons[] = {
        {"print-button", "Print", "print"},
        {"save-pdf-button", "Save PDF", "picture_as_pdf"},
        {"excel-button", "Excel", "table_view"}};
    for (const auto &[name, label, icon] : buttons) {
        auto *button = new QPushButton(QLatin1String(label), row);
        button->setObjectName(QLatin1String(name));
        ButtonRoles::set(button, ButtonRole::Secondary);
        button->setIcon(MaterialIcons::icon(QLatin1String(icon), ThemePalette::color(ThemeColor::Primary)));
        layout->addWidget(button);
        const QString key = QLatin1String(name);
        // The object name decides the action: "excel-button" exports a workbook, "save-pdf-button"
        // calls printReport(true) and "print-button" calls printReport(false). Renaming a button
        // therefore changes what it does.
        connect(button, &QPushButton::clicked, this, [this, key] {
            if (key == QLatin1String("excel-button"))
                exportExcel();
            else
                printReport(key == QLatin1String("save-pdf-button"));
        });
    }
    return row;
}

// Rereads the counts and then the list. The load number marks this run, so if a newer load has
// begun by the time the summary returns, this one leaves quietly and does not overwrite the newer
// figures. Listeners hear leadsLoaded only after the list, the counts and the controls have been
// updated.
void CrmLeadPage::loadLeads()
{
    const int load = m_live->beginLiveLoad();
    // A live refresh keeps the current list on screen. Any other load requests a background sync
    // and shows the loading state, during which applyFilter and showBody hold back.
    if (!m_live->isRefreshing()) {
        m_live->requestBackgroundSync();
        m_body->showLoading();
    }
    try {
        const CrmLeadSummary figures = m_store.summary(today());
        if (!m_live->isLatestLiveLoad(load))
            return;
        // The figures are stored only once the query has succeeded, so a failed summary leaves the
        // previous counts and the listed rows as they were.
        m_summary = figures;
        // The loading state must end before syncControls runs. Otherwise the refresh button would
        // stay disabled and showBody would return without choosing between the list and the empty
        // notice.
        m_body->showContent();
        m_model->setFilter(m_filter, today());
        refreshFigures();
        syncControls();
        Q_EMIT leadsLoaded();
    } catch (const std::exception &error) {
        // A failed load that has been overtaken stays silent too, as the newer one reports for
        // itself.
        if (!m_live->isLatestLiveLoad(load))
            return;
        // Leaves the loading state after a failure as well, so the user can refresh again.
        m_body->showContent();
        syncControls();
        showMessage(ScreenFailure::text(QStringLiteral("Could not load CRM leads: "), error), true);
    }
}

void CrmLeadPage::reloadLiveData()
{
    m_live->scheduleLiveRefresh();
}

void CrmLeadPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

// Requeries the list but not the counts, since the summary takes no filter. During a load the new
// filter is only recorded; loadLeads passes m_filter to the model when it gets that far. The
// controls are brought into line in either case.
void CrmLeadPage::applyFilter()
{
    if (!isLoading())
        m_model->setFilter(m_filter, today());
    syncControls();
}

void CrmLeadPage::setSearchText(const QString &text)
{
    // An unchanged text causes no new query, here and in the priority and follow-up setters.
    if (m_filter.search == text)
        return;
    m_filter.search = text;
    applyFilter();
}

// Has no check for an unchanged value, unlike the other setters. Clicking the chip that is already
// selected makes Qt uncheck it, and the syncControls call inside applyFilter is what checks it
// again.
void CrmLeadPage::setStatusFilter(const QString &status)
{
    m_filter.status = status;
    applyFilter();
}

void CrmLeadPage::setPriorityFilter(const QString &priority)
{
    if (m_filter.priority == priority)
        return;
    m_filter.priority = priority;
    applyFilter();
}

void CrmLeadPage::setFollowupFilter(const QString &filter)
{
    if (m_filter.followup == filter)
        return;
    m_filter.followup = filter;
    applyFilter();
}

// Only visibility changes; the filter and the listed rows stay, so no query is needed.
void CrmLeadPage::toggleDashboard()
{
    m_dashboardShown = !m_dashboardShown;
    syncControls();
    m_list->scrollToTop();
}

// A default filter drops search, status, priority and follow-up together.
void CrmLeadPage::clearDashboardFilters()
{
    m_filter = CrmLeadFilter();
    applyFilter();
}

// Starts from a default filter, so the list shows what the tile stands for and not its overlap
// with earlier choices. With "Won" picked while the search holds "abc", the search is emptied and
// only the status remains set.
void CrmLeadPage::filterDashboardByStatus(const QString &status)
{
    m_filter = CrmLeadFilter();
    m_filter.status = status;
    applyFilter();
}

// Replaces the whole filter too, so a status or priority chosen earlier no longer narrows the
// follow-up list.
void CrmLeadPage::filterDashboardByFollowup(const QString &filter)
{
    m_filter = CrmLeadFilter();
    m_filter.followup = filter;
    applyFilter();
}

// Hides the dashboard to give the list its room. The flag is set before applyFilter because the
// syncControls call in there applies it to the widgets.
void CrmLeadPage::openTodayFollowups()
{
    m_filter = CrmLeadFilter();
    m_filter.followup = QStringLiteral("Today");
    m_dashboardShown = false;
    applyFilter();
    m_list->scrollToTop();
}

// Spreads one summary over the dashboard, the header counts and the first status chip. With 12
// pending leads that chip reads "Pending (12)", while its object name still ends in plain
// "Pending".
void CrmLeadPage::refreshFigures()
{
    m_dashboard->setSummary(m_summary);
    const qint64 counts[] = {m_summary.total, m_summary.pending, m_summary.won, m_summary.lost};
    for (qsizetype i = 0; i < m_countChips.size(); ++i)
        m_countChips.at(i)->setText(QString::number(counts[i]));
    m_statusChips.constFirst()->setText(QStringLiteral("Pending (%1)").arg(m_summary.pending));
}

// Writes m_filter and the dashboard flag into the widgets, never the other way round. It can be
// called after any change, and must be called after one made in code, or the controls would show
// an older choice.
void CrmLeadPage::syncControls()
{
    // The comparison keeps typing undisturbed: setText moves the cursor to the end, so it is used
    // only when the filter was changed from elsewhere.
    if (m_search->text() != m_filter.search) {
        const QSignalBlocker block(m_search);
        m_search->setText(m_filter.search);
    }
    // No signal blocker is needed here, because the chips are connected to clicked, which
    // setChecked does not emit.
    for (QPushButton *chip : std::as_const(m_statusChips)) {
        // Cuts the 12 characters of the prefix, so "status-chip-Won" yields "Won". The visible
        // text would not do, as the Pending chip carries its count.
        const QString value = chip->objectName().mid(QStringLiteral("status-chip-").size());
        chip->setChecked(value == m_filter.status);
    }
    {
        // Blocked so that showing the stored value is not taken for a choice by the user.
        const QSignalBlocker block(m_priority);
        m_priority->setCurrentText(m_filter.priority);
    }
    {
        const QSignalBlocker block(m_followup);
        m_followup->setCurrentText(m_filter.followup);
    }
    m_dashboard->setVisible(m_dashboardShown);
    const QString toggle = m_dashboardShown ? QStringLiteral("Full Lead View") : QStringLiteral("Show Dashboard");
    m_dashboardToggle->setToolTip(toggle);
    MaterialIcons::setButtonIcon(m_dashboardToggle,
                                 m_dashboardShown ? QStringLiteral("view_list") : QStringLiteral("dashboard"),
                                 ThemePalette::color(ThemeColor::Primary), toggle);
    m_headerToggle->setText(toggle);
    m_refresh->setEnabled(!isLoading());
    // An empty Pending list is good news and gets a task-done icon and its own text; any other
    // empty list reads as a search without results.
    const bool pending = m_filter.status == kPending;
    m_body->setEmptyText(pending ? QStringLiteral("No pending leads") : QStringLiteral("No CRM leads found"));
    m_body->setEmptyIcon(MaterialIcons::pixmap(pending ? QStringLiteral("task_alt") : QStringLiteral("search_off"),
                                               ThemePalette::kNoticeIconSize,
                                               ThemePalette::color(ThemeColor::TextMuted)));
    m_showAll->setVisible(!m_filter.isClear());
    showBody();
}

// Chooses between the list and the empty notice. It relies on the model having fetched its first
// page within setFilter, since before that the row count would say nothing about the result. A
// load in progress keeps its loading display.
void CrmLeadPage::showBody()
{
    if (isLoading())
        return;
    if (m_model->rowCount() > 0)
        m_body->showContent();
    else
        m_body->showEmpty();
}

bool CrmLeadPage::isLoading() const
{
    return m_body->state() == LoadState::State::Loading;
}

// Lists the actions a lead allows, in menu order. The texts are also keys: runMenuItem dispatches
// on them, and cardMenu looks up icons and separators by them, so a rename has to be made in all
// three places. A lead locked by a sales bill, with an active quotation and no WhatsApp number,
// gets Status Details, Follow-up History (Read-only), Conversion History, Quotation Preview,
// Invoice Preview and Cancel Sale.
QStringList CrmLeadPage::cardMenuItems(const QVariantMap &lead)
{
    const QVariantList rows = lead.value(CrmLeadListModel::kConversions).toList();
    QStringList items{QStringLiteral("Status Details")};
    if (!CrmLeadActionRules::phoneForWhatsApp(lead).isEmpty())
        items << QStringLiteral("WhatsApp");
    const bool quotation = CrmLeadLockRules::activeQuotationRow(rows).has_value();
    // A lead locked by an active bill or job card keeps its documents only.
    if (CrmLeadLockRules::isLocked(rows)) {
        items << QStringLiteral("Follow-up History (Read-only)") << QStringLiteral("Conversion History");
        if (quotation)
            items << QStringLiteral("Quotation Preview");
        // The two kinds of lock are tested separately, so a lead held by both a bill and a job
        // card offers the items of both.
        if (CrmLeadLockRules::lockingRow(rows, QStringLiteral("Sales Bill")))
            items << QStringLiteral("Invoice Preview") << QStringLiteral("Cancel Sale");
        if (CrmLeadLockRules::lockingRow(rows, QStringLiteral("Service Job Card")))
            items << QStringLiteral("View Linked Invoice") << QStringLiteral("View Service Job Card")
                  << QStringLiteral("Cancel Service");
        return items;
    }
    items << QStringLiteral("Edit") << QStringLiteral("Add Follow-up") << QStringLiteral("Complete Follow-up")
          << QStringLiteral("Follow-up History") << QStringLiteral("Site Visit") << QStringLiteral("Site Visit History")
          << (quotation ? QStringLiteral("Quotation Preview") : QStringLiteral("Create Quotation"));
    // Won and Lost leads that are not locked can still be edited or deleted, but offer no new bill
    // or job card.
    const QString status = Lenient::toText(lead.value(QStringLiteral("status")));
    if (status != QLatin1String("Won") && status != QLatin1String("Lost"))
        items << QStringLiteral("Create Sales Bill") << QStringLiteral("Create Service Job Card");
    items << QStringLiteral("Delete");
    return items;
}

// The conversion rows are added by the list model and are no column of the lead, so they are taken
// out before the row is handed on.
void CrmLeadPage::showLeadDetails(const QVariantMap &lead)
{
    QVariantMap row = lead;
    row.remove(CrmLeadListModel::kConversions);
    m_actions->showLeadDetails(row);
}

// Carries out a menu text from cardMenuItems on the row the menu was built from. The conversion
// rows are split off first: they supply the locking documents, and the helpers receive the plain
// lead.
void CrmLeadPage::runMenuItem(const QString &item, const QVariantMap &listed)
{
    const QVariantList rows = listed.value(CrmLeadListModel::kConversions).toList();
    QVariantMap lead = listed;
    lead.remove(CrmLeadListModel::kConversions);
    // Empty when no active bill locks the lead. The items that use this row are offered only when
    // the same lookup found one, and the job card row below follows the same rule.
    const QVariantMap saleRow =
        CrmLeadLockRules::lockingRow(rows, QStringLiteral("Sales Bill")).value_or(QVariantMap());
    const QVariantMap jobRow =
        CrmLeadLockRules::lockingRow(rows, QStringLiteral("Service Job Card")).value_or(QVariantMap());
    // Comparisons are exact except for the follow-up history, where the prefix test also catches
    // the read-only variant. Edit passes the row as listed because openLeadForm removes the
    // conversions itself. Both quotation items lead to the same call. A text that matches nothing
    // does nothing.
    if (item == QLatin1String("Status Details"))
        m_actions->showLeadDetails(lead);
    else if (item == QLatin1String("WhatsApp"))
        m_actions->openLeadWhatsApp(lead);
    else if (item == QLatin1String("Edit"))
        openLeadForm(listed);
    else if (item == QLatin1String("Delete"))
        deleteLead(lead);
    else if (item == QLatin1String("Conversion History"))
        m_actions->showConversionHistory(lead);
    else if (item == QLatin1String("Add Follow-up"))
        m_activities->addFollowup(lead);
    else if (item == QLatin1String("Complete Follow-up"))
        m_activities->completeFollowup(lead);
    else if (item.startsWith(QLatin1String("Follow-up History")))
        m_activities->showFollowupHistory(lead);
    else if (item == QLatin1String("Site Visit"))
        m_activities->manageSiteVisit(lead);
    else if (item == QLatin1String("Site Visit History"))
        m_activities->showSiteVisitHistory(lead);
    else if (item == QLatin1String("Create Quotation") || item == QLatin1String("Quotation Preview"))
        m_conversions->convertToQuotation(lead);
    else if (item == QLatin1String("Create Sales Bill"))
        m_conversions->convertToSalesBill(lead);
    else if (item == QLatin1String("Create Service Job Card"))
        m_conversions->convertToServiceJobCard(lead);
    else if (item == QLatin1String("Invoice Preview"))
        m_conversions->openSalesBillReference(Lenient::toText(saleRow.value(QStringLiteral("reference_number"))));
    else if (item == QLatin1String("Cancel Sale"))
        m_actions->cancelLeadConversion(saleRow);
    else if (item == QLatin1String("View Linked Invoice"))
        m_conversions->openInvoiceForJob(Lenient::toText(jobRow.value(QStringLiteral("reference_number"))));
    else if (item == QLatin1String("View Service Job Card"))
        m_conversions->openJobCardWorkspace(Lenient::toText(jobRow.value(QStringLiteral("reference_number"))));
    else if (item == QLatin1String("Cancel Service"))
        m_actions->cancelLeadConversion(jobRow);
}

// Turns the item texts into a menu that deletes itself when it closes, so callers must not keep
// the pointer past that.
QMenu *CrmLeadPage::cardMenu(const QVariantMap &lead)
{
    const QStringList items = cardMenuItems(lead);
    if (items.isEmpty())
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("lead-card-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Whole texts are matched, so "Site Visit" opens a group and "Site Visit History" stays inside
    // it. An unlocked, open lead is divided before Edit, Add Follow-up, Site Visit, the quotation
    // item, Create Sales Bill and Delete.
    static const QStringList dividedBefore{QStringLiteral("Edit"),
                                           QStringLiteral("Add Follow-up"),
                                           QStringLiteral("Site Visit"),
                                           QStringLiteral("Follow-up History (Read-only)"),
                                           QStringLiteral("Create Sales Bill"),
                                           QStringLiteral("Delete")};
    // Items without an entry here, such as Edit, Delete and WhatsApp, appear without an icon.
    static const QHash<QString, QString> icons{
        {QStringLiteral("Status Details"), QStringLiteral("history")},
        {QStringLiteral("Add Follow-up"), QStringLiteral("event")},
        {QStringLiteral("Complete Follow-up"), QStringLiteral("task_alt")},
        {QStringLiteral("Follow-up History"), QStringLiteral("history")},
        {QStringLiteral("Follow-up History (Read-only)"), QStringLiteral("history")},
        {QStringLiteral("Site Visit"), QStringLiteral("location_on")},
        {QStringLiteral("Site Visit History"), QStringLiteral("map")},
        {QStringLiteral("Conversion History"), QStringLiteral("history")},
        {QStringLiteral("Create Quotation"), QStringLiteral("request_quote")},
        {QStringLiteral("Quotation Preview"), QStringLiteral("preview")},
        {QStringLiteral("Create Sales Bill"), QStringLiteral("receipt_long")},
        {QStringLiteral("Create Service Job Card"), QStringLiteral("build")},
        {QStringLiteral("Invoice Preview"), QStringLiteral("receipt")},
        {QStringLiteral("View Linked Invoice"), QStringLiteral("receipt")},
        {QStringLiteral("View Service Job Card"), QStringLiteral("build")},
        {QStringLiteral("Cancel Sale"), QStringLiteral("cancel")},
        {QStringLiteral("Cancel Service"), QStringLiteral("cancel")}};
    // Edit is offered only for unlocked leads, so its presence tells the two menus apart without
    // testing the lock again.
    const bool unlocked = items.contains(QStringLiteral("Edit"));
    for (const QString &item : items) {
        const bool quotationItem =
            item == QLatin1String("Create Quotation") || item == QLatin1String("Quotation Preview");
        // On an unlocked lead the quotation item opens a group of its own.
        if (dividedBefore.contains(item) || (quotationItem && unlocked))
            menu->addSeparator();
        QAction *action = menu->addAction(item);
        if (icons.contains(item)) {
            // Both cancel items are drawn in the error colour to set them off from the rest.
            const bool cancel = item.startsWith(QLatin1String("Cancel"));
            action->setIcon(MaterialIcons::icon(icons.value(item),
                                                ThemePalette::color(cancel ? ThemeColor::Error : ThemeColor::Primary)));
        }
        // The lead is captured by value, so the action still has its row if the list is reloaded
        // while the menu is open.
        connect(action, &QAction::triggered, this, [this, item, lead] {
            // Runs after the menu has closed, outside its event handling.
            QMetaObject::invokeMethod(
                this, [this, item, lead] { runMenuItem(item, lead); }, Qt::QueuedConnection);
        });
    }
    return menu;
}

// A right-click on empty space gives an invalid index and opens nothing. popup returns at once,
// and the choice arrives later through the action.
void CrmLeadPage::openRowMenu(const QModelIndex &index, const QPoint &at)
{
    if (!index.isValid())
        return;
    if (QMenu *menu = cardMenu(m_model->rowAt(index.row())))
        menu->popup(at);
}

// The text appears from a page width of 700 upwards; at 699 only the icon is left. The pointer is
// checked because the button does not exist until buildUi has made it.
void CrmLeadPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A narrow window keeps the icon and the tooltip.
    if (m_newLead)
        m_newLead->setText(width() >= kWideWindow ? QStringLiteral("New Lead") : QString());
}

// Checks the lock, asks, deletes and reloads, in that order, so nobody is asked to confirm a
// deletion that would be refused. A row without an id is ignored, and a declined question leaves
// everything as it was. Errors from the lock check and from the deletion end in the same message,
// without a reload.
void CrmLeadPage::deleteLead(const QVariantMap &lead)
{
    const std::optional<qint64> id = CrmLeadActionRules::idOf(lead);
    if (!id)
        return;
    try {
        // Asks the database and not the listed conversion rows, which may have been read before
        // the lead was converted.
        if (CrmLeadStore::activeLeadLock(m_database, *id)) {
            showMessage(QStringLiteral("This converted lead cannot be deleted. Cancel the linked document first."),
                        true);
            return;
        }
        const QVariant number = lead.value(QStringLiteral("lead_number"));
        // A lead without a number is called "this lead" in the question.
        const QString named = Lenient::isPresent(number) ? number.toString() : QStringLiteral("this lead");
        if (!ConfirmDialog::ask(this, QStringLiteral("Delete Lead?"),
                                QStringLiteral("Delete ") + named + QStringLiteral("? This cannot be undone."),
                                QStringLiteral("Cancel"), QStringLiteral("Delete")))
            return;
        CrmLeadStore(m_database, [this] { return m_session.now(); }).deleteCrmLead(*id);
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::sentence(error), true);
        return;
    }
    loadLeads();
    showMessage(QStringLiteral("Lead deleted."));
}

// Opens the form for a new lead when none is given, otherwise for editing. It returns null if the
// lead is locked or the lock check fails. The returned form belongs to the main window and deletes
// itself on closing, so the pointer is good only while it is open.
CrmLeadFormDialog *CrmLeadPage::openLeadForm(const std::optional<QVariantMap> &lead)
{
    if (lead) {
        try {
            const std::optional<qint64> id = CrmLeadActionRules::idOf(*lead);
            // The lock is read afresh here too, since the menu was built from rows that may be out
            // of date. A row without an id has no lock to look up and passes.
            if (id && CrmLeadStore::activeLeadLock(m_database, *id)) {
                showMessage(QStringLiteral("This Won lead is linked to an active document. Cancel the document "
                                           "before editing the lead."),
                            true);
                return nullptr;
            }
        } catch (const std::exception &error) {
            showMessage(ScreenFailure::text(error), true);
            return nullptr;
        }
    }
    std::optional<QVariantMap> row = lead;
    if (row)
        row->remove(CrmLeadListModel::kConversions);
    auto *form = new CrmLeadFormDialog(m_session, m_database, row, window());
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowModality(Qt::WindowModal);
    // The form writes the lead itself; the page only reloads, so that the list and the counts show
    // the change.
    connect(form, &CrmLeadFormDialog::saved, this, [this](const QString &message) {
        loadLeads();
        showMessage(message);
    });
    m_form = form;
    // open returns immediately, so the outcome is learned from the saved signal and not from a
    // return value.
    form->open();
    return form;
}

// Passes no offset or limit, unlike the list's fetch, so an export is not confined to the pages
// scrolled into view so far.
Rows CrmLeadPage::exportRows()
{
    return m_store.leads(m_filter, today());
}

// A service already set in m_fileDialogs takes precedence. Otherwise the system one is created at
// first use and kept by the page for later calls.
FileDialogs &CrmLeadPage::fileDialogs()
{
    if (m_fileDialogs)
        return *m_fileDialogs;
    if (!m_systemFileDialogs)
        m_systemFileDialogs = std::make_unique<SystemFileDialogs>(this);
    return *m_systemFileDialogs;
}

// Follows the same rule as fileDialogs: the service that was set, or else a system one created on
// demand.
PrintDialogService &CrmLeadPage::printDialog()
{
    if (m_printDialog)
        return *m_printDialog;
    if (!m_systemPrintDialog)
        m_systemPrintDialog = std::make_unique<SystemPrintDialogService>(this);
    return *m_systemPrintDialog;
}

// Builds the workbook before asking for a path, so a failure there never costs the user a file
// name. Closing the file dialog ends the export without a message.
void CrmLeadPage::exportExcel()
{
    try {
        const Rows leads = exportRows();
        if (leads.isEmpty()) {
            showMessage(QStringLiteral("No leads match the selected filters."), true);
            return;
        }
        QByteArray bytes;
        // A workbook failure gets its own short message; the outer handler covers reading the
        // leads and writing the file.
        try {
            bytes = CrmLeadReport::workbook(leads);
        } catch (const std::exception &) {
            showMessage(QStringLiteral("Could not create Excel file."), true);
            return;
        }
        const std::optional<QString> path =
            fileDialogs().saveFile(QStringLiteral("Save Excel"), CrmLeadReport::workbookName(m_filter.priority),
                                   {{QStringLiteral("Excel"), {QStringLiteral("xlsx")}}});
        if (!path)
            return;
        PdfFileSave::write(*path, bytes);
        showMessage(QStringLiteral("CRM Excel exported."));
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QStringLiteral("Could not export CRM leads: "), error), true);
    }
}

// Printing and saving share the same rows and table, so both give the same report. The title data
// names the priority and status filters, while the file name depends on the priority alone.
void CrmLeadPage::printReport(bool savePdf)
{
    try {
        const Rows leads = exportRows();
        if (leads.isEmpty()) {
            showMessage(QStringLiteral("No leads match the selected filters."), true);
            return;
        }
        const A4LandscapeReport::Table table =
            CrmLeadReport::pdfTable(leads, m_session.company().businessName(), m_filter.priority, m_filter.status);
        const QByteArray pdf = A4LandscapeReport::pdf(table);
        const QString name = CrmLeadReport::pdfName(m_filter.priority);
        if (!savePdf) {
            // The table is captured by value, so the drawing function does not depend on this
            // method's local variable. The finished PDF goes along with it, giving the print
            // service both forms of the report.
            printDialog().printDocument(
                name, pdf, [table](QPagedPaintDevice &device) { A4LandscapeReport::render(device, table); },
                A4LandscapeReport::sheet());
            return;
        }
        const std::optional<QString> path = fileDialogs().saveFile(QStringLiteral("Save PDF"), name,
                                                                   {{QStringLiteral("PDF"), {QStringLiteral("pdf")}}});
        if (!path)
            return;
        PdfFileSave::write(*path, pdf);
        showMessage(QStringLiteral("CRM PDF saved."));
    } catch (const std::exception &error) {
        // The flag picks the wording, so the user learns whether saving or printing failed.
        showMessage(ScreenFailure::text(savePdf ? QStringLiteral("Could not save CRM PDF: ")
                                                : QStringLiteral("Could not print CRM report: "),
                                        error),
                    true);
    }
}

void CrmLeadPage::showMessage(const QString &text, bool error)
{
    if (error)
        SnackBar::showError(this, text);
    else
        SnackBar::showMessage(this, text);
}

} // namespace erp

#include "moc_crm_lead_page.cpp"
