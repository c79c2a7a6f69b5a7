// The monthly target and change-my-password dialogs, on their own and as the
// dashboard uses them, and the dashboard's money and month texts.
#include "dashboard_fixture.h"
#include "database/company/company_store.h"

#include "pages/dashboard/change_my_password_dialog.h"
#include "pages/dashboard/dashboard_format.h"
#include "pages/dashboard/dashboard_page.h"
#include "pages/dashboard/sales_target_dialog.h"
#include "support/find_child.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace erp::test {
namespace {

// Searches the whole subtree under root and gives null when no button matches. The comparison is
// exact and case-sensitive, so callers must pass the caption as it is shown, such as "SAVE".
QPushButton *button(const QWidget *root, const QString &text)
{
    for (QPushButton *candidate : root->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

TEST(DashboardFormatTest, FinancialYearAndMonthTexts)
{
    // The financial year opens on 1 April: 15 March 2027 still belongs to the year that began in
    // 2026, while 1 April 2027 starts year 2027.
    EXPECT_EQ(DashboardFormat::financialYearStart(QDate(2027, 3, 15)), 2026);
    EXPECT_EQ(DashboardFormat::financialYearStart(QDate(2027, 4, 1)), 2027);
    EXPECT_EQ(DashboardFormat::financialYearLabel(2026), QStringLiteral("FY 2026-27"));
    // The second half of the label is the following year cut to two digits, so 2099 gives 2100 and
    // prints as "00".
    EXPECT_EQ(DashboardFormat::financialYearLabel(2099), QStringLiteral("FY 2099-00"));
    EXPECT_EQ(DashboardFormat::monthLabel(QDate(2026, 4, 9)), QStringLiteral("Apr 2026"));
    EXPECT_EQ(DashboardFormat::yearMonth(QDate(2026, 4, 9)), QStringLiteral("2026-04"));
    // These four hours pin both sides of each change of greeting: 11 is the last morning hour, 12
    // to 16 are afternoon and 17 begins the evening.
    EXPECT_EQ(DashboardFormat::greeting(11), QStringLiteral("Good morning"));
    EXPECT_EQ(DashboardFormat::greeting(12), QStringLiteral("Good afternoon"));
    EXPECT_EQ(DashboardFormat::greeting(16), QStringLiteral("Good afternoon"));
    EXPECT_EQ(DashboardFormat::greeting(17), QStringLiteral("Good evening"));
}

TEST(SalesTargetDialogTest, SaveAcceptsOnlyAmountsOfZeroOrMore)
{
    // Spaces, signs, letters and exponents never reach the field: " 1200 " is
    // typed as 1200 and "-5" as 5.
    const std::pair<const char *, std::optional<double>> cases[] = {
        {"25000.6", 25000.6}, {" 1200 ", 1200.0},    {"0", 0.0},          {"-5", 5.0}, {"abc", std::nullopt},
        {"", std::nullopt},   {"inf", std::nullopt}, {".", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        // Each case gets a new dialog with an empty field, so neither text nor result carries over
        // from the case before.
        SalesTargetDialog dialog(QStringLiteral("Apr 2026 \u2022 All Branches"), QString());
        dialog.show();
        // The text goes in as key presses because a line edit applies its validator to typing but
        // not to setText().
        QTest::keyClicks(dialog.field(), QString::fromUtf8(text));
        QTest::mouseClick(button(&dialog, QStringLiteral("SAVE")), Qt::LeftButton);
        // This asks whether a number is expected, not whether it is non-zero, so the "0" case
        // takes this branch and must be accepted with 0.0.
        if (expected) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            ASSERT_TRUE(dialog.target().has_value());
            EXPECT_DOUBLE_EQ(*dialog.target(), *expected);
        } else {
            // A refused SAVE leaves the dialog open. Visibility is checked rather than result(),
            // because a dialog that has not finished yet also reads as Rejected.
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_FALSE(dialog.target().has_value());
        }
    }
}

TEST(SalesTargetDialogTest, CancelClosesWithoutAValue)
{
    SalesTargetDialog dialog(QStringLiteral("Apr 2026 \u2022 North"), QStringLiteral("500"));
    dialog.show();
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("500"));
    QTest::mouseClick(button(&dialog, QStringLiteral("CANCEL")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The field still holds a valid "500", yet no target is given: the value depends on SAVE, not
    // on what the field contains.
    EXPECT_FALSE(dialog.target().has_value());
}

TEST(SalesTargetDialogTest, ButtonsInOrderAndTheTitleWhole)
{
    SalesTargetDialog dialog(QStringLiteral("Apr 2026 \u2022 All Branches"), QString());
    // Positions and widths are compared below, so the dialog has to be shown first for its layout
    // to be applied.
    dialog.show();
    QPushButton *cancel = button(&dialog, QStringLiteral("CANCEL"));
    QPushButton *save = button(&dialog, QStringLiteral("SAVE"));
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_LT(cancel->x(), save->x());
    EXPECT_TRUE(save->isDefault());
    auto *title = test::child<QLabel>(&dialog, "dialog-title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Monthly invoice target"));
    // The label must be at least as wide as its text measured in its own font, otherwise the title
    // would be cut off.
    EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
    EXPECT_GT(dialog.width(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()));
}

TEST(ChangeMyPasswordDialogTest, EnterChangesEscapeAndCloseCancelAndTextsPassAsTyped)
{
    ChangeMyPasswordDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Change My Password"));
    EXPECT_EQ(dialog.newField()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.changeButton()->isDefault());
    EXPECT_EQ(dialog.changeButton()->text(), QStringLiteral("CHANGE PASSWORD"));
    EXPECT_GE(dialog.width(), 420);
    QTest::keyClicks(dialog.currentField(), QStringLiteral("old pass"));
    QTest::keyClicks(dialog.newField(), QStringLiteral("new pass"));
    // The trailing space makes this differ from the new password. The dialog still accepts and
    // hands the text over untrimmed; comparing the two is left to the page, which reports the
    // mismatch.
    QTest::keyClicks(dialog.confirmationField(), QStringLiteral("new pass "));
    QTest::keyClick(dialog.confirmationField(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.entry().currentPassword, QStringLiteral("old pass"));
    EXPECT_EQ(dialog.entry().confirmation, QStringLiteral("new pass "));

    // Escape, the window's close box and CANCEL all cancel.
    const std::function<void(ChangeMyPasswordDialog &)> cancels[] = {
        [](ChangeMyPasswordDialog &d) { QTest::keyClick(d.currentField(), Qt::Key_Escape); },
        [](ChangeMyPasswordDialog &d) { d.close(); },
        [](ChangeMyPasswordDialog &d) { QTest::mouseClick(d.cancelButton(), Qt::LeftButton); },
    };
    // A finished dialog already carries a result, so each way of cancelling is tried on a new one,
    // with text typed to show that a filled field does not stop it.
    for (const auto &cancel : cancels) {
        ChangeMyPasswordDialog cancelled;
        cancelled.show();
        QTest::keyClicks(cancelled.currentField(), QStringLiteral("old pass"));
        cancel(cancelled);
        // Needed beside the result check, since result() is Rejected even before the dialog has
        // been closed.
        EXPECT_FALSE(cancelled.isVisible());
        EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    }
}

// ask() returns only once the dialog is answered, so the checks and the answer are queued on a
// zero timer beforehand and run from the event loop while ask() waits. The lambda may capture
// locals by reference because they outlive that wait.
TEST(ChangeMyPasswordDialogTest, AskLeavesTheWindowUnblockedAndThePageDisabledMeanwhile)
{
    QWidget window;
    auto *page = new QWidget(&window);
    window.resize(600, 400);
    window.show();
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = window.findChild<ChangeMyPasswordDialog *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(page->isEnabled());
        // The window's close button still reaches the application.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The second argument of ask() arrives here; the call further down passes false for an
        // optional change.
        EXPECT_TRUE(dialog->isRequired());
        QTest::keyClicks(dialog->currentField(), QStringLiteral("a"));
        QTest::keyClicks(dialog->newField(), QStringLiteral("bcde"));
        QTest::keyClicks(dialog->confirmationField(), QStringLiteral("bcde"));
        // This is the keypad Enter key; the test above uses the main Return key, and both must
        // submit.
        QTest::keyClick(dialog->confirmationField(), Qt::Key_Enter);
        checked = true;
    });
    const std::optional<ChangeMyPasswordDialog::Entry> entry = ChangeMyPasswordDialog::ask(page, true);
    // A failed ASSERT inside the lambda leaves only the lambda, so this flag proves that its steps
    // ran to the end.
    EXPECT_TRUE(checked);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->newPassword, QStringLiteral("bcde"));
    EXPECT_TRUE(page->isEnabled());
    // The dialog must be gone when ask() returns, or the lookup for the second dialog below could
    // find the old one.
    EXPECT_EQ(window.findChild<ChangeMyPasswordDialog *>(), nullptr);

    QTimer::singleShot(0, [&] { QTest::keyClick(window.findChild<ChangeMyPasswordDialog *>(), Qt::Key_Escape); });
    EXPECT_FALSE(ChangeMyPasswordDialog::ask(page, false).has_value());
}

// Runs the dialogs through a real page in a page stack on the fixture's database. Most tests
// replace the page's prompt with a lambda that gives the answer at once; the last one leaves the
// page's own prompt in place.
class DashboardDialogFlowTest : public DashboardFixture {
protected:
    // Call it after signing in, since the page is built on the current session. The page is a
    // child of the stack, so the returned pointer is good only until the stack is reset or open()
    // is called again.
    DashboardPage *open()
    {
        stack = std::make_unique<PageStack>();
        stack->resize(1280, 860);
        auto *page = new DashboardPage(stack.get(), *session, {});
        stack->push(page);
        stack->show();
        return page;
    }

    void TearDown() override
    {
        // The stack has to go before the base class runs: that deletes every parentless window,
        // and the unique_ptr would then delete the same stack a second time.
        stack.reset();
        DashboardFixture::TearDown();
    }

    // Follows today's date, as the page does, in the form "2026-04".
    QString currentMonthKey() const { return DashboardFormat::yearMonth(QDate::currentDate()); }

    // Reads through a new store on the same database rather than from the page, so it shows what
    // was really saved. A branch with no target reads as 0.0.
    double storedTarget(const QString &branch)
    {
        return CompanyStore(helper().database()).getDashboardSalesTarget(currentMonthKey(), branch);
    }

    std::unique_ptr<PageStack> stack;
};

TEST_F(DashboardDialogFlowTest, TargetIsStoredForTheMonthAndBranchShown)
{
    signInAdmin();
    DashboardPage *page = open();
    QString askedLabel;
    QString askedInitial;
    // The prompt captures this by reference, so assigning a new value changes the next answer
    // without setting the prompt again. An empty optional stands for a cancelled dialog.
    std::optional<double> answer = 25000.6;
    page->setTargetPrompt([&](QWidget *, const QString &label, const QString &initial) {
        askedLabel = label;
        askedInitial = initial;
        return answer;
    });
    QTest::mouseClick(test::child<QToolButton>(page, "edit-target"), Qt::LeftButton);
    EXPECT_EQ(askedLabel, DashboardFormat::monthLabel(QDate::currentDate()) + QStringLiteral(" \u2022 All Branches"));
    // With nothing stored the field starts empty, not with "0".
    EXPECT_EQ(askedInitial, QString());
    EXPECT_DOUBLE_EQ(storedTarget(QStringLiteral("All Branches")), 25000.6);
    // Saving for "All Branches" must not spill over to a single branch.
    EXPECT_DOUBLE_EQ(storedTarget(QStringLiteral("North")), 0.0);
    // Only the display is rounded: 25000.6 stays in the database while the label shows 25001.
    EXPECT_EQ(test::child<QLabel>(page, "sales-against-target")->text(), QStringLiteral("\u20B90 / \u20B925001"));

    // Next time the field starts from the stored target in whole rupees; 0 clears it.
    answer = 0.0;
    page->editTarget();
    EXPECT_EQ(askedInitial, QStringLiteral("25001"));
    EXPECT_DOUBLE_EQ(storedTarget(QStringLiteral("All Branches")), 0.0);
    EXPECT_EQ(test::child<QLabel>(page, "sales-against-target")->text(), QStringLiteral("\u20B90 / No target"));

    // Cancelling stores nothing.
    answer = std::nullopt;
    // A non-zero amount is written past the page, so a cancel that stored 0 or cleared the target
    // would be noticed.
    CompanyStore(helper().database()).saveDashboardSalesTarget(currentMonthKey(), QStringLiteral("All Branches"), 10.0);
    page->editTarget();
    EXPECT_DOUBLE_EQ(storedTarget(QStringLiteral("All Branches")), 10.0);
}

TEST_F(DashboardDialogFlowTest, PasswordChangeReportsEachOutcome)
{
    // One row holds the three texts entered, the message expected and the password that must work
    // afterwards.
    struct Case {
        const char *current;
        const char *fresh;
        const char *confirmation;
        const char *message;
        bool error;
        const char *passwordAfter;
    };
    // The rows share one user and run in order. The first three must leave "pass1" in force,
    // because the last row needs it as the current password; that row alone changes it.
    const Case cases[] = {
        {"pass1", "newpass", "newpass ", "New passwords do not match.", true, "pass1"},
        {"wrong", "newpass", "newpass", "Could not change password: Current password is incorrect.", true, "pass1"},
        {"pass1", "abc", "abc", "Could not change password: New password must contain at least 4 characters.", true,
         "pass1"},
        {"pass1", "newpass", "newpass", "Password changed successfully.", false, "newpass"},
    };
    signInAs(QStringLiteral("Sales"));
    DashboardPage *page = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        page->setPasswordPrompt([&c](QWidget *, bool) {
            return std::optional<ChangeMyPasswordDialog::Entry>(
                {QString::fromUtf8(c.current), QString::fromUtf8(c.fresh), QString::fromUtf8(c.confirmation)});
        });
        page->changeMyPassword();
        SnackBar *bar = SnackBar::current(page);
        ASSERT_NE(bar, nullptr);
        // The messages all differ, so a bar left over from the previous row would fail here.
        EXPECT_EQ(bar->text(), QString::fromUtf8(c.message));
        EXPECT_EQ(bar->isError(), c.error);
        // Checks the password itself, so a message that does not match what was stored is caught.
        EXPECT_TRUE(session->verifyPassword(QString::fromUtf8(c.passwordAfter)));
    }
    // A cancelled dialog changes nothing.
    page->setPasswordPrompt([](QWidget *, bool) { return std::optional<ChangeMyPasswordDialog::Entry>(); });
    page->changeMyPassword();
    EXPECT_TRUE(session->verifyPassword(QStringLiteral("newpass")));
}

TEST_F(DashboardDialogFlowTest, APasswordSetBySomeoneElseMustBeReplacedBeforeTheDashboardIsUsed)
{
    struct Case {
        const char *name;
        const char *role;
        bool cancelAtLast;
    };
    const Case cases[] = {{"changed after a mismatch", "Sales", false}, {"cancelled", "Account", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signInAs(QString::fromUtf8(c.role));
        // The flag is written to the database after sign-in, so the session has to be refreshed to
        // learn of it.
        erp::test::execute(*db, QStringLiteral("UPDATE app_users SET must_change_password = 1 WHERE id = ?"),
                           {session->currentUserId()});
        session->refresh(helper());
        DashboardPage *page = open();
        QList<bool> asked;
        page->setPasswordPrompt([&](QWidget *, bool required) -> std::optional<ChangeMyPasswordDialog::Entry> {
            asked.append(required);
            // The call has already been recorded, so a size of 1 means the first prompt. That one
            // always gives a mismatch; the second either cancels or confirms properly.
            if (asked.size() == 1)
                return ChangeMyPasswordDialog::Entry{QStringLiteral("pass1"), QStringLiteral("mine-1"),
                                                     QStringLiteral("mine-2")};
            if (c.cancelAtLast)
                return std::nullopt;
            return ChangeMyPasswordDialog::Entry{QStringLiteral("pass1"), QStringLiteral("mine-1"),
                                                 QStringLiteral("mine-1")};
        });
        page->requireOwnPassword();
        // Asked, again after the mismatch, and never as an optional change.
        EXPECT_EQ(asked, QList<bool>({true, true}));
        if (c.cancelAtLast) {
            // Cancelling a required change signs the user out instead of letting them on to the
            // dashboard.
            EXPECT_FALSE(session->isSignedIn());
        } else {
            EXPECT_TRUE(session->isSignedIn());
            EXPECT_FALSE(session->mustChangePassword());
            EXPECT_TRUE(session->verifyPassword(QStringLiteral("mine-1")));
            EXPECT_EQ(stack->top(), page);
            // Leaves the session signed out for the next round, as the cancelled case does by
            // itself.
            session->logout(helper());
        }
        stack.reset();
    }
}

TEST_F(DashboardDialogFlowTest, AClickOutsideTheTargetDialogClosesItWithoutAValue)
{
    signInAs(QStringLiteral("Sales"));
    // The page's own prompt, as the user meets it.
    DashboardPage *page = open();
    // Lets work queued by opening the page run first; several passes also cover events that queue
    // further events.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    bool clicked = false;
    // Queued before editTarget() for the same reason as in the ask() test: the call does not
    // return until the dialog has closed.
    QTimer::singleShot(0, [&] {
        auto *dialog = stack->findChild<SalesTargetDialog *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(page->isEnabled());
        // A valid amount is in the field, so the missing value afterwards comes from the click
        // outside and not from bad input.
        QTest::keyClicks(dialog->field(), QStringLiteral("5000"));
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(5, 5));
        clicked = true;
    });
    page->editTarget();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(page->isEnabled());
    EXPECT_EQ(stack->findChild<SalesTargetDialog *>(), nullptr);
    EXPECT_EQ(page->salesTarget(), 0.0);
    // Counts rows because a stored target of 0 and no target at all would both read as 0.0.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM dashboard_monthly_targets")).toLongLong(), 0);
}

} // namespace
} // namespace erp::test
