/*
 * Drives the real sign-in page inside a shown page stack and checks what a user sees and what the
 * database and session hold afterwards. Each test prepares accounts, profile or staff lease, puts
 * a page on the stack and lets settle() run its start: events, deferred deletes and the page's
 * background work. Input then goes through QTest, and the result is read from the page on top, the
 * snack bar, the session and the rows of app_login_history. Tests about the state before the start
 * has run build the page by hand, because openLoginPage() returns after settling. Database,
 * session and stack are shared by the rounds of a loop, so the order of the cases matters wherever
 * one leaves a password, a profile or a cached lease behind.
 */
#include "login_fixture.h"

#include "database/live_file_check.h"
#include "database/live_file_stamp.h"
#include "models/users/password_hasher.h"
#include "pages/dashboard/dashboard_page.h"
#include "support/test_writes.h"
#include "widgets/material_icons.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

namespace erp::test {
namespace {

using SignInTest = LoginPageTest;
using RememberedSignInTest = LoginPageStoreTest;

// Runs each RememberedSignInTest once per store kind. The fixture passes the kind to
// makeSecureStore(), so the session and the staff access of a run share that one store.
INSTANTIATE_TEST_SUITE_P(Stores, RememberedSignInTest,
                         ::testing::Values(SecureStoreKind::InMemory, SecureStoreKind::SecretService),
                         secureStoreKindName);

// Stops between putting the page on the stack and handling events, which is the moment when the
// form exists but its start has not run. Then it settles and checks that the same widgets came
// alive.
TEST_F(SignInTest, TheFormIsLockedWhileTheRememberedAccountIsTriedAtStart)
{
    // With a password set, the start ends on the sign-in form. Without one the page would ask for
    // the administrator's first password, and the user name field would not get the focus.
    prepareAdmin(QStringLiteral("owner-pass"));
    // Not openLoginPage(): that settles before it returns, and the locked state checked below
    // would already be over.
    auto *page = new LoginPage(stack.get(), *session, routes(), reconnect());
    stack->replaceAll(page);
    auto *button = child<QPushButton>(page, QStringLiteral("login-button"));

    // Before the first frame: nothing takes input, Enter signs nobody in, and
    // no login is said to run.
    EXPECT_TRUE(page->isOpeningData());
    // Opening and signing in are two separate states. The form is locked by the first, so the
    // button keeps its plain caption and does not claim that a login is running.
    EXPECT_FALSE(page->isBusy());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("LOGIN"));
    // QTest sends the keys straight to the named widget, whichever one has the focus, so it is the
    // disabled state that has to hold them off.
    QTest::keyClicks(child<QLineEdit>(page, QStringLiteral("username-field")), QStringLiteral("admin"));
    QTest::keyClicks(child<QLineEdit>(page, QStringLiteral("password-field")), QStringLiteral("owner-pass"));
    QTest::keyClick(child<QLineEdit>(page, QStringLiteral("password-field")), Qt::Key_Return);
    // Refused sign-ins with a name and a password leave a row too, so an empty history shows that
    // Enter started no attempt at all, not merely that none succeeded.
    EXPECT_TRUE(history().isEmpty());

    settle();
    EXPECT_FALSE(page->isBusy());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("LOGIN"));
    EXPECT_EQ(topName(), QStringLiteral("login-page"));
    // The user name field has the focus; Enter there moves on to the password.
    EXPECT_EQ(stack->focusWidget(), child<QLineEdit>(page, QStringLiteral("username-field")));
    // Enter in this field moves the focus and does not submit, while Enter in the password field
    // signs in.
    QTest::keyClick(child<QLineEdit>(page, QStringLiteral("username-field")), Qt::Key_Return);
    EXPECT_EQ(stack->focusWidget(), child<QLineEdit>(page, QStringLiteral("password-field")));

    // The eye shows and hides the password.
    auto *password = child<QLineEdit>(page, QStringLiteral("password-field"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    child<QToolButton>(page, QStringLiteral("password-visibility-button"))->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    child<QToolButton>(page, QStringLiteral("password-visibility-button"))->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

// Compares the two ways a file can be found at start. In both, the database must still be closed
// when the page is put on the stack and open once it has settled.
TEST_F(SignInTest, TheDataOpensOffTheUiThreadAfterTheFirstFrame)
{
    prepareAdmin(QStringLiteral("owner-pass"));
    // Closed cleanly: only the cheap checks. Without the stamp of a clean
    // close: the whole file is read first, and the page says so meanwhile.
    const struct {
        const char *name;
        bool cleanClose;
    } cases[] = {{"closed cleanly", true}, {"not closed cleanly", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The page has to open the file itself, so the connection left by prepareAdmin() or by the
        // previous round is closed first. This close also leaves the stamp, so the side file can
        // be removed only after it.
        helper().closeDatabase();
        if (!c.cleanClose)
            QFile::remove(LiveFileStamp::sideFile(DatabaseHelper::databaseFilePath()));
        auto *page = new LoginPage(stack.get(), *session, routes(), reconnect());
        // Found by type among the page's children. It exists as soon as the page is constructed,
        // which leaves time to attach the spy before any event starts the check.
        auto *fileCheck = page->findChild<LiveFileCheck *>();
        ASSERT_NE(fileCheck, nullptr);
        QSignalSpy fullCheck(fileCheck, &LiveFileCheck::fullCheckStarted);
        stack->replaceAll(page);
        auto *note = child<QLabel>(page, QStringLiteral("opening-data-note"));
        EXPECT_TRUE(page->isOpeningData());
        EXPECT_FALSE(helper().isOpen());
        EXPECT_EQ(child<QPushButton>(page, QStringLiteral("login-button"))->text(), QStringLiteral("LOGIN"));
        EXPECT_FALSE(child<QPushButton>(page, QStringLiteral("login-button"))->isEnabled());

        // By the time settle() returns the note is hidden again, so its visibility is sampled at
        // the moment the full check is announced. Without a full check the slot does not run and
        // the flag stays false.
        bool noteShown = false;
        QObject::connect(fileCheck, &LiveFileCheck::fullCheckStarted, page,
                         [&] { noteShown = noteShown || note->isVisible(); });
        settle();
        // A clean close gives 0 full checks and no note; a missing stamp gives exactly 1 full
        // check with the note on screen.
        EXPECT_EQ(fullCheck.count(), c.cleanClose ? 0 : 1);
        EXPECT_EQ(noteShown, !c.cleanClose);
        EXPECT_EQ(note->text(), QStringLiteral("Opening the company data..."));
        EXPECT_FALSE(page->isOpeningData());
        EXPECT_FALSE(note->isVisible());
        EXPECT_TRUE(helper().isOpen());
        EXPECT_TRUE(child<QPushButton>(page, QStringLiteral("login-button"))->isEnabled());
    }
}

// The page cannot know which form it will need until the file is open. Both outcomes are tried,
// and in both, early typing must be refused rather than accepted into a form that may then be
// swapped for another.
TEST_F(SignInTest, WhileTheDataOpensNoFormTakesTypingThatItWouldLose)
{
    // A large file not closed cleanly is read whole first; only then is it
    // known whether the first start asks for the administrator's password.
    struct Case {
        const char *name;
        bool firstStart;
    };
    // The first start has to come first: prepareAdmin() stores a password in the database both
    // rounds share, after which it no longer counts as a first start.
    for (const Case &c : {Case{"first start", true}, Case{"an administrator with a password", false}}) {
        SCOPED_TRACE(c.name);
        if (!c.firstStart)
            prepareAdmin(QStringLiteral("owner-pass"));
        helper().closeDatabase();
        QFile::remove(LiveFileStamp::sideFile(DatabaseHelper::databaseFilePath()));
        auto *page = new LoginPage(stack.get(), *session, routes(), reconnect());
        stack->replaceAll(page);
        ASSERT_TRUE(page->isOpeningData());

        auto *username = child<QLineEdit>(page, QStringLiteral("username-field"));
        auto *password = child<QLineEdit>(page, QStringLiteral("password-field"));
        auto *button = child<QPushButton>(page, QStringLiteral("login-button"));
        QTest::keyClicks(username, QStringLiteral("admin"));
        QTest::keyClicks(password, QStringLiteral("typed-early"));
        EXPECT_FALSE(username->isEnabled());
        EXPECT_FALSE(password->isEnabled());
        // Empty text shows that the early keys were dropped, not held back and delivered once the
        // form was unlocked.
        EXPECT_TRUE(username->text().isEmpty());
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->text(), QStringLiteral("LOGIN"));

        settle();
        ASSERT_FALSE(page->isOpeningData());
        EXPECT_EQ(page->isChoosingFirstPassword(), c.firstStart);
        EXPECT_EQ(button->text(), QStringLiteral("LOGIN"));
        // The form in view takes what is typed now.
        const QString field = c.firstStart ? QStringLiteral("new-password-field") : QStringLiteral("username-field");
        auto *shown = child<QLineEdit>(page, field);
        EXPECT_TRUE(shown->isVisible());
        QTest::keyClicks(shown, QStringLiteral("admin"));
        EXPECT_EQ(shown->text(), QStringLiteral("admin"));
        EXPECT_TRUE(history().isEmpty());
    }
}

TEST_F(SignInTest, FieldsAndButtonsShowTheirIconsNotWords)
{
    // No password is prepared here, so the page is at its first start. The sign-in fields are
    // still children of the page and can be found by name, and none of the checks below needs them
    // to be visible.
    LoginPage *page = openLoginPage();
    ASSERT_TRUE(MaterialIcons::isAvailable());
    EXPECT_FALSE(child<QLabel>(page, QStringLiteral("business-icon"))->pixmap().isNull());
    for (const char *field : {"username-field", "password-field"}) {
        const QList<QAction *> actions = child<QLineEdit>(page, QString::fromLatin1(field))->actions();
        // Exactly one action per field, its icon. The eye is a separate tool button and does not
        // count here. The check is fatal because first() needs a non-empty list.
        ASSERT_EQ(actions.size(), 1) << field;
        EXPECT_FALSE(actions.first()->icon().isNull()) << field;
    }
    EXPECT_FALSE(child<QPushButton>(page, QStringLiteral("login-button"))->icon().isNull());

    auto *eye = child<QToolButton>(page, QStringLiteral("password-visibility-button"));
    struct Step {
        QLineEdit::EchoMode echo;
        const char *icon;
        const char *tip;
    };
    // The icon and the tip name what a click would do, not the present state: a masked password
    // goes with "visibility" and "Show password".
    const Step steps[] = {{QLineEdit::Password, "visibility", "Show password"},
                          {QLineEdit::Normal, "visibility_off", "Hide password"},
                          {QLineEdit::Password, "visibility", "Show password"}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.icon);
        EXPECT_EQ(child<QLineEdit>(page, QStringLiteral("password-field"))->echoMode(), step.echo);
        EXPECT_EQ(page->eyeIconName(), QString::fromLatin1(step.icon));
        EXPECT_EQ(eye->text(), QString());
        EXPECT_FALSE(eye->icon().isNull());
        EXPECT_EQ(eye->toolTip(), QString::fromLatin1(step.tip));
        // Each round checks the state and then clicks, so this click prepares the next step. The
        // third step shows that two clicks lead back to the start.
        eye->click();
    }
}

TEST_F(SignInTest, TheEyeSitsInsideThePasswordFieldAndTheTextKeepsClearOfIt)
{
    // With a password set the sign-in form is the one on screen, so the eye is visible and laid
    // out, which the geometry below depends on.
    prepareAdmin(QStringLiteral("Secret 1"));
    LoginPage *page = openLoginPage();
    QCoreApplication::processEvents();
    auto *field = child<QLineEdit>(page, QStringLiteral("password-field"));
    auto *eye = child<QToolButton>(page, QStringLiteral("password-visibility-button"));
    ASSERT_TRUE(eye->isVisible());
    // Both rectangles are mapped to the page's coordinates, so they can be compared whatever
    // widget the eye is a child of.
    const QRect fieldOnPage(field->mapTo(page, QPoint(0, 0)), field->size());
    const QRect eyeOnPage(eye->mapTo(page, QPoint(0, 0)), eye->size());
    EXPECT_TRUE(fieldOnPage.contains(eyeOnPage))
        << eyeOnPage.x() << "," << eyeOnPage.y() << " in " << fieldOnPage.x() << "," << fieldOnPage.y() << " "
        << fieldOnPage.width() << "x" << fieldOnPage.height();
    // At the field's right end, and typed text stops before it.
    EXPECT_GT(eyeOnPage.center().x(), fieldOnPage.center().x());
    // The right text margin must be at least as wide as the button. With a button 30 wide, a
    // margin of 30 passes and one of 29 would let text run under it.
    EXPECT_GE(field->textMargins().right(), eye->width());
    // Still the same eye: a click shows the password.
    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
}

// Uses the real dashboard page instead of the stub, because the prompt for a new password is
// reached through it after the sign-in.
TEST_F(SignInTest, APasswordResetBySomeoneElseIsReplacedRightAfterSignIn)
{
    const qint64 admin = prepareAdmin(QStringLiteral("handed-over"));
    // Without a company profile the sign-in would lead to company setup, and the dashboard route
    // would not be taken.
    saveProfile();
    // A user manager reset it: the account must choose its own.
    erp::test::execute(db(), QStringLiteral("UPDATE app_users SET must_change_password = 1 WHERE id = ?"), {admin});

    // Gets one entry per prompt, so the comparison at the end checks both that it was shown once
    // and that it was marked as required.
    QList<bool> asked;
    // The stack may delete the page, in which case a QPointer turns null instead of dangling. It
    // also lets the prompt compare the page on top with the dashboard that was built.
    QPointer<DashboardPage> dashboard;
    LoginPage::Routes withDashboard = routes();
    withDashboard.dashboard = [&]() -> QWidget * {
        auto *page = new DashboardPage(stack.get(), *session, [] {});
        // Answers in place of the dialog, which would otherwise wait for a user. The entry holds
        // the password handed over, then the new one twice.
        page->setPasswordPrompt([&](QWidget *, bool required) -> std::optional<ChangeMyPasswordDialog::Entry> {
            // The dashboard is on screen behind the dialog, but not usable yet.
            EXPECT_EQ(stack->top(), dashboard.data());
            asked.append(required);
            return ChangeMyPasswordDialog::Entry{QStringLiteral("handed-over"), QStringLiteral("my-own"),
                                                 QStringLiteral("my-own")};
        });
        dashboard = page;
        return page;
    };
    auto *page = new LoginPage(stack.get(), *session, withDashboard, reconnect());
    stack->replaceAll(page);
    settle();
    type(page, QStringLiteral("username-field"), QStringLiteral("admin"));
    type(page, QStringLiteral("password-field"), QStringLiteral("handed-over"));
    click(page, QStringLiteral("login-button"));
    settle();

    ASSERT_FALSE(dashboard.isNull());
    EXPECT_EQ(stack->top(), dashboard.data());
    EXPECT_EQ(asked, QList<bool>{true});
    EXPECT_FALSE(session->mustChangePassword());
    EXPECT_TRUE(session->verifyPassword(QStringLiteral("my-own")));
}

// Makes one hash slow on purpose, then checks that the window's timer still fires during the
// check, and that input repeated in the meantime adds no second attempt.
TEST_F(SignInTest, ThePasswordHashRunsOffTheWindowThreadWithTheButtonBusy)
{
    const qint64 admin = prepareAdmin(QStringLiteral("owner-pass"));
    saveProfile();
    // A hash slow enough to watch the window while it runs.
    qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "300000");
    const QString salt = PasswordHasher::generateSalt();
    const QString slowHash = PasswordHasher::hash(QStringLiteral("owner-pass"), salt);
    // The variable is back at 1000 before anyone signs in, yet the right password must still match
    // a hash made with 300000 rounds. The check therefore has to take the count from the stored
    // hash, not from the variable.
    qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000");
    erp::test::execute(db(), QStringLiteral("UPDATE app_users SET password_hash = ?, password_salt = ? WHERE id = ?"),
                       {slowHash, salt, admin});

    struct Case {
        const char *name;
        QString password;
        QString landing;
        QString snack;
        QString note;
    };
    // An empty snack text also marks the case that signs in. The wrong password goes first, so its
    // round starts and ends without a session.
    const Case cases[] = {
        {"wrong password", QStringLiteral("wrong-pass"), QStringLiteral("login-page"),
         QStringLiteral("Invalid Username / Password or inactive user"), QStringLiteral("Invalid password")},
        {"right password", QStringLiteral("owner-pass"), QStringLiteral("dashboard-stub"), QString(),
         QStringLiteral("Login successful")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoginPage *page = openLoginPage();
        auto *button = child<QPushButton>(page, QStringLiteral("login-button"));
        auto *passwordField = child<QLineEdit>(page, QStringLiteral("password-field"));
        // The history keeps the rows of the earlier round, so each case counts from its own
        // starting point.
        const qsizetype before = history().size();
        type(page, QStringLiteral("username-field"), QStringLiteral("admin"));
        type(page, QStringLiteral("password-field"), c.password);
        QTest::keyClick(passwordField, Qt::Key_Return);

        // The click returns at once: the hash runs, the button says so.
        EXPECT_TRUE(page->isCheckingPassword());
        EXPECT_FALSE(session->isSignedIn());
        EXPECT_EQ(topName(), QStringLiteral("login-page"));
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->text(), QStringLiteral("LOGGING IN..."));
        // A second Enter and a click on the busy button sign nobody in twice.
        QTest::keyClick(passwordField, Qt::Key_Return);
        QTest::mouseClick(button, Qt::LeftButton);

        // The window's thread keeps working while the hash runs.
        int ticksWhileChecking = 0;
        QTimer ticker;
        // Adds 1 per tick while the check is running and 0 otherwise. A check that blocked this
        // thread would leave the timer no chance to count.
        QObject::connect(&ticker, &QTimer::timeout, page, [&] { ticksWhileChecking += page->isCheckingPassword(); });
        ticker.start(5);
        QElapsedTimer clock;
        clock.start();
        // The time limit ends the wait after 20 seconds, so a check that does not finish fails the
        // expectations below instead of hanging the run.
        while (page->isCheckingPassword() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ticker.stop();
        EXPECT_GE(ticksWhileChecking, 2);
        settle();

        EXPECT_EQ(topName(), c.landing);
        EXPECT_EQ(session->isSignedIn(), c.snack.isEmpty());
        // The button is looked at only after a refusal. After a successful sign-in the page has
        // been replaced, and settle() also carries out deferred deletes.
        if (!c.snack.isEmpty()) {
            EXPECT_EQ(snack(), c.snack);
            EXPECT_TRUE(button->isEnabled());
            EXPECT_EQ(button->text(), QStringLiteral("LOGIN"));
        }
        const Rows rows = history();
        // One row more than before, although Enter was pressed twice and the button clicked once:
        // the extra input did not start another attempt.
        ASSERT_EQ(rows.size(), before + 1);
        EXPECT_EQ(rows.last().value(QStringLiteral("notes")).toString(), c.note);
    }
}

// Sends a row of refused attempts through one and the same page, so each also shows that the form
// is usable again after the one before.
TEST_F(SignInTest, RefusedSignInsShowWhyRecordTheAttemptAndKeepTheForm)
{
    prepareAdmin(QStringLiteral("owner-pass"));
    LoginPage *page = openLoginPage();

    struct Attempt {
        QString username;
        QString password;
        QString message;
        QString note; // empty: nothing recorded
    };
    const Attempt attempts[] = {
        {QString(), QStringLiteral("owner-pass"), QStringLiteral("Enter your sign-in details"), QString()},
        {QStringLiteral("   "), QStringLiteral("owner-pass"), QStringLiteral("Enter your sign-in details"), QString()},
        {QStringLiteral("admin"), QString(), QStringLiteral("Enter your sign-in details"), QString()},
        {QStringLiteral("admin"), QStringLiteral("wrong-pass"),
         QStringLiteral("Invalid Username / Password or inactive user"), QStringLiteral("Invalid password")},
        // Blanks are a password like any other, compared exactly.
        {QStringLiteral("admin"), QStringLiteral("owner-pass "),
         QStringLiteral("Invalid Username / Password or inactive user"), QStringLiteral("Invalid password")},
        {QStringLiteral("nobody"), QStringLiteral("owner-pass"),
         QStringLiteral("Invalid Username / Password or inactive user"), QStringLiteral("Unknown username")},
    };
    // Follows the expected length of the history. The three incomplete attempts leave it at 0; the
    // wrong password, the password with a trailing blank and the unknown name take it to 1, 2 and
    // 3.
    qsizetype recorded = 0;
    for (const Attempt &attempt : attempts) {
        type(page, QStringLiteral("username-field"), attempt.username);
        type(page, QStringLiteral("password-field"), attempt.password);
        click(page, QStringLiteral("login-button"));
        settle();

        const std::string label = (attempt.username + QLatin1Char('/') + attempt.password).toStdString();
        EXPECT_EQ(snack(), attempt.message) << label;
        EXPECT_EQ(SnackBar::current(stack.get())->durationMs(), 4000);
        EXPECT_TRUE(SnackBar::current(stack.get())->isError());
        EXPECT_FALSE(session->isSignedIn()) << label;
        EXPECT_EQ(topName(), QStringLiteral("login-page")) << label;
        EXPECT_FALSE(page->isBusy());
        // The fields stay as typed.
        EXPECT_EQ(child<QLineEdit>(page, QStringLiteral("username-field"))->text(), attempt.username);
        EXPECT_EQ(child<QLineEdit>(page, QStringLiteral("password-field"))->text(), attempt.password);

        const Rows rows = history();
        if (attempt.note.isEmpty()) {
            // Missing details are turned down before anything is recorded, so the count must not
            // move.
            EXPECT_EQ(rows.size(), recorded) << label;
            continue;
        }
        ASSERT_EQ(rows.size(), ++recorded) << label;
        EXPECT_EQ(rows.last().value(QStringLiteral("notes")).toString(), attempt.note);
        EXPECT_EQ(rows.last().value(QStringLiteral("success")).toLongLong(), 0);
    }
}

TEST_F(SignInTest, ASignInOpensCompanySetupWithoutAProfileAndTheDashboardWithOne)
{
    prepareAdmin(QStringLiteral("owner-pass"));
    // Without a profile first: saveProfile() writes to the database both rounds share, so the
    // order cannot be turned round.
    for (const bool withProfile : {false, true}) {
        if (withProfile)
            saveProfile();
        // Cleared so that the callback found below must come from a setup page built in this
        // round.
        setupCompleted = nullptr;
        LoginPage *page = openLoginPage();
        // User name with blanks around it; Enter in the password field signs in.
        type(page, QStringLiteral("username-field"), QStringLiteral("  ADMIN "));
        QTest::keyClick(child<QLineEdit>(page, QStringLiteral("username-field")), Qt::Key_Return);
        type(page, QStringLiteral("password-field"), QStringLiteral("owner-pass"));
        QTest::keyClick(child<QLineEdit>(page, QStringLiteral("password-field")), Qt::Key_Return);
        settle();

        EXPECT_EQ(topName(), withProfile ? QStringLiteral("dashboard-stub") : QStringLiteral("company-setup-stub"));
        // Depth 1 means the sign-in page was replaced, not covered, so there is no page beneath to
        // go back to.
        EXPECT_EQ(stack->depth(), 1);
        // "  ADMIN " was typed: the blanks around it and the case are ignored, and the session
        // holds the name as the account has it.
        EXPECT_EQ(session->username(), QStringLiteral("admin"));
        EXPECT_EQ(staff->access->localUserId(), session->currentUserId());
        EXPECT_EQ(history().last().value(QStringLiteral("notes")).toString(), QStringLiteral("Login successful"));
        if (!withProfile) {
            EXPECT_TRUE(setupFirstRun);
            ASSERT_TRUE(setupCompleted);
            // Plays the user finishing the setup. The callback the page handed to the route must
            // then put the dashboard in place of the setup page.
            setupCompleted();
            settle();
            EXPECT_EQ(topName(), QStringLiteral("dashboard-stub"));
            EXPECT_EQ(stack->depth(), 1);
        }
        // Ends the session, so that the next round has to sign in by itself.
        session->logout(helper());
    }
}

// The password is right but the company lease is revoked, so the sign-in first succeeds and is
// then taken back. The reconnect answer changes the message but not the result: the user is signed
// out either way.
TEST_F(SignInTest, WithdrawnCompanyAccessSignsTheUserOutAgain)
{
    const qint64 admin = prepareAdmin(QStringLiteral("owner-pass"));
    saveProfile();
    cacheStaffLease(admin, Lease::Revoked);
    const QString why =
        QStringLiteral("Company sign-in expired or access was removed. Contact your administrator to reconnect.");

    for (const bool restored : {false, true}) {
        reconnectRestores = restored;
        // Reset so that the id checked below was passed in this round and is not left over from
        // the previous one.
        reconnectFor = 0;
        LoginPage *page = openLoginPage();
        type(page, QStringLiteral("username-field"), QStringLiteral("admin"));
        type(page, QStringLiteral("password-field"), QStringLiteral("owner-pass"));
        click(page, QStringLiteral("login-button"));
        settle();

        EXPECT_EQ(snack(), QStringLiteral("Login failed: ") +
                               (restored ? QStringLiteral("Company access restored. Sign in to ERP again.") : why));
        EXPECT_EQ(reconnectFor, admin);
        // The notice gives the reason for the sign-out in both rounds, even when the snack bar
        // reports that access was restored.
        EXPECT_EQ(child<QLabel>(page, QStringLiteral("sign-out-notice"))->text(), why);
        EXPECT_FALSE(child<QLabel>(page, QStringLiteral("sign-out-notice"))->isHidden());
        EXPECT_EQ(staff->access->localUserId(), 0);
        EXPECT_FALSE(session->isSignedIn());
        EXPECT_EQ(topName(), QStringLiteral("login-page"));
        EXPECT_FALSE(page->isBusy());
        // The sign-in was recorded and its session closed again.
        const Row last = history().last();
        // The row counts as a success because the password matched, and its logout time shows that
        // the session did not stay open.
        EXPECT_EQ(last.value(QStringLiteral("success")).toLongLong(), 1);
        EXPECT_FALSE(last.value(QStringLiteral("logout_at")).isNull());
    }
}

// Runs against both store kinds. The remembered entry must open the app at start, and must be
// removed when the lease has lapsed or been revoked or when the entry cannot be read.
TEST_P(RememberedSignInTest, TheRememberedAccountOpensTheAppUnlessCompanyAccessWasWithdrawn)
{
    prepareAdmin(QStringLiteral("owner-pass"));
    saveProfile();
    ASSERT_TRUE(session->login(helper(), QStringLiteral("admin"), QStringLiteral("owner-pass")));
    session->setDefaultAccount(true);
    const QString key = QString::fromLatin1(SessionContext::kDefaultAccountKey);
    // Kept as a copy because a refused start removes the entry from the store, and the later
    // rounds need it again.
    const QString entry = secureStore->read(key).value_or(QString());
    ASSERT_FALSE(entry.isEmpty());
    // A new start of the program: no session, the entry still on this computer.
    auto restart = [&] {
        // Clear first, write second: this way the entry is in the store for the next start
        // whatever clearing the session does to it.
        session->clearSessionAfterRestore();
        secureStore->write(key, entry);
    };

    restart();
    openLoginPage();
    EXPECT_EQ(topName(), QStringLiteral("dashboard-stub"));
    EXPECT_EQ(session->username(), QStringLiteral("admin"));

    // Read while the restored session is still signed in; the restart in the loop clears it.
    const qint64 admin = session->currentUserId();
    LoginPage *page = nullptr;
    for (const Lease state : {Lease::Lapsed, Lease::Revoked}) {
        restart();
        // Placed between the restart and the new page, since the page's start is what must find
        // the lease unusable. The helper leaves the staff session cleared, so the start has to
        // load the lease from the cache.
        cacheStaffLease(admin, state);
        page = openLoginPage();
        EXPECT_EQ(topName(), QStringLiteral("login-page"));
        EXPECT_FALSE(session->isSignedIn());
        EXPECT_FALSE(page->isBusy());
        // The entry must be gone, so the next start does not try the same account again. No snack
        // bar appears, as the user did not ask for this sign-in.
        EXPECT_EQ(secureStore->read(key), std::nullopt);
        EXPECT_TRUE(snack().isEmpty());
    }

    // An entry that is not even JSON is dropped without a word.
    secureStore->write(key, QStringLiteral("not json"));
    page = openLoginPage();
    EXPECT_EQ(topName(), QStringLiteral("login-page"));
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(secureStore->read(key), std::nullopt);
    EXPECT_TRUE(snack().isEmpty());
}

// No sign-in is attempted here. The notice must come from the page's own start, which finds the
// revoked lease cached on this installation.
TEST_F(SignInTest, TheLastForcedSignOutIsExplainedAboveTheForm)
{
    prepareAdmin(QStringLiteral("owner-pass"));
    LoginPage *page = openLoginPage();
    EXPECT_TRUE(child<QLabel>(page, QStringLiteral("sign-out-notice"))->isHidden());

    cacheStaffLease(adminId(), Lease::Revoked);
    // A second page is needed because the first had its start before the lease was revoked.
    page = openLoginPage();
    auto *notice = child<QLabel>(page, QStringLiteral("sign-out-notice"));
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(
        notice->text(),
        QStringLiteral("Company sign-in expired or access was removed. Contact your administrator to reconnect."));
}

} // namespace
} // namespace erp::test
