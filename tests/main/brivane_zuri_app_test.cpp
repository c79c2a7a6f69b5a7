/*
 * Exercises the root application object from sign-in to the closing of its window. The fixture
 * steers it: confirmAnswer and duringConfirm are set before a close, while sync->calls records
 * what the sync was told and in which order. A confirmed close hides the window, waits for the
 * sync to pause, writes the exit backup and ends with the database closed and the window
 * destroyed. A failure in between shows the window again and resumes the sync. The last fixture
 * leaves the preset answer aside and works the real question.
 */
#include "support/event_wait.h"
#include "support/root_fixture.h"

#include "support/find_child.h"
#include "widgets/managed_staff_gate.h"
#include "widgets/offline_sync_status.h"
#include "widgets/windows_page_scroll.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

namespace erp::test {
namespace {

// One backup is two files, the .db and the same name with .meta.json added, so a size of 2 means a
// single backup. Sorted by name the shorter one comes first, which is why callers take first() as
// the database.
QStringList exitBackups()
{
    return QDir(DatabaseHelper::getBackupDirectory())
        .entryList({QStringLiteral("auto_exit_*")}, QDir::Files, QDir::Name);
}

Rows exitAuditRows(const QString &backup)
{
    // The rows come from the copy itself, as the live database is closed once the window is gone.
    // Read-only keeps the check from changing the backup.
    auto copy = Database::open(backup, Database::OpenMode::ReadOnly);
    return copy->rawQuery(QStringLiteral("SELECT * FROM app_security_audit WHERE action = 'AUTO_BACKUP_ON_EXIT'"));
}

TEST_F(RootAppTest, EveryPageSitsInsideTheThreeSharedLayersWithTheSignInPageAsHome)
{
    // The casts walk inwards: gate, sync status, page scroll, navigator. A layer that is missing
    // or out of order gives null, and the ASSERT stops before it is used.
    auto *gate = qobject_cast<ManagedStaffGate *>(app->rootWidget());
    ASSERT_NE(gate, nullptr);
    // The window shows the layers below the (hidden) notice of damaged data.
    EXPECT_EQ(window->centralWidget(), app->windowContent());
    EXPECT_EQ(gate->parentWidget(), app->windowContent());
    auto *notice = test::child<QLabel>(app->windowContent(), "data-damage-notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    auto *status = qobject_cast<OfflineSyncStatus *>(gate->child());
    ASSERT_NE(status, nullptr);
    auto *scroll = qobject_cast<WindowsPageScroll *>(status->child());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->child(), app->navigator());
    EXPECT_EQ(gate->navigator(), app->navigator());
    EXPECT_EQ(status->navigator(), app->navigator());

    EXPECT_EQ(topName(), QStringLiteral("login-page"));
    EXPECT_EQ(app->navigator()->depth(), 1);
    // Started once, before anything else (showing the window may resume it).
    EXPECT_EQ(sync->calls.count(QStringLiteral("start")), 1);
    EXPECT_EQ(sync->calls.value(0), QStringLiteral("start"));
    EXPECT_FALSE(sync->calls.contains(QStringLiteral("pause")));
}

TEST_F(RootAppTest, ThePagesGoBeforeTheSessionTheyListenTo)
{
    // A page that leaves the session's ledger broadcast when it goes, as
    // the report and ledger pages do: were the session gone first, this
    // would write into freed memory.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("listening-page"));
    CustomerLedgerSync *ledger = &app->session().customerLedgerSync();
    // The key is what ends the listening again. It is captured with the ledger's pointer, so the
    // page's destroyed signal reaches into the session while the page is being deleted.
    const quint64 key = ledger->listen([](const CustomerLedgerChange &) {});
    QObject::connect(page, &QObject::destroyed, [ledger, key] { ledger->unlisten(key); });
    app->navigator()->push(page);
    // A QPointer turns null when its object is deleted, so the checks after the reset can ask
    // about both widgets without touching them.
    const QPointer<QWidget> content = app->windowContent();
    const QPointer<QWidget> pushed = page;

    // The root object goes while the window that shows it stays.
    app.reset();
    EXPECT_TRUE(pushed.isNull());
    EXPECT_TRUE(content.isNull());
    EXPECT_EQ(window->centralWidget(), nullptr);
}

TEST_F(RootAppTest, SigningInLeadsThroughCompanySetupAndSigningOutReturnsToTheSignInPage)
{
    signInThroughThePage();
    EXPECT_EQ(topName(), QStringLiteral("company-setup-stub"));
    EXPECT_TRUE(setupFirstRun);
    ASSERT_TRUE(setupCompleted);
    // The setup page reports its end through this callback, and calling it is what moves the user
    // on to the dashboard.
    setupCompleted();
    settle();
    EXPECT_EQ(topName(), QStringLiteral("dashboard-stub"));
    // Taken while the user is signed in, so the test can later find the row of this very sign-in
    // and see its logout time filled.
    const qint64 historyId = app->session().loginHistoryId();

    // The dashboard pushed a workspace; signing out clears the whole stack.
    auto *workspace = new QWidget;
    app->navigator()->push(workspace);
    ASSERT_TRUE(signOutAction);
    signOutAction();
    settle();

    EXPECT_EQ(topName(), QStringLiteral("login-page"));
    // Depth 1 shows that the workspace and the dashboard were removed, not merely covered by a new
    // sign-in page.
    EXPECT_EQ(app->navigator()->depth(), 1);
    EXPECT_FALSE(app->session().isSignedIn());
    EXPECT_EQ(app->session().currentUserId(), 0);
    EXPECT_FALSE(
        db().scalar(QStringLiteral("SELECT logout_at FROM app_login_history WHERE id = ?"), {historyId}).isNull());
    EXPECT_EQ(sync->calls.count(QStringLiteral("disconnect")), 1);
}

TEST_F(RootAppTest, TheSyncCycleFollowsTheApplicationLifecycle)
{
    sync->calls.clear();
    // Losing the focus or being hidden must leave the sync alone; of the states tried here, Paused
    // and Detached pause it and Resumed resumes it.
    app->handleLifecycle(BrivaneZuriApp::Lifecycle::Inactive);
    app->handleLifecycle(BrivaneZuriApp::Lifecycle::Hidden);
    EXPECT_TRUE(sync->calls.isEmpty());

    app->handleLifecycle(BrivaneZuriApp::Lifecycle::Paused);
    app->handleLifecycle(BrivaneZuriApp::Lifecycle::Resumed);
    app->handleLifecycle(BrivaneZuriApp::Lifecycle::Detached);
    EXPECT_EQ(sync->calls, (QStringList{QStringLiteral("pause"), QStringLiteral("resume"), QStringLiteral("pause")}));

    // While a close is being handled, coming back does not restart the cycle.
    sync->calls.clear();
    // The event comes from inside the question, while the close is still under way. A resume
    // recorded here would restart the sync in the middle of closing.
    duringConfirm = [this] { app->handleLifecycle(BrivaneZuriApp::Lifecycle::Resumed); };
    app->onWindowClose();
    EXPECT_TRUE(sync->calls.isEmpty());
}

TEST_F(RootAppTest, ConfirmedCloseWritesTheExitBackupAndDestroysTheWindow)
{
    signInThroughThePage();
    const qint64 adminId = app->session().currentUserId();
    // This runs when the close asks the sync to stop, which pins the order: window hidden first,
    // then the pause, and the copy after it.
    sync->onPauseAndWait = [this] {
        // The window is already hidden and nothing has been copied yet.
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(exitBackups().isEmpty());
    };
    confirmAnswer = true;

    // Through the window's own close button.
    window->close();
    settle();

    EXPECT_EQ(confirmCalls, 1);
    EXPECT_TRUE(window->isDestroyed());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(sync->calls.count(QStringLiteral("pauseAndWait(shutdown)")), 1);
    EXPECT_FALSE(helper().isOpen());
    const QStringList backups = exitBackups();
    ASSERT_EQ(backups.size(), 2) << backups.join(QLatin1Char(',')).toStdString();
    const QString backup = QDir(DatabaseHelper::getBackupDirectory()).filePath(backups.first());
    EXPECT_TRUE(backup.endsWith(QStringLiteral(".db")));
    EXPECT_TRUE(QFileInfo::exists(backup + QStringLiteral(".meta.json")));
    // The signed-in user is named in the copy's audit trail.
    const Rows audit = exitAuditRows(backup);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit.first().value(QStringLiteral("actor_user_id")).toLongLong(), adminId);
    EXPECT_EQ(audit.first().value(QStringLiteral("actor_username")).toString(), QStringLiteral("admin"));
}

TEST_F(RootAppTest, ClosingWhileNobodyIsSignedInBacksUpWithoutAnActor)
{
    ASSERT_TRUE(QFileInfo::exists(DatabaseHelper::databaseFilePath()));
    confirmAnswer = true;
    // With nobody signed in the close still asks and still makes its backup; what is missing is
    // the audit row, since there is no user to name in it.
    app->onWindowClose();

    EXPECT_TRUE(window->isDestroyed());
    const QStringList backups = exitBackups();
    ASSERT_EQ(backups.size(), 2);
    EXPECT_TRUE(exitAuditRows(QDir(DatabaseHelper::getBackupDirectory()).filePath(backups.first())).isEmpty());
}

TEST_F(RootAppTest, KeepOpenLeavesEverythingAsItWas)
{
    signInThroughThePage();
    sync->calls.clear();
    const QString top = topName();
    confirmAnswer = false;

    // A second click while the question is open is dropped.
    duringConfirm = [this] {
        // onWindowClose is entered a second time from within the first. confirmCalls staying at 1
        // shows that the inner call returned without asking.
        EXPECT_TRUE(app->isClosing());
        app->onWindowClose();
    };
    app->onWindowClose();

    EXPECT_EQ(confirmCalls, 1);
    EXPECT_FALSE(app->isClosing());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isDestroyed());
    EXPECT_TRUE(app->session().isSignedIn());
    EXPECT_EQ(topName(), top);
    // The sync is paused after a yes, not when the question appears, so keeping the ERP open
    // leaves no call behind.
    EXPECT_TRUE(sync->calls.isEmpty());
    EXPECT_TRUE(exitBackups().isEmpty());

    // And the next click asks again.
    duringConfirm = nullptr;
    app->onWindowClose();
    EXPECT_EQ(confirmCalls, 2);
}

TEST_F(RootAppTest, ACloseRequestWhileNothingIsShownIsIgnored)
{
    window->hide();
    app->onWindowClose();
    EXPECT_EQ(confirmCalls, 0);
    EXPECT_FALSE(app->isClosing());
    EXPECT_FALSE(window->isDestroyed());
}

TEST_F(RootAppTest, AFailedExitBackupKeepsTheErpOpenAndSaysWhy)
{
    signInThroughThePage();
    setupCompleted();
    settle();
    ASSERT_EQ(topName(), QStringLiteral("dashboard-stub"));
    // A file where the backup folder should be: the folder cannot be created.
    const QString folder = DatabaseHelper::getDefaultBackupDirectory();
    // The parent folder must exist and the backup folder must be gone before a plain file can take
    // its name.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QDir(folder).removeRecursively();
    {
        // The inner scope closes the file again before the app tries to create the folder; the
        // file stays on disk and blocks it.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    sync->calls.clear();
    confirmAnswer = true;

    app->onWindowClose();

    EXPECT_FALSE(window->isDestroyed());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(app->isClosing());
    const SnackBar *bar = SnackBar::current(app->navigator());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isError());
    EXPECT_EQ(bar->durationMs(), 8000);
    // Only the start of the message is compared; what follows the folder error is left open.
    EXPECT_TRUE(bar->text().startsWith(QStringLiteral(
        "Automatic exit backup failed. ERP remains open. Exception: Could not create the backup folder")))
        << bar->text().toStdString();
    // The user keeps working where they were, with the database open and sync running.
    EXPECT_TRUE(app->session().isSignedIn());
    EXPECT_EQ(topName(), QStringLiteral("dashboard-stub"));
    EXPECT_TRUE(helper().isOpen());
    // The one resume after the pause matters: without it the ERP would stay open with its sync
    // stopped.
    EXPECT_EQ(sync->calls, (QStringList{QStringLiteral("pauseAndWait(shutdown)"), QStringLiteral("resume")}));

    // Once the folder can be made, closing again starts from the question and succeeds.
    QFile::remove(folder);
    app->onWindowClose();
    EXPECT_EQ(confirmCalls, 2);
    EXPECT_TRUE(window->isDestroyed());
    EXPECT_EQ(exitBackups().size(), 2);
}

TEST_F(RootAppTest, AFailingSyncPauseIsRecoveredLikeAFailedBackup)
{
    // The pause comes before the copy, so a throw here must end the close with no backup file at
    // all. The error's own text reaches the user behind the same opening words as a failed backup.
    sync->onPauseAndWait = [] { throw StateError(QStringLiteral("Sync did not stop.")); };
    confirmAnswer = true;
    app->onWindowClose();

    EXPECT_FALSE(window->isDestroyed());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(snack(), QStringLiteral("Automatic exit backup failed. ERP remains open. Bad state: Sync did not stop."));
    EXPECT_TRUE(exitBackups().isEmpty());
}

TEST_F(RootAppTest, ClosingDuringACycleWaitsForItThenBacksUp)
{
    signInThroughThePage();
    // A promise that is started but not finished plays a sync cycle still running, and the close
    // has to wait on it.
    sync->holdCycle = std::make_shared<QPromise<void>>();
    sync->holdCycle->start();
    confirmAnswer = true;
    app->onWindowClose();
    settle();

    // Hidden at once, but nothing is copied while the cycle still runs.
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isDestroyed());
    EXPECT_TRUE(exitBackups().isEmpty());
    EXPECT_TRUE(app->isClosing());

    sync->holdCycle->finish();
    // Finishing the promise does not complete the close by itself; the remaining steps need the
    // event loop. Events are handled in slices of up to 20 ms until the window is destroyed or the
    // deadline ends the loop, and the check after it tells which.
    QDeadlineTimer deadline(erp::test::kGenerousWaitMs);
    while (!window->isDestroyed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(window->isDestroyed());
    EXPECT_EQ(exitBackups().size(), 2);
    EXPECT_EQ(sync->calls.count(QStringLiteral("pauseAndWait(shutdown)")), 1);
}

// The real question, answered as a user would.
class CloseQuestionTest : public RootAppTest {
protected:
    // Call this before the question is raised. confirmAppClose returns only with the answer, so
    // the timer looks for the modal dialog every 5 ms from the event loop that runs meanwhile.
    void answerWith(std::function<void(QDialog *)> answer)
    {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this, answer] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped and disconnected before answering: a later tick must not answer twice, and
            // the next case must not find this case's answer still connected.
            poll.stop();
            poll.disconnect();
            seenTitle = dialog->windowTitle();
            answer(dialog);
            // A dialog left open would keep confirmAppClose waiting forever, so it is reported as
            // a failure and then rejected to let the test go on.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the question was left open";
                dialog->reject();
            }
        });
        poll.start();
    }

    // Finds the button by its exact text. When none matches, the failure is recorded and the
    // dialog stays open for answerWith to reject.
    static void press(QDialog *dialog, const QString &text)
    {
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    void TearDown() override
    {
        // The timer's handler uses this fixture, so it is stopped before the base class takes the
        // application down.
        poll.stop();
        RootAppTest::TearDown();
    }

    QTimer poll;
    QString seenTitle;
};

TEST_F(CloseQuestionTest, OnlyCloseErpCountsAsClose)
{
    struct Case {
        const char *name;
        std::function<void(QDialog *)> answer;
        bool close;
    };
    const Case cases[] = {
        {"Close ERP", [](QDialog *dialog) { press(dialog, QStringLiteral("Close ERP")); }, true},
        {"Keep Open", [](QDialog *dialog) { press(dialog, QStringLiteral("Keep Open")); }, false},
        {"Escape", [](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }, false},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so a title left from the one before cannot satisfy the check.
        seenTitle.clear();
        answerWith(c.answer);
        // Blocks until the timer has answered. Keep Open and Escape must both give false, so
        // dismissing the question can never close the ERP.
        EXPECT_EQ(BrivaneZuriApp::confirmAppClose(app->navigator()), c.close) << c.name;
        EXPECT_EQ(seenTitle, QStringLiteral("Close BRIVANE ZURI ERP?"));
    }
}

} // namespace
} // namespace erp::test
