/*
 * Runs the accounts dashboard against a real database and checks its cards, its movement list and
 * the moments at which it reads again. Records are written first, the page is opened, and its
 * texts are compared with amounts worked out by hand. A branch change, the refresh button, a saved
 * entry or a ledger change starts a load, so a test calls `waitLoaded` or polls before it reads
 * new figures; a period change works on rows already loaded and can be checked at once. Dialogs
 * are modal, so the code that answers one is registered before the click that opens it.
 */
#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/expense_store.h"
#include "pages/accounts/account_journal_page.h"
#include "pages/accounts/expense_entry_page.h"

#include "support/button_look.h"
#include "support/database_fixtures.h"
#include "support/modal_dialog_driver.h"
#include "support/sql_activity_recorder.h"
#include "widgets/app_bar.h"

#include "accounts_pages_fixture.h"
#include "support/find_child.h"

#include <QListView>
#include <QToolButton>

using namespace erp;
using namespace erp::test;

namespace {

class AccountsDashboardPageTest : public AccountsPagesFixture {
protected:
    int rowOf(AccountsDashboardPage *page, const QString &mainLine)
    {
        // The text must match the whole main line, and the first match wins. No match records a
        // failure and gives -1, so the caller carries on and the log names the missing movement.
        for (int row = 0; row < page->movementCount(); ++row) {
            if (page->movementMainLine(row) == mainLine)
                return row;
        }
        ADD_FAILURE() << "no movement " << mainLine.toStdString();
        return -1;
    }
    void clickAction(AccountsDashboardPage *page, int row, bool cancel)
    {
        auto *list = child<QListView>(page, "accounts-movements");
        // The actions are areas inside a list row rather than buttons of their own, so the click
        // goes to the list's viewport at the centre of the rectangle the page reports.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, page->movementActionRect(row, cancel).center());
    }
    // Answers whatever modal dialog opens while `watch` lives by rejecting
    // it, and notes that one did.
    void rejectAnyDialog(QObject *watch, bool &opened)
    {
        // The dialog has to be rejected, not just noted, because an open modal dialog would hold
        // up the test. `opened` is captured by reference, so events must be drained while it is
        // still in scope.
        onNextModalDialog<QDialog>(watch, [&opened](QDialog *dialog) {
            opened = true;
            dialog->reject();
        });
    }
};

TEST_F(AccountsDashboardPageTest, CardsAndListShowTheBranchPeriodAndMoneyAsTheUserReadsThem)
{
    addExpense(QStringLiteral("Rent"), QStringLiteral("December"), 1200.5, QStringLiteral("UPI"));
    addExpense(QStringLiteral("Food"), QStringLiteral("Tea"), 40, QStringLiteral("Cash"), QStringLiteral("2026-11-30"));
    // One settled fund gives two movements: 500 going out on 1 December and 120 coming back on the
    // 19th.
    insert(*db, QStringLiteral("staff_site_funds"),
           {{QStringLiteral("staff_id"), 1},
            {QStringLiteral("staff_name"), QStringLiteral("Mani")},
            {QStringLiteral("branch"), kHead},
            {QStringLiteral("issue_date"), QStringLiteral("2026-12-01")},
            {QStringLiteral("site_name"), QStringLiteral("Tower")},
            {QStringLiteral("amount"), 500},
            {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
            {QStringLiteral("returned_amount"), 120},
            {QStringLiteral("return_date"), QStringLiteral("2026-12-19")},
            {QStringLiteral("return_payment_mode"), QStringLiteral("Cash")},
            {QStringLiteral("fund_status"), QStringLiteral("SETTLED")}});
    AccountCashFlowStore(*db).saveAccountOpeningBalances(kHead, 1000, 2000);

    AccountsDashboardPage *page = openDashboard();
    EXPECT_EQ(page->findChild<AppBar *>()->title(), QStringLiteral("Accounts • Cash / Bank / Expenses"));
    EXPECT_EQ(page->branch(), QStringLiteral("All Branches"));
    EXPECT_EQ(page->period(), QStringLiteral("Month"));
    EXPECT_FALSE(page->isNarrow());

    // December only: the November expense is out of the period, in the balance.
    EXPECT_EQ(page->cardAmount(QStringLiteral("Cash In")), QStringLiteral("₹120.00"));
    EXPECT_EQ(page->cardAmount(QStringLiteral("Cash Out")), QStringLiteral("₹500.00"));
    EXPECT_EQ(page->cardAmount(QStringLiteral("Digital Out")), QStringLiteral("₹1200.50"));
    // 1000 opening - 40 tea - 500 fund + 120 returned = 580. The bank side is 2000 - 1200.50 =
    // 799.50.
    EXPECT_EQ(page->cardAmount(QStringLiteral("Cash Balance")), QStringLiteral("₹580.00"));
    EXPECT_EQ(page->cardAmount(QStringLiteral("Bank / UPI Balance")), QStringLiteral("₹799.50"));
    // The list runs from the newest date to the oldest: the return on the 19th, the rent on the
    // 18th, the fund on the 1st.
    ASSERT_EQ(page->movementCount(), 3);
    // Money back from the fund reads as money in.
    EXPECT_EQ(page->movementMainLine(0), QStringLiteral("Site Fund Returned • Mani • Unused Site Fund"));
    EXPECT_EQ(page->movementAmount(0), QStringLiteral("+ ₹120.00"));
    EXPECT_TRUE(page->movementIsIncoming(0));
    EXPECT_EQ(page->movementMainLine(1), QStringLiteral("Expense • Rent • December"));
    EXPECT_EQ(page->movementDetailLine(1), QStringLiteral("18-12-2026 • Head Office • UPI"));
    EXPECT_EQ(page->movementAmount(1), QStringLiteral("- ₹1200.50"));
    EXPECT_TRUE(page->movementOffersActions(1));
    // The fund's own row offers no actions, while the expense row above it does.
    EXPECT_FALSE(page->movementOffersActions(2));

    // A period with nothing in it.
    child<QComboBox>(page, "accounts-period")->setCurrentText(QStringLiteral("Today"));
    // Nothing is dated 20 December, so the list is empty, but the balance below stays at 580
    // because it does not depend on the period.
    EXPECT_EQ(page->movementCount(), 0);
    EXPECT_TRUE(page->isEmptyShown());
    EXPECT_EQ(child<QLabel>(page, "accounts-empty")->text(), QStringLiteral("No account movements for this filter."));
    EXPECT_EQ(page->cardAmount(QStringLiteral("Cash Balance")), QStringLiteral("₹580.00"));

    child<QComboBox>(page, "accounts-period")->setCurrentText(QStringLiteral("All"));
    EXPECT_EQ(page->movementCount(), 4);
    // 500 for the fund and 40 for the November tea, which "All" brings back.
    EXPECT_EQ(page->cardAmount(QStringLiteral("Cash Out")), QStringLiteral("₹540.00"));

    child<QComboBox>(page, "accounts-branch")->setCurrentText(kOther);
    // Needed after a branch change, which loads again; the period changes above are checked
    // without waiting.
    waitLoaded(page);
    EXPECT_EQ(page->movementCount(), 0);
    // The opening balances were saved for the head office, so the other branch starts from zero.
    EXPECT_EQ(page->cardAmount(QStringLiteral("Cash Balance")), QStringLiteral("₹0.00"));
}

TEST_F(AccountsDashboardPageTest, APeriodChangeReadsNoRecordAndABranchChangeReloads)
{
    addExpense(QStringLiteral("Rent"), QStringLiteral("December"), 100);
    // Made before the file opens again, so it watches the connection the
    // page reads on.
    SqlActivityRecorder recorder;
    DatabaseHelper::instance().closeDatabase();
    // Closing ended the connection the fixture had been using, so `db` is fetched again before the
    // page or `addExpense` uses it.
    db = &programDatabase();
    AccountsDashboardPage *page = openDashboard();
    // Counts are taken after the first load and compared later, so the reads of opening the page
    // do not matter.
    const int loads = page->loadsStarted();
    const int expenseReads = recorder.count(db->path(), "expenses");
    const int paymentReads = recorder.count(db->path(), "customer_payments");
    // Guards the checks below: a recorder that was not attached would report unchanged counts of
    // zero and let them pass for the wrong reason.
    EXPECT_GT(recorder.count(db->path(), "money_day_totals"), 0) << "the recorder saw the load read nothing";
    child<QComboBox>(page, "accounts-period")->setCurrentText(QStringLiteral("Year"));
    EXPECT_EQ(recorder.count(db->path(), "expenses"), expenseReads);
    EXPECT_EQ(recorder.count(db->path(), "customer_payments"), paymentReads);
    EXPECT_EQ(page->loadsStarted(), loads);
    EXPECT_EQ(page->movementCount(), 1);

    // Another user's expense shows only once the page reads again.
    addExpense(QStringLiteral("Food"), QStringLiteral("Lunch"), 80);
    child<QComboBox>(page, "accounts-branch")->setCurrentText(kHead);
    waitLoaded(page);
    // Exactly one more load: the period change added none and the branch change added one.
    EXPECT_EQ(page->loadsStarted(), loads + 1);
    EXPECT_EQ(page->movementCount(), 2);
}

TEST_F(AccountsDashboardPageTest, TheBarsRefreshReadsWhatOthersWroteSinceTheLoad)
{
    addExpense(QStringLiteral("Rent"), QStringLiteral("December"), 100);
    AccountsDashboardPage *page = openDashboard();
    const int loads = page->loadsStarted();
    EXPECT_EQ(page->cardAmount(QStringLiteral("Cash Out")), QStringLiteral("₹100.00"));
    auto *refresh = child<QToolButton>(page, "accounts-refresh");
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("Refresh"));

    addExpense(QStringLiteral("Food"), QStringLiteral("Lunch"), 80);
    // A write to the database alone does not reach the page; the card keeps the old sum until the
    // button is clicked, then shows 100 + 80.
    EXPECT_EQ(page->cardAmount(QStringLiteral("Cash Out")), QStringLiteral("₹100.00"));
    QTest::mouseClick(refresh, Qt::LeftButton);
    waitLoaded(page);
    EXPECT_EQ(page->loadsStarted(), loads + 1);
    EXPECT_EQ(page->cardAmount(QStringLiteral("Cash Out")), QStringLiteral("₹180.00"));
    EXPECT_EQ(page->movementCount(), 2);
}

TEST_F(AccountsDashboardPageTest, TenLedgerChangesGiveOneReloadAfterTheLast)
{
    AccountsDashboardPage *page = openDashboard();
    // The reloads of the page coming on screen are over first.
    const auto settled = [page] {
        // The order matters: a pending timer can still start a load, so timers are waited out
        // before loading is checked. Draining events last lets queued work finish, so the count
        // taken next stays still.
        return eventually([page] { return !ownTimerRunning(page, AccountsDashboardPage::kReceiptRefreshMs); }) &&
               liveRefreshSettled(page) && eventually([page] { return !page->isLoading(); }) && drainEvents();
    };
    ASSERT_TRUE(settled());
    const int loads = page->loadsStarted();
    QElapsedTimer sinceLast;
    for (int i = 0; i < 10; ++i) {
        // Changes come far faster than the pause (kReceiptRefreshMs): each
        // one starts it again.
        if (i > 0)
            QTest::qWait(8);
        // Checked before the next change is sent, so a reload that slipped in between two changes
        // is reported at the change where it happened.
        EXPECT_EQ(page->loadsStarted(), loads) << "reloaded between changes";
        // Started just before the signal, so the measured time cannot come out shorter than the
        // page's own pause.
        sinceLast.start();
        session->customerLedgerSync().customerAccountChanged(1);
    }
    // Waits for the first reload; the exact count is checked further down, after things settle, so
    // that a late second reload is caught too.
    EXPECT_TRUE(eventually([&] { return page->loadsStarted() > loads; }));
    // The pause is a coarse timer, which may end up to 5% early, and its
    // start is read from the clock the event loop last read: 90% still tells
    // a pause from the last change from one the first change started.
    EXPECT_GE(sinceLast.elapsed(), AccountsDashboardPage::kReceiptRefreshMs * 90 / 100)
        << "reloaded before 300 ms had passed";
    ASSERT_TRUE(settled());
    EXPECT_EQ(page->loadsStarted(), loads + 1);
}

TEST_F(AccountsDashboardPageTest, SecondaryActionsAreOutlinedBesideTheFilledOnes)
{
    AccountsDashboardPage *page = openDashboard();
    // 1146 wide, well over the 700 at which the layout turns narrow, so the buttons are judged in
    // the wide layout.
    stack->resize(1366 - 220, 728);
    QCoreApplication::processEvents();
    const struct {
        const char *name;
        bool outlined;
    } buttons[] = {{"accounts-journal", false},
                   {"accounts-opening", true},
                   {"accounts-history", true},
                   {"accounts-new-expense", false}};
    for (const auto &button : buttons) {
        const ButtonLook look = ButtonLook::of(child<QPushButton>(page, button.name));
        // Compared in both directions: a filled button that turns outlined fails just as an
        // outlined one that turns filled.
        EXPECT_EQ(look.outlined(), button.outlined) << button.name << ": " << look.describe();
    }
}

TEST_F(AccountsDashboardPageTest, TheLayoutTurnsNarrowBelowSevenHundred)
{
    AccountsDashboardPage *page = openDashboard();
    stack->resize(699, 720);
    QCoreApplication::processEvents();
    // Makes sure the page really took the width; if it kept a larger one, the narrow check would
    // say nothing about the limit.
    EXPECT_EQ(page->width(), 699);
    EXPECT_TRUE(page->isNarrow());
    EXPECT_EQ(child<QLabel>(page, "accounts-card-cash-balance-note")->text(),
              QStringLiteral("Opening + cash movement"));
    // 700 itself is still wide. The two sizes sit on either side of the limit, so moving it by one
    // pixel fails the test.
    stack->resize(700, 720);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->isNarrow());
    EXPECT_EQ(child<QLabel>(page, "accounts-card-cash-balance-note")->text(),
              QStringLiteral("Opening + all cash movement"));
}

TEST_F(AccountsDashboardPageTest, OpeningBalancesNeedABranchAndAcceptOnlyNumbers)
{
    AccountsDashboardPage *page = openDashboard();
    {
        // The dialog watcher is tied to this object and ends with the block, so it does not reject
        // the dialogs opened on purpose further down.
        QObject watch;
        bool opened = false;
        rejectAnyDialog(&watch, opened);
        click(page, "accounts-opening");
        EXPECT_TRUE(eventually([this] { return snackText() == QStringLiteral("Select a branch first."); }))
            << snackText().toStdString();
        // Gives a dialog that would open late the chance to do so before `opened` is checked.
        ASSERT_TRUE(drainEvents());
        EXPECT_FALSE(opened);
    }

    child<QComboBox>(page, "accounts-branch")->setCurrentText(kHead);
    // A point alone keeps the dialog open; letters never reach the field; an
    // empty field is 0.
    onNextModalDialog<QDialog>(stack.get(), [this](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Opening Balance • Head Office"));
        EXPECT_EQ(child<QLineEdit>(dialog, "opening-cash")->text(), QStringLiteral("0.00"));
        typeInto(child<QLineEdit>(dialog, "opening-cash"), QStringLiteral("abc"));
        EXPECT_EQ(child<QLineEdit>(dialog, "opening-cash")->text(), QString());
        // The digital amount is valid, so the error comes from the cash field alone, and one bad
        // field is enough to refuse both.
        typeInto(child<QLineEdit>(dialog, "opening-cash"), QStringLiteral("."));
        typeInto(child<QLineEdit>(dialog, "opening-digital"), QStringLiteral("250.75"));
        click(dialog, "opening-save");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(child<QLabel>(dialog, "opening-error")->text(), QStringLiteral("Enter valid opening balances."));
        typeInto(child<QLineEdit>(dialog, "opening-cash"), QStringLiteral(" "));
        click(dialog, "opening-save");
    });
    // Returns once the dialog has closed, with the answers above already given, so the stored
    // balances can be read on the next line.
    click(page, "accounts-opening");
    const QVariantMap stored = AccountCashFlowStore(*db).getAccountOpeningBalances(kHead);
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("cash")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("digital")).toDouble(), 250.75);
    waitLoaded(page);
    EXPECT_EQ(page->cardAmount(QStringLiteral("Bank / UPI Balance")), QStringLiteral("₹250.75"));

    // CANCEL stores nothing.
    onNextModalDialog<QDialog>(stack.get(), [this](QDialog *dialog) {
        // A value that differs from the stored 0 is typed first; otherwise a cancel that saved
        // anyway would go unnoticed.
        typeInto(child<QLineEdit>(dialog, "opening-cash"), QStringLiteral("999"));
        click(dialog, "opening-cancel");
    });
    click(page, "accounts-opening");
    EXPECT_DOUBLE_EQ(
        AccountCashFlowStore(*db).getAccountOpeningBalances(kHead).value(QStringLiteral("cash")).toDouble(), 0.0);
}

TEST_F(AccountsDashboardPageTest, CancellingAnExpenseAsksThePasswordAndTellsWhatHappened)
{
    const qint64 rent = addExpense(QStringLiteral("Rent"), QStringLiteral("December"), 1200);
    const qint64 food = addExpense(QStringLiteral("Food"), QStringLiteral("Tea"), 40, QStringLiteral("Cash"),
                                   QStringLiteral("2026-12-17"));
    // No payment mode is given, yet the amount is counted as cash in the total below.
    insert(*db, QStringLiteral("esavai_expenses"),
           {{QStringLiteral("expense_date"), QStringLiteral("2026-12-16")},
            {QStringLiteral("branch"), kHead},
            {QStringLiteral("category"), QStringLiteral("Paper Purchase")},
            {QStringLiteral("description"), QStringLiteral("A4")},
            {QStringLiteral("amount"), 300}});
    // A site-fund entry of a November fund: listed in December, counted nowhere.
    const qint64 fund = insert(*db, QStringLiteral("staff_site_funds"),
                               {{QStringLiteral("staff_id"), 1},
                                {QStringLiteral("branch"), kHead},
                                {QStringLiteral("issue_date"), QStringLiteral("2026-11-10")},
                                {QStringLiteral("amount"), 1000}});
    insert(*db, QStringLiteral("staff_site_fund_expenses"),
           {{QStringLiteral("site_fund_id"), fund},
            {QStringLiteral("expense_date"), QStringLiteral("2026-12-15")},
            {QStringLiteral("category"), QStringLiteral("Cement")},
            {QStringLiteral("description"), QStringLiteral("Bags")},
            {QStringLiteral("amount"), 200}});
    AccountsDashboardPage *page = openDashboard();
    // 1200 rent + 40 tea + 300 paper. The cement entry of 200 is paid out of the fund, and the
    // fund itself was issued in November.
    EXPECT_EQ(page->cardAmount(QStringLiteral("Cash Out")), QStringLiteral("₹1540.00"));

    // Counter expenses and site-fund entries are corrected where they were
    // made: no dialog, no message.
    {
        QObject watch;
        bool opened = false;
        rejectAnyDialog(&watch, opened);
        clickAction(page, rowOf(page, QStringLiteral("Expense • Paper Purchase • A4")), true);
        clickAction(page, rowOf(page, QStringLiteral("Expense • Cement • Bags")), true);
        // The events are drained inside the block, so a dialog or message that came late would
        // still be caught here.
        ASSERT_TRUE(drainEvents());
        EXPECT_FALSE(opened);
        EXPECT_TRUE(snackText().isEmpty());
    }

    // Prepares the answers for one cancellation dialog, so it is called again before each
    // cancelling click.
    const auto authorize = [this](const char *password) {
        onNextModalDialog<QDialog>(stack.get(), [password](QDialog *dialog) {
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == QStringLiteral("CONTINUE"))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
            // Lets the dialog move on from its first step to the password step before keys are
            // sent to the field.
            QCoreApplication::processEvents();
            QTest::keyClicks(test::child<QLineEdit>(dialog, "password-field"), QString::fromLatin1(password));
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == QStringLiteral("CONFIRM CANCELLATION"))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
    };
    authorize("owner-pass");
    clickAction(page, rowOf(page, QStringLiteral("Expense • Rent • December")), true);
    EXPECT_EQ(snackText(), QStringLiteral("Expense cancelled."));
    waitLoaded(page);
    // A cancelled expense keeps its row and gets a status; it leaves the list and the totals
    // without being deleted.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT expense_status FROM expenses WHERE id = ?"), {rent}).toString(),
              QStringLiteral("CANCELLED"));
    EXPECT_EQ(page->movementCount(), 3);
    // 1540 - 1200 = 340, the tea and the paper.
    EXPECT_EQ(page->cardAmount(QStringLiteral("Cash Out")), QStringLiteral("₹340.00"));

    // Cancelled by someone else while the list still showed it.
    const int tea = rowOf(page, QStringLiteral("Expense • Food • Tea"));
    ExpenseStore(*db).cancelExpense(food);
    authorize("owner-pass");
    clickAction(page, tea, true);
    EXPECT_EQ(snackText(), QStringLiteral("Expense is already cancelled."));
    waitLoaded(page);
    // The page reloads after this refusal too: the tea is gone, and the paper and cement entries
    // remain.
    EXPECT_EQ(page->movementCount(), 2);
}

TEST_F(AccountsDashboardPageTest, SavedEntriesReloadTheDashboardAndGoingBackDoesNot)
{
    AccountsDashboardPage *page = openDashboard();
    const int loads = page->loadsStarted();
    click(page, "accounts-new-expense");
    auto *form = qobject_cast<ExpenseEntryPage *>(stack->top());
    ASSERT_NE(form, nullptr);
    typeInto(child<QLineEdit>(form, "expense-description"), QStringLiteral("Stationery"));
    bool asked = false;
    // Registered before going back, because the question opens during that call. `asked` tells
    // that it really came up, so typed text is not dropped silently.
    test::leaveWhenAsked(stack.get(), &asked);
    stack->back();
    EXPECT_TRUE(asked) << "the typed expense was left without a question";
    EXPECT_EQ(stack->top(), page);
    // Leaving the form without saving must not cost a load; the journal save below is measured
    // against the same count.
    EXPECT_EQ(page->loadsStarted(), loads);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM expenses")).toInt(), 0);

    click(page, "accounts-journal");
    auto *journal = qobject_cast<AccountJournalPage *>(stack->top());
    ASSERT_NE(journal, nullptr);
    child<QComboBox>(journal, "journal-kind")->setCurrentText(QStringLiteral("Bank to Cash"));
    typeInto(child<QLineEdit>(journal, "journal-amount"), QStringLiteral("250.50"));
    typeInto(child<QPlainTextEdit>(journal, "journal-reason"), QStringLiteral("Petty cash"));
    click(journal, "journal-save");
    ASSERT_EQ(stack->top(), page);
    // The load has already started when the save click returns, and exactly one was started; its
    // rows are there after the wait that follows.
    EXPECT_EQ(page->loadsStarted(), loads + 1);
    waitLoaded(page);
    const Row stored = db->rawQuery(QStringLiteral("SELECT * FROM account_journal")).value(0);
    // The opposite direction of Cash to Bank: 250.50 adds 25050 cents to cash and takes them from
    // the bank.
    EXPECT_EQ(stored.value(QStringLiteral("cash_cents")).toLongLong(), 25050);
    EXPECT_EQ(stored.value(QStringLiteral("bank_cents")).toLongLong(), -25050);
    // One journal entry is listed as two movements, one for each side of the transfer.
    ASSERT_EQ(page->movementCount(), 2);
    QStringList shown;
    // A detail line reads date, branch, mode, so the section from index 2 on leaves "Bank" or
    // "Cash", and the signed amount is put after it.
    for (int row = 0; row < 2; ++row)
        shown << page->movementDetailLine(row).section(QStringLiteral(" • "), 2) + QLatin1Char(' ') +
                     page->movementAmount(row);
    // Both movements carry the same date, so the test does not depend on which is listed first.
    shown.sort();
    EXPECT_EQ(shown, QStringList({QStringLiteral("Bank - ₹250.50"), QStringLiteral("Cash + ₹250.50")}));
}

} // namespace
