#pragma once

#include "models/dashboard/business_dashboard_snapshot.h"
#include "pages/dashboard/change_my_password_dialog.h"
#include "widgets/navigation_targets.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

class QTimer;

#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace erp {

class DashboardOverview;
class DashboardSidebar;
class LiveDataRefreshState;
class LoadState;
class PageStack;
class SessionContext;

// The signed-in home screen. A sidebar of the workspaces the user may open
// (a fixed column on a wide window, a drawer on a narrow one), a header bar
// and a body that shows either the business overview, with its branch,
// financial-year and month filters, or one workspace in a navigator of its
// own, so the sidebar stays in reach while the user works in it.
class DashboardPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWideWidth = 980;

    // Asks for a monthly target; none when the user cancels.
    using TargetPrompt =
        std::function<std::optional<double>(QWidget *parent, const QString &fieldLabel, const QString &initialText)>;
    // Asks for the current and new password; none when the user cancels.
    // `required`: the session still has a password someone else set.
    using PasswordPrompt = std::function<std::optional<ChangeMyPasswordDialog::Entry>(QWidget *parent, bool required)>;

    // `onSignOut` replaces the window's pages with the sign-in page once the
    // session has ended; without one the page opens the "/login" route itself.
    DashboardPage(PageStack *stack, SessionContext &session, std::function<void()> onSignOut,
                  QWidget *parent = nullptr);
    ~DashboardPage() override;

    // Re-reads every figure ("Refresh", "TRY AGAIN", every filter change).
    void load();
    // The live-refresh hook: the sync controller's notices reload the figures
    // through it, 150 ms after the last, while liveDataVisible() holds.
    void reloadLiveData();
    // On screen, on top of its navigator and showing the overview.
    bool liveDataVisible() const;
    LiveDataRefreshState *liveRefresh() const { return m_live; }

    // Opens the overview ("Dashboard") or a workspace.
    void navigate(NavigationTarget target);
    // The same by the label the user sees; any other text is refused like a
    // workspace the user may not open.
    void navigate(const QString &label);
    void showDashboard();
    void editTarget();
    void changeMyPassword();
    // For a session that must change its password (a reset by a user
    // manager): the password dialog comes back until the change succeeds;
    // cancelling it signs out. Sign-in runs it as the page opens.
    Q_INVOKABLE void requireOwnPassword();
    void logout();
    // The new job card screen over the whole window; reloads when it closes.
    void openTransient();
    void openDefaultAccount();
    // What every screen the dashboard opens is handed.
    NavigationContext navigationContext();

    // The top bar's three selectors.
    void chooseBranch(const QString &branch);
    void chooseYear(int yearStart);
    void chooseMonth(const QDate &month);

    void setTargetPrompt(TargetPrompt prompt) { m_targetPrompt = std::move(prompt); }
    void setPasswordPrompt(PasswordPrompt prompt) { m_passwordPrompt = std::move(prompt); }

    QString branch() const { return m_branch; }
    int yearStart() const { return m_yearStart; }
    QDate month() const { return m_month; }
    bool isLoading() const;
    QString error() const;
    const std::optional<BusinessDashboardSnapshot> &snapshot() const { return m_snapshot; }
    double salesTarget() const { return m_salesTarget; }
    double customerDueTotal() const { return m_customerDueTotal; }
    int customerDueCount() const { return m_customerDueCount; }
    // The label of what the body shows, "Dashboard" for the overview.
    QString workspace() const { return NavigationTargets::label(m_workspace); }
    NavigationTarget workspaceTarget() const { return m_workspace; }
    int workspaceSerial() const { return m_workspaceSerial; }
    bool isWide() const { return m_wide; }
    bool isDrawerOpen() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class PasswordChange { Changed, Failed, Cancelled };
    PasswordChange runPasswordChange(bool required);

    struct Figures {
        BusinessDashboardSnapshot snapshot;
        double salesTarget = 0.0;
    };

    void buildTopBar();
    void buildWorkspaceBar();
    void buildBody();
    QToolButton *makeUserMenuButton(QWidget *parent);
    void rebuildUserMenu(QMenu *menu);
    void refreshUserMenus();
    void refreshSelectors();
    void applyLayout(bool wide);
    void layoutTopBar();
    void layoutWorkspaceBar();
    void renderBody();
    void renderHeader();
    void openDrawer();
    void closeDrawer();
    void showWorkspace(NavigationTarget target, QWidget *screen);

    // Live-refresh base: load numbers keep only the newest load's result.
    int beginLiveLoad() { return ++m_loadSerial; }
    bool isLatestLiveLoad(int number) const { return number == m_loadSerial; }
    void startLiveRefresh();
    void requestBackgroundSync();

    void finishLoad(int number, const Figures &figures, double dueTotal, int dueCount);
    void failLoad(int number, const QString &text);
    // Still on screen: in the window's navigator and not signed out.
    bool isMounted() const;

    QPointer<PageStack> m_stack;
    SessionContext &m_session;
    std::function<void()> m_onSignOut;
    TargetPrompt m_targetPrompt;
    PasswordPrompt m_passwordPrompt;

    // Page state.
    QString m_branch;
    int m_yearStart = 0;
    QDate m_month;
    std::optional<BusinessDashboardSnapshot> m_snapshot;
    double m_salesTarget = 0.0;
    double m_customerDueTotal = 0.0;
    int m_customerDueCount = 0;
    NavigationTarget m_workspace = NavigationTarget::Dashboard;
    int m_workspaceSerial = 0;
    // A while after a workspace is closed, what its pages freed goes back
    // to the system.
    QTimer *m_giveBackMemory = nullptr;
    int m_loadSerial = 0;
    bool m_liveRefreshRunning = false;
    LiveDataRefreshState *m_live = nullptr;
    bool m_signedOut = false;
    bool m_requiringPassword = false;
    bool m_wide = true;
    bool m_layoutApplied = false;
    // Built for a window navigator (the page is on screen only while in it).
    bool m_hasWindowStack = false;

    // Layout.
    DashboardSidebar *m_sidebar = nullptr;
    QWidget *m_sidebarColumn = nullptr;
    QFrame *m_drawer = nullptr;
    QPushButton *m_scrim = nullptr;
    QStackedWidget *m_header = nullptr;
    QStackedWidget *m_body = nullptr;

    QWidget *m_topBar = nullptr;
    QHBoxLayout *m_topRow = nullptr;
    QHBoxLayout *m_filterStrip = nullptr;
    QScrollArea *m_filterScroll = nullptr;
    QToolButton *m_topMenuButton = nullptr;
    QLabel *m_topTitle = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QToolButton *m_topUserButton = nullptr;
    QComboBox *m_branchBox = nullptr;
    QComboBox *m_yearBox = nullptr;
    QComboBox *m_monthBox = nullptr;

    QWidget *m_workspaceBar = nullptr;
    QHBoxLayout *m_workspaceRow = nullptr;
    QToolButton *m_workspaceMenuButton = nullptr;
    QLabel *m_sectionIcon = nullptr;
    QLabel *m_workspaceTitle = nullptr;
    QPushButton *m_dashboardTextButton = nullptr;
    QToolButton *m_dashboardIconButton = nullptr;
    QWidget *m_workspaceGap = nullptr;
    QToolButton *m_workspaceUserButton = nullptr;

    LoadState *m_dashboardBody = nullptr;
    QScrollArea *m_overviewScroll = nullptr;
    DashboardOverview *m_overview = nullptr;
    QWidget *m_workspaceHost = nullptr;
    QPointer<PageStack> m_workspaceStack;
};

} // namespace erp
