#pragma once

#include "pages/login/login_page.h"
#include "widgets/page_stack.h"

#include <QFuture>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QWidget;

namespace erp {

class DatabaseHelper;
class ManagedStaffAccess;
class OfflineSyncController;
class SecureStore;
class SessionContext;
class WindowBridge;

// The root application object, alive as long as the window. It builds the
// page stack with the sign-in page as home and "/login" as the route every
// sign-out returns to, owns the session context it hands to every page,
// wraps the stack once in the three layers every page
// shares (staff access gate, sync status strip, PageUp / PageDown), keeps the
// sync cycle in step with the application's lifecycle and turns a window
// close into a confirmed shutdown that ends with the automatic exit backup.
class BrivaneZuriApp {
public:
    enum class Lifecycle { Resumed, Inactive, Hidden, Paused, Detached };

    using DashboardFactory =
        std::function<QWidget *(PageStack *stack, SessionContext &session, std::function<void()> onSignOut)>;
    using CompanySetupFactory =
        std::function<QWidget *(SessionContext &session, bool firstRun, std::function<void()> onCompleted)>;
    // Asks whether to close; true only for "close".
    using ConfirmClose = std::function<bool(QWidget *context)>;
    // Builds the sync cycle for the application's session.
    using SyncFactory = std::function<std::shared_ptr<OfflineSyncController>(SessionContext &session)>;

    static inline const char *const kTitle = "BRIVANE ZURI ERP";
    static inline const char *const kLoginRoute = "/login";
    static constexpr int kExitFailureMessageMs = 8000;
    static constexpr int kOpenNoticeMs = 20000;
    // How long after the first page of a signed-in user the daily check of
    // the data file may start, so that page is drawn first.
    static constexpr int kBackgroundCheckDelayMs = 1500;

    // Builds the session and the page stack with its layers and puts it in
    // the window, with the company staff access holder every module check
    // asks. No secure store: the system keychain. No reconnect dialog: the
    // company account reconnect dialog.
    BrivaneZuriApp(WindowBridge &bridge, std::shared_ptr<OfflineSyncController> sync,
                   LoginPage::StaffReconnect showStaffReconnect, DatabaseHelper &helper,
                   std::shared_ptr<SecureStore> secureStore = nullptr);
    // The same with a sync cycle that needs the session the root object makes.
    BrivaneZuriApp(WindowBridge &bridge, const SyncFactory &makeSync, LoginPage::StaffReconnect showStaffReconnect,
                   DatabaseHelper &helper, std::shared_ptr<SecureStore> secureStore = nullptr);
    ~BrivaneZuriApp();
    BrivaneZuriApp(const BrivaneZuriApp &) = delete;
    BrivaneZuriApp &operator=(const BrivaneZuriApp &) = delete;

    // The pages after the sign-in, set before start().
    DashboardFactory makeDashboard;
    CompanySetupFactory makeCompanySetup;
    // Replaces the close confirmation (confirmAppClose).
    ConfirmClose confirmClose;

    // Listens to lifecycle changes, starts the sync cycle (whose cycles wait
    // for a signed-in user and the open data file), then takes over the
    // window's close requests.
    void start();

    // The application's page stack (the key through which dialogs and
    // messages find a screen while no page is involved).
    PageStack *navigator() const { return m_stack; }
    // The outermost of the three shared layers.
    QWidget *rootWidget() const { return m_root; }
    // What the window shows: the notice of damaged data above the layers.
    QWidget *windowContent() const { return m_content; }
    SessionContext &session() const { return *m_session; }
    bool isClosing() const { return m_closing; }

    void handleLifecycle(Lifecycle state);
    // The window's close button. After the confirmation the window hides,
    // the sync cycle is paused with its network cancelled, and the exit
    // backup follows once a running cycle has ended.
    void onWindowClose();
    // Ends the session and shows a fresh sign-in page alone.
    void signOut();

    // "Close BRIVANE ZURI ERP?" with "Keep Open" and "Close ERP"; true only
    // for "Close ERP" (Escape counts as "Keep Open").
    static bool confirmAppClose(QWidget *context);

private:
    void backUpAndDestroy(QFuture<void> syncIdle);
    void recoverFromFailedClose(const QString &reason);
    QWidget *newLoginPage();
    QWidget *newDashboard();
    QWidget *newCompanySetup(bool firstRun, std::function<void()> onCompleted);
    // A user has signed in and the data file is open: one sync cycle at once,
    // and the daily check of the file when it is due.
    void afterSignIn();
    void showDamageNotice(const QString &text);

    WindowBridge &m_bridge;
    DatabaseHelper &m_helper;
    std::unique_ptr<SessionContext> m_session;
    std::shared_ptr<OfflineSyncController> m_sync;
    std::unique_ptr<ManagedStaffAccess> m_staffAccess;
    LoginPage::StaffReconnect m_showStaffReconnect;
    QPointer<PageStack> m_stack;
    QPointer<QWidget> m_root;
    QPointer<QWidget> m_content;
    QPointer<QLabel> m_damageNotice;
    QMetaObject::Connection m_lifecycleConnection;
    bool m_started = false;
    bool m_closing = false;
    // Pages outlive nothing of this object: their callbacks check it first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace erp
