// The user management page driven as an administrator drives it, against the
// real database.
#include "models/users/app_access_policy.h"
#include "pages/dashboard/change_my_password_dialog.h"
#include "pages/settings/settings_page_fixture.h"
#include "pages/settings/user_form_dialog.h"
#include "pages/settings/user_management_page.h"
#include "support/connection_mode_sync.h"
#include "support/drawn_text.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/test_writes.h"
#include "widgets/password_prompt_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace erp::test {
namespace {

// Drives the user management page through mouse clicks and typed text, then checks both what it
// shows and what the user and audit tables hold. A test usually signs in, prepares its rows, opens
// the page in a window and clicks a button found by user id and object name. Answers to dialogs
// are registered before the click that raises them, and flags or the page's snack bar tell the
// test when the answer has run. The shared page pointer follows the window last opened, so a test
// that opens the page twice deletes the first window before opening the next.
class UserManagementPageTest : public SettingsPageFixture {
protected:
    // Returns once the page has stopped loading, so rows must be in the database before this call
    // if the first load is to show them. The window has no parent, which lets TearDown find and
    // delete it; deleting it earlier through page->window() also takes the page along.
    UserManagementPage *open(int width = 1000)
    {
        // Inside a window, as in the dashboard: the page's own dialogs belong
        // to the window and stay usable while the page is disabled.
        auto *window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new UserManagementPage(*session, helper(), nullptr, window);
        layout->addWidget(page);
        window->resize(width, 700);
        window->show();
        EXPECT_TRUE(eventually([this] { return !page->isLoading(); })) << "the users never loaded";
        // Runs the layout and paint work still queued after loading, so that clicks land on
        // widgets in their final place.
        QCoreApplication::processEvents();
        return page;
    }

    // The list row or card of a user.
    QWidget *rowOf(qint64 id) const
    {
        // Only the list on screen: a replaced one waits for its deletion.
        const QWidget *shown = child<QScrollArea>(page, "users-scroll")->widget();
        // Both names are tried because the list builds rows or cards depending on its width, and
        // callers should not have to know which is on screen.
        for (const QString &name : {QStringLiteral("user-row"), QStringLiteral("user-card")})
            for (QWidget *row : shown->findChildren<QWidget *>(name))
                if (row->property("userId").toLongLong() == id)
                    return row;
        // A function returning a pointer cannot use the ASSERT macros, so it records the failure
        // and throws; returning null would crash the caller at its next call.
        ADD_FAILURE() << "No row for user " << id;
        throw MissingChild("row");
    }

    // Register the dialog answer before calling this: a dialog that runs its own event loop would
    // keep the click from returning until something closes it.
    void click(qint64 user, const char *button)
    {
        QTest::mouseClick(child<QAbstractButton>(rowOf(user), button), Qt::LeftButton);
    }

    // Reads the boxes by walking the policy's own key list, so a key added to the policy needs a
    // box named "permission-" plus that key in the form.
    static QSet<QString> ticked(UserFormDialog *dialog)
    {
        QSet<QString> keys;
        for (const QString &key : AppAccessPolicy::permissionKeys())
            if (child<QCheckBox>(dialog, QStringLiteral("permission-") + key)->isChecked())
                keys.insert(key);
        return keys;
    }

    // Turns an expected set into what the form shows, where the dashboard box is ticked whatever
    // is stored: {crm} becomes {crm, dashboard}. The set is taken by value, so the caller's copy
    // stays as it was, and a key already present changes nothing.
    static QSet<QString> withDashboard(QSet<QString> keys)
    {
        keys.insert(QStringLiteral("dashboard"));
        return keys;
    }

    // Answers the login-password dialog with `password`.
    void answerGuard(const QString &password, const QString &action, bool *wrongShown = nullptr)
    {
        // The texts are captured by value because the answer runs after this method has returned.
        // The flag is a bare pointer, so the caller's variable must live until the dialog has been
        // answered.
        onDialog<PasswordPromptDialog>([password, action, wrongShown](PasswordPromptDialog *dialog) {
            QTest::keyClicks(child<QLineEdit>(dialog, "password-field"), password);
            press(dialog, action);
            // With a flag, the password is expected to be refused: the dialog must still be open
            // and marked invalid after the press, and it then has to be cancelled here because
            // nothing else closes it. Without a flag the dialog is left alone after the press.
            if (wrongShown) {
                *wrongShown = dialog->isVisible() && dialog->isInvalidPassword();
                press(dialog, QStringLiteral("CANCEL"));
            }
        });
    }

    // Writes the row straight into the table and returns its id. This allows a role the form does
    // not offer, and leaves the user without permission rows, two states the loading test needs.
    // The full name is derived: "user1" gives "user1 Name".
    qint64 insertUser(const QString &username, const QString &role)
    {
        return erp::test::insert(*db, QStringLiteral("app_users"),
                                 {{QStringLiteral("username"), username},
                                  {QStringLiteral("full_name"), username + QStringLiteral(" Name")},
                                  {QStringLiteral("role"), role},
                                  {QStringLiteral("branch_scope"), QStringLiteral("All Branches")},
                                  {QStringLiteral("password_hash"), QStringLiteral("x")},
                                  {QStringLiteral("password_salt"), QStringLiteral("y")},
                                  {QStringLiteral("is_active"), 1}});
    }

    // Becomes null by itself when the window that owns the page is deleted, so it does not dangle
    // between two calls of open().
    QPointer<UserManagementPage> page;
};

TEST_F(UserManagementPageTest, WithoutThePermissionOnlyTheRefusalShows)
{
    // The signed-out round must come first, since the second one leaves a user logged in.
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "sales user" : "signed out");
        if (signedIn) {
            signInAdmin();
            createUser(QStringLiteral("kavya"), QStringLiteral("Sales"));
            // The admin was needed to create the account; the page has to be built under the sales
            // user's login.
            session->logout(helper());
            ASSERT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("pass1")));
        }
        auto *denied = new UserManagementPage(*session, helper());
        denied->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(child<QLabel>(denied, "user-management-denied")->text(),
                  QStringLiteral("You do not have permission to manage ERP users."));
        // findChild also finds hidden widgets, so a null result proves that the tabs were not
        // built at all, which is stronger than their being out of sight.
        EXPECT_EQ(denied->findChild<QTabWidget *>(), nullptr);
        EXPECT_EQ(denied->findChildren<QAbstractButton *>().size(), 0);
        // This page was made without a window or parent, so the test deletes it itself before the
        // next round.
        delete denied;
    }
}

TEST_F(UserManagementPageTest, TheOwnRowIsMarkedAndItsActionsStayWithTheOwnAccount)
{
    const qint64 admin = signInAdmin();
    const qint64 kavya = createUser(QStringLiteral("kavya"), QStringLiteral("Sales"));
    open();
    EXPECT_EQ(child<QLabel>(rowOf(admin), "user-title")->text(),
              userRow(admin).value(QStringLiteral("full_name")).toString() + QStringLiteral(" • YOU"));
    EXPECT_EQ(child<QLabel>(rowOf(kavya), "user-title")->text(), QStringLiteral("kavya Name"));
    EXPECT_EQ(child<QLabel>(rowOf(kavya), "user-subtitle")->text(),
              QStringLiteral("@kavya • Sales • All Branches • 1 modules"));

    // The whole row is kept for comparison, so a change to any column by a refused action would
    // show.
    const Row before = userRow(admin);
    click(admin, "toggle-active");
    QCoreApplication::processEvents();
    EXPECT_EQ(snack(page), QStringLiteral("You cannot deactivate your own logged-in account."));
    EXPECT_TRUE(snackIsError(page));
    // The refusal comes before the login password is asked for, so no prompt may be open here.
    EXPECT_EQ(shownDialog<PasswordPromptDialog>(), nullptr);
    EXPECT_EQ(userRow(admin), before);

    // Resetting one's own password leads to the dialog for changing it, not to the administrator's
    // reset with its password prompt. The flag proves that this dialog type appeared.
    bool ownDialog = false;
    onDialog<ChangeMyPasswordDialog>([&ownDialog](ChangeMyPasswordDialog *dialog) {
        ownDialog = true;
        press(dialog, QStringLiteral("CANCEL"));
    });
    click(admin, "reset-password");
    QTRY_VERIFY_WITH_TIMEOUT(ownDialog, erp::test::kGenerousWaitMs);
    EXPECT_EQ(userRow(admin), before);
}

TEST_F(UserManagementPageTest, TheFormLoadsTheStoredSetOrTheRoleRecommendation)
{
    // The admin must be signed in before the loop, because the page opened in each round checks
    // the permission of the current user.
    signInAdmin();
    struct Case {
        const char *role;
        QSet<QString> stored;
        const char *shownRole;
        QSet<QString> shown;
    };
    // Owner is not a role the form offers, so it falls back to Sales and the Sales defaults.
    // Account has no stored keys and gets its role's defaults. Manager has one stored key, and
    // that key alone wins over the defaults of the role.
    const Case cases[] = {
        {"Owner", {}, "Sales", withDashboard(AppAccessPolicy::defaultsForRole(QStringLiteral("Sales")))},
        {"Account", {}, "Account", withDashboard(AppAccessPolicy::defaultsForRole(QStringLiteral("Account")))},
        {"Manager", {QStringLiteral("crm")}, "Manager", withDashboard({QStringLiteral("crm")})},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        const qint64 id = insertUser(QStringLiteral("user%1").arg(++n), QString::fromUtf8(c.role));
        for (const QString &key : c.stored)
            erp::test::insert(
                *db, QStringLiteral("app_user_permissions"),
                {{QStringLiteral("user_id"), id}, {QStringLiteral("module_key"), key}, {QStringLiteral("allowed"), 1}});
        // Opened after the inserts, so that the first load already includes this round's user and
        // keys.
        open();
        QSet<QString> shown;
        QString role;
        onDialog<UserFormDialog>([&](UserFormDialog *dialog) {
            shown = ticked(dialog);
            role = child<QComboBox>(dialog, "role")->currentText();
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit ERP User"));
            press(dialog, QStringLiteral("CANCEL"));
        });
        click(id, "edit-user");
        // The role is filled in after the ticked set, so a role that is no longer empty means both
        // values are ready to compare.
        QTRY_VERIFY_WITH_TIMEOUT(!role.isEmpty(), erp::test::kGenerousWaitMs);
        EXPECT_EQ(role, QString::fromUtf8(c.shownRole));
        EXPECT_EQ(shown, c.shown);
        // Closes this round's window before the next open() replaces the page pointer, which would
        // otherwise leave the old window on screen.
        delete page->window();
    }
}

TEST_F(UserManagementPageTest, ARoleChangeLoadsItsSetAndMdLocksTheManagementBoxes)
{
    signInAdmin();
    open();
    bool checked = false;
    onDialog<UserFormDialog>([&checked](UserFormDialog *dialog) {
        auto *role = child<QComboBox>(dialog, "role");
        // A new user's form starts on Sales, which is why the two clicks below have known results:
        // crm begins ticked and loan begins clear.
        EXPECT_EQ(role->currentText(), QStringLiteral("Sales"));
        auto *crm = child<QCheckBox>(dialog, "permission-crm");
        auto *loan = child<QCheckBox>(dialog, "permission-loan");
        // A check box reacts to clicks on its indicator and label, not on the empty space beside
        // them. The centre of a stretched box can miss, so the click goes 5 pixels from the left
        // edge.
        QTest::mouseClick(crm, Qt::LeftButton, {}, QPoint(5, crm->height() / 2));
        QTest::mouseClick(loan, Qt::LeftButton, {}, QPoint(5, loan->height() / 2));
        EXPECT_FALSE(crm->isChecked());
        EXPECT_TRUE(loan->isChecked());
        role->setCurrentText(QStringLiteral("Account"));
        // The set must equal the Account defaults exactly: choosing a role replaces the ticks made
        // by hand and does not merge with them.
        EXPECT_EQ(ticked(dialog), withDashboard(AppAccessPolicy::defaultsForRole(QStringLiteral("Account"))));
        // Account comes first to show the two management boxes free, then MD to show them locked.
        // The dashboard box is locked and ticked for both, and crm stays editable for both.
        for (const char *roleName : {"Account", "MD"}) {
            role->setCurrentText(QString::fromUtf8(roleName));
            const bool md = QString::fromUtf8(roleName) == QLatin1String("MD");
            EXPECT_FALSE(child<QCheckBox>(dialog, "permission-dashboard")->isEnabled());
            EXPECT_TRUE(child<QCheckBox>(dialog, "permission-dashboard")->isChecked());
            EXPECT_EQ(child<QCheckBox>(dialog, "permission-user_management")->isEnabled(), !md);
            EXPECT_EQ(child<QCheckBox>(dialog, "permission-data_management")->isEnabled(), !md);
            EXPECT_TRUE(child<QCheckBox>(dialog, "permission-crm")->isEnabled());
        }
        // The loop ended on MD, so this checks that the locked box is ticked as well as disabled.
        EXPECT_TRUE(child<QCheckBox>(dialog, "permission-user_management")->isChecked());
        // Every box draws its module's whole name, "&" included.
        for (const PermissionModule &module : AppAccessPolicy::modules())
            EXPECT_EQ(drawnText(child<QCheckBox>(dialog, QStringLiteral("permission-") + module.key)), module.label);
        checked = true;
        press(dialog, QStringLiteral("CANCEL"));
    });
    QTest::mouseClick(child<QPushButton>(page, "add-user"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(checked, erp::test::kGenerousWaitMs);
}

TEST_F(UserManagementPageTest, AnEmptyPasswordKeepsTheHashAndATypedOneClearsThePendingChange)
{
    signInAdmin();
    const qint64 kavya = createUser(QStringLiteral("kavya"), QStringLiteral("Sales"));
    // Sets the pending password change that the loop starts from. Without it the first round could
    // not tell a kept flag from one that was never set.
    users().resetAppUserPassword(session->actor(), QStringLiteral("temp1"), kavya);
    open();
    // The empty round must run first: it expects the flag to stay 1, and the typed round then
    // clears it to 0.
    for (const QString &typed : {QString(), QStringLiteral("fresh-pass")}) {
        SCOPED_TRACE(typed.toStdString());
        const Row before = userRow(kavya);
        onDialog<UserFormDialog>([typed](UserFormDialog *dialog) {
            QLineEdit *name = child<QLineEdit>(dialog, "full-name");
            // The field holds the stored name, so it is selected first and the typing replaces it;
            // otherwise the text would be added to the old name.
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Kavya R"));
            QTest::keyClicks(child<QLineEdit>(dialog, "password"), typed);
            press(dialog, QStringLiteral("UPDATE USER"));
        });
        click(kavya, "edit-user");
        QTRY_COMPARE_WITH_TIMEOUT(snack(page), QStringLiteral("User updated."), erp::test::kGenerousWaitMs);
        // Both rounds end with the same message. If the first stayed, the second wait would
        // succeed at once, before its save had run.
        clearSnack(page);
        const Row after = userRow(kavya);
        EXPECT_EQ(after.value(QStringLiteral("full_name")).toString(), QStringLiteral("Kavya R"));
        // Compares two truth values: the hash must be unchanged when nothing was typed and must
        // differ when something was.
        EXPECT_EQ(after.value(QStringLiteral("password_hash")) == before.value(QStringLiteral("password_hash")),
                  typed.isEmpty());
        EXPECT_EQ(after.value(QStringLiteral("must_change_password")).toInt(), typed.isEmpty() ? 1 : 0);
    }
    // A changed hash alone does not show that it belongs to the typed password, so a real login
    // settles it.
    EXPECT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("fresh-pass")));
}

TEST_F(UserManagementPageTest, ARefusedSaveKeepsTheDialogAndWhatWasTyped)
{
    signInAdmin();
    // This manager holds the user management permission, so the page opens for him, but he is not
    // an MD and may not hand out the MD role.
    createUser(QStringLiteral("mohan"), QStringLiteral("Manager"), QStringLiteral("pass1"),
               QStringLiteral("All Branches"), {QStringLiteral("user_management")});
    session->logout(helper());
    ASSERT_TRUE(session->login(helper(), QStringLiteral("mohan"), QStringLiteral("pass1")));
    open();
    const qint64 usersBefore = count(QStringLiteral("SELECT COUNT(*) FROM app_users"));
    bool refused = false;
    onDialog<UserFormDialog>([this, &refused](UserFormDialog *dialog) {
        QTest::keyClicks(child<QLineEdit>(dialog, "full-name"), QStringLiteral("New Boss"));
        QTest::keyClicks(child<QLineEdit>(dialog, "username"), QStringLiteral("newboss"));
        QTest::keyClicks(child<QLineEdit>(dialog, "password"), QStringLiteral("pass1"));
        child<QComboBox>(dialog, "role")->setCurrentText(QStringLiteral("MD"));
        press(dialog, QStringLiteral("CREATE USER"));
        EXPECT_TRUE(dialog->isVisible());
        // The message belongs to the dialog's own snack bar, not the page's, and is read straight
        // after the press, so the save must report its refusal before press() returns.
        EXPECT_EQ(snack(dialog), QStringLiteral("Could not save user: Only an MD user can give the MD role or User "
                                                "Management / Data Management access."));
        EXPECT_TRUE(snackIsError(dialog));
        EXPECT_EQ(child<QLineEdit>(dialog, "full-name")->text(), QStringLiteral("New Boss"));
        EXPECT_EQ(child<QLineEdit>(dialog, "password")->text(), QStringLiteral("pass1"));
        // Back to a role a manager may give: the same dialog saves.
        child<QComboBox>(dialog, "role")->setCurrentText(QStringLiteral("Sales"));
        press(dialog, QStringLiteral("CREATE USER"));
        refused = true;
    });
    QTest::mouseClick(child<QPushButton>(page, "add-user"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(refused, erp::test::kGenerousWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(snack(page), QStringLiteral("User created."), erp::test::kGenerousWaitMs);
    // One more user after two presses of the button: the refused attempt left no row behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_users")), usersBefore + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_users WHERE username = 'newboss' AND role = 'Sales'")), 1);
}

TEST_F(UserManagementPageTest, TheLastActiveMdStaysMdAndActive)
{
    const qint64 admin = signInAdmin();
    // A second account is needed because the page refuses to deactivate one's own account before
    // the last-MD rule is reached. The admin can test the role change, but someone else must try
    // the deactivation.
    createUser(QStringLiteral("mohan"), QStringLiteral("Manager"), QStringLiteral("pass1"),
               QStringLiteral("All Branches"), {QStringLiteral("user_management")});
    open();
    onDialog<UserFormDialog>([](UserFormDialog *dialog) {
        child<QComboBox>(dialog, "role")->setCurrentText(QStringLiteral("CEO"));
        press(dialog, QStringLiteral("UPDATE USER"));
        EXPECT_EQ(snack(dialog), QStringLiteral("Could not save user: At least one active MD user must remain."));
        // The refused save leaves the dialog open, so it has to be cancelled for the wait below to
        // end.
        press(dialog, QStringLiteral("CANCEL"));
    });
    click(admin, "edit-user");
    QTRY_VERIFY_WITH_TIMEOUT(shownDialog<UserFormDialog>() == nullptr, erp::test::kGenerousWaitMs);
    EXPECT_EQ(userRow(admin).value(QStringLiteral("role")).toString(), QStringLiteral("MD"));
    // The page was opened under the admin's login, so it goes before the session changes user.
    delete page->window();

    session->logout(helper());
    ASSERT_TRUE(session->login(helper(), QStringLiteral("mohan"), QStringLiteral("pass1")));
    open();
    // The prompt asks for the password of whoever is logged in, here mohan's, not that of the
    // account being changed.
    answerGuard(QStringLiteral("pass1"), QStringLiteral("DEACTIVATE"));
    click(admin, "toggle-active");
    QTRY_COMPARE_WITH_TIMEOUT(snack(page),
                              QStringLiteral("Could not update user: The last active MD user cannot be deactivated."),
                              erp::test::kGenerousWaitMs);
    EXPECT_EQ(userRow(admin).value(QStringLiteral("is_active")).toInt(), 1);
}

TEST_F(UserManagementPageTest, APasswordResetNeedsTheLoginPasswordAndTwoMatchingEntries)
{
    signInAdmin();
    const qint64 kavya = createUser(QStringLiteral("kavya"), QStringLiteral("Sales"));
    open();
    const Row before = userRow(kavya);
    // Taken before the first attempt, so that neither the wrong login password nor the mismatched
    // entries can add an audit row unnoticed.
    const qint64 audits = count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit"));

    bool wrongShown = false;
    answerGuard(QStringLiteral("not-mine"), QStringLiteral("CONTINUE"), &wrongShown);
    click(kavya, "reset-password");
    QTRY_VERIFY_WITH_TIMEOUT(wrongShown, erp::test::kGenerousWaitMs);
    // Lets pending events run out first, so a follow-up dialog that opens late would be caught by
    // the next check.
    ASSERT_TRUE(drainEvents());
    EXPECT_EQ(shownDialog<QDialog>(QStringLiteral("set-new-password-dialog")), nullptr);
    EXPECT_EQ(userRow(kavya), before);

    answerGuard(QStringLiteral("admin-pass"), QStringLiteral("CONTINUE"));
    // Two answers are registered before one click: the prompt comes first and this dialog follows
    // it. It is looked up by object name because the plain QDialog type would fit other dialogs
    // too.
    onDialog<QDialog>(
        [](QDialog *dialog) {
            QTest::keyClicks(child<QLineEdit>(dialog, "new-password"), QStringLiteral("abcd"));
            QTest::keyClicks(child<QLineEdit>(dialog, "confirm-password"), QStringLiteral("abce"));
            press(dialog, QStringLiteral("RESET PASSWORD"));
        },
        QStringLiteral("set-new-password-dialog"));
    click(kavya, "reset-password");
    QTRY_COMPARE_WITH_TIMEOUT(snack(page), QStringLiteral("Passwords do not match."), erp::test::kGenerousWaitMs);
    EXPECT_EQ(userRow(kavya), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit")), audits);

    answerGuard(QStringLiteral("admin-pass"), QStringLiteral("CONTINUE"));
    onDialog<QDialog>(
        [](QDialog *dialog) {
            QTest::keyClicks(child<QLineEdit>(dialog, "new-password"), QStringLiteral("abcd"));
            QTest::keyClicks(child<QLineEdit>(dialog, "confirm-password"), QStringLiteral("abcd"));
            press(dialog, QStringLiteral("RESET PASSWORD"));
        },
        QStringLiteral("set-new-password-dialog"));
    click(kavya, "reset-password");
    QTRY_COMPARE_WITH_TIMEOUT(snack(page), QStringLiteral("Password reset successfully."), erp::test::kGenerousWaitMs);
    // A password set by someone else has to be changed by its user, so the successful reset raises
    // the flag.
    EXPECT_EQ(userRow(kavya).value(QStringLiteral("must_change_password")).toInt(), 1);
    // The new audit row shows at once.
    ASSERT_FALSE(page->securityAudit().isEmpty());
    // The audit list has the newest entry first, so the reset just made must lead it without the
    // page being opened again.
    EXPECT_EQ(page->securityAudit().first().value(QStringLiteral("action")).toString(),
              QStringLiteral("RESET_PASSWORD"));
    EXPECT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("abcd")));
}

TEST_F(UserManagementPageTest, HistoryAndAuditShowTheNewest150AndAnActorlessRowAsSystem)
{
    signInAdmin();
    // Odd numbers are successes and even ones failures. All 200 share one login time, so the order
    // expected below cannot come from the time alone and must follow the order of insertion.
    db->transaction([](Transaction &txn) {
        for (int i = 0; i < 200; ++i)
            txn.insert(QStringLiteral("app_login_history"),
                       {{QStringLiteral("username"), QStringLiteral("user%1").arg(i)},
                        {QStringLiteral("success"), i % 2},
                        {QStringLiteral("login_at"), QStringLiteral("2026-05-02T10:15:00.000")},
                        {QStringLiteral("notes"), QString()}});
        // No actor is given for this row, which is what makes the list print SYSTEM in its place.
        txn.insert(QStringLiteral("app_security_audit"),
                   {{QStringLiteral("action"), QStringLiteral("SET_INITIAL_PASSWORD")},
                    {QStringLiteral("created_at"), QStringLiteral("2026-05-02T10:15:00.000")},
                    {QStringLiteral("details"), QStringLiteral("Initial password set")}});
    });
    open();
    auto *history = child<QTreeWidget>(page, "login-history-list");
    ASSERT_EQ(history->topLevelItemCount(), 150);
    EXPECT_EQ(history->topLevelItem(0)->text(0), QStringLiteral("user199 • SUCCESS\n02-05-2026 10:15"));
    // With 150 of 200 shown, newest first, the last item is 199 - 149 = 50, an even number and so
    // a failure. Only the first line of the item is compared here.
    EXPECT_EQ(history->topLevelItem(149)->text(0).section(QLatin1Char('\n'), 0, 0), QStringLiteral("user50 • FAILED"));
    auto *audit = child<QTreeWidget>(page, "audit-list");
    ASSERT_GE(audit->topLevelItemCount(), 1);
    EXPECT_EQ(audit->topLevelItem(0)->text(0),
              QStringLiteral("SET_INITIAL_PASSWORD • SYSTEM\n02-05-2026 10:15 • Initial password set"));
}

TEST_F(UserManagementPageTest, CloudStaffAccessShowsOnlyInCompanyServerMode)
{
    signInAdmin();
    ConnectionModeSync sync(helper(), *session);
    session->setSyncController(&sync.controller());
    for (const bool cloud : {false, true}) {
        SCOPED_TRACE(cloud ? "company server" : "local only");
        // The mode is chosen before the page is built, so the check covers how a fresh page starts
        // in that mode.
        sync.choose(cloud);
        open();
        EXPECT_EQ(child<QToolButton>(page, "cloud-staff-access")->isVisible(), cloud);
        // The refresh button serves as the control: it is visible in both modes, so a hidden cloud
        // button is not just the result of a hidden page.
        EXPECT_TRUE(child<QToolButton>(page, "refresh-users")->isVisible());
        delete page->window();
    }
    // The controller belongs to the local sync object, which ends with this test while the session
    // lives on, so the session must let go of it first.
    session->setSyncController(nullptr);
}

TEST_F(UserManagementPageTest, UsersAreCardsBelow700AndRowsFrom700)
{
    const qint64 admin = signInAdmin();
    open();
    auto *scroll = child<QScrollArea>(page, "users-scroll");
    // Crosses the limit in both directions, since the switch back from rows to cards has to work
    // as well.
    for (const int wanted : {699, 700, 699}) {
        SCOPED_TRACE(wanted);
        // The page's width that gives the list exactly `wanted`.
        for (int attempt = 0; attempt < 3 && scroll->viewport()->width() != wanted; ++attempt) {
            // Shifts the window by the difference still missing: a window of 1000 with a viewport
            // of 950 goes to 1000 + 699 - 950 = 749. A scroll bar that comes or goes can change
            // the viewport again, hence up to three attempts.
            page->window()->resize(page->window()->width() + wanted - scroll->viewport()->width(),
                                   page->window()->height());
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(scroll->viewport()->width(), wanted);
        QTRY_COMPARE_WITH_TIMEOUT(page->isWide(), wanted >= 700, erp::test::kGenerousWaitMs);
        // The replaced list is still a child of the page until its deferred deletion runs. Without
        // this the search for cards below would find the old ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QWidget *row = rowOf(admin);
        EXPECT_EQ(row->objectName(), wanted >= 700 ? QStringLiteral("user-row") : QStringLiteral("user-card"));
        // Searches the whole page, so the wide layout must leave no card behind and the narrow one
        // must have at least one.
        EXPECT_EQ(page->findChildren<QWidget *>(QStringLiteral("user-card")).isEmpty(), wanted >= 700);
    }
}

} // namespace
} // namespace erp::test
