/*
 * Checks the dialogs that ask for the signed-in user's password before an invoice edit, a
 * cancellation or another protected action. Each test hands its steps to whenDialogOpens and then
 * calls a guard, which blocks while its dialog is open. A polling timer finds the dialog, runs the
 * steps inside its event loop and closes it if they did not. The guard's boolean answer is checked
 * after that. All tests share a fixture with a test database, a signed-in administrator and a
 * second user, clerk.
 */
#include "database/database_helper.h"
#include "database/users/user_store.h"
#include "support/find_child.h"
#include "support/test_session.h"
#include "widgets/cancellation_authorization_dialog.h"
#include "widgets/cancellation_guard.h"
#include "widgets/form_input_policy.h"
#include "widgets/invoice_edit_guard.h"
#include "widgets/password_action_guard.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace erp {
namespace {

// A shown screen on the test's own database, with the administrator signed
// in and a second user whose password must never unlock the guards.
class GuardTest : public ::testing::Test {
protected:
    // The order matters: the administrator needs a password before logging in, and creating the
    // clerk needs the actor of a signed-in session. The iteration setting is in place before the
    // first password is stored.
    void SetUp() override
    {
        qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000");
        session = test::makeSession();
        DatabaseHelper &helper = DatabaseHelper::instance();
        const qint64 admin =
            helper.database().scalar(QStringLiteral("SELECT id FROM app_users WHERE username = 'admin'")).toLongLong();
        UserStore users(helper.database());
        users.setInitialAppUserPassword(admin, QStringLiteral("owner-pass"));
        ASSERT_TRUE(session->login(helper, QStringLiteral("admin"), QStringLiteral("owner-pass")));
        users.saveAppUser(session->actor(), std::nullopt, QStringLiteral("clerk"), QStringLiteral("Clerk"),
                          QStringLiteral("Sales"), QStringLiteral("All Branches"), QStringLiteral("clerk-pass"), {});
        screen.resize(600, 400);
        screen.show();
    }

    // The timer may still be running if no dialog ever opened, so it is stopped first. The session
    // is released before the database is closed, and the environment variable is removed so that
    // it does not reach later tests.
    void TearDown() override
    {
        m_poll.stop();
        session.reset();
        DatabaseHelper::instance().closeDatabase();
        qunsetenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS");
    }

    // Runs `steps` on the modal dialog once it is open; a dialog the steps
    // leave open is cancelled so that a failing test never hangs.
    void whenDialogOpens(std::function<void(QDialog *)> steps)
    {
        // Cleared on every call, so dialogSeen speaks only for the latest set of steps.
        dialogSeen = false;
        m_steps = std::move(steps);
        // Drops the connection from an earlier call. Otherwise each tick would run the handler
        // once for every call made so far.
        m_poll.disconnect();
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // No dialog is open yet, so the timer keeps running and looks again 5 ms later.
            if (!dialog)
                return;
            // Stopped before the steps run, because they may process events and a further tick
            // would start them a second time.
            m_poll.stop();
            dialogSeen = true;
            m_steps(dialog);
            // Closing the dialog here ends its event loop and lets the blocked guard return. This
            // also covers steps cut short by a fatal assertion, which leaves only the steps' own
            // lambda.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                dialog->done(QDialog::Rejected);
            }
        });
        m_poll.start();
    }

    // Compares the whole label, including case. A missing button is reported here, so press only
    // has to skip the null.
    static QPushButton *button(QDialog *dialog, const QString &text)
    {
        for (QPushButton *candidate : dialog->findChildren<QPushButton *>()) {
            if (candidate->text() == text)
                return candidate;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    static void press(QDialog *dialog, const QString &text)
    {
        if (QPushButton *found = button(dialog, text)) {
            // The search also finds hidden buttons, such as those of a dialog step not on display,
            // so a press has to be on one the user could see.
            EXPECT_TRUE(found->isVisible()) << text.toStdString();
            QTest::mouseClick(found, Qt::LeftButton);
        }
    }

    static QLineEdit *field(QDialog *dialog)
    {
        return dialog->findChild<QLineEdit *>(QStringLiteral("password-field"));
    }
    // Looks at whether the label is visible, not at its text. It is also false once the dialog
    // itself is closed.
    static bool errorShown(QDialog *dialog) { return test::child<QLabel>(dialog, "password-error")->isVisible(); }
    static QString title(QDialog *dialog) { return test::child<QLabel>(dialog, "dialog-title")->text(); }

    std::unique_ptr<SessionContext> session;
    QWidget screen;
    bool dialogSeen = false;

private:
    QTimer m_poll;
    std::function<void(QDialog *)> m_steps;
};

// The password has to match exactly: one trailing space or a change of case is enough for a
// refusal, and so is another user's valid password.
TEST_F(GuardTest, ThePasswordActionGuardOpensOnlyForTheSignedInUsersOwnPassword)
{
    whenDialogOpens([](QDialog *dialog) {
        EXPECT_EQ(title(dialog), QStringLiteral("Restore Database"));
        EXPECT_EQ(test::child<QLabel>(dialog, "dialog-message")->text(),
                  QStringLiteral("The current data will be replaced."));
        EXPECT_FALSE(errorShown(dialog));

        // Another user's password and a near miss are refused; the error stays
        // while typing goes on and the typed text is kept.
        for (const QString &wrong :
             {QStringLiteral("clerk-pass"), QStringLiteral("owner-pass "), QStringLiteral("OWNER-PASS")}) {
            // A refused password stays in the field, so it is cleared before the next one is
            // typed.
            field(dialog)->clear();
            QTest::keyClicks(field(dialog), wrong);
            press(dialog, QStringLiteral("RESTORE DATABASE"));
            EXPECT_TRUE(dialog->isVisible()) << wrong.toStdString();
            EXPECT_TRUE(errorShown(dialog));
            EXPECT_EQ(field(dialog)->text(), wrong);
        }
        // In this dialog the error remains while the text is edited. The cancellation dialog
        // behaves differently and hides it at the next keystroke.
        QTest::keyClick(field(dialog), Qt::Key_Backspace);
        EXPECT_TRUE(errorShown(dialog));

        // Neither Escape nor the window's close request ends it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        // With Escape and close() both ignored, the ways out used here are the right password and
        // CANCEL.
        dialog->close();
        EXPECT_TRUE(dialog->isVisible());

        field(dialog)->clear();
        QTest::keyClicks(field(dialog), QStringLiteral("owner-pass"));
        QTest::keyClick(field(dialog), Qt::Key_Return);
    });
    EXPECT_TRUE(PasswordActionGuard::authorize(*session, &screen, QStringLiteral("RESTORE DATABASE"),
                                               QStringLiteral("The current data will be replaced."),
                                               QStringLiteral("Restore Database")));
    // The expectations inside the steps run only if a dialog opened, so this makes sure that they
    // did.
    EXPECT_TRUE(dialogSeen);

    // The password is right but CANCEL is pressed, so the guard must still answer false.
    whenDialogOpens([](QDialog *dialog) {
        QTest::keyClicks(field(dialog), QStringLiteral("owner-pass"));
        press(dialog, QStringLiteral("CANCEL"));
    });
    EXPECT_FALSE(PasswordActionGuard::authorize(*session, &screen, QStringLiteral("DEACTIVATE"),
                                                QStringLiteral("Deactivate?"), QStringLiteral("Deactivate User")));
}

// After logout there is no user to compare with. The password that worked a moment ago, the
// clerk's and an empty one are all refused, and the dialog stays open until CANCEL.
TEST_F(GuardTest, NothingUnlocksWhileNobodyIsSignedIn)
{
    session->logout(DatabaseHelper::instance());
    whenDialogOpens([](QDialog *dialog) {
        for (const QString &typed : {QStringLiteral("owner-pass"), QStringLiteral("clerk-pass"), QString()}) {
            field(dialog)->clear();
            QTest::keyClicks(field(dialog), typed);
            press(dialog, QStringLiteral("UNLOCK EDIT"));
            EXPECT_TRUE(dialog->isVisible());
        }
        press(dialog, QStringLiteral("CANCEL"));
    });
    EXPECT_FALSE(InvoiceEditGuard::authorize(*session, &screen));
    EXPECT_TRUE(dialogSeen);
}

// The wrong and the right password are entered in the same dialog, which shows that one refusal
// does not block a later correct try.
TEST_F(GuardTest, TheInvoiceEditGuardUnlocksWithTheOwnPassword)
{
    whenDialogOpens([](QDialog *dialog) {
        EXPECT_EQ(title(dialog), QStringLiteral("Edit Invoice Details"));
        QTest::keyClicks(field(dialog), QStringLiteral("clerk-pass"));
        press(dialog, QStringLiteral("UNLOCK EDIT"));
        EXPECT_TRUE(errorShown(dialog));
        field(dialog)->clear();
        QTest::keyClicks(field(dialog), QStringLiteral("owner-pass"));
        press(dialog, QStringLiteral("UNLOCK EDIT"));
    });
    EXPECT_TRUE(InvoiceEditGuard::authorize(*session, &screen));
}

// The dialog has two steps: an explanation with KEEP and CONTINUE, then the password with BACK and
// CONFIRM CANCELLATION.
TEST_F(GuardTest, TheCancellationGuardExplainsFirstThenAsksForThePassword)
{
    whenDialogOpens([](QDialog *dialog) {
        EXPECT_EQ(title(dialog), QStringLiteral("Cancel Service Invoice"));
        // The description "invoice GST-00012" is placed in the sentence. The extra message is
        // passed with spaces around it and appears trimmed, after a blank line.
        EXPECT_EQ(test::child<QLabel>(dialog, "confirmation-text")->text(),
                  QStringLiteral("Cancel invoice GST-00012? The record will remain in history and cannot be used for "
                                 "further editing or payments.\n\nStock will be returned."));
        // The password field already exists in the first step but is hidden.
        EXPECT_FALSE(field(dialog)->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());

        press(dialog, QStringLiteral("CONTINUE"));
        QCoreApplication::processEvents();
        EXPECT_EQ(title(dialog), QStringLiteral("Enter Login Password"));
        EXPECT_TRUE(field(dialog)->isVisible());

        // A wrong password shows the error until the next keystroke.
        QTest::keyClicks(field(dialog), QStringLiteral("clerk-pass"));
        press(dialog, QStringLiteral("CONFIRM CANCELLATION"));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(errorShown(dialog));
        EXPECT_EQ(field(dialog)->text(), QStringLiteral("clerk-pass"));
        // Shortens the text to "clerk-pas", which is still wrong, so the Return below brings the
        // error back.
        QTest::keyClick(field(dialog), Qt::Key_Backspace);
        EXPECT_FALSE(errorShown(dialog));

        // BACK and CONTINUE again: empty field, no error.
        QTest::keyClick(field(dialog), Qt::Key_Return);
        EXPECT_TRUE(errorShown(dialog));
        press(dialog, QStringLiteral("BACK"));
        EXPECT_EQ(title(dialog), QStringLiteral("Cancel Service Invoice"));
        press(dialog, QStringLiteral("CONTINUE"));
        // Going back discards both the typed text and the error, so a second visit starts clean.
        EXPECT_TRUE(field(dialog)->text().isEmpty());
        EXPECT_FALSE(errorShown(dialog));

        QTest::keyClicks(field(dialog), QStringLiteral("owner-pass"));
        press(dialog, QStringLiteral("CONFIRM CANCELLATION"));
    });
    EXPECT_TRUE(CancellationGuard::confirmAndAuthorize(*session, &screen, QStringLiteral("invoice GST-00012"),
                                                       QStringLiteral("Cancel Service Invoice"),
                                                       QStringLiteral("  Stock will be returned.  ")));

    // KEEP in the first step declines before any password is asked for. This call also leaves out
    // the optional extra message.
    whenDialogOpens([](QDialog *dialog) { press(dialog, QStringLiteral("KEEP")); });
    EXPECT_FALSE(CancellationGuard::confirmAndAuthorize(*session, &screen, QStringLiteral("bill BILL-00001"),
                                                        QStringLiteral("Cancel Sales Bill")));
}

// Goes through both steps by keyboard alone, sending keys to whichever widget has the focus, so a
// wrong focus order fails the test.
TEST_F(GuardTest, TheCancellationIsConfirmedWithTabEnterAndTheTypedPassword)
{
    struct Case {
        const char *name;
        QString password;
        bool authorized;
    };
    for (const Case &c : {Case{"own password", QStringLiteral("owner-pass"), true},
                          Case{"another user's password", QStringLiteral("clerk-pass"), false}}) {
        SCOPED_TRACE(c.name);
        // As in the program, whose page stack installs the policy.
        FormInputPolicy::install();
        // Capturing c by reference works because the steps run during the guard call in this same
        // pass of the loop.
        whenDialogOpens([&c](QDialog *dialog) {
            // Qt reports a focus widget only while one of its windows is active.
            dialog->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            // Tab to CONTINUE and Enter; the password field takes the keys next.
            for (int i = 0; i < 6 && QApplication::focusWidget() != button(dialog, QStringLiteral("CONTINUE")); ++i)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Tab);
            // The loop above gives up after 6 Tabs, so this tells whether CONTINUE was reached at
            // all.
            ASSERT_EQ(QApplication::focusWidget(), button(dialog, QStringLiteral("CONTINUE")));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
            // Moving to the second step has to put the focus in the password field without another
            // Tab.
            ASSERT_EQ(QApplication::focusWidget(), field(dialog));
            QTest::keyClicks(QApplication::focusWidget(), c.password);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // The right password closes the dialog, which hides the error label with it. The
            // clerk's password leaves both on display.
            EXPECT_EQ(dialog->isVisible(), !c.authorized);
            EXPECT_EQ(errorShown(dialog), !c.authorized);
            if (dialog->isVisible())
                press(dialog, QStringLiteral("BACK"));
            // BACK only returns to the first step, and KEEP there ends the dialog. For the clerk's
            // password this is how the guard comes to answer false.
            if (dialog->isVisible())
                press(dialog, QStringLiteral("KEEP"));
        });
        EXPECT_EQ(CancellationGuard::confirmAndAuthorize(*session, &screen, QStringLiteral("bill BILL-00002"),
                                                         QStringLiteral("Cancel Sales Bill")),
                  c.authorized);
    }
}

// Spaces, a newline and a tab count as no message, so not even the separating blank line is added.
// The text is built by a static function, so no dialog is needed.
TEST_F(GuardTest, BlankAdditionalMessagesAddNothingToTheConfirmation)
{
    const QString base = QStringLiteral("Cancel receipt REC-00001? The record will remain in history and cannot be "
                                        "used for further editing or payments.");
    EXPECT_EQ(CancellationAuthorizationDialog::confirmationText(QStringLiteral("receipt REC-00001"), QString()), base);
    EXPECT_EQ(CancellationAuthorizationDialog::confirmationText(QStringLiteral("receipt REC-00001"),
                                                                QStringLiteral(" \n\t ")),
              base);
}

TEST_F(GuardTest, AGuardCalledFromAScreenThatIsGoneAnswersFalseWithoutAsking)
{
    // The screen object still exists but is no longer visible, and the guards have to treat that
    // like having no screen. The null parent below covers the other case.
    screen.hide();
    // Any dialog that did open would be cancelled by this and counted.
    whenDialogOpens([](QDialog *dialog) { dialog->done(QDialog::Rejected); });
    EXPECT_FALSE(
        CancellationGuard::confirmAndAuthorize(*session, &screen, QStringLiteral("bill"), QStringLiteral("Cancel")));
    EXPECT_FALSE(PasswordActionGuard::authorize(*session, &screen, QStringLiteral("CONTINUE"), QStringLiteral("?"),
                                                QStringLiteral("Title")));
    EXPECT_FALSE(
        CancellationGuard::confirmAndAuthorize(*session, nullptr, QStringLiteral("bill"), QStringLiteral("Cancel")));
    QCoreApplication::processEvents();
    // The answers alone would not tell a refusal from a cancelled dialog, so this confirms that
    // none was opened.
    EXPECT_FALSE(dialogSeen);
}

} // namespace
} // namespace erp
