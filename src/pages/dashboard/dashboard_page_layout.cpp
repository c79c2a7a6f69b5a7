/*
 * Builds the home screen's header bars, body and user menus once, then rearranges the same widgets
 * whenever the page is resized. A resize reaches applyLayout(), which picks the wide or narrow
 * form, moves the single sidebar between its column and the drawer, and refills both bars. Two
 * members steer the rest: m_wide decides the arrangement, and m_workspace decides which header and
 * body are on top. The build methods must run before a layout, menu or selector method, since
 * those use the created widgets without checking for null.
 */
#include "pages/dashboard/dashboard_page.h"

#include "pages/dashboard/dashboard_format.h"
#include "pages/dashboard/dashboard_overview.h"
#include "pages/dashboard/dashboard_sidebar.h"
#include "services/session/session_context.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

// The dashboard page's widgets and how they are arranged for the window's width.

namespace erp {

namespace {

// Empties a layout so it can be refilled. Deleting an item frees only the layout's wrapper or
// spacer; the widget lives on as a child of its parent, so the bars can add the same buttons
// again.
void removeFromLayout(QLayout *layout)
{
    // takeAt(0) shifts the remaining items down and returns null once the layout is empty, which
    // ends the loop.
    while (QLayoutItem *item = layout->takeAt(0))
        delete item;
}

// The workspace bar's icons sit on the light page.
QColor barIconColor()
{
    return ThemePalette::color(ThemeColor::TextSecondary);
}

QToolButton *menuButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    MaterialIcons::setButtonIcon(button, QStringLiteral("menu"), barIconColor(), QStringLiteral("\u2630"));
    button->setToolTip(QStringLiteral("Menu"));
    return button;
}

} // namespace

// --- building -------------------------------------------------------------------

QToolButton *DashboardPage::makeUserMenuButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("user-menu-button"));
    button->setToolTip(QStringLiteral("User menu"));
    // InstantPopup opens the menu on press, so the button needs no click handler of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    MaterialIcons::setButtonIcon(button, QStringLiteral("account_circle"), barIconColor(), QString());
    // The menu starts empty and belongs to the button; refreshUserMenus() finds it again through
    // button->menu().
    button->setMenu(new QMenu(button));
    return button;
}

// Creates the overview's header with both of its rows left empty; layoutTopBar() places the
// buttons and the filter strip. m_header must exist already, as it is the parent.
void DashboardPage::buildTopBar()
{
    m_topBar = new QWidget(m_header);
    m_topBar->setObjectName(QStringLiteral("dashboard-top-bar"));
    auto *column = new QVBoxLayout(m_topBar);
    column->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall, ThemePalette::kSpaceMedium,
                               ThemePalette::kSpaceSmall);
    column->setSpacing(ThemePalette::kSpaceTight);
    m_topRow = new QHBoxLayout;
    m_filterStrip = new QHBoxLayout;
    column->addLayout(m_topRow);
    column->addLayout(m_filterStrip);

    m_topMenuButton = menuButton(m_topBar);
    connect(m_topMenuButton, &QToolButton::clicked, this, &DashboardPage::openDrawer);
    m_topTitle = new QLabel(QStringLiteral("BRIVANE ZURI ERP"), m_topBar);
    // An ignored width lets the title be squeezed, so its text cannot set a minimum width for the
    // page.
    m_topTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont bold = m_topTitle->font();
    bold.setBold(true);
    m_topTitle->setFont(bold);
    m_refreshButton = new QToolButton(m_topBar);
    MaterialIcons::setButtonIcon(m_refreshButton, QStringLiteral("refresh"), barIconColor(), QStringLiteral("\u21bb"));
    m_refreshButton->setToolTip(QStringLiteral("Refresh"));
    connect(m_refreshButton, &QToolButton::clicked, this, &DashboardPage::load);
    m_topUserButton = makeUserMenuButton(m_topBar);

    m_filterScroll = new QScrollArea(m_topBar);
    m_filterScroll->setFrameShape(QFrame::NoFrame);
    m_filterScroll->setWidgetResizable(true);
    m_filterScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_filterScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The filters keep one fixed height and scroll sideways when the three selectors do not fit.
    m_filterScroll->setFixedHeight(42);
    auto *filters = new QWidget(m_filterScroll);
    auto *row = new QHBoxLayout(filters);
    row->setContentsMargins(0, 0, 0, 0);
    const QFont small = ThemePalette::font(filters->font(), ThemeFont::Filter);
    // The order of the selector calls below is the order on screen, because each call appends its
    // box to the row.
    auto selector = [&](const QString &name) {
        auto *box = new QComboBox(filters);
        box->setObjectName(name);
        box->setFont(small);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        row->addWidget(box);
        return box;
    };
    m_branchBox = selector(QStringLiteral("branch-selector"));
    m_yearBox = selector(QStringLiteral("year-selector"));
    m_monthBox = selector(QStringLiteral("month-selector"));
    row->addStretch(1);
    m_filterScroll->setWidget(filters);
    // The activated signal comes from a user's choice, not from setCurrentIndex(). The handler
    // reads the value stored with the entry, so the displayed text can change freely.
    connect(m_branchBox, &QComboBox::activated, this,
            [this](int index) { chooseBranch(m_branchBox->itemData(index).toString()); });
    connect(m_yearBox, &QComboBox::activated, this,
            [this](int index) { chooseYear(m_yearBox->itemData(index).toInt()); });
    connect(m_monthBox, &QComboBox::activated, this,
            [this](int index) { chooseMonth(m_monthBox->itemData(index).toDate()); });
}

// Creates the header shown above an open workspace. Title, section icon and visibility are left to
// layoutWorkspaceBar(), which depends on the width and the current target.
void DashboardPage::buildWorkspaceBar()
{
    m_workspaceBar = new QWidget(m_header);
    m_workspaceBar->setObjectName(QStringLiteral("workspace-bar"));
    m_workspaceRow = new QHBoxLayout(m_workspaceBar);
    m_workspaceMenuButton = menuButton(m_workspaceBar);
    connect(m_workspaceMenuButton, &QToolButton::clicked, this, &DashboardPage::openDrawer);
    m_sectionIcon = new QLabel(m_workspaceBar);
    m_workspaceTitle = new QLabel(m_workspaceBar);
    m_workspaceTitle->setObjectName(QStringLiteral("workspace-bar-title"));
    m_workspaceTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const QIcon home = DashboardSidebar::sectionIcon(NavigationTarget::Dashboard, barIconColor());
    const QString dashboard = NavigationTargets::label(NavigationTarget::Dashboard);
    // The Dashboard button exists twice, with text and as a bare icon; layoutWorkspaceBar() shows
    // one or the other by width.
    m_dashboardTextButton = new QPushButton(home, dashboard, m_workspaceBar);
    m_dashboardTextButton->setFlat(true);
    connect(m_dashboardTextButton, &QPushButton::clicked, this, &DashboardPage::showDashboard);
    m_dashboardIconButton = new QToolButton(m_workspaceBar);
    m_dashboardIconButton->setIcon(home);
    m_dashboardIconButton->setToolTip(dashboard);
    connect(m_dashboardIconButton, &QToolButton::clicked, this, &DashboardPage::showDashboard);
    m_workspaceGap = new QWidget(m_workspaceBar);
    m_workspaceGap->setFixedWidth(ThemePalette::kSpaceSmall);
    m_workspaceUserButton = makeUserMenuButton(m_workspaceBar);
    m_workspaceRow->addWidget(m_workspaceMenuButton);
    m_workspaceRow->addWidget(m_sectionIcon);
    m_workspaceRow->addWidget(m_workspaceTitle, 1);
    m_workspaceRow->addWidget(m_dashboardTextButton);
    m_workspaceRow->addWidget(m_dashboardIconButton);
    m_workspaceRow->addWidget(m_workspaceGap);
    m_workspaceRow->addWidget(m_workspaceUserButton);
}

// Sets up the two pages that renderBody() switches between. The overview sits inside a scroll
// area, which sits inside the load state, so a retry from there runs load() again.
void DashboardPage::buildBody()
{
    m_body = new QStackedWidget(this);
    m_dashboardBody = new LoadState(m_body);
    connect(m_dashboardBody, &LoadState::retryRequested, this, &DashboardPage::load);

    m_overviewScroll = new QScrollArea(m_dashboardBody);
    m_overviewScroll->setWidgetResizable(true);
    m_overviewScroll->setFrameShape(QFrame::NoFrame);
    // The overview reaches the page only through these callbacks. They capture the page itself,
    // which holds as long as the overview remains one of its descendants.
    DashboardOverview::Actions actions;
    actions.navigate = [this](NavigationTarget target) { navigate(target); };
    actions.editTarget = [this] { editTarget(); };
    actions.changePassword = [this] { changeMyPassword(); };
    actions.newJobCard = [this] { openTransient(); };
    m_overview = new DashboardOverview(m_session, std::move(actions), m_overviewScroll);
    m_overviewScroll->setWidget(m_overview);

    m_dashboardBody->setContent(m_overviewScroll);

    m_workspaceHost = new QWidget(m_body);
    m_workspaceHost->setObjectName(QStringLiteral("workspace-host"));
    auto *hostLayout = new QVBoxLayout(m_workspaceHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);

    m_body->addWidget(m_dashboardBody);
    m_body->addWidget(m_workspaceHost);
}

// Refills a menu from the session's current name, role, scope and rights. Run it again after any
// of these change, because the entries are not updated by themselves.
void DashboardPage::rebuildUserMenu(QMenu *menu)
{
    // Clearing deletes the actions this menu owns, including the old header and its label, so
    // repeated rebuilds do not pile up.
    menu->clear();
    // Name over role and branch scope: a menu entry's own text keeps to one line.
    const QString scope = m_session.role() + QStringLiteral(" \u2022 ") + m_session.branchScope();
    auto *header = new QWidgetAction(menu);
    auto *headerLabel = new QLabel(menu);
    headerLabel->setObjectName(QStringLiteral("user-menu-header"));
    headerLabel->setTextFormat(Qt::RichText);
    // The label is rich text, so name and scope are escaped; a name such as "A<B" would otherwise
    // be read as markup. Passing both values to one arg() call also keeps a "%2" inside the name
    // from being replaced.
    headerLabel->setText(
        QStringLiteral("<b>%1</b><br>%2").arg(m_session.fullName().toHtmlEscaped(), scope.toHtmlEscaped()));
    headerLabel->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall, ThemePalette::kSpaceMedium,
                                    ThemePalette::kSpaceSmall);
    header->setDefaultWidget(headerLabel);
    header->setText(m_session.fullName() + QLatin1Char('\n') + scope);
    // A disabled action cannot be triggered, so the header only informs.
    header->setEnabled(false);
    menu->addAction(header);
    menu->addSeparator();
    // Adds an entry that calls a page method without arguments. The value kept in the action's
    // data identifies the entry independently of its label.
    auto add = [this, menu](const QString &text, const QString &value, void (DashboardPage::*action)()) {
        QAction *item = menu->addAction(text);
        item->setData(value);
        connect(item, &QAction::triggered, this, action);
    };
    add(QStringLiteral("Default Account"), QStringLiteral("default-account"), &DashboardPage::openDefaultAccount);
    add(QStringLiteral("Change Password"), QStringLiteral("password"), &DashboardPage::changeMyPassword);
    // Users without this right do not get the entry at all. It needs a lambda because navigate()
    // takes a target, which the helper above cannot pass.
    if (m_session.canAccess(QStringLiteral("user_management"))) {
        QAction *users = menu->addAction(NavigationTargets::label(NavigationTarget::UserManagement));
        users->setData(QStringLiteral("users"));
        connect(users, &QAction::triggered, this, [this] { navigate(NavigationTarget::UserManagement); });
    }
    add(QStringLiteral("Logout"), QStringLiteral("logout"), &DashboardPage::logout);
}

// Both headers carry their own menu, so both are rebuilt to keep them the same.
void DashboardPage::refreshUserMenus()
{
    for (QToolButton *button : {m_topUserButton, m_workspaceUserButton})
        rebuildUserMenu(button->menu());
}

// Refills the three filter boxes from the page state and the session; it writes nothing back to
// m_branch, m_yearStart or m_month.
void DashboardPage::refreshSelectors()
{
    // The blockers silence the boxes until the method returns, so clearing and refilling them
    // sends no selection signals.
    const QSignalBlocker branchBlock(m_branchBox);
    const QSignalBlocker yearBlock(m_yearBox);
    const QSignalBlocker monthBlock(m_monthBox);

    m_branchBox->clear();
    const QStringList branches = m_session.allowedBranches(true);
    for (const QString &name : branches)
        m_branchBox->addItem(name, name);
    // indexOf() gives -1 for a branch that is not in the list; max() turns that into the first
    // entry.
    m_branchBox->setCurrentIndex(
        std::max(0, static_cast<int>(branches.indexOf(m_session.normalizeBranch(m_branch, true)))));

    m_yearBox->clear();
    // Offers four years around the chosen one, newest first: for 2024 these are 2025, 2024, 2023
    // and 2022. The range moves with the choice, so picking 2025 next offers 2026 as well.
    for (int year = m_yearStart + 1; year >= m_yearStart - 2; --year)
        m_yearBox->addItem(DashboardFormat::financialYearLabel(year), year);
    m_yearBox->setCurrentIndex(std::max(0, m_yearBox->findData(m_yearStart)));

    m_monthBox->clear();
    // The financial year runs from April to March: for 2024 the entries go from 1 April 2024 to 1
    // March 2025.
    for (int i = 0; i < 12; ++i) {
        const QDate first = QDate(m_yearStart, 4, 1).addMonths(i);
        m_monthBox->addItem(DashboardFormat::monthLabel(first), first);
    }
    // The match is on the exact date, so m_month has to be the first day of a month in this year.
    // 1 May 2024 selects index 1; a date outside the list shows April while m_month stays as it
    // was.
    m_monthBox->setCurrentIndex(std::max(0, m_monthBox->findData(m_month)));
}

// --- layout ---------------------------------------------------------------------

void DashboardPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width of 980 counts as wide and 979 as narrow. This runs before the drawer check because
    // turning wide closes the drawer.
    applyLayout(width() >= kWideWidth);
    if (!m_drawer->isHidden()) {
        m_scrim->setGeometry(rect());
        m_drawer->setGeometry(0, 0, DashboardSidebar::kWidth, height());
    }
}

// Moves the sidebar only when the form changes, but refreshes both bars and the overview width on
// each call.
void DashboardPage::applyLayout(bool wide)
{
    // m_wide starts out true, so without m_layoutApplied a first layout on a wide window would
    // look unchanged and the sidebar would not be placed.
    if (wide != m_wide || !m_layoutApplied) {
        m_layoutApplied = true;
        m_wide = wide;
        if (wide) {
            closeDrawer();
            // Adding the sidebar to the other layout also reparents it, so one sidebar serves both
            // forms. Both containers must already have a layout.
            m_sidebarColumn->layout()->addWidget(m_sidebar);
        } else {
            m_drawer->layout()->addWidget(m_sidebar);
        }
        m_sidebarColumn->setVisible(wide);
        // A widget is hidden when its parent changes, so it has to be shown again. In the narrow
        // form it still appears only once the drawer opens.
        m_sidebar->show();
    }
    // These stay outside the check above because the workspace bar has width steps of its own,
    // which can be crossed without leaving the narrow form.
    layoutTopBar();
    layoutWorkspaceBar();
    m_overview->setBodyWidth(wide ? width() - DashboardSidebar::kWidth : width());
}

// Puts everything in one row when wide; when narrow, the menu button and title join the first row
// and the filters move to the second.
void DashboardPage::layoutTopBar()
{
    removeFromLayout(m_topRow);
    removeFromLayout(m_filterStrip);
    const QString full = m_session.fullName() + QStringLiteral(" \u2022 ") + m_session.role();
    if (m_wide) {
        // Widgets taken out of the layout are still children of the bar and would stay visible at
        // their old place, so the unused ones are hidden.
        m_topMenuButton->hide();
        m_topTitle->hide();
        m_topRow->addWidget(m_filterScroll, 1);
        m_topRow->addWidget(m_refreshButton);
        m_topRow->addSpacing(8);
        m_topRow->addWidget(m_topUserButton);
        m_topUserButton->setText(full);
        m_topUserButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        MaterialIcons::setButtonIcon(m_topUserButton, QStringLiteral("person"), barIconColor(), full);
    } else {
        m_topMenuButton->show();
        m_topTitle->show();
        m_topRow->addWidget(m_topMenuButton);
        m_topRow->addWidget(m_topTitle, 1);
        m_topRow->addWidget(m_refreshButton);
        m_topRow->addWidget(m_topUserButton);
        // The name set by the wide form remains as the button's text; the icon-only style keeps it
        // from showing.
        m_topUserButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        MaterialIcons::setButtonIcon(m_topUserButton, QStringLiteral("account_circle"), barIconColor(), QString());
        m_filterStrip->addWidget(m_filterScroll, 1, Qt::AlignLeft);
    }
}

// Adapts the workspace bar in steps of its own width, without the sidebar column. At 400, for
// example, the section icon shows (390 or more), while the padding is 6, the title compact, the
// gap hidden and Dashboard a bare icon.
void DashboardPage::layoutWorkspaceBar()
{
    const int barWidth = m_wide ? width() - DashboardSidebar::kWidth : width();
    const int padding = barWidth >= 420 ? ThemePalette::kSpaceLarge : 6;
    m_workspaceRow->setContentsMargins(padding, ThemePalette::kSpaceSmall, padding, ThemePalette::kSpaceSmall);
    m_workspaceMenuButton->setVisible(!m_wide);
    m_sectionIcon->setVisible(barWidth >= 390);
    m_sectionIcon->setPixmap(DashboardSidebar::sectionIcon(m_workspace, barIconColor()).pixmap(22, 22));
    m_workspaceTitle->setText(NavigationTargets::label(m_workspace));
    ThemePalette::applyFont(m_workspaceTitle,
                            barWidth >= 420 ? ThemeFont::WorkspaceTitle : ThemeFont::WorkspaceTitleCompact, true);
    m_dashboardTextButton->setVisible(barWidth >= 520);
    m_dashboardIconButton->setVisible(barWidth < 520);
    m_workspaceGap->setVisible(barWidth >= 420);
    if (m_wide) {
        // The text is set first because the icon call below reads it back from the button.
        m_workspaceUserButton->setText(m_session.fullName() + QStringLiteral(" \u2022 ") + m_session.role());
        m_workspaceUserButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        MaterialIcons::setButtonIcon(m_workspaceUserButton, QStringLiteral("person"), barIconColor(),
                                     m_workspaceUserButton->text());
    } else {
        m_workspaceUserButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        MaterialIcons::setButtonIcon(m_workspaceUserButton, QStringLiteral("account_circle"), barIconColor(),
                                     QString());
    }
}

// Call it after m_workspace changes: the workspace bar is laid out again because its title and
// icon follow the target, not just the width.
void DashboardPage::renderHeader()
{
    m_header->setCurrentWidget(m_workspace == NavigationTarget::Dashboard ? m_topBar : m_workspaceBar);
    layoutWorkspaceBar();
}

// Follows the same test as renderHeader(), so both must run after a change of target or header and
// body would disagree.
void DashboardPage::renderBody()
{
    if (m_workspace != NavigationTarget::Dashboard) {
        m_body->setCurrentWidget(m_workspaceHost);
        return;
    }
    m_body->setCurrentWidget(m_dashboardBody);
}

void DashboardPage::openDrawer()
{
    // In the wide form the sidebar stands in its column, so the drawer would open empty.
    if (m_wide)
        return;
    // Scrim and drawer are placed by hand, and resizeEvent() repeats this while the drawer is
    // open. The drawer is raised last so that it lies above the scrim, and both lie above the
    // page.
    m_scrim->setGeometry(rect());
    m_scrim->show();
    m_scrim->raise();
    m_drawer->setGeometry(0, 0, DashboardSidebar::kWidth, height());
    m_drawer->show();
    m_drawer->raise();
}

// Hiding what is already hidden changes nothing, so applyLayout() can call this without checking
// first.
void DashboardPage::closeDrawer()
{
    m_drawer->hide();
    m_scrim->hide();
}

bool DashboardPage::isDrawerOpen() const
{
    // isHidden() tells whether the drawer itself was hidden, so an open drawer still counts as
    // open while the whole page is off screen; isVisible() would not.
    return !m_drawer->isHidden();
}

} // namespace erp
