/*
 * Drives the expense form and the cash/bank journal form with typed text and mouse clicks, then
 * reads the database to see what was really stored. The fixture class pushes a page on the stack
 * and keeps the answer it closes with in `result`, so a test can tell a saved form (true) from one
 * that stayed open (no value). Bad input is checked at two levels: error labels and messages of
 * the form itself, and a refusal by the store that the form passes on. Because `result` outlives a
 * page, a test that opens several must clear it before relying on it being empty.
 */
#include "database/accounts/expense_store.h"
#include "pages/accounts/account_journal_page.h"
#include "pages/accounts/expense_entry_page.h"
#include "widgets/app_bar.h"

#include "accounts_pages_fixture.h"

#include <QPointer>
#include <QToolButton>

using namespace erp;
using namespace erp::test;

namespace {

class AccountEntryPagesTest : public AccountsPagesFixture {
protected:
    // Pushes `page` over the stack; `result` receives what it closes with.
    template <typename Page> Page *push(Page *page)
    {
        // The answer goes into a member rather than a local because the callback runs when the
        // page closes, long after this helper has returned.
        stack->push(page, [this](const std::optional<QVariant> &answer) { result = answer; });
        stack->show();
        // Clicks and keys are simulated right after this, so the window has to be on screen first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        return page;
    }
    ExpenseEntryPage *openExpense(std::optional<QVariantMap> expense = std::nullopt)
    {
        // No map opens the form for a new expense; a map, as returned by `getExpense`, opens it
        // for editing that record.
        return push(new ExpenseEntryPage(*session, *db, std::move(expense)));
    }
    QString errorUnder(QWidget *page, const char *name)
    {
        // `isHidden()` looks at the label's own flag, not at whether its parents are on screen. A
        // hidden label therefore reads as no error, whatever text it still holds.
        auto *line = child<QLabel>(page, name);
        return line && !line->isHidden() ? line->text() : QString();
    }
    Row onlyExpense() { return db->rawQuery(QStringLiteral("SELECT * FROM expenses")).value(0); }
    int expenses() { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM expenses")).toInt(); }

    std::optional<QVariant> result;
};

TEST_F(AccountEntryPagesTest, ANewExpenseStartsOnTodayTheDefaultBranchOtherAndCash)
{
    ExpenseEntryPage *page = openExpense();
    EXPECT_EQ(page->findChild<AppBar *>()->title(), QStringLiteral("New Expense"));
    // The expected dates in these tests are fixed: today is 20 December 2026 here, which the form
    // shows as DD-MM-YYYY and the database keeps as 2026-12-20.
    EXPECT_EQ(child<QLineEdit>(page, "expense-date")->text(), QStringLiteral("20-12-2026"));
    EXPECT_EQ(child<QComboBox>(page, "expense-branch")->currentText(), session->defaultBranch());
    EXPECT_EQ(child<QComboBox>(page, "expense-category")->currentText(), QStringLiteral("Other"));
    EXPECT_EQ(child<QComboBox>(page, "expense-mode")->currentText(), QStringLiteral("Cash"));
    EXPECT_TRUE(page->monthlyRequirementHint().isEmpty());
    EXPECT_EQ(child<QPushButton>(page, "expense-save")->text(), QStringLiteral("SAVE EXPENSE"));

    auto *category = child<QComboBox>(page, "expense-category");
    // The hint follows the category at once, without a save: it appears for electricity and must
    // go away again when the category moves on.
    category->setCurrentText(QStringLiteral("EB / Electricity"));
    EXPECT_EQ(page->monthlyRequirementHint(), QStringLiteral("This payment automatically updates Monthly Requirement "
                                                             "> Already Paid > EB Bill for this payment month."));
    category->setCurrentText(QStringLiteral("Salary"));
    EXPECT_TRUE(page->monthlyRequirementHint().isEmpty());
}

TEST_F(AccountEntryPagesTest, AmountsMustBePositiveNumbersAndAreStoredTrimmed)
{
    ExpenseEntryPage *page = openExpense();
    // A successful save closes and destroys the page. The QPointer turns null at that moment,
    // which a raw pointer could not show.
    QPointer<ExpenseEntryPage> guard(page);
    typeInto(child<QLineEdit>(page, "expense-description"), QStringLiteral("  Printer ink  "));
    // A sign or letters never reach the field: "-5" is typed as 5, "abc" as nothing.
    typeInto(child<QLineEdit>(page, "expense-amount"), QStringLiteral("-5"));
    EXPECT_EQ(child<QLineEdit>(page, "expense-amount")->text(), QStringLiteral("5"));
    // `typeInto` replaces what the field held, so the cases do not add up: "0" is a number but not
    // positive, "." is no number, and "abc" leaves the field empty.
    for (const char *bad : {"0", ".", "abc"}) {
        SCOPED_TRACE(bad);
        typeInto(child<QLineEdit>(page, "expense-amount"), QString::fromLatin1(bad));
        click(page, "expense-save");
        EXPECT_EQ(errorUnder(page, "expense-amount-error"), QStringLiteral("Enter valid amount"));
        EXPECT_EQ(expenses(), 0);
    }
    // Spaces alone count as no description, since the text is trimmed before it is checked.
    typeInto(child<QLineEdit>(page, "expense-description"), QStringLiteral("   "));
    click(page, "expense-save");
    EXPECT_EQ(errorUnder(page, "expense-description-error"), QStringLiteral("Enter expense description"));

    typeInto(child<QLineEdit>(page, "expense-description"), QStringLiteral("  Printer ink  "));
    typeInto(child<QLineEdit>(page, "expense-amount"), QStringLiteral(" 250.5 "));
    child<QComboBox>(page, "expense-mode")->setCurrentText(QStringLiteral("UPI"));
    // A second press while the first save runs starts nothing.
    auto *save = child<QPushButton>(page, "expense-save");
    QTest::mouseClick(save, Qt::LeftButton);
    // `save` belongs to the page, so it may be gone after the first click; the page's guard is
    // asked before the button is touched again.
    if (guard)
        QTest::mouseClick(save, Qt::LeftButton);
    // The test never goes back to the main event loop, so a deletion posted with `deleteLater()`
    // is delivered by hand before the guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // Must hold before the row is read: a second row would mean that the second press saved as
    // well.
    ASSERT_EQ(expenses(), 1);
    const Row stored = onlyExpense();
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("amount")).toDouble(), 250.5);
    EXPECT_EQ(stored.value(QStringLiteral("description")).toString(), QStringLiteral("Printer ink"));
    EXPECT_EQ(stored.value(QStringLiteral("expense_date")).toString(), QStringLiteral("2026-12-20"));
    EXPECT_EQ(stored.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("UPI"));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->toBool());
}

TEST_F(AccountEntryPagesTest, EditingKeepsWhatTheFormCannotShowAndRefusesWhatItMayNotSave)
{
    // An unreadable stored date opens empty and must be chosen again.
    const qint64 broken = addExpense(QStringLiteral("Rent"), QStringLiteral("Shop"), 1500);
    // The date is broken with a direct UPDATE, after the row has been inserted with a readable
    // one.
    execute(*db, QStringLiteral("UPDATE expenses SET expense_date = 'someday' WHERE id = ?"), {broken});
    ExpenseEntryPage *page = openExpense(ExpenseStore(*db).getExpense(broken));
    EXPECT_EQ(page->findChild<AppBar *>()->title(), QStringLiteral("Edit Expense"));
    EXPECT_EQ(child<QPushButton>(page, "expense-save")->text(), QStringLiteral("UPDATE EXPENSE"));
    // The field stays empty instead of falling back to today, which would quietly move the expense
    // to another day on the next save.
    EXPECT_TRUE(child<QLineEdit>(page, "expense-date")->text().isEmpty());
    EXPECT_EQ(child<QLineEdit>(page, "expense-amount")->text(), QStringLiteral("1500.00"));
    click(page, "expense-save");
    EXPECT_EQ(snackText(), QStringLiteral("Enter a valid date in DD-MM-YYYY format."));
    EXPECT_EQ(stack->top(), page);
    stack->back();

    // A counter expense keeps its own category and mode.
    const qint64 counter = insert(*db, QStringLiteral("esavai_expenses"),
                                  {{QStringLiteral("expense_date"), QStringLiteral("2026-12-16")},
                                   {QStringLiteral("branch"), kHead},
                                   {QStringLiteral("category"), QStringLiteral("Paper Purchase")},
                                   {QStringLiteral("description"), QStringLiteral("A4")},
                                   {QStringLiteral("amount"), 300},
                                   {QStringLiteral("payment_mode"), QStringLiteral("Cheque")}});
    // Expenses from the other tables are addressed by negative ids: the row id plus the table's
    // offset, negated. Row 1 of `esavai_expenses` is thus -(kEsavaiOffset + 1), which cannot
    // collide with a positive id of `expenses`.
    page = openExpense(ExpenseStore(*db).getExpense(-(counter + ExpenseStore::kEsavaiOffset)));
    EXPECT_EQ(child<QComboBox>(page, "expense-category")->currentText(), QStringLiteral("Paper Purchase"));
    EXPECT_EQ(child<QComboBox>(page, "expense-mode")->currentText(), QStringLiteral("Cheque"));
    typeInto(child<QLineEdit>(page, "expense-amount"), QStringLiteral("320"));
    click(page, "expense-save");
    // Read back by the plain row id from its own table, which shows that the save undid the offset
    // and did not write a new row to `expenses`.
    const Row stored = db->rawQuery(QStringLiteral("SELECT * FROM esavai_expenses WHERE id = ?"), {counter}).value(0);
    EXPECT_EQ(stored.value(QStringLiteral("category")).toString(), QStringLiteral("Paper Purchase"));
    EXPECT_EQ(stored.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Cheque"));
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("amount")).toDouble(), 320);

    // A site-fund entry is corrected in its fund: the page stays with the entries.
    const qint64 fund = insert(*db, QStringLiteral("staff_site_funds"),
                               {{QStringLiteral("staff_id"), 1},
                                {QStringLiteral("branch"), kHead},
                                {QStringLiteral("issue_date"), QStringLiteral("2026-12-14")},
                                {QStringLiteral("amount"), 1000}});
    const qint64 entry = insert(*db, QStringLiteral("staff_site_fund_expenses"),
                                {{QStringLiteral("site_fund_id"), fund},
                                 {QStringLiteral("expense_date"), QStringLiteral("2026-12-15")},
                                 {QStringLiteral("category"), QStringLiteral("Cement")},
                                 {QStringLiteral("amount"), 200}});
    // The counter expense above was saved and left its answer here; without the reset the last
    // check of this test would see that old answer.
    result.reset();
    page = openExpense(ExpenseStore(*db).getExpense(-(entry + ExpenseStore::kSiteFundOffset)));
    // The entry was inserted without a description. One has to be typed, or the form's own check
    // would stop the save before the store could refuse it.
    typeInto(child<QLineEdit>(page, "expense-description"), QStringLiteral("Bags"));
    click(page, "expense-save");
    // The form puts its own prefix before the store's error text, so a change of wording on either
    // side breaks this line.
    EXPECT_EQ(snackText(), QStringLiteral("Could not save expense: Bad state: Correct this expense in Staff Site Fund "
                                          "before settlement."));
    EXPECT_EQ(stack->top(), page);
    // After a refusal the typed text is still there and the button is enabled again, so the user
    // can correct the entry or retry.
    EXPECT_EQ(child<QLineEdit>(page, "expense-description")->text(), QStringLiteral("Bags"));
    EXPECT_TRUE(child<QPushButton>(page, "expense-save")->isEnabled());
    EXPECT_FALSE(result.has_value());
}

TEST_F(AccountEntryPagesTest, JournalEntriesAreCheckedOnTheFormAndByTheStore)
{
    auto *page = push(new AccountJournalPage(*session, *db));
    EXPECT_EQ(page->findChild<AppBar *>()->title(), QStringLiteral("Cash / Bank Transfer or Adjustment"));
    EXPECT_EQ(child<QComboBox>(page, "journal-kind")->currentText(), QStringLiteral("Cash to Bank"));
    EXPECT_EQ(child<QToolButton>(page, "journal-date")->text(), QStringLiteral("20-12-2026"));
    EXPECT_EQ(page->firstSelectableDate(), QDate(2000, 1, 1));
    // The last date that can be chosen is today, so a journal entry cannot be dated in the future.
    EXPECT_EQ(page->lastSelectableDate(), QDate(2026, 12, 20));
    const auto rows = [this] { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM account_journal")).toInt(); };

    // The blank reason is typed once and left in place, so its error is expected beside the amount
    // error.
    typeInto(child<QPlainTextEdit>(page, "journal-reason"), QStringLiteral("   "));
    for (const char *bad : {"0", "."}) {
        typeInto(child<QLineEdit>(page, "journal-amount"), QString::fromLatin1(bad));
        click(page, "journal-save");
        EXPECT_EQ(errorUnder(page, "journal-amount-error"), QStringLiteral("Enter a positive amount"));
    }
    EXPECT_EQ(errorUnder(page, "journal-reason-error"), QStringLiteral("Enter the reason"));
    EXPECT_EQ(rows(), 0);

    // A third decimal and a sign never reach the field.
    typeInto(child<QLineEdit>(page, "journal-amount"), QStringLiteral("-12.345"));
    // Typing "-12.345" loses the minus and the last 5 on the way in, which leaves 12.34.
    typeInto(child<QPlainTextEdit>(page, "journal-reason"), QStringLiteral("Deposit"));
    EXPECT_EQ(child<QLineEdit>(page, "journal-amount")->text(), QStringLiteral("12.34"));
    EXPECT_EQ(child<QPushButton>(page, "journal-save")->text(), QStringLiteral("SAVE ENTRY"));
    EXPECT_EQ(rows(), 0);

    // Yesterday evening is stored as yesterday.
    page->setEntryDate(QDateTime(QDate(2026, 12, 19), QTime(18, 40)));
    EXPECT_EQ(child<QToolButton>(page, "journal-date")->text(), QStringLiteral("19-12-2026"));
    typeInto(child<QLineEdit>(page, "journal-amount"), QStringLiteral("12.34"));
    click(page, "journal-save");
    ASSERT_EQ(rows(), 1);
    const Row stored = db->rawQuery(QStringLiteral("SELECT * FROM account_journal")).value(0);
    EXPECT_EQ(stored.value(QStringLiteral("entry_date")).toString(), QStringLiteral("2026-12-19T00:00:00.000"));
    // Cash to Bank takes from one side what it adds to the other, in whole cents: 12.34 becomes
    // -1234 for cash and 1234 for the bank, which sum to zero.
    EXPECT_EQ(stored.value(QStringLiteral("cash_cents")).toLongLong(), -1234);
    EXPECT_EQ(stored.value(QStringLiteral("bank_cents")).toLongLong(), 1234);
    EXPECT_EQ(stored.value(QStringLiteral("entered_by")).toString(), QStringLiteral("admin"));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->toBool());
}

} // namespace
