/*
 * Runs the sign-in page against a database whose administrator has no password yet, and checks
 * what the user sees together with what reaches the session and the app_users row. The tests fill
 * in the two password fields by object name, submit, and then read the page stack, the snack
 * message and the session. Page and assertions share the fixture's session, stack, store and
 * database, so a login or row change made directly in a test alters what the page meets next.
 * Where a submit is expected to change page or save, settle() has to run before the result is
 * read.
 */
#include "login_fixture.h"
#include "support/test_writes.h"

#include "pages/login/first_run_administrator.h"
#include "pages/login/first_run_password_step.h"
#include "pages/settings/company_setup_page.h"
#include "support/find_child.h"
#include "utils/erp_error.h"

#include <QApplication>

namespace erp::test {
namespace {

using FirstRunTest = LoginPageTest;

TEST_F(FirstRunTest, TheInstallerChoosesTheAdministratorPasswordAndContinuesToCompanySetup)
{
    LoginPage *page = openLoginPage();
    ASSERT_TRUE(page->isChoosingFirstPassword());
    EXPECT_FALSE(page->isBusy());
    // No built-in password opens the seeded account.
    for (const QString &guess : {QStringLiteral("admin"), QStringLiteral(""), QStringLiteral("password")})
        EXPECT_FALSE(session->login(helper(), QStringLiteral("admin"), guess));

    // One pair of entries the form must turn down, with the exact message it must show.
    struct Refused {
        QString password;
        QString confirmation;
        QString message;
    };
    // The length rule is met from below: "abc" has 3 characters against a minimum of 4, and two
    // empty fields match each other yet still fail on length. The last pair differs only by a
    // trailing space, so it holds the form to comparing the text untrimmed.
    const Refused refusals[] = {
        {QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("Password must contain at least 4 characters.")},
        {QString(), QString(), QStringLiteral("Password must contain at least 4 characters.")},
        {QStringLiteral("secret-one"), QStringLiteral("secret-two"), QStringLiteral("Passwords do not match.")},
        {QStringLiteral("secret-one"), QStringLiteral("secret-one "), QStringLiteral("Passwords do not match.")},
    };
    // The same page takes all the pairs in turn, so a refusal must also leave the form usable for
    // the next attempt.
    for (const Refused &refused : refusals) {
        type(page, QStringLiteral("new-password-field"), refused.password);
        type(page, QStringLiteral("confirm-password-field"), refused.confirmation);
        click(page, QStringLiteral("save-password-button"));
        EXPECT_EQ(snack(), refused.message) << refused.password.toStdString();
        EXPECT_TRUE(page->isChoosingFirstPassword());
        EXPECT_EQ(topName(), QStringLiteral("login-page"));
        // The hash must still be empty after a refusal, otherwise a rejected pair would already
        // have ended the first run.
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT password_hash FROM app_users WHERE id = ?"), {adminId()})
                        .toString()
                        .isEmpty());
    }

    type(page, QStringLiteral("new-password-field"), QStringLiteral("Chosen 1st"));
    type(page, QStringLiteral("confirm-password-field"), QStringLiteral("Chosen 1st"));
    // Return in the confirmation field submits the form, a second way in besides the save button
    // used above.
    QTest::keyClick(test::child<QLineEdit>(page, "confirm-password-field"), Qt::Key_Return);
    settle();

    // Signed in with the chosen password, and on to the first-run company setup.
    EXPECT_EQ(topName(), QStringLiteral("company-setup-stub"));
    // A depth of 1 means company setup replaced the sign-in page instead of covering it, so there
    // is no first-password form to go back to.
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_TRUE(setupFirstRun);
    EXPECT_EQ(session->username(), QStringLiteral("admin"));
    EXPECT_FALSE(session->mustChangePassword());

    const Row admin = db().rawQuery(QStringLiteral("SELECT * FROM app_users WHERE id = ?"), {adminId()}).first();
    const QString hash = admin.value(QStringLiteral("password_hash")).toString();
    EXPECT_TRUE(hash.startsWith(QStringLiteral("pbkdf2-sha256$"))) << hash.toStdString();
    // A fragment of the chosen password is enough to show that its plain text did not end up in
    // the stored value.
    EXPECT_FALSE(hash.contains(QStringLiteral("Chosen")));
    EXPECT_FALSE(admin.value(QStringLiteral("password_salt")).toString().isEmpty());
    EXPECT_EQ(admin.value(QStringLiteral("must_change_password")).toLongLong(), 0);
    const Rows signIns = history();
    // The refused pairs in the loop add no rows: 3 guesses + 1 sign-in = 4.
    ASSERT_EQ(signIns.size(), 4); // the three guesses above and this sign-in
    EXPECT_EQ(signIns.last().value(QStringLiteral("success")).toLongLong(), 1);

    // Saving the company leads to the dashboard.
    ASSERT_TRUE(setupCompleted);
    // The stub page never finishes by itself, so the test calls the completion callback that the
    // sign-in page handed to the route.
    setupCompleted();
    settle();
    EXPECT_EQ(topName(), QStringLiteral("dashboard-stub"));
    EXPECT_EQ(stack->depth(), 1);

    // Later starts show the ordinary form, and the password keeps working.
    session->logout(helper());
    LoginPage *again = openLoginPage();
    EXPECT_FALSE(again->isChoosingFirstPassword());
    EXPECT_TRUE(session->login(helper(), QStringLiteral("admin"), QStringLiteral("Chosen 1st")));
}

TEST_F(FirstRunTest, WithoutASecretServiceTheAdministratorWorksRightAfterChoosingThePassword)
{
    // A fresh computer with no desktop password store at all.
    store->setAvailable(false);
    LoginPage *page = openLoginPage();
    ASSERT_TRUE(page->isChoosingFirstPassword());
    type(page, QStringLiteral("new-password-field"), QStringLiteral("Chosen 1st"));
    type(page, QStringLiteral("confirm-password-field"), QStringLiteral("Chosen 1st"));
    QTest::keyClick(test::child<QLineEdit>(page, "confirm-password-field"), Qt::Key_Return);
    settle();

    EXPECT_EQ(topName(), QStringLiteral("company-setup-stub"));
    const qint64 admin = session->currentUserId();
    ASSERT_GT(admin, 0);
    EXPECT_EQ(staff->access->localUserId(), admin);
    EXPECT_FALSE(staff->access->failed());
    EXPECT_TRUE(staff->access->allowsUser(admin));
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(session->permissions().isEmpty());
    for (const QString &key : session->permissions())
        EXPECT_TRUE(session->canAccess(key)) << key.toStdString();
    EXPECT_TRUE(session->actor().accessAllowed);

    // Remembering the account needs the store: that alone refuses, in words.
    QString refusal;
    // Caught by hand because the wording matters, not just the type. If nothing is thrown, refusal
    // stays empty and the comparison fails.
    try {
        session->setDefaultAccount(true);
    } catch (const ErpError &error) {
        refusal = error.toString();
    }
    EXPECT_EQ(refusal, QStringLiteral("Bad state: This account cannot be remembered: this computer has no secure "
                                      "password store available."));
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_TRUE(session->actor().accessAllowed);
    // The failed attempt must not leave a partial entry behind.
    EXPECT_TRUE(store->entries().isEmpty());
}

TEST_F(FirstRunTest, CompanySetupAfterThePasswordHasTheBusinessNameFocusedForTyping)
{
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus checks below depend on this wait.
    stack->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(stack.get()));
    // The real company setup page after the first password.
    LoginPage::Routes withSetup = routes();
    // Only this route is swapped; the others stay as the fixture supplies them. The completion
    // callback is moved on into the real page.
    withSetup.companySetup = [this](bool firstRun, std::function<void()> onCompleted) -> QWidget * {
        return new CompanySetupPage(*session, firstRun, std::move(onCompleted));
    };
    auto *page = new LoginPage(stack.get(), *session, withSetup, reconnect());
    stack->replaceAll(page);
    settle();
    ASSERT_TRUE(page->isChoosingFirstPassword());

    type(page, QStringLiteral("new-password-field"), QStringLiteral("Chosen 1st"));
    type(page, QStringLiteral("confirm-password-field"), QStringLiteral("Chosen 1st"));
    QTest::keyClick(test::child<QLineEdit>(page, "confirm-password-field"), Qt::Key_Return);
    settle();
    ASSERT_EQ(topName(), QStringLiteral("company-setup-page"));

    auto *businessName = test::child<QLineEdit>(stack->top(), "business_name-edit");
    ASSERT_NE(businessName, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), businessName);
    // What the installer types next lands in the business name.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Keys go to whichever widget holds the focus, not to businessName directly, so the text
    // arriving there confirms the focus.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ravi Stores"));
    EXPECT_EQ(businessName->text(), QStringLiteral("Ravi Stores"));
}

TEST_F(FirstRunTest, AnAccountWithoutPasswordCannotBeClaimedOnceSomebodyCanSignIn)
{
    const qint64 admin = prepareAdmin(QStringLiteral("owner-pass"));
    // Creating the second account needs a signed-in actor, so the administrator signs in first.
    ASSERT_TRUE(session->login(helper(), QStringLiteral("admin"), QStringLiteral("owner-pass")));
    const qint64 second =
        users().saveAppUser(session->actor(), std::nullopt, QStringLiteral("second"), QStringLiteral("Second Owner"),
                            QStringLiteral("MD"), QStringLiteral("All Branches"), QStringLiteral("second-pass"), {});
    session->logout(helper());
    // An MD account whose password was lost from the row.
    erp::test::execute(db(), QStringLiteral("UPDATE app_users SET password_hash = '' WHERE id = ?"), {admin});

    // The administrator's row again has an empty hash, just as on a fresh start, but "second" can
    // sign in, and that alone must keep the first run closed.
    EXPECT_FALSE(FirstRunAdministrator::pending(helper()).has_value());
    LoginPage *page = openLoginPage();
    EXPECT_FALSE(page->isChoosingFirstPassword());

    // And the store itself refuses a second first password.
    EXPECT_THROW(
        FirstRunAdministrator::setPassword(helper(), {second, QStringLiteral("second")}, QStringLiteral("takeover")),
        StateError);
    // The old password still working shows that the refused call did not overwrite it with
    // "takeover".
    EXPECT_TRUE(session->login(helper(), QStringLiteral("second"), QStringLiteral("second-pass")));
}

TEST_F(FirstRunTest, PasswordSetMeanwhileSendsTheInstallerToTheSignInForm)
{
    // The page must open before the password is set elsewhere; opened afterwards, it would not
    // offer the first-password form at all.
    LoginPage *page = openLoginPage();
    ASSERT_TRUE(page->isChoosingFirstPassword());
    // Another copy of the program finished the first run first.
    prepareAdmin(QStringLiteral("elsewhere"));

    // Both entries are equal and 8 characters long, so they pass the form's own checks and the
    // refusal comes from the attempt to save.
    type(page, QStringLiteral("new-password-field"), QStringLiteral("mine-too"));
    type(page, QStringLiteral("confirm-password-field"), QStringLiteral("mine-too"));
    click(page, QStringLiteral("save-password-button"));
    settle();

    EXPECT_EQ(snack(), QStringLiteral("Could not save the password: Bad state: This account already has a password."));
    // The failure moves this same page over to the ordinary form and frees it for input, without
    // signing anybody in.
    EXPECT_FALSE(page->isChoosingFirstPassword());
    EXPECT_FALSE(page->isBusy());
    EXPECT_FALSE(session->isSignedIn());
    // The password set first wins; "mine-too" must not have replaced it.
    EXPECT_TRUE(session->login(helper(), QStringLiteral("admin"), QStringLiteral("elsewhere")));
}

} // namespace
} // namespace erp::test
