/*
 * Runs the dashboard page: it loads the figures for the chosen branch and month, swaps the
 * overview for an opened workspace and back, and handles sign-out and the target and password
 * dialogs. Filter changes, a saved target, the return to the overview and live refreshes all go
 * through load(), whose result is taken only while its number is still the latest. The navigate()
 * calls check the user's right before showWorkspace(), which does not check it again. isMounted()
 * turns away actions once the user has signed out or the page has left the window's stack.
 */
#include "pages/dashboard/dashboard_page.h"

#include "database/company/company_store.h"
#include "database/dashboard/dashboard_figures_store.h"
#include "database/database_helper.h"
#include "database/users/user_store.h"
#include "models/customers/customer_due_total.h"
#include "pages/dashboard/dashboard_format.h"
#include "pages/dashboard/dashboard_overview.h"
#include "pages/dashboard/dashboard_sidebar.h"
#include "pages/dashboard/sales_target_dialog.h"
#include "platform/freed_memory.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/page_dialog_runner.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include <QFrame>
#include <QFuture>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace erp {

namespace {

constexpr int kMessageMs = 4000;
// Long enough for the closed workspace to be deleted and its last reads to end.
constexpr int kGiveBackMemoryMs = 1500;

// Gives a value only when the dialog was accepted; editTarget() takes anything else as a wish to
// leave the saved target alone.
std::optional<double> askTarget(QWidget *parent, const QString &fieldLabel, const QString &initialText)
{
    // A click outside the dialog closes it without a value.
    SalesTargetDialog dialog(fieldLabel, initialText, parent ? parent->window() : nullptr);
    if (PageDialogRunner::run(&dialog, parent, true) != QDialog::Accepted)
        return std::nullopt;
    return dialog.target();
}

std::optional<ChangeMyPasswordDialog::Entry> askPasswordChange(QWidget *parent, bool required)
{
    return ChangeMyPasswordDialog::ask(parent, required);
}

} // namespace

// A page made without a stack is one shown on its own. m_hasWindowStack remembers which kind this
// is, because m_stack also reads as null once a stack it had is destroyed. The session is held by
// reference and must outlive the page.
DashboardPage::DashboardPage(PageStack *stack, SessionContext &session, std::function<void()> onSignOut,
                             QWidget *parent)
    : QWidget(parent), m_stack(stack), m_session(session), m_onSignOut(std::move(onSignOut)), m_targetPrompt(askTarget),
      m_passwordPrompt(askPasswordChange), m_hasWindowStack(stack != nullptr)
{
    setObjectName(QStringLiteral("dashboard-page"));
    // Starting a running timer begins its wait again, so several workspaces closed in quick
    // succession lead to a single run.
    m_giveBackMemory = new QTimer(this);
    m_giveBackMemory->setSingleShot(true);
    m_giveBackMemory->setInterval(kGiveBackMemoryMs);
    connect(m_giveBackMemory, &QTimer::timeout, this, [] { FreedMemory::giveBack(); });
    startLiveRefresh();
    // Opens on the current month, always kept as its first day. On 15 February 2026 the year start
    // is 2025, since that financial year runs to March, and the month is 1 February 2026.
    const QDate today = m_session.now().date();
    m_yearStart = DashboardFormat::financialYearStart(today);
    m_month = QDate(today.year(), today.month(), 1);
    m_branch = m_session.branchScope();

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_sidebarColumn = new QWidget(this);
    auto *sidebarLayout = new QVBoxLayout(m_sidebarColumn);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    m_sidebar = new DashboardSidebar(m_session, m_sidebarColumn);
    sidebarLayout->addWidget(m_sidebar);
    connect(m_sidebar, &DashboardSidebar::entryChosen, this, qOverload<NavigationTarget>(&DashboardPage::navigate));
    root->addWidget(m_sidebarColumn);

    auto *main = new QWidget(this);
    auto *column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new QStackedWidget(main);
    // Keeps the header from growing beyond the height it asks for, which leaves the spare height
    // to the body.
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    buildTopBar();
    buildWorkspaceBar();
    m_header->addWidget(m_topBar);
    m_header->addWidget(m_workspaceBar);
    column->addWidget(m_header);
    buildBody();
    column->addWidget(m_body, 1);
    root->addWidget(main, 1);

    // The narrow page's drawer and the shade behind it.
    m_scrim = new QPushButton(this);
    m_scrim->setObjectName(QStringLiteral("drawer-scrim"));
    m_scrim->setStyleSheet(QStringLiteral("QPushButton { background: rgba(0, 0, 0, 90); border: none; }"));
    connect(m_scrim, &QPushButton::clicked, this, &DashboardPage::closeDrawer);
    m_scrim->hide();
    // Created after the shade, which itself comes after the page's columns. Later siblings lie on
    // top, so the drawer covers the shade and the shade covers the page.
    m_drawer = new QFrame(this);
    m_drawer->setObjectName(QStringLiteral("dashboard-drawer"));
    auto *drawerLayout = new QVBoxLayout(m_drawer);
    drawerLayout->setContentsMargins(0, 0, 0, 0);
    m_drawer->hide();

    refreshUserMenus();
    refreshSelectors();
    applyLayout(width() >= kWideWidth);
    renderHeader();
    // Comes last because a load reaches the sidebar, the body and the overview, all of which must
    // exist by then.
    load();
}

DashboardPage::~DashboardPage() = default;

// --- loading --------------------------------------------------------------------

void DashboardPage::startLiveRefresh()
{
    // Sync notices, the application resuming and the page being uncovered
    // reload the figures while the overview is on screen.
    m_live = new LiveDataRefreshState(this, m_session.syncController(), [this] {
        // The reload has finished by the time it returns, so the future given back is a completed
        // one.
        reloadLiveData();
        return QtFuture::makeReadyFuture();
    });
    m_live->setVisibleCheck([this] { return liveDataVisible(); });
    // A page without a stack is never covered by another, so there is no uncovering to listen for.
    if (m_stack) {
        connect(m_stack, &PageStack::topChanged, this, [this](QWidget *top) {
            if (top == this && m_live)
                m_live->routeBecameCurrent();
        });
    }
}

void DashboardPage::requestBackgroundSync()
{
    if (m_live)
        m_live->requestBackgroundSync();
}

bool DashboardPage::liveDataVisible() const
{
    // False after sign-out and while a workspace is open. With a stack, the page must be its top
    // entry or lie inside it; without one, passing this first test is enough.
    if (!isMounted() || m_workspace != NavigationTarget::Dashboard)
        return false;
    QWidget *top = m_stack ? m_stack->top() : nullptr;
    return !m_stack || top == this || (top && top->isAncestorOf(this));
}

void DashboardPage::reloadLiveData()
{
    // The flag tells load() that it was called by a refresh. Without it, each reload would ask for
    // another background sync, whose notice could start the next reload, and would replace the
    // figures with the loading view.
    m_liveRefreshRunning = true;
    load();
    m_liveRefreshRunning = false;
}

bool DashboardPage::isLoading() const
{
    return m_dashboardBody->state() == LoadState::State::Loading;
}

QString DashboardPage::error() const
{
    return m_dashboardBody->errorText();
}

// Shows a waiting state, reads everything in one go and passes the result to finishLoad() or
// failLoad(). Reading blocks the window, so anything added here has to stay quick.
void DashboardPage::load()
{
    // Taken first, so that a load started later makes this one's result out of date.
    const int number = beginLiveLoad();
    if (!m_liveRefreshRunning) {
        requestBackgroundSync();
        m_dashboardBody->showLoading();
    } else if (m_snapshot) {
        // A live refresh keeps the figures in view while it reads again.
        m_dashboardBody->showContent();
    } else {
        // A live refresh after a failed first load: nothing to show yet.
        m_dashboardBody->showLoading();
    }
    // Done before reading, so the selectors show the new choice even if the read fails.
    refreshSelectors();
    renderBody();
    // On the window's thread: each figure is a few rows of totals the file keeps (bench_dashboard times it).
    Figures figures;
    // Opening the database and taking in the result lie inside the block too, so an exception from
    // either ends in the failure view rather than leaving the loading view up.
    try {
        Database &db = DatabaseHelper::instance().database();
        // Targets are kept by month and branch: July 2026 is looked up as "2026-07". editTarget()
        // saves under the same pair.
        figures.salesTarget = CompanyStore(db).getDashboardSalesTarget(DashboardFormat::yearMonth(m_month), m_branch);
        DashboardFiguresStore figuresStore(db);
        figures.snapshot = figuresStore.getDashboardSnapshot(m_branch, m_month.year(), m_month.month());
        // Asked for without branch or month, unlike the two reads above. When there is no result,
        // a default CustomerDueTotal stands in.
        const CustomerDueTotal due = figuresStore.getCustomerDueTotal().value_or(CustomerDueTotal());
        finishLoad(number, figures, due.total, due.count);
    } catch (const std::exception &error) {
        failLoad(number, ScreenFailure::text(error));
    }
}

// Drops a result that a later load has overtaken. Otherwise it keeps what other methods need: the
// target fills the edit dialog, and a stored snapshot tells the next live refresh that there are
// figures to leave in view.
void DashboardPage::finishLoad(int number, const Figures &figures, double dueTotal, int dueCount)
{
    if (!isLatestLiveLoad(number))
        return;
    m_snapshot = figures.snapshot;
    m_salesTarget = figures.salesTarget;
    m_customerDueTotal = dueTotal;
    m_customerDueCount = dueCount;
    m_sidebar->refresh();
    // Marks the open workspace rather than the dashboard, because a load may also run while a
    // workspace is open, as when the screen from openTransient() closes.
    m_sidebar->setCurrent(m_workspace);
    refreshUserMenus();
    DashboardOverview::Figures shown;
    shown.snapshot = figures.snapshot;
    shown.salesTarget = figures.salesTarget;
    shown.customerDueTotal = dueTotal;
    shown.customerDueCount = dueCount;
    shown.month = m_month;
    m_overview->setFigures(shown);
    // Shown after the figures are in: the overview rebuilt inside a shown
    // view would only appear on a later turn of the event loop.
    m_dashboardBody->showContent();
    renderBody();
}

// The last good snapshot is kept, so the next live refresh brings those figures back into view
// while it reads again.
void DashboardPage::failLoad(int number, const QString &text)
{
    if (!isLatestLiveLoad(number))
        return;
    m_dashboardBody->showFailure(QStringLiteral("dashboard"), text);
    renderBody();
}

// --- filters --------------------------------------------------------------------

void DashboardPage::chooseBranch(const QString &branch)
{
    // The session turns the wanted branch into the one to use before the selectors and the reads
    // see it.
    m_branch = m_session.normalizeBranch(branch, true);
    refreshSelectors();
    load();
}

// Moves to April, the first month of the financial year: 2026 gives 1 April 2026. The month chosen
// before is dropped, as it would lie outside the new year.
void DashboardPage::chooseYear(int yearStart)
{
    m_yearStart = yearStart;
    m_month = QDate(yearStart, 4, 1);
    refreshSelectors();
    load();
}

void DashboardPage::chooseMonth(const QDate &month)
{
    if (!month.isValid())
        return;
    // Any day stands for its month, so 17 June 2026 becomes 1 June 2026. The chosen financial year
    // is left as it is.
    m_month = QDate(month.year(), month.month(), 1);
    refreshSelectors();
    load();
}

// --- navigation -----------------------------------------------------------------

bool DashboardPage::isMounted() const
{
    // Sign-out comes first, since the page may still sit on its stack then. Of the pages with a
    // null stack, one that never had a stack counts as mounted, and one whose stack was destroyed
    // does not.
    if (m_signedOut)
        return false;
    // Without a window navigator (a page shown on its own) the page is always on screen.
    if (m_stack.isNull())
        return !m_hasWindowStack;
    return m_stack->isAncestorOf(this);
}

// A label that matches no target gets the same message as a target the user has no right to.
void DashboardPage::navigate(const QString &label)
{
    if (const std::optional<NavigationTarget> target = NavigationTargets::fromLabel(label)) {
        navigate(*target);
        return;
    }
    if (isMounted())
        SnackBar::showMessage(this, QStringLiteral("No permission for ") + label + QLatin1Char('.'));
}

void DashboardPage::navigate(NavigationTarget target)
{
    if (!isMounted())
        return;
    const QString label = NavigationTargets::label(target);
    // The dashboard needs no right, so a user without any others can still return to it.
    if (target != NavigationTarget::Dashboard && !m_session.canAccessLabel(label)) {
        SnackBar::showMessage(this, QStringLiteral("No permission for ") + label + QLatin1Char('.'));
        return;
    }
    if (target == NavigationTarget::Dashboard) {
        showDashboard();
        return;
    }
    showWorkspace(target, nullptr);
}

// Shows the given screen, or creates the target's own when it is null. The new stack and screen
// are complete before the old workspace is taken out.
void DashboardPage::showWorkspace(NavigationTarget target, QWidget *screen)
{
    closeDrawer();
    // A new navigator at every opening: the workspace starts afresh.
    auto *stack = new PageStack(m_workspaceHost);
    // The serial is raised only further down, so adding one gives the name the number this opening
    // is about to have.
    stack->setObjectName(
        QStringLiteral("workspace-%1-%2").arg(NavigationTargets::label(target)).arg(m_workspaceSerial + 1));
    if (!screen) {
        // The screen is told which stack it will sit on, so that stack has to exist before the
        // screen is created.
        NavigationContext context = navigationContext();
        context.workspaceStack = stack;
        screen = NavigationTargets::create(target, context);
    }
    // An empty widget takes the place of a screen that could not be created, so the stack is never
    // without a page.
    stack->push(screen ? screen : new QWidget);
    // Deleted later rather than at once, because the call may come from a button inside this very
    // workspace.
    if (m_workspaceStack) {
        m_workspaceHost->layout()->removeWidget(m_workspaceStack);
        m_workspaceStack->hide();
        m_workspaceStack->deleteLater();
        m_giveBackMemory->start();
    }
    m_workspaceHost->layout()->addWidget(stack);
    m_workspaceStack = stack;
    m_workspace = target;
    ++m_workspaceSerial;
    m_sidebar->setCurrent(target);
    renderHeader();
    renderBody();
}

void DashboardPage::showDashboard()
{
    closeDrawer();
    m_workspace = NavigationTarget::Dashboard;
    if (m_workspaceStack) {
        m_workspaceHost->layout()->removeWidget(m_workspaceStack);
        m_workspaceStack->hide();
        m_workspaceStack->deleteLater();
        m_giveBackMemory->start();
        // The old stack lives on until the event loop deletes it, so the pointer is cleared here
        // to keep showWorkspace() from handling it a second time.
        m_workspaceStack = nullptr;
    }
    m_sidebar->setCurrent(NavigationTarget::Dashboard);
    renderHeader();
    renderBody();
    // Work done in the workspace may have changed the figures, so they are read again.
    load();
}

// Lays the job card screen over the whole page on the window's stack instead of opening a
// workspace, so the workspace underneath stays as it was.
void DashboardPage::openTransient()
{
    if (!isMounted() || !m_stack)
        return;
    NavigationContext context = navigationContext();
    QWidget *screen = NavigationTargets::create(NavigationTarget::NewJobCard, context);
    // Back on the dashboard once the job card screen is gone.
    connect(screen, &QObject::destroyed, this, [this] {
        // The user may have signed out, or the page left its stack, while the job card was open.
        if (isMounted())
            load();
    });
    m_stack->push(screen);
}

void DashboardPage::openDefaultAccount()
{
    if (!isMounted() || !m_stack)
        return;
    m_stack->push(NavigationTargets::create(NavigationTarget::DefaultAccount, navigationContext()));
}

// Fills in what every screen gets. The workspace stack is left unset, and only showWorkspace()
// adds it.
NavigationContext DashboardPage::navigationContext()
{
    NavigationContext context;
    context.appStack = m_stack;
    // A screen may outlive the page, so its logout callback holds a guarded pointer and does
    // nothing once the page is gone.
    QPointer<DashboardPage> self = this;
    context.logout = [self] {
        if (self)
            self->logout();
    };
    context.session = &m_session;
    context.database = &DatabaseHelper::instance().database();
    return context;
}

void DashboardPage::logout()
{
    if (!isMounted())
        return;
    // Set before anything else: isMounted() is false from here on, so a second call returns at
    // once and no further load is started by a closing screen.
    m_signedOut = true;
    try {
        m_session.logout(DatabaseHelper::instance());
    } catch (const std::exception &) {
        // The session must end even when its history row cannot be closed.
        m_session.clearSessionAfterRestore();
    }
    if (m_onSignOut) {
        // Called through a copy, because the callback may delete this page and the member with it
        // while it is still running. Nothing may touch the page afterwards.
        const std::function<void()> signOut = m_onSignOut;
        signOut();
        return;
    }
    if (m_stack && m_stack->hasRoute(QStringLiteral("/login")))
        m_stack->replaceAllNamed(QStringLiteral("/login"));
}

// --- dialogs --------------------------------------------------------------------

void DashboardPage::editTarget()
{
    // Converted to a whole number first, since QString::number() would write a double of 1500000
    // as "1.5e+06". No target gives an empty field instead of a zero.
    const QString initial =
        m_salesTarget != 0.0 ? QString::number(static_cast<qint64>(std::llround(m_salesTarget))) : QString();
    const QString fieldLabel = DashboardFormat::monthLabel(m_month) + QStringLiteral(" \u2022 ") + m_branch;
    const std::optional<double> target = m_targetPrompt ? m_targetPrompt(this, fieldLabel, initial) : std::nullopt;
    if (!target)
        return;
    try {
        CompanyStore(DatabaseHelper::instance().database())
            .saveDashboardSalesTarget(DashboardFormat::yearMonth(m_month), m_branch, *target);
    } catch (const std::exception &error) {
        SnackBar::showError(this, ScreenFailure::text(QStringLiteral("Could not save monthly target: "), error),
                            kMessageMs);
        return;
    }
    if (isMounted())
        load();
}

void DashboardPage::changeMyPassword()
{
    runPasswordChange(false);
}

// Asks again after a mismatch or a refused change, and stops once the session no longer demands a
// new password. Cancelling signs the user out, and a missing prompt counts as cancelling.
void DashboardPage::requireOwnPassword()
{
    if (m_requiringPassword)
        return;
    // The dialog runs an event loop of its own, in which this method could be called again; the
    // flag keeps a second dialog from opening over the first.
    m_requiringPassword = true;
    const QPointer<DashboardPage> self(this);
    // A password handed over by someone else is not kept in use: the user
    // chooses one or leaves.
    while (self && isMounted() && m_session.isSignedIn() && m_session.mustChangePassword()) {
        if (runPasswordChange(true) == PasswordChange::Cancelled) {
            if (self && isMounted())
                logout();
            break;
        }
    }
    if (self)
        m_requiringPassword = false;
}

// Reports messages itself and returns only the outcome. Cancelled also covers a page destroyed
// while the dialog was open, so the caller must check its own guarded pointer before touching the
// page.
DashboardPage::PasswordChange DashboardPage::runPasswordChange(bool required)
{
    const QPointer<DashboardPage> self(this);
    const std::optional<ChangeMyPasswordDialog::Entry> entry =
        m_passwordPrompt ? m_passwordPrompt(this, required) : std::nullopt;
    if (!entry || !self)
        return PasswordChange::Cancelled;
    if (entry->newPassword != entry->confirmation) {
        SnackBar::showError(this, QStringLiteral("New passwords do not match."), kMessageMs);
        return PasswordChange::Failed;
    }
    try {
        DatabaseHelper &helper = DatabaseHelper::instance();
        UserStore(helper.database())
            .changeAppUserPassword(m_session.currentUserId(), entry->currentPassword, entry->newPassword);
        // Follows the change in the store, because the loop in requireOwnPassword() and the
        // overview's warning both read the session to see whether a change is still due.
        m_session.refresh(helper);
    } catch (const std::exception &error) {
        if (isMounted())
            SnackBar::showError(this, ScreenFailure::sentence(QStringLiteral("Could not change password: "), error),
                                kMessageMs);
        return PasswordChange::Failed;
    }
    // The password has been changed even if the page has since gone off screen; only the visible
    // follow-up is skipped.
    if (!isMounted())
        return PasswordChange::Changed;
    // The warning about a default password goes; the figures stay as they are.
    if (m_snapshot)
        m_overview->refresh();
    SnackBar::showMessage(this, QStringLiteral("Password changed successfully."), kMessageMs);
    return PasswordChange::Changed;
}

} // namespace erp

#include "moc_dashboard_page.cpp"
