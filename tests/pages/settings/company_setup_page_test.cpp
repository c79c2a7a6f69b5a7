// The company setup page driven as a user drives it, in first-run and edit
// mode, against the real database.
#include "database/company/company_store.h"
#include "database/database_helper.h"
#include "database/schema/core_schema.h"
#include "pages/settings/company_branch_card.h"
#include "pages/settings/company_form_field.h"
#include "pages/settings/company_setup_page.h"
#include "support/button_look.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/qstring_printer.h"
#include "support/test_session.h"
#include "support/test_writes.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace erp::test {
namespace {

// Owns the session and the window for one test and borrows the database from the `DatabaseHelper`
// singleton. Tests read stored results through that same database, beside what the page shows.
class CompanySetupPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = makeSession();
        // Fetched after the session has been made. The pointer is not owned and is of no use once
        // `TearDown` has closed the database.
        db = &DatabaseHelper::instance().database();
    }

    void TearDown() override
    {
        // The order counts: the page holds a reference to the session, so the window goes first,
        // then the session, and the database last.
        stack.reset();
        // No event loop is running here, so objects waiting on `deleteLater` are destroyed
        // explicitly while the session still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        session.reset();
        DatabaseHelper::instance().closeDatabase();
    }

    // The page as the top of a window's navigator (edit mode sits over another page).
    CompanySetupPage *open(bool firstRun)
    {
        // A second call in the same test replaces the window and destroys the earlier page with
        // it, so pointers from the previous call must not be used.
        stack = std::make_unique<PageStack>();
        stack->resize(1100, 900);
        if (!firstRun)
            stack->push(new QLabel(QStringLiteral("Settings")));
        // The callback counts completions in the fixture, letting tests tell a finished save from
        // one that was refused.
        auto *page = new CompanySetupPage(*session, firstRun, [this] { ++completions; });
        stack->push(page);
        stack->show();
        // The window is shown and its events handled before returning, since later checks on
        // visibility, focus and geometry depend on it.
        QCoreApplication::processEvents();
        return page;
    }

    static void type(CompanyFormField *field, const QString &text)
    {
        // Clears the field first, so a second call replaces the text. Key clicks then go through
        // the line edit's normal input handling, as typing does.
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }

    // Compares the raw text, mnemonic markers included, and gives the first match or null when
    // there is none.
    static QPushButton *button(const QWidget *root, const QString &text)
    {
        for (QPushButton *candidate : root->findChildren<QPushButton *>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }

    // A button's text as the style draws it: "&&" is an ampersand, a single
    // "&" only marks the shortcut letter and is not drawn.
    static QString drawnText(const QString &text)
    {
        QString drawn;
        // For "A && B" the first "&" sees a second one behind it, skips ahead and adds that one,
        // giving "A & B". For "&Save" the marker is dropped, giving "Save"; a lone "&" at the end
        // is dropped too.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) != QLatin1Char('&'))
                drawn.append(text.at(i));
            else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                drawn.append(text.at(++i));
        }
        return drawn;
    }

    static QString snack(QWidget *anchor)
    {
        // With no message showing, the result is a null string, so a comparison fails normally
        // instead of following a null pointer.
        SnackBar *bar = SnackBar::current(anchor);
        return bar ? bar->text() : QString();
    }

    // Converts the single value of a query to an integer, so it also serves to read one column,
    // such as a branch's `is_active`.
    qint64 count(const QString &sql) { return db->scalar(sql).toLongLong(); }

    Database *db = nullptr;
    std::unique_ptr<SessionContext> session;
    std::unique_ptr<PageStack> stack;
    // Stays 0 after a refused or failed save and goes up once for a successful first-run save.
    int completions = 0;
};

// The outline sets the secondary action apart from the main one, so both looks are checked: the
// first must have it and the second must not.
TEST_F(CompanySetupPageTest, AddBranchIsAnOutlinedButtonBesideTheFilledSave)
{
    CompanySetupPage *page = open(true);
    const ButtonLook add = ButtonLook::of(test::child<QPushButton>(page, "add-branch"));
    EXPECT_TRUE(add.outlined()) << add.describe();
    const ButtonLook save = ButtonLook::of(page->saveButton());
    EXPECT_FALSE(save.outlined()) << save.describe();
}

// Covers the whole first-run path: no way out of the page, then one save whose effects are checked
// in the message, the database and the session.
TEST_F(CompanySetupPageTest, FirstRunCannotBeLeftAndSavesTheCompany)
{
    CompanySetupPage *page = open(true);
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->title(), QStringLiteral("First-Time Company Setup"));
    EXPECT_EQ(test::child<QLabel>(page, "form-heading")->text(), QStringLiteral("Set Up Your Company"));
    EXPECT_EQ(drawnText(page->saveButton()->text()), QStringLiteral("SAVE & CONTINUE"));
    EXPECT_EQ(page->backButton(), nullptr);
    // Escape and Alt+Left are tried because a missing back button alone would not prove that the
    // keyboard cannot leave the page.
    QTest::keyClick(page->field(QStringLiteral("city"))->lineEdit(), Qt::Key_Escape);
    QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(stack->top(), page);

    // The outer spaces must be gone in the stored name; the GSTIN below is also typed in lower
    // case and must be stored as "33ABCDE1234F1Z5".
    type(page->field(QStringLiteral("business_name")), QStringLiteral("  Zuri Traders "));
    type(page->field(QStringLiteral("phone")), QStringLiteral("9876543210"));
    type(page->field(QStringLiteral("city")), QStringLiteral("Madurai"));
    type(page->field(QStringLiteral("gstin")), QStringLiteral(" 33abcde1234f1z5 "));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);

    EXPECT_EQ(snack(page), QStringLiteral("Company details saved successfully."));
    EXPECT_FALSE(SnackBar::current(page)->isError());
    EXPECT_TRUE(SnackBar::current(page)->isSuccess());
    // The message keeps clear of the button that was pressed.
    ASSERT_TRUE(test::layoutSettled(SnackBar::current(page)));
    // The button's rectangle is mapped to window coordinates, so that it can be compared with the
    // message's geometry.
    const QRect pressed(page->saveButton()->mapTo(page->window(), QPoint(0, 0)), page->saveButton()->size());
    EXPECT_FALSE(SnackBar::current(page)->geometry().intersects(pressed));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(stack->top(), page); // sign-in's action moves on, not the page
    const std::optional<Row> profile = CompanyStore(DatabaseHelper::instance().database()).getCompanyProfile();
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->value(QStringLiteral("business_name")).toString(), QStringLiteral("Zuri Traders"));
    EXPECT_EQ(profile->value(QStringLiteral("gstin")).toString(), QStringLiteral("33ABCDE1234F1Z5"));
    // No branch was added in the form, yet one is stored: the save creates "Head Office" itself
    // and gives it the company's city.
    const Rows branches = CompanyStore(DatabaseHelper::instance().database()).getCompanyBranches();
    ASSERT_EQ(branches.size(), 1);
    EXPECT_EQ(branches.first().value(QStringLiteral("branch_name")).toString(), QStringLiteral("Head Office"));
    EXPECT_EQ(branches.first().value(QStringLiteral("city")).toString(), QStringLiteral("Madurai"));
    // The head office must also get exactly one opening balance row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM account_opening_balances WHERE branch = 'Head Office'")), 1);
    // The session's copy of the company has to follow the save, not just the database.
    EXPECT_EQ(session->company().businessName(), QStringLiteral("Zuri Traders"));
    EXPECT_TRUE(page->saveButton()->isEnabled());
}

// Goes through the field rules one after another on the same page, and checks at the end that none
// of the refused saves stored a profile or completed the setup.
TEST_F(CompanySetupPageTest, FieldRulesShowUnderTheFieldsAndStopTheSave)
{
    CompanySetupPage *page = open(true);
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    EXPECT_EQ(page->field(QStringLiteral("business_name"))->errorText(),
              QStringLiteral("Company / Business Name is required"));

    type(page->field(QStringLiteral("business_name")), QStringLiteral("Zuri"));
    // Each entry departs from the accepted form "33ABCDE1234F1Z5" in one way: "Y" in place of "Z"
    // as the 14th character, "0" as the 13th, one character short, and 15 characters that begin
    // with one digit instead of two.
    const char *refused[] = {"33ABCDE1234F1Y5", "33ABCDE1234F0Z5", "33ABCDE1234F1Z", "3ABCDE1234F1Z5X"};
    for (const char *gstin : refused) {
        SCOPED_TRACE(gstin);
        type(page->field(QStringLiteral("gstin")), QString::fromLatin1(gstin));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        EXPECT_EQ(page->field(QStringLiteral("gstin"))->errorText(),
                  QStringLiteral("Enter a valid 15-character GSTIN"));
    }
    // The last bad GSTIN is still in its field, so this also shows that one save reports the
    // branch error along with an earlier one.
    page->addBranch();
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    EXPECT_EQ(page->branchCards().first()->field(QStringLiteral("branch_name"))->errorText(),
              QStringLiteral("Branch Name is required"));
    EXPECT_FALSE(CompanyStore(DatabaseHelper::instance().database()).hasCompanyProfile());
    EXPECT_EQ(completions, 0);
}

// Names are compared after trimming and without regard to case, both with each other and with the
// reserved name.
TEST_F(CompanySetupPageTest, BranchNamesMustBeUniqueAndHeadOfficeIsReserved)
{
    // " head OFFICE " clashes with the reserved name although "East" is fine; "North" and "north"
    // clash only with each other. Both cases give the same message.
    const std::pair<const char *, const char *> cases[] = {{" head OFFICE ", "East"}, {"North", "north"}};
    for (const auto &[first, second] : cases) {
        SCOPED_TRACE(first);
        // Opens a new page per case, so no cards are left over from the one before.
        CompanySetupPage *page = open(true);
        type(page->field(QStringLiteral("business_name")), QStringLiteral("Zuri"));
        QTest::mouseClick(button(page, QStringLiteral("ADD BRANCH")), Qt::LeftButton);
        QTest::mouseClick(button(page, QStringLiteral("ADD BRANCH")), Qt::LeftButton);
        ASSERT_EQ(page->branchCards().size(), 2);
        // The title comes from the card's position and is there before a name is typed.
        EXPECT_EQ(page->branchCards().at(1)->title(), QStringLiteral("Branch 2"));
        type(page->branchCards().at(0)->field(QStringLiteral("branch_name")), QString::fromLatin1(first));
        type(page->branchCards().at(1)->field(QStringLiteral("branch_name")), QString::fromLatin1(second));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        EXPECT_EQ(snack(page), QStringLiteral("Branch names must be unique. \"Head Office\" is reserved."));
        EXPECT_TRUE(SnackBar::current(page)->isError());
        EXPECT_FALSE(CompanyStore(DatabaseHelper::instance().database()).hasCompanyProfile());
    }
}

// Editing starts from a stored company with one active and one inactive branch, then swaps their
// states: North by removing its card, South by its switch.
TEST_F(CompanySetupPageTest, EditModeLoadsBranchesAndRetiresTheRemovedOne)
{
    // Written directly through the store so that the page has something to load. North gives no
    // `is_active` and is expected to load as active, while South is stored as inactive.
    DatabaseHelper &helper = DatabaseHelper::instance();
    CompanyStore(helper.database())
        .saveCompanyProfile({{QStringLiteral("business_name"), QStringLiteral("Zuri")},
                             {QStringLiteral("state"), QStringLiteral("Tamil Nadu")}},
                            {{{QStringLiteral("id"), 0}, {QStringLiteral("branch_name"), QStringLiteral("North")}},
                             {{QStringLiteral("id"), 0},
                              {QStringLiteral("branch_name"), QStringLiteral("South")},
                              {QStringLiteral("is_active"), 0}}});
    CompanySetupPage *page = open(false);
    // Attached before the save, because the page closes during the click that triggers it.
    QSignalSpy closed(page, &CompanySetupPage::closeRequested);
    EXPECT_EQ(page->title(), QStringLiteral("Company Profile"));
    EXPECT_EQ(drawnText(page->saveButton()->text()), QStringLiteral("SAVE COMPANY DETAILS"));
    ASSERT_NE(page->backButton(), nullptr);
    EXPECT_EQ(page->field(QStringLiteral("state"))->text(), QStringLiteral("Tamil Nadu"));
    ASSERT_EQ(page->branchCards().size(), 2); // the head office is not a card of its own
    EXPECT_EQ(page->branchCards().at(0)->branchName(), QStringLiteral("North"));
    EXPECT_TRUE(page->branchCards().at(0)->activeSwitch()->isChecked());
    EXPECT_EQ(page->branchCards().at(1)->branchName(), QStringLiteral("South"));
    EXPECT_FALSE(page->branchCards().at(1)->activeSwitch()->isChecked());

    QTest::mouseClick(page->branchCards().at(0)->removeButton(), Qt::LeftButton);
    ASSERT_EQ(page->branchCards().size(), 1);
    // The remaining card was the second and is now titled "Branch 1": cards are renumbered after a
    // removal.
    EXPECT_EQ(page->branchCards().at(0)->title(), QStringLiteral("Branch 1"));
    page->branchCards().at(0)->activeSwitch()->setChecked(true);
    QPointer<CompanySetupPage> guard = page;
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);

    // Looked up from the stack, since the page has been closed by now and must not be used as the
    // anchor.
    EXPECT_EQ(snack(stack.get()), QStringLiteral("Company details saved successfully."));
    ASSERT_EQ(closed.count(), 1);
    // The signal's first argument is true when the page closes after a successful save.
    EXPECT_TRUE(closed.first().first().toBool());
    EXPECT_EQ(stack->depth(), 1); // closed back to the page below
    // Removing a card does not delete the branch: its row stays in the table and is marked
    // inactive.
    EXPECT_EQ(count(QStringLiteral("SELECT is_active FROM company_branches WHERE branch_name = 'North'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT is_active FROM company_branches WHERE branch_name = 'South'")), 1);
    // The session offers the active branches alone, with the head office first, so North is gone
    // from the list and South has joined it.
    EXPECT_EQ(session->company().activeBranchNames(),
              (QStringList{QStringLiteral("Head Office"), QStringLiteral("South")}));
}

// A profile that cannot be read must hide the form's save button, so that empty fields are not
// saved over it. The retry then has to recover on the same page.
TEST_F(CompanySetupPageTest, FailedLoadShowsTheErrorWithARetry)
{
    // A profile that cannot be read.
    erp::test::execute(*db, QStringLiteral("DROP TABLE IF EXISTS company_profile"));
    // The view takes the table's name and can be created without trouble, because its expression
    // is evaluated when it is read. There `abs` of the smallest 64-bit integer has no positive
    // counterpart, and SQLite raises an overflow error. The number is written as
    // "-9223372036854775807 - 1" because 9223372036854775808 does not fit an integer literal.
    erp::test::execute(
        *db, QStringLiteral("CREATE VIEW company_profile AS SELECT 1 AS id, abs(-9223372036854775807 - 1) AS x"));
    CompanySetupPage *page = open(true);
    EXPECT_FALSE(page->isLoading());
    EXPECT_TRUE(page->loadError().startsWith(QStringLiteral("Could not load company details: ")));
    auto *error = test::child<QLabel>(page, "load-state-error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), page->loadError());
    EXPECT_FALSE(page->saveButton()->isVisible());
    auto *retry = test::child<QPushButton>(page, "load-state-retry");
    EXPECT_EQ(retry->text(), QStringLiteral("TRY AGAIN"));
    EXPECT_TRUE(retry->isVisible());

    // The file is whole again (the table as the schema makes it; stores never create one).
    erp::test::execute(*db, QStringLiteral("DROP VIEW company_profile"));
    // The view had to be dropped first, since a table and a view cannot share a name in SQLite.
    db->transaction([](Transaction &txn) { CoreSchema::createCompanyProfileTables(txn); });
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_TRUE(page->loadError().isEmpty());
    EXPECT_TRUE(page->saveButton()->isVisible());
    EXPECT_FALSE(error->isVisible());
}

// A failed save must lose neither the typed text nor the consistency of the database, and the same
// form must save once the cause is gone.
TEST_F(CompanySetupPageTest, StoreFailureKeepsEverythingTyped)
{
    CompanySetupPage *page = open(true);
    // The trigger makes the insert fail inside SQLite with a known text, which can then be looked
    // for in the message. It is created once the page is open, so loading is not affected.
    erp::test::execute(*db, QStringLiteral("CREATE TRIGGER refuse_profile BEFORE INSERT ON company_profile "
                                           "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    type(page->field(QStringLiteral("business_name")), QStringLiteral("Zuri"));
    page->addBranch();
    type(page->branchCards().first()->field(QStringLiteral("branch_name")), QStringLiteral("North"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(snack(page).contains(QStringLiteral("disk is full"))) << snack(page).toStdString();
    EXPECT_TRUE(SnackBar::current(page)->isError());
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(page->field(QStringLiteral("business_name"))->text(), QStringLiteral("Zuri"));
    EXPECT_EQ(page->branchCards().first()->branchName(), QStringLiteral("North"));
    // Even the head office, which a save adds by itself, must not be left behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM company_branches")), 0);
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_EQ(drawnText(page->saveButton()->text()), QStringLiteral("SAVE & CONTINUE"));

    erp::test::execute(*db, QStringLiteral("DROP TRIGGER refuse_profile"));
    // Nothing is typed again before this click, so its success also shows that the form kept its
    // values.
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    EXPECT_EQ(completions, 1);
    // The two rows are the head office and North. A leftover from the failed attempt would raise
    // the number.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM company_branches WHERE is_active = 1")), 2);
}

// With several fields in error, focus goes to the one highest in the form, and to the next one
// once that is corrected.
TEST_F(CompanySetupPageTest, FocusStartsInTheNameAndGoesToTheFirstFieldInError)
{
    CompanySetupPage *page = open(true);
    // `focusWidget` on the window gives its focused child even when the window is not the active
    // one, so the check does not depend on the desktop.
    EXPECT_EQ(stack->focusWidget(), page->field(QStringLiteral("business_name"))->lineEdit());

    // The name is fine; the GSTIN (further down) and a branch name are not.
    type(page->field(QStringLiteral("business_name")), QStringLiteral("Zuri"));
    type(page->field(QStringLiteral("gstin")), QStringLiteral("33ABCDE1234F1Y5"));
    page->addBranch();
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    CompanyFormField *gstin = page->field(QStringLiteral("gstin"));
    EXPECT_EQ(stack->focusWidget(), gstin->lineEdit());

    // The pair stays top-aligned while the GSTIN shows its message.
    CompanyFormField *pan = page->field(QStringLiteral("pan"));
    // The error message changes the height of the GSTIN field, so positions are compared after the
    // layout has come to rest.
    ASSERT_TRUE(test::layoutSettled(gstin->lineEdit()));
    ASSERT_TRUE(test::layoutSettled(pan->lineEdit()));
    // Both points are mapped to the page, because `y()` alone is relative to each line edit's own
    // parent.
    EXPECT_EQ(gstin->lineEdit()->mapTo(page, QPoint(0, 0)).y(), pan->lineEdit()->mapTo(page, QPoint(0, 0)).y());

    // Corrected, the message goes at once; the next save stops at the branch.
    QTest::keyClick(gstin->lineEdit(), Qt::Key_Backspace);
    // The two backspaces remove "Y5", and typing "Z5" turns the text into "33ABCDE1234F1Z5". The
    // message must go without another save.
    QTest::keyClick(gstin->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(gstin->lineEdit(), QStringLiteral("Z5"));
    EXPECT_EQ(gstin->errorText(), QString());
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    EXPECT_EQ(stack->focusWidget(), page->branchCards().first()->field(QStringLiteral("branch_name"))->lineEdit());
}

// A card added after the form was built could end up behind the save button in the tab order. The
// test walks the order with real key presses to see that it does not.
TEST_F(CompanySetupPageTest, TabReachesANewBranchsFieldsBeforeSaveAndContinue)
{
    CompanySetupPage *page = open(true);
    auto *add = test::child<QPushButton>(page, "add-branch");
    add->setFocus();
    // The branch is added from the keyboard, as a user who moves by Tab would do it.
    QTest::keyClick(add, Qt::Key_Return);
    ASSERT_FALSE(page->branchCards().isEmpty());
    CompanyBranchCard *card = page->branchCards().last();
    QWidget *branchName = card->field(QStringLiteral("branch_name"))->lineEdit();
    ASSERT_TRUE(test::layoutSettled(card));

    // From the company's name, Tab walks the whole form down to the button.
    QLineEdit *start = page->field(QStringLiteral("business_name"))->lineEdit();
    start->setFocus();
    QStringList walked;
    bool metTheBranch = false;
    // The limit of 200 steps ends the walk if focus runs in a circle that leaves out the save
    // button; the assertion after the loop then fails with the path taken.
    for (int step = 0; step < 200 && stack->focusWidget() != page->saveButton(); ++step) {
        QWidget *focus = stack->focusWidget();
        ASSERT_NE(focus, nullptr);
        // Remembers the meeting, because focus has long moved on when the walk ends.
        metTheBranch = metTheBranch || focus == branchName;
        walked << focus->objectName();
        // Sent to the widget that has focus at this step, so a field that keeps Tab for itself
        // would stop the walk as it would stop a user.
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    ASSERT_EQ(stack->focusWidget(), page->saveButton()) << walked.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(metTheBranch) << "Tab passed the new branch by: " << walked.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace erp::test
