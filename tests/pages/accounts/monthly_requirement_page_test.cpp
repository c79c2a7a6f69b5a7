/*
 * Checks the monthly requirement page: who may open it, how month and branch are chosen, how bills
 * are edited, and which figures it shows for needs, payments and money in hand. Tests write plans,
 * expenses and balances through the stores or plain SQL, open the page with openPage, and read its
 * labels once settle says the load has ended. Loads end later than the call that starts them, so a
 * figure read without settling may be the previous one. A recorder counts the SQL run on the
 * database, which lets tests also state what must not be read.
 */
#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/monthly_requirement_store.h"
#include "pages/accounts/expense_entry_page.h"
#include "pages/accounts/monthly_bills_dialog.h"
#include "pages/accounts/monthly_requirement_page.h"
#include "support/event_wait.h"
#include "support/live_refresh_wait.h"

#include "support/sql_activity_recorder.h"

#include "accounts_pages_fixture.h"

#include <QElapsedTimer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>

using namespace erp;
using namespace erp::test;

namespace {

// Both the entry in the branch list and the value the page itself returns for no single branch.
const QString kAll = QStringLiteral("All Branches");

class MonthlyRequirementPageTest : public AccountsPagesFixture {
protected:
    void SetUp() override
    {
        // Watching from before the file opens: the watch reaches only
        // connections opened after it.
        recorder = std::make_unique<SqlActivityRecorder>();
        AccountsPagesFixture::SetUp();
    }
    void TearDown() override
    {
        // The recorder goes last, after the base class has taken down what it was watching.
        AccountsPagesFixture::TearDown();
        recorder.reset();
    }
    // Setup and page opening also run SQL, so tests take a count before and after and compare the
    // two instead of expecting a fixed number.
    int reads(const char *fragment) const { return recorder->count(db->path(), fragment); }

    // Waits for the first load and then for the reload that follows when the page becomes current.
    // A test that counts loads or reads can start from here without catching either of them.
    MonthlyRequirementPage *openPage()
    {
        auto *page = new MonthlyRequirementPage(*session, *db, nullptr);
        stack->push(page);
        stack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        settle(page);
        // The reload of a page that has just become current comes and goes.
        EXPECT_TRUE(liveRefreshSettled(page));
        settle(page);
        return page;
    }
    static void settle(MonthlyRequirementPage *page)
    {
        // The end of a load may leave events queued, so these are worked off as well before
        // anything is read.
        EXPECT_TRUE(eventually([page] { return !page->isLoading(); }));
        EXPECT_TRUE(drainEvents());
    }
    // In a combo box that is not editable, a text that is not in the list leaves the selection as
    // it was and reports nothing, so the text must match an entry.
    void choose(MonthlyRequirementPage *page, const char *box, const QString &text)
    {
        child<QComboBox>(page, box)->setCurrentText(text);
        settle(page);
    }
    QString textOf(QWidget *page, const char *name) { return child<QLabel>(page, name)->text(); }
    // True only if the widget's parents are visible too, so the page must be on screen when this
    // is asked.
    bool shown(QWidget *page, const char *name) { return child<QWidget>(page, name)->isVisible(); }
    // Stores a plan in which only the rent is set; the other three bills are zero. The month is
    // written as year and month, such as "2026-12".
    void plan(const QString &branch, const char *month, double rent, const QString &notes = {})
    {
        MonthlyRequirementStore(*db).saveMonthlyRequirementPlan(branch, QString::fromLatin1(month), rent, 0, 0, 0,
                                                                notes);
    }
    // Opens the bill editor, lets `answer` work the dialog, and waits for
    // the page to settle.
    void editBills(MonthlyRequirementPage *page, std::function<void(MonthlyBillsDialog *)> answer)
    {
        // Registered before the click, which does not return until the modal dialog has closed.
        // The dialog that `answer` receives is gone afterwards, so results have to be copied out.
        onNextModalDialog<MonthlyBillsDialog>(page, std::move(answer));
        click(page, "mr-edit-bills");
        settle(page);
    }

    std::unique_ptr<SqlActivityRecorder> recorder;
};

TEST_F(MonthlyRequirementPageTest, OnlyMdAndAccountUsersSeeThePageAndOthersReadNothing)
{
    createUser(QStringLiteral("tech"), QStringLiteral("Service Technician"));
    session->logout(helper());
    ASSERT_TRUE(session->login(helper(), QStringLiteral("tech"), QStringLiteral("pass1")));

    // A count above zero shows that the recorder is connected. Without this, the equal counts at
    // the end would also hold if nothing were recorded at all.
    const int before = reads("monthly_requirement_plans");
    ASSERT_GT(before, 0); // the watch sees this file
    const QList<const char *> tables = {"staff_members", "loans", "expenses", "purchase_bills", "customer_payments"};
    QList<int> earlier;
    for (const char *table : tables)
        earlier << reads(table);
    auto *page = new MonthlyRequirementPage(*session, *db, nullptr);
    stack->push(page);
    stack->show();
    ASSERT_TRUE(liveRefreshSettled(page));
    // Loading and changing the month are called directly, past any hidden control, to show that
    // the refusal lies in the page and not just in its buttons.
    page->load();
    page->changeMonth(1);
    ASSERT_TRUE(liveRefreshSettled(page));
    EXPECT_TRUE(shown(page, "mr-access-denied"));
    EXPECT_EQ(textOf(page, "mr-access-denied"), QStringLiteral("Access Denied"));
    EXPECT_FALSE(child<QWidget>(page, "mr-scroll")->isVisible());
    EXPECT_EQ(reads("monthly_requirement_plans"), before);
    // The two lists run in parallel: entry i of earlier is the count for table i before the page
    // was built.
    for (qsizetype i = 0; i < tables.size(); ++i)
        EXPECT_EQ(reads(tables.at(i)), earlier.at(i)) << tables.at(i);
}

// Two month changes follow each other without the event loop running in between, so the second
// overtakes the first. Only April's figures may reach the labels.
TEST_F(MonthlyRequirementPageTest, AMonthChangeDuringALoadDropsTheOlderLoad)
{
    plan(kHead, "2025-03", 5000);
    plan(kHead, "2025-04", 7000);
    MonthlyRequirementPage *page = openPage();
    // What one month's load reads, to bound the two below.
    const int atOpen = reads("FROM purchase_bills");
    page->setMonth(QDate(2025, 2, 1));
    settle(page);
    // February serves as the measure: the reads of one complete load, whatever their number.
    const int oneLoad = reads("FROM purchase_bills") - atOpen;
    ASSERT_GT(oneLoad, 0);
    // Created after February has settled, so it counts only the loads started below.
    QSignalSpy finished(page, &MonthlyRequirementPage::loadFinished);
    const int billReads = reads("FROM purchase_bills");
    page->setMonth(QDate(2025, 3, 1));
    // Moves on from March, which is already the page's month although its load has not finished,
    // and so arrives at April.
    page->changeMonth(1); // before the March load has read anything
    settle(page);
    EXPECT_EQ(page->month(), QDate(2025, 4, 1));
    EXPECT_EQ(finished.count(), 1);
    // Whether March's load had read before it was dropped depends on the
    // machine's speed; what shows is April's, only its load finished, and no
    // load ran a second time.
    EXPECT_LE(reads("FROM purchase_bills") - billReads, 2 * oneLoad);
    EXPECT_EQ(textOf(page, "mr-need-rent"), QStringLiteral("₹7000.00"));
    EXPECT_EQ(textOf(page, "mr-heading"), QStringLiteral("April 2025 • All Branches"));
}

TEST_F(MonthlyRequirementPageTest, AllBranchesDisablesTheBillEditorAndExplainsWhy)
{
    MonthlyRequirementPage *page = openPage();
    EXPECT_EQ(page->branch(), kAll);
    EXPECT_EQ(child<QComboBox>(page, "mr-branch")->currentText(), kAll);
    EXPECT_FALSE(child<QPushButton>(page, "mr-edit-bills")->isEnabled());
    EXPECT_TRUE(shown(page, "mr-all-branches-hint"));
    EXPECT_EQ(textOf(page, "mr-all-branches-hint"),
              QStringLiteral("To enter Rent / EB / Mobile / Internet amounts, select one branch. All Branches shows "
                             "the combined total."));
    // The action itself refuses too.
    page->editManualBills();
    // The button is disabled, so the method is called directly; it opens no dialog and explains
    // itself in the message bar.
    EXPECT_EQ(snackText(), QStringLiteral("Select one branch before editing monthly bills."));

    choose(page, "mr-branch", kHead);
    EXPECT_EQ(page->branch(), kHead);
    EXPECT_TRUE(child<QPushButton>(page, "mr-edit-bills")->isEnabled());
    EXPECT_FALSE(shown(page, "mr-all-branches-hint"));
}

TEST_F(MonthlyRequirementPageTest, ABranchNoLongerListedShowsTheFirstEntryWhileThePageKeepsIt)
{
    plan(kOther, "2026-12", 3000);
    MonthlyRequirementPage *page = openPage();
    choose(page, "mr-branch", kOther);
    EXPECT_EQ(textOf(page, "mr-need-rent"), QStringLiteral("₹3000.00"));

    // The branch is switched off behind the page's back and the session reads its configuration
    // again; the refresh then rebuilds the list without it.
    execute(*db, QStringLiteral("UPDATE company_branches SET is_active = 0 WHERE branch_name = ?"), {kOther});
    session->reloadCompanyConfiguration(helper());
    click(page, "mr-refresh");
    settle(page);
    EXPECT_EQ(child<QComboBox>(page, "mr-branch")->currentText(), kAll);
    // The combo box falls back to its first entry, but that is not taken as a choice by the user:
    // the page keeps Kelvanur, and its heading and figures still belong to it.
    EXPECT_EQ(page->branch(), kOther);
    EXPECT_EQ(textOf(page, "mr-heading"), QStringLiteral("December 2026 • Kelvanur"));
    EXPECT_EQ(textOf(page, "mr-need-rent"), QStringLiteral("₹3000.00"));
}

TEST_F(MonthlyRequirementPageTest, MonthButtonsAndListsMoveAcrossYears)
{
    MonthlyRequirementPage *page = openPage();
    auto *months = child<QComboBox>(page, "mr-month");
    auto *years = child<QComboBox>(page, "mr-year");
    EXPECT_EQ(page->month(), QDate(2026, 12, 1));
    // The list reaches four years either side of the fixture's 2026.
    EXPECT_EQ(years->itemText(0), QStringLiteral("2022"));
    EXPECT_EQ(years->itemText(years->count() - 1), QStringLiteral("2030"));

    struct Case {
        QDate from;
        const char *button;
        QDate to;
        const char *month;
        const char *year;
    };
    const Case cases[] = {
        {QDate(2025, 1, 1), "mr-previous-month", QDate(2024, 12, 1), "December", "2024"},
        {QDate(2025, 12, 1), "mr-next-month", QDate(2026, 1, 1), "January", "2026"},
        // Five years on lies outside the list: it shows as the hint.
        {QDate(2030, 12, 1), "mr-next-month", QDate(2031, 1, 1), "January", ""},
    };
    // Each case sets its own starting month, so the cases do not depend on one another.
    for (const Case &c : cases) {
        page->setMonth(c.from);
        settle(page);
        click(page, c.button);
        settle(page);
        EXPECT_EQ(page->month(), c.to) << c.button;
        EXPECT_EQ(months->currentText(), QString::fromLatin1(c.month));
        EXPECT_EQ(years->currentText(), QString::fromLatin1(c.year));
    }
    // After the last case the year is 2031, which has no entry. Nothing is selected and the
    // placeholder carries the year instead.
    EXPECT_EQ(years->currentIndex(), -1);
    EXPECT_EQ(years->placeholderText(), QStringLiteral("2031"));

    // The year is changed first and the month keeps its place: January 2031 becomes January 2024,
    // and the second choice makes it March 2024.
    choose(page, "mr-year", QStringLiteral("2024"));
    choose(page, "mr-month", QStringLiteral("March"));
    EXPECT_EQ(page->month(), QDate(2024, 3, 1));
    EXPECT_EQ(textOf(page, "mr-card-paid-caption"), QStringLiteral("Paid in March 2024 only"));
    click(page, "mr-this-month");
    settle(page);
    EXPECT_EQ(page->month(), QDate(2026, 12, 1));
}

TEST_F(MonthlyRequirementPageTest, TheBillEditorRefusesAmountsThatAreNotNonNegativeNumbers)
{
    MonthlyRequirementPage *page = openPage();
    choose(page, "mr-branch", kHead);
    QStringList errors;
    // Set inside the dialog's handler and checked after it, so the test also fails if the dialog
    // never opened.
    bool accepted = false;
    editBills(page, [&](MonthlyBillsDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Monthly Bills • December 2026"));
        auto *rent = child<QLineEdit>(dialog, "monthly-bills-rent");
        // A sign or letters never reach the field; what can be typed and is
        // no amount is refused.
        for (const auto &[typed, shown] : {std::pair{"-5", "5"}, std::pair{"abc", ""}, std::pair{"7.125", "7.12"}}) {
            // The minus sign and the letters are refused key by key, so "-5" leaves 5 and "abc"
            // leaves nothing. In "7.125" the third decimal is dropped, which gives 7.12.
            typeInto(rent, QString::fromLatin1(typed));
            EXPECT_EQ(rent->text(), QString::fromLatin1(shown)) << typed;
        }
        for (const char *typed : {"", ".", "abc"}) {
            typeInto(rent, QString::fromLatin1(typed));
            click(dialog, "monthly-bills-save");
            // If the dialog had closed on a bad amount, an empty text is noted, and the comparison
            // with three refusals fails.
            errors << (dialog->isVisible() ? child<QLabel>(dialog, "monthly-bills-error")->text() : QString());
        }
        // Zero is a valid amount: the limit is "not negative", not "above zero".
        typeInto(rent, QStringLiteral("0"));
        typeInto(child<QLineEdit>(dialog, "monthly-bills-eb"), QStringLiteral("450.5"));
        click(dialog, "monthly-bills-save");
        accepted = !dialog->isVisible();
    });
    const QString refusal = QStringLiteral("Enter valid non-negative amounts.");
    EXPECT_EQ(errors, QStringList({refusal, refusal, refusal}));
    EXPECT_TRUE(accepted);
    const Rows rows = MonthlyRequirementStore(*db).getMonthlyRequirementPlans(kHead, QStringLiteral("2026-12"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows.first().value(QStringLiteral("rent_amount")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(rows.first().value(QStringLiteral("eb_bill_amount")).toDouble(), 450.5);
    EXPECT_EQ(textOf(page, "mr-need-eb"), QStringLiteral("₹450.50"));
}

// December has no plan, so the page carries October's amounts forward and says so. Saving the
// dialog writes a plan for December, after which the hint disappears. Amounts are carried over but
// notes are not.
TEST_F(MonthlyRequirementPageTest, SavingACarriedMonthGivesItItsOwnPlanAndNotes)
{
    plan(kHead, "2026-10", 5000, QStringLiteral("October notes"));
    MonthlyRequirementPage *page = openPage();
    choose(page, "mr-branch", kHead);
    EXPECT_TRUE(shown(page, "mr-carried-hint"));
    EXPECT_FALSE(shown(page, "mr-notes-card"));
    QString offeredRent;
    // A marker that differs from an empty text, so the later check can tell "empty notes were
    // offered" from "the dialog never ran".
    QString offeredNotes = QStringLiteral("<none>");
    editBills(page, [&](MonthlyBillsDialog *dialog) {
        offeredRent = child<QLineEdit>(dialog, "monthly-bills-rent")->text();
        offeredNotes = child<QPlainTextEdit>(dialog, "monthly-bills-notes")->toPlainText();
        typeInto(child<QLineEdit>(dialog, "monthly-bills-rent"), QStringLiteral("5500"));
        typeInto(child<QPlainTextEdit>(dialog, "monthly-bills-notes"), QStringLiteral("Rent up from December"));
        click(dialog, "monthly-bills-save");
    });
    // The message may come after the page has settled, so it is waited for separately.
    EXPECT_TRUE(erp::test::eventually([this] { return !snackText().isEmpty(); }));
    EXPECT_EQ(offeredRent, QStringLiteral("5000.00"));
    EXPECT_EQ(offeredNotes, QString());
    EXPECT_EQ(snackText(), QStringLiteral("Monthly requirement saved."));
    EXPECT_FALSE(shown(page, "mr-carried-hint"));
    EXPECT_TRUE(shown(page, "mr-notes-card"));
    EXPECT_EQ(textOf(page, "mr-notes"), QStringLiteral("Notes: Rent up from December"));
    EXPECT_EQ(textOf(page, "mr-need-rent"), QStringLiteral("₹5500.00"));
    // Reads the store as well as the label, to show that the notes were saved under December
    // itself.
    EXPECT_EQ(MonthlyRequirementStore(*db)
                  .getMonthlyRequirementPlans(kHead, QStringLiteral("2026-12"))
                  .value(0)
                  .value(QStringLiteral("notes")),
              QStringLiteral("Rent up from December"));
}

// Follows a payment from the expense form to this page for each bill category. The form names the
// bill it will update, and that bill, with no other, must then show the amount.
TEST_F(MonthlyRequirementPageTest, AnExpenseOfATrackedCategoryShowsAsPaidInItsBillWithoutAPlan)
{
    struct Case {
        const char *category;
        const char *promised; // the bill the expense form names
        const char *line;     // that bill's line on this page
    };
    const Case cases[] = {
        {"Rent", "Rent", "rent"},
        {"EB / Electricity", "EB Bill", "eb"},
        {"Mobile Bill", "Mobile Bill", "mobile"},
        {"Internet", "Internet Bill", "internet"},
    };
    // Every category the form offers that updates a bill is in the table.
    QStringList tracked;
    for (const QString &category : ExpenseEntryPage::expenseCategories())
        if (MonthlyRequirementExpenseRules::isTrackedCategory(category))
            tracked << category;
    QStringList listed;
    for (const Case &c : cases)
        listed << QString::fromUtf8(c.category);
    // The order counts too, so a new tracked category or a reordering in the form needs the same
    // change in the table above.
    EXPECT_EQ(tracked, listed);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.category);
        // Each round starts without expenses, so the totals below hold just one payment of 4350.
        execute(*db, QStringLiteral("DELETE FROM expenses"));
        // Entered as the user enters it, on the default branch, today.
        auto *entry = new ExpenseEntryPage(*session, *db, std::nullopt);
        stack->push(entry);
        stack->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        child<QComboBox>(entry, "expense-category")->setCurrentText(QString::fromUtf8(c.category));
        EXPECT_EQ(entry->monthlyRequirementHint(),
                  QStringLiteral("This payment automatically updates Monthly Requirement > Already Paid > ") +
                      QString::fromUtf8(c.promised) + QStringLiteral(" for this payment month."));
        typeInto(child<QLineEdit>(entry, "expense-description"), QStringLiteral("December bill"));
        typeInto(child<QLineEdit>(entry, "expense-amount"), QStringLiteral("4350"));
        // The form deletes itself after a successful save; the pointer turning null is the sign
        // that the save went through.
        const QPointer<ExpenseEntryPage> saving(entry);
        click(entry, "expense-save");
        ASSERT_TRUE(erp::test::eventually([&saving] { return !saving; })) << "the expense form stayed open";

        MonthlyRequirementPage *page = openPage();
        // The form saved on the user's default branch, so the page is set to the same one.
        choose(page, "mr-branch", session->defaultBranch());
        for (const char *line : {"rent", "eb", "mobile", "internet"}) {
            // The paid bill must show 4350 and the three others zero. With no plan stored, the
            // paid amount also becomes that bill's need.
            const QString expected = qstrcmp(line, c.line) == 0 ? QStringLiteral("₹4350.00") : QStringLiteral("₹0.00");
            const QString paid = QStringLiteral("mr-paid-") + QLatin1String(line);
            const QString need = QStringLiteral("mr-need-") + QLatin1String(line);
            EXPECT_EQ(textOf(page, paid.toLatin1().constData()), expected) << line;
            // Paid without a plan, the bill needed what was paid: nothing
            // else's need is taken as settled by it.
            EXPECT_EQ(textOf(page, need.toLatin1().constData()), expected) << line;
        }
        EXPECT_EQ(textOf(page, "mr-paid-total"), QStringLiteral("₹4350.00"));
        EXPECT_EQ(textOf(page, "mr-card-paid-amount"), QStringLiteral("₹4350.00"));
        EXPECT_EQ(textOf(page, "mr-need-total"), QStringLiteral("₹4350.00"));
        // Takes this round's page off the stack before the next form is pushed.
        stack->back();
    }
}

// The need is 100 and the cash moves around it in steps of one paisa. At 99.98 two paise are
// missing and the normal caption stays; at 99.99 the single missing paisa counts as covered. On
// the other side 100.01 shows no surplus, and 100.02 shows ₹0.02.
TEST_F(MonthlyRequirementPageTest, TheRequiredCaptionAndTheSurplusLineStopAtOnePaisa)
{
    plan(kHead, "2026-12", 100);
    MonthlyRequirementPage *page = openPage();
    choose(page, "mr-branch", kHead);
    struct Case {
        double cash;
        const char *caption;
        // Null means that the surplus line must be hidden.
        const char *surplus;
    };
    const Case cases[] = {
        {99.98, "Total - Paid - Having", nullptr},
        {99.99, "No additional money required", nullptr},
        {100.01, "No additional money required", nullptr},
        {100.02, "No additional money required", "Surplus after remaining requirement: ₹0.02"},
    };
    for (const Case &c : cases) {
        // Saving again for the same branch replaces the earlier opening cash, so the amounts of
        // the cases do not add up.
        AccountCashFlowStore(*db).saveAccountOpeningBalances(kHead, c.cash, 0);
        click(page, "mr-refresh");
        settle(page);
        EXPECT_EQ(textOf(page, "mr-card-required-caption"), QString::fromUtf8(c.caption)) << c.cash;
        EXPECT_EQ(shown(page, "mr-surplus"), c.surplus != nullptr) << c.cash;
        if (c.surplus) {
            EXPECT_EQ(textOf(page, "mr-surplus"), QString::fromUtf8(c.surplus));
        }
    }
}

TEST_F(MonthlyRequirementPageTest, NarrowWindowsStackTheCardsAndThenDropTheSources)
{
    MonthlyRequirementPage *page = openPage();
    struct Case {
        int width;
        bool stacked;
        bool sources;
    };
    // At 1280 the cards stand side by side; 1099 and 1000 stack them but keep the source texts;
    // 599 drops the sources as well. Each resize has to be laid out before the page is asked.
    for (const Case &c :
         {Case{1280, false, true}, Case{1099, true, true}, Case{1000, true, true}, Case{599, true, false}}) {
        stack->resize(c.width, 720);
        ASSERT_TRUE(layoutSettled(page));
        EXPECT_EQ(page->breakdownStacked(), c.stacked) << c.width;
        EXPECT_EQ(shown(page, "mr-need-payroll-source"), c.sources) << c.width;
    }
}

TEST_F(MonthlyRequirementPageTest, SupplierDetailsAndNegativeMoneyReadAsTheUserExpects)
{
    // A negative opening balance stands for overdrawn cash; the minus sign is shown after the
    // currency sign.
    AccountCashFlowStore(*db).saveAccountOpeningBalances(kHead, -250, 0);
    // The undated opening balance of 1200 and the unpaid bill of 800 together make the supplier
    // need of 2000. The bill of 18 February 2025 with 15 credit days falls due on 5 March, inside
    // the month opened below.
    const qint64 supplier = insert(*db, QStringLiteral("suppliers"),
                                   {{QStringLiteral("name"), QStringLiteral("Ravi Traders")},
                                    {QStringLiteral("credit_days"), 15},
                                    {QStringLiteral("opening_balance"), 1200}});
    insert(*db, QStringLiteral("purchase_bills"),
           {{QStringLiteral("purchase_number"), QStringLiteral("PUR-9")},
            {QStringLiteral("supplier_id"), supplier},
            {QStringLiteral("supplier_name"), QStringLiteral("Ravi Traders")},
            {QStringLiteral("purchase_date"), QStringLiteral("2025-02-18")},
            {QStringLiteral("branch"), kHead},
            {QStringLiteral("grand_total"), 800}});
    MonthlyRequirementPage *page = openPage();
    page->setMonth(QDate(2025, 3, 1));
    settle(page);
    EXPECT_EQ(textOf(page, "mr-money-cash"), QStringLiteral("₹-250.00"));
    EXPECT_EQ(textOf(page, "mr-need-supplier"), QStringLiteral("₹2000.00"));
    // The single rows stay hidden behind the total until the details button is clicked.
    EXPECT_FALSE(shown(page, "mr-supplier-rows"));
    click(page, "mr-supplier-details");
    EXPECT_TRUE(shown(page, "mr-supplier-rows"));
    const QAbstractItemModel *rows = child<QTableView>(page, "mr-supplier-rows")->model();
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->index(0, 0).data().toString(),
              QStringLiteral("Ravi Traders • Opening balance (undated)\nOpening balance carried as overdue"));
    EXPECT_EQ(rows->index(0, 1).data().toString(), QStringLiteral("Unpaid ₹1200.00"));
    EXPECT_EQ(rows->index(1, 0).data().toString(), QStringLiteral("Ravi Traders • PUR-9\nDue: 5-3-2025"));
    EXPECT_EQ(rows->index(1, 1).data().toString(), QStringLiteral("Unpaid ₹800.00"));
}

// The money in hand is the kept money of every day: no money record and no
// movement row is read again to show it.
TEST_F(MonthlyRequirementPageTest, TheMoneyInHandComesFromTheKeptDayTotals)
{
    AccountCashFlowStore(*db).saveAccountOpeningBalances(kHead, 500, 0);
    // Inserted as a plain row, yet the kept day totals must already include it: 500 opening cash
    // less 40 gives the 460 expected below.
    addExpense(QStringLiteral("Food"), QStringLiteral("Tea"), 40, QStringLiteral("Cash"));
    // Both counts are taken after the writes and before the page opens, so the differences belong
    // to the page.
    const int rowReads = reads("FROM money_movements");
    const int dayReads = reads("money_day_totals");
    MonthlyRequirementPage *page = openPage();
    EXPECT_EQ(textOf(page, "mr-money-cash"), QStringLiteral("₹460.00"));
    EXPECT_GT(reads("money_day_totals"), dayReads);
    EXPECT_EQ(reads("FROM money_movements"), rowReads);
}

TEST_F(MonthlyRequirementPageTest, AFailedLoadShowsTheErrorAboveThePreviousFigures)
{
    plan(kHead, "2026-12", 4000);
    MonthlyRequirementPage *page = openPage();
    EXPECT_FALSE(shown(page, "mr-error"));
    EXPECT_EQ(textOf(page, "mr-need-rent"), QStringLiteral("₹4000.00"));
    // Creates a valid row first, because the helper accepts only a number; the update below then
    // puts text in its place, which SQLite allows in a column of an ordinary table.
    addExpense(QStringLiteral("Rent"), QStringLiteral("December"), 0);
    execute(*db, QStringLiteral("UPDATE expenses SET amount = 'four thousand'"));
    click(page, "mr-refresh");
    settle(page);
    EXPECT_TRUE(shown(page, "mr-error"));
    EXPECT_EQ(textOf(page, "mr-error"), QStringLiteral("Could not load Monthly Requirement: FormatException: amount "
                                                       "is not a number: \"four thousand\""));
    // The figures from the last good load stay on screen below the error instead of being blanked.
    EXPECT_EQ(textOf(page, "mr-need-rent"), QStringLiteral("₹4000.00"));
    // The controls stay usable; the next good load clears the error.
    execute(*db, QStringLiteral("UPDATE expenses SET amount = 1000"));
    click(page, "mr-refresh");
    settle(page);
    EXPECT_FALSE(shown(page, "mr-error"));
    EXPECT_EQ(textOf(page, "mr-paid-rent"), QStringLiteral("₹1000.00"));
}

// A burst of ledger changes must lead to one reload, a full pause after the last change. A reload
// for each change, or a pause counted from the first, would fail here.
TEST_F(MonthlyRequirementPageTest, CustomerLedgerChangesReloadOnceAfterTheyStop)
{
    MonthlyRequirementPage *page = openPage();
    QSignalSpy finished(page, &MonthlyRequirementPage::loadFinished);
    QElapsedTimer sinceLast;
    for (int i = 0; i < 3; ++i) {
        // Changes come faster than the pause (kReceiptRefreshMs): each one
        // starts it again.
        if (i > 0)
            QTest::qWait(MonthlyRequirementPage::kReceiptRefreshMs / 6);
        // Checked before each new change, so a reload that slipped into the gap is caught at that
        // point.
        EXPECT_EQ(finished.count(), 0) << "a reload came between changes";
        // Restarted each time round, so in the end it measures from the last change.
        sinceLast.start();
        session->customerLedgerSync().customerAccountChanged(7);
    }
    EXPECT_TRUE(eventually([&finished] { return finished.count() == 1; }));
    // The pause is a coarse timer, which may end up to 5% early, and its
    // start is read from the clock the event loop last read: 90% still tells
    // a pause from the last change from one the first change started.
    EXPECT_GE(sinceLast.elapsed(), MonthlyRequirementPage::kReceiptRefreshMs * 90 / 100)
        << "a reload before the pause ended";
    // With the pause timer stopped and the page settled, no further reload is waiting, so the
    // final count of one also rules out a late second load.
    ASSERT_TRUE(eventually([page] { return !ownTimerRunning(page, MonthlyRequirementPage::kReceiptRefreshMs); }));
    ASSERT_TRUE(liveRefreshSettled(page));
    settle(page);
    EXPECT_EQ(finished.count(), 1);
}

} // namespace
