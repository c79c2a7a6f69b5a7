#pragma once

#include "database/database_helper.h"
#include "database/users/user_store.h"
#include "main/brivane_zuri_app.h"
#include "pages/login/login_page.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"
#include "services/sync/offline_sync_controller.h"
#include "support/kept_money_check.h"
#include "support/login_page_wait.h"
#include "support/qstring_printer.h"
#include "widgets/host_window.h"
#include "widgets/host_window_bridge.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace erp::test {

// Records what the shell asks of the sync cycle, in order.
class RecordingSync : public OfflineSyncController {
public:
    void start() override { calls << QStringLiteral("start"); }
    void pause() override { calls << QStringLiteral("pause"); }
    void resume() override { calls << QStringLiteral("resume"); }
    // Idle at once, unless the test holds the cycle with `holdCycle`.
    QFuture<void> pauseAndWait(bool forShutdown) override
    {
        calls << (forShutdown ? QStringLiteral("pauseAndWait(shutdown)") : QStringLiteral("pauseAndWait"));
        // The hook runs after the call is recorded and before the answer is chosen, so it can
        // check the state at that moment or set holdCycle for this very call.
        if (onPauseAndWait)
            onPauseAndWait();
        if (holdCycle)
            return holdCycle->future();
        // A QPromise destroyed before it finishes cancels its future, so it is finished here; the
        // future keeps the shared result alive after the promise is gone.
        QPromise<void> idle;
        idle.start();
        idle.finish();
        return idle.future();
    }
    void disconnectSession() override { calls << QStringLiteral("disconnect"); }

    QStringList calls;
    std::function<void()> onPauseAndWait;
    // A running cycle: pauseAndWait completes when the test finishes it.
    std::shared_ptr<QPromise<void>> holdCycle;
};

// The runner's window and bridge with the root object started in it, on the
// test's own database; the pages after the sign-in are stand-ins.
class RootAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the app exists, so that whatever reads it finds it. It holds for the whole
        // process, which is why TearDown unsets it.
        qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000");
        window = std::make_unique<HostWindow>();
        window->resize(1000, 700);
        bridge = std::make_unique<HostWindowBridge>(*window);
        bridge->setPreventClose(true);
        sync = std::make_shared<RecordingSync>();
        // With a factory the recorder is still created, but the app is not given it; its call list
        // then stays empty unless the factory itself hands it out.
        if (syncFactory) {
            app = std::make_unique<BrivaneZuriApp>(*bridge, syncFactory, nullptr, DatabaseHelper::instance(),
                                                   std::make_shared<MemorySecureStore>());
        } else {
            app = std::make_unique<BrivaneZuriApp>(*bridge, sync, nullptr, DatabaseHelper::instance(),
                                                   std::make_shared<MemorySecureStore>());
        }
        app->makeDashboard = [this](PageStack *stack, SessionContext &session,
                                    std::function<void()> onSignOut) -> QWidget * {
            EXPECT_EQ(&session, &app->session());
            EXPECT_EQ(stack, app->navigator());
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("dashboard-stub"));
            // Each new dashboard replaces the callback, so signOutAction belongs to the latest
            // page built.
            signOutAction = std::move(onSignOut);
            return page;
        };
        app->makeCompanySetup = [this](SessionContext &session, bool firstRun,
                                       std::function<void()> onCompleted) -> QWidget * {
            EXPECT_EQ(&session, &app->session());
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("company-setup-stub"));
            setupFirstRun = firstRun;
            setupCompleted = std::move(onCompleted);
            return page;
        };
        app->confirmClose = [this](QWidget *context) {
            ++confirmCalls;
            EXPECT_EQ(context, app->navigator());
            // The answer is read after the hook, so the hook can still change confirmAnswer for
            // the question being asked.
            if (duringConfirm)
                duringConfirm();
            return confirmAnswer;
        };
        app->start();
        window->show();
        settle();
    }

    void TearDown() override
    {
        // The app was given the bridge by reference and the bridge the window, so each goes before
        // the object it refers to.
        app.reset();
        bridge.reset();
        window.reset();
        // Runs the deletions that the destroyed objects posted while the database is still open.
        settle();
        expectProgramMoneyMatchesRecords();
        DatabaseHelper::instance().closeDatabase();
        qunsetenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS");
    }

    static void settle()
    {
        // processEvents does not reliably run deferred deletions, so they are sent explicitly. One
        // round can post work for the next, hence three; a longer chain of events needs another
        // settle.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            waitForLoginPages();
        }
    }

    static DatabaseHelper &helper() { return DatabaseHelper::instance(); }
    static Database &db() { return helper().database(); }

    QString topName() const
    {
        QWidget *top = app->navigator()->top();
        return top ? top->objectName() : QString();
    }

    // Empty both when no bar is showing and when the bar has no text.
    QString snack() const
    {
        const SnackBar *bar = SnackBar::current(app->navigator());
        return bar ? bar->text() : QString();
    }

    // The administrator gets a password and signs in through the page.
    void signInThroughThePage(const QString &password = QStringLiteral("owner-pass"))
    {
        const qint64 admin =
            db().scalar(QStringLiteral("SELECT id FROM app_users WHERE username = 'admin'")).toLongLong();
        UserStore users(db());
        // The second call passes the same text twice, so the password typed into the form below is
        // still the one the caller chose.
        users.setInitialAppUserPassword(admin, password);
        users.changeAppUserPassword(admin, password, password);
        // The page was built before the password existed; a fresh one shows the form.
        app->navigator()->replaceAllNamed(QStringLiteral("/login"));
        settle();
        QWidget *page = app->navigator()->top();
        // A failed ASSERT leaves only this helper, not the test that called it; a test that must
        // not go on wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(page->objectName(), QStringLiteral("login-page"));
        QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("username-field")), QStringLiteral("admin"));
        QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("password-field")), password);
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("login-button")), Qt::LeftButton);
        settle();
        ASSERT_TRUE(app->session().isSignedIn());
    }

    // The declaration order matters: members are destroyed in reverse, so the app still goes
    // before the bridge and the window when TearDown has not reset them.
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<HostWindowBridge> bridge;
    // Set before SetUp to run the root object with another sync cycle.
    BrivaneZuriApp::SyncFactory syncFactory;
    std::shared_ptr<RecordingSync> sync;
    std::unique_ptr<BrivaneZuriApp> app;

    // Empty until the app builds the page concerned, and calling an empty std::function throws, so
    // a test brings up the page first.
    std::function<void()> signOutAction;
    std::function<void()> setupCompleted;
    bool setupFirstRun = false;

    int confirmCalls = 0;
    // The close question is declined unless the test sets this to true.
    bool confirmAnswer = false;
    std::function<void()> duringConfirm;
};

} // namespace erp::test
