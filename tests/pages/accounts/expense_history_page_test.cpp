/*
 * Checks the expense history page against rows from three tables: plain expenses, counter expenses
 * and staff site fund expenses. A test usually seeds them with addDay, opens the page with
 * openHistory, changes filters through the widgets, and compares the titles, totals and category
 * cards shown. The page gets a recording printer and scripted file dialogs, so exports and prints
 * run without a real dialog. Rows are written before the page opens, because a direct insert does
 * not make an open page read again; the refresh test depends on that.
 */
#include "accounts_pages_fixture.h"
#include "database/staff/staff_store.h"
#include "models/accounts/expense_history_rules.h"
#include "pages/accounts/expense_history_page.h"
#include "support/drawn_card.h"
#include "support/find_child.h"
#include "support/recording_print_dialog_service.h"
#include "support/scripted_file_dialogs.h"
#include "support/xlsx_sheet_reader.h"
#include "widgets/paged_table_model.h"

#include <QAbstractItemModelTester>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

using namespace erp;
using namespace erp::test;

namespace {

// The fixture's today is Sunday 20 December 2026.
class ExpenseHistoryPageTest : public AccountsPagesFixture {
protected:
    // Goes around the form's checks, so a test can store a date that is no date or a category with
    // stray spaces. The payment mode is always Cash.
    qint64 addRow(const char *date, const QString &branch, const char *category, const char *description, double amount,
                  const char *status = "ACTIVE", const char *reference = "", const char *notes = "")
    {
        return insert(*db, QStringLiteral("expenses"),
                      {{QStringLiteral("expense_date"), QString::fromUtf8(date)},
                       {QStringLiteral("branch"), branch},
                       {QStringLiteral("category"), QString::fromUtf8(category)},
                       {QStringLiteral("description"), QString::fromUtf8(description)},
                       {QStringLiteral("amount"), amount},
                       {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                       {QStringLiteral("reference_number"), QString::fromUtf8(reference)},
                       {QStringLiteral("notes"), QString::fromUtf8(notes)},
                       {QStringLiteral("expense_status"), QString::fromUtf8(status)}});
    }
    // The shared data set. The active December rows add up to 1250 + 5000 + 700 + 100 + 80 + 60 =
    // 7190; November's 300 and the undatable 50 raise that to 7540 for all periods. The cancelled
    // 400 counts in neither. Changing an amount here changes the expected figures in several
    // tests.
    void addDay()
    {
        addRow("2026-12-18", kHead, "Food", "Lunch", 1250);
        addRow("2026-12-14", kHead, "Rent", "December rent", 5000, "ACTIVE", "R-1", "by transfer");
        addRow("2026-11-30", kHead, "Food", "Old snacks", 300);
        addRow("2026-12-10", kHead, "Travel", "Cab", 400, "CANCELLED");
        // A date that cannot be read belongs to no month or week, so this row appears only under
        // the period All. It comes first there, since as text "garbage" sorts after any date
        // starting with a digit and the newest date leads.
        addRow("garbage", kHead, "Other", "Bad date", 50);
        addRow("2026-12-05", kOther, "rent", "Lower rent", 700);
        // The spaces are deliberate: the row keeps them in its title, while its 100 joins the
        // trimmed Rent card. The lower-case "rent" above stays a category of its own.
        addRow("2026-12-03", kHead, " Rent ", "Spaced rent", 100);
        insert(*db, QStringLiteral("esavai_expenses"),
               {{QStringLiteral("expense_date"), QStringLiteral("2026-12-01")},
                {QStringLiteral("branch"), kHead},
                {QStringLiteral("category"), QStringLiteral("Counter")},
                {QStringLiteral("description"), QStringLiteral("Counter paper")},
                {QStringLiteral("amount"), 80.0}});
        // The member is saved first because the site fund below needs the id this returns.
        const qint64 member =
            StaffStore(*db).saveStaffMember({{QStringLiteral("staff_name"), QStringLiteral("Arun")},
                                             {QStringLiteral("role"), QStringLiteral("Tech")},
                                             {QStringLiteral("branch"), kHead},
                                             {QStringLiteral("join_date"), QStringLiteral("2026-01-01")}});
        // The id is fixed at 4 so that the expected reference, SITE-4, is known in advance.
        insert(*db, QStringLiteral("staff_site_funds"),
               {{QStringLiteral("id"), 4},
                {QStringLiteral("staff_id"), member},
                {QStringLiteral("branch"), kHead},
                {QStringLiteral("issue_date"), QStringLiteral("2026-12-01")},
                {QStringLiteral("amount"), 1000.0}});
        // Written without a branch or a payment mode; the page still shows Head Office, Site Fund
        // and SITE-4 for it.
        insert(*db, QStringLiteral("staff_site_fund_expenses"),
               {{QStringLiteral("site_fund_id"), 4},
                {QStringLiteral("expense_date"), QStringLiteral("2026-12-02")},
                {QStringLiteral("category"), QStringLiteral("Petrol")},
                {QStringLiteral("description"), QStringLiteral("Site petrol")},
                {QStringLiteral("amount"), 60.0},
                {QStringLiteral("entry_type"), QStringLiteral("EXPENSE")},
                {QStringLiteral("entry_status"), QStringLiteral("ACTIVE")}});
    }
    ExpenseHistoryPage *openHistory()
    {
        auto *page = new ExpenseHistoryPage(*session, *db, nullptr);
        page->setPrintDialog(&printer);
        page->setFileDialogs(&files);
        stack->push(page);
        stack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        EXPECT_TRUE(liveRefreshSettled(page));
        return page;
    }
    QListView *list(ExpenseHistoryPage *page) { return child<QListView>(page, "expense-history-list"); }
    // Returns the titles of the whole filtered list, not just the part loaded so far. A list view
    // that has been hidden gives an empty result, which is how a filter without matches reads.
    QStringList titles(ExpenseHistoryPage *page)
    {
        QListView *view = list(page);
        QStringList shown;
        if (!view || view->isHidden())
            return shown;
        auto *model = static_cast<PagedTableModel *>(view->model());
        // The model hands out its rows in portions, so it is asked for more until none are left;
        // otherwise rowCount would cover only the first portions.
        while (model->canFetchMore({}))
            model->fetchMore({});
        for (int row = 0; row < model->rowCount(); ++row)
            shown << ExpenseHistoryRules::rowTitle(model->rowAt(row));
        return shown;
    }
    QString text(QWidget *page, const char *name)
    {
        auto *label = child<QLabel>(page, name);
        return label ? label->text() : QString();
    }
    // The match is exact and case-sensitive, which matters because "Rent" and "rent" are both
    // entries. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void choose(QWidget *page, const char *box, const QString &value)
    {
        auto *combo = child<QComboBox>(page, box);
        ASSERT_NE(combo, nullptr);
        const int index = combo->findText(value);
        ASSERT_GE(index, 0) << value.toStdString();
        combo->setFocus();
        combo->setCurrentIndex(index);
    }
    // Gives each card as name=amount, for example "Rent=₹5100.00", in the order the page holds
    // them.
    QStringList categoryCards(QWidget *page)
    {
        QStringList cards;
        // The test:: prefix is needed because the fixture's member named child hides the
        // namespace's function inside this class.
        for (QWidget *card : page->findChildren<QWidget *>(QStringLiteral("expense-history-category-card")))
            cards << test::child<QLabel>(card, "expense-history-category-name")->text() + QLatin1Char('=') +
                         test::child<QLabel>(card, "expense-history-category-amount")->text();
        return cards;
    }
    void pickDate(QWidget *page, const char *button, const QDate &day)
    {
        // The answer is registered before the click, because the dialog is modal and the click
        // does not return until it has closed.
        onNextModalDialog<QDialog>(page, [day](QDialog *dialog) {
            dialog->findChild<QCalendarWidget *>()->setSelectedDate(day);
            dialog->accept();
        });
        click(page, button);
    }

    // The page keeps plain pointers to these two. They live as long as the fixture object, which
    // outlasts TearDown, where the stack and its pages go.
    RecordingPrintDialogService printer;
    ScriptedFileDialogs files;
};

// The category and the cancelled box change only which rows are listed; the total and the active
// count follow branch and period alone. Choosing Food leaves two rows in the list while the total
// stays at ₹7540.00.
TEST_F(ExpenseHistoryPageTest, FiltersNarrowTheListWhileTheTotalsCoverEveryActiveRowOfBranchAndPeriod)
{
    addDay();
    ExpenseHistoryPage *page = openHistory();
    // Watches the model for broken signals and indexes during all the filter changes. In this mode
    // a problem is logged as a warning and does not fail the test by itself.
    QAbstractItemModelTester tester(list(page)->model(), QAbstractItemModelTester::FailureReportingMode::Warning);

    const QString lunch = QStringLiteral("Food \u2022 Lunch");
    const QString rent = QStringLiteral("Rent \u2022 December rent");
    const QString lower = QStringLiteral("rent \u2022 Lower rent");
    const QString spaced = QStringLiteral(" Rent  \u2022 Spaced rent");
    const QString counter = QStringLiteral("Counter \u2022 Counter paper");
    const QString site = QStringLiteral("Petrol \u2022 Site petrol");
    const QString old = QStringLiteral("Food \u2022 Old snacks");
    const QString bad = QStringLiteral("Other \u2022 Bad date");
    const QString cab = QStringLiteral("Travel \u2022 Cab");
    // Each step changes one control and keeps what earlier steps set, so the order matters. An
    // empty box changes nothing, "cancelled" clicks the check box, and other names pick a value in
    // that combo box. Rows are expected table by table, newest first within each: the November
    // snacks come before the counter paper of 1 December because the counter table follows the
    // plain expenses.
    const struct Step {
        const char *box; // empty: the "Show cancelled" box
        const char *value;
        QStringList shown;
        const char *total;
        const char *active;
    } steps[] = {
        // Defaults: this month, every branch, every category, no cancelled rows.
        {"", "", {lunch, rent, lower, spaced, counter, site}, "₹7190.00", "6 active expense entries"},
        {"expense-history-period",
         "All",
         {bad, lunch, rent, lower, spaced, old, counter, site},
         "₹7540.00",
         "8 active expense entries"},
        {"cancelled",
         "on",
         {bad, lunch, rent, cab, lower, spaced, old, counter, site},
         "₹7540.00",
         "8 active expense entries"},
        {"expense-history-category", "Food", {lunch, old}, "₹7540.00", "8 active expense entries"},
        {"expense-history-category",
         "All Categories",
         {bad, lunch, rent, cab, lower, spaced, old, counter, site},
         "₹7540.00",
         "8 active expense entries"},
        // Sunday: Monday the 14th to today.
        {"expense-history-period", "Week", {lunch, rent}, "₹6250.00", "2 active expense entries"},
        {"expense-history-branch", "Kelvanur", {}, "₹0.00", "0 active expense entries"},
        {"expense-history-period", "Month", {lower}, "₹700.00", "1 active expense entries"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(step.box), QLatin1String(step.value)).toStdString());
        // The box is clicked once and stays on, so the later All Categories step lists the cab
        // again. The week and Kelvanur steps leave it out because of its date and its branch.
        if (QByteArray(step.box) == "cancelled")
            click(page, "expense-history-show-cancelled");
        else if (*step.box)
            choose(page, step.box, QString::fromUtf8(step.value));
        EXPECT_EQ(titles(page), step.shown);
        EXPECT_EQ(text(page, "expense-history-count"), QStringLiteral("%1 entries").arg(step.shown.size()));
        EXPECT_EQ(text(page, "expense-history-total"), QString::fromUtf8(step.total));
        EXPECT_EQ(text(page, "expense-history-active-count"), QString::fromUtf8(step.active));
        // The empty card must show exactly when the list has no rows, as in the Kelvanur week.
        EXPECT_EQ(child<QLabel>(page, "expense-history-empty")->isVisible(), step.shown.isEmpty());
    }
    // The label describes the state the last step left behind, including the cancelled box from
    // the third step.
    EXPECT_EQ(page->reportFilterLabel(),
              QStringLiteral("Branch: Kelvanur  \u2022  Period: Month  \u2022  Category: All Categories  \u2022  "
                             "Cancelled shown"));
}

TEST_F(ExpenseHistoryPageTest, CategoryCardsListEveryCategoryWithTrimmedTotalsAndRowsReadAsTheyAre)
{
    addDay();
    ExpenseHistoryPage *page = openHistory();
    const QStringList cards = categoryCards(page);
    // Twelve cards appear even without expenses; this data adds Counter and the lower-case rent.
    ASSERT_EQ(cards.size(), 14);
    // 5000 from "Rent" and 100 from " Rent " land on one card, since the card's total goes by the
    // trimmed category.
    EXPECT_EQ(cards.first(), QStringLiteral("Rent=₹5100.00"));
    // Only the December lunch counts; the 300 for old snacks lies in November, outside the default
    // month.
    EXPECT_EQ(cards.at(8), QStringLiteral("Food=₹1250.00"));
    // The 50 with the unreadable date is in no month, so Other stays at zero.
    EXPECT_EQ(cards.at(11), QStringLiteral("Other=₹0.00"));
    // Other categories found follow "Other", by character code.
    EXPECT_EQ(cards.at(12), QStringLiteral("Counter=₹80.00"));
    EXPECT_EQ(cards.at(13), QStringLiteral("rent=₹700.00"));
    auto *category = child<QComboBox>(page, "expense-history-category");
    EXPECT_EQ(category->itemText(0), QStringLiteral("All Categories"));
    // The combo box starts with All Categories, so card 13 is entry 14.
    EXPECT_EQ(category->itemText(14), QStringLiteral("rent"));

    // The subtitle of a row: details, "Ref: ", the notes; the site fund
    // row its own mode and reference. Each card shows its title, the amount
    // at its end, then the subtitle lines.
    auto *model = static_cast<PagedTableModel *>(list(page)->model());
    // Item 0 of a drawn card is the title and item 1 the amount, so mid(2) leaves the subtitle
    // lines. With the default filters row 1 is the December rent and row 5 the site petrol.
    const auto drawn = [&](int row) { return DrawnCard(list(page), row).texts(); };
    EXPECT_EQ(drawn(1).mid(2),
              QStringList{
                  QStringLiteral("14-12-2026 \u2022 Head Office \u2022 Cash  \u2022  Ref: R-1  \u2022  by transfer")});
    EXPECT_EQ(drawn(5).mid(2),
              QStringList{QStringLiteral("02-12-2026 \u2022 Head Office \u2022 Site Fund  \u2022  Ref: SITE-4")});
    EXPECT_EQ(drawn(0).value(1), QStringLiteral("₹1250.00"));
    EXPECT_EQ(drawn(0).value(0), ExpenseHistoryRules::rowTitle(model->rowAt(0)));

    // Narrow: one line each, and the page's cards one per line.
    stack->resize(600, 720);
    // The compact form is applied when the new width has been laid out, so the cards are read only
    // after that.
    ASSERT_TRUE(layoutSettled(page));
    EXPECT_TRUE(page->isCompact());
    EXPECT_EQ(drawn(1).mid(2), QStringList({QStringLiteral("14-12-2026 \u2022 Head Office \u2022 Cash"),
                                            QStringLiteral("Reference: R-1"), QStringLiteral("Notes: by transfer")}));
    EXPECT_EQ(drawn(0).value(1), QStringLiteral("₹1250.00"));
}

// Custom starts from the bounds of the month shown before, 1 to 31 December. Both ends count as
// part of the range, and moving one end past the other pulls the other along instead of leaving an
// empty range.
TEST_F(ExpenseHistoryPageTest, CustomDatesShowTwoButtonsAndAFromDateAfterTheToDateMovesIt)
{
    addDay();
    ExpenseHistoryPage *page = openHistory();
    auto *from = child<QPushButton>(page, "expense-history-from");
    EXPECT_FALSE(from->isVisible());
    choose(page, "expense-history-period", QStringLiteral("Custom"));
    EXPECT_TRUE(from->isVisible());
    EXPECT_EQ(from->text(), QStringLiteral("From 01-12-2026"));
    EXPECT_EQ(child<QPushButton>(page, "expense-history-to")->text(), QStringLiteral("To 31-12-2026"));

    // Ending on the 14th drops the lunch of the 18th but keeps the rent dated the 14th itself.
    pickDate(page, "expense-history-to", QDate(2026, 12, 14));
    EXPECT_EQ(titles(page),
              QStringList({QStringLiteral("Rent \u2022 December rent"), QStringLiteral("rent \u2022 Lower rent"),
                           QStringLiteral(" Rent  \u2022 Spaced rent"), QStringLiteral("Counter \u2022 Counter paper"),
                           QStringLiteral("Petrol \u2022 Site petrol")}));
    // The 18th lies after the To date of the 14th, so To follows to the 18th and the range becomes
    // that single day.
    pickDate(page, "expense-history-from", QDate(2026, 12, 18));
    EXPECT_EQ(from->text(), QStringLiteral("From 18-12-2026"));
    EXPECT_EQ(child<QPushButton>(page, "expense-history-to")->text(), QStringLiteral("To 18-12-2026"));
    EXPECT_EQ(titles(page), QStringList{QStringLiteral("Food \u2022 Lunch")});
    EXPECT_TRUE(page->reportFilterLabel().endsWith(QStringLiteral("From 18-12-2026 to 18-12-2026")));

    // A dismissed picker changes nothing.
    onNextModalDialog<QDialog>(page, [](QDialog *dialog) { dialog->reject(); });
    // The reject handler is already waiting, so this click opens the picker and returns with the
    // date unchanged.
    click(page, "expense-history-to");
    EXPECT_EQ(page->filter().to, QDate(2026, 12, 18));
}

// The branch limit applies to rows and amounts but not to the names of the categories.
TEST_F(ExpenseHistoryPageTest, AUserOfOneBranchSeesOnlyItsRowsButEveryCategoryFound)
{
    addDay();
    createUser(QStringLiteral("clerk"), QStringLiteral("Sales"), QStringLiteral("pass1"), kOther);
    // The login comes before the page is built, so the page is created for the clerk and not for
    // the administrator signed in by the fixture.
    ASSERT_TRUE(session->login(helper(), QStringLiteral("clerk"), QStringLiteral("pass1")));
    ExpenseHistoryPage *page = openHistory();
    auto *branch = child<QComboBox>(page, "expense-history-branch");
    ASSERT_EQ(branch->count(), 1);
    EXPECT_EQ(branch->itemText(0), kOther);
    EXPECT_EQ(titles(page), QStringList{QStringLiteral("rent \u2022 Lower rent")});
    EXPECT_EQ(text(page, "expense-history-total"), QStringLiteral("₹700.00"));
    // Counter occurs only in a Head Office row, so the clerk sees its card, but with no money on
    // it.
    EXPECT_TRUE(categoryCards(page).contains(QStringLiteral("Counter=₹0.00")));
}

TEST_F(ExpenseHistoryPageTest, TheBarsRefreshReadsRowsWrittenSinceTheLoad)
{
    ExpenseHistoryPage *page = openHistory();
    ASSERT_TRUE(eventually([&] { return text(page, "expense-history-count") == QStringLiteral("0 entries"); }));
    auto *refresh = child<QToolButton>(page, "expense-history-refresh");
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("Refresh"));

    addDay();
    // The rows are in the database by now, yet the page still shows its earlier reading; the
    // change below therefore comes from the refresh.
    EXPECT_EQ(text(page, "expense-history-count"), QStringLiteral("0 entries"));
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_TRUE(eventually([&] { return !titles(page).isEmpty(); })) << "the refresh read nothing";
    EXPECT_TRUE(titles(page).contains(QStringLiteral("Food • Lunch")))
        << titles(page).join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(child<QLabel>(page, "expense-history-empty")->isVisible());
}

TEST_F(ExpenseHistoryPageTest, NoRowsShowsTheEmptyCard)
{
    ExpenseHistoryPage *page = openHistory();
    EXPECT_TRUE(child<QLabel>(page, "expense-history-empty")->isVisible());
    EXPECT_EQ(text(page, "expense-history-empty"), QStringLiteral("No expense history for this filter."));
    EXPECT_EQ(text(page, "expense-history-count"), QStringLiteral("0 entries"));
    // These are the cards that need no expense to appear.
    EXPECT_EQ(categoryCards(page).size(), 12);
}

TEST_F(ExpenseHistoryPageTest, ReportsGoToTheChosenFileOrThePrinterAndACancelledDialogWritesNothing)
{
    addDay();
    ExpenseHistoryPage *page = openHistory();
    // Cancelled rows are switched on for all reports below, so the files can show that such a row
    // is listed but left out of the totals.
    click(page, "expense-history-show-cancelled");
    QTemporaryDir folder;

    // Cancelled dialogs: no file, no message.
    click(page, "expense-history-excel");
    // With no answer set, the scripted dialog acts as a cancelled one. The call count shows that
    // both buttons did ask for a file.
    click(page, "expense-history-save-pdf");
    EXPECT_EQ(files.calls, 2);
    EXPECT_TRUE(snackText().isEmpty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    files.answer = folder.filePath(QStringLiteral("report.xlsx"));
    click(page, "expense-history-excel");
    EXPECT_EQ(files.lastSuggested, QStringLiteral("BRIVANE_ZURI_Expense_Report.xlsx"));
    ASSERT_EQ(files.lastTypes.size(), 1);
    EXPECT_EQ(files.lastTypes.first().label, QStringLiteral("Excel"));
    EXPECT_EQ(snackText(), QStringLiteral("Expense Excel exported."));
    // Sheet 1 holds the totals and sheet 2 the rows. The amount is stored as a bare 7190, without
    // the currency sign the page shows.
    const XlsxSheetReader totals(*files.answer, 1);
    EXPECT_EQ(totals.cell(1, 0).text, session->company().businessName() + QStringLiteral(" - EXPENSE REPORT"));
    EXPECT_EQ(totals.cell(1, 1).text, page->reportFilterLabel());
    EXPECT_EQ(totals.cell(2, 1).text, QStringLiteral("7190"));
    EXPECT_EQ(totals.cell(2, 3).text, QStringLiteral("6"));
    const XlsxSheetReader history(*files.answer, 2);
    EXPECT_EQ(history.rows().size(), 8); // header, six active rows and the cancelled one
    // Rows count from 1 and columns from 0. The header is row 1, lunch row 2, the December rent
    // row 3, and so the cancelled cab row 4.
    EXPECT_EQ(history.cell(4, 8).text, QStringLiteral("CANCELLED"));
    // Without this, the next check could read the Excel message instead of the PDF one.
    clearSnack();

    files.answer = folder.filePath(QStringLiteral("report.pdf"));
    click(page, "expense-history-save-pdf");
    EXPECT_EQ(files.lastSuggested, QStringLiteral("BRIVANE_ZURI_Expense_Report.pdf"));
    EXPECT_EQ(files.lastTypes.first().label, QStringLiteral("PDF"));
    EXPECT_EQ(snackText(), QStringLiteral("Expense PDF saved."));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {*files.answer, QStringLiteral("-")});
    // The text check needs the pdftotext tool. Where it cannot be started the wait returns false
    // and only this part is left out. The PDF writes amounts with "Rs" where the page uses ₹.
    if (text.waitForFinished(30000)) {
        const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(pdf.contains(QStringLiteral("Rs 1250.00")));
        EXPECT_TRUE(pdf.contains(QStringLiteral("Cancelled shown")));
    }
    clearSnack();

    click(page, "expense-history-print");
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_TRUE(printer.jobs.first().name.isEmpty());
    EXPECT_TRUE(printer.jobs.first().pdf.startsWith("%PDF"));
    // The dialog asks the printer for the report's own A4 landscape sheet.
    EXPECT_EQ(printer.jobs.first().sheet.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.jobs.first().sheet.orientation(), QPageLayout::Landscape);
    // Printing reports nothing on success; the bar was cleared before the click, so any text here
    // would come from printing.
    EXPECT_TRUE(snackText().isEmpty());

    // A write that fails names the failure and leaves nothing behind.
    files.answer = folder.filePath(QStringLiteral("missing/report.pdf"));
    // The folder "missing" was never created, so the file cannot be opened for writing. Only the
    // start of the message is compared, since the reason after it may differ between systems.
    click(page, "expense-history-save-pdf");
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Could not save expense PDF: "))) << snackText().toStdString();
    EXPECT_FALSE(QFile::exists(*files.answer));
}

TEST_F(ExpenseHistoryPageTest, TheDashboardOpensTheHistoryAndReloadsWhenItCloses)
{
    AccountsDashboardPage *dashboard = openDashboard();
    // Taken after openDashboard has settled, so the load that comes with opening the page is not
    // mistaken for the one after closing the history.
    const int before = dashboard->loadsStarted();
    click(dashboard, "accounts-history");
    ASSERT_TRUE(eventually([this] { return qobject_cast<ExpenseHistoryPage *>(stack->top()) != nullptr; }))
        << "the history never opened";
    stack->back();
    EXPECT_EQ(stack->top(), dashboard);
    EXPECT_TRUE(eventually([dashboard, before] { return dashboard->loadsStarted() > before; }));
    // Repeats the comparison so that a failure prints both counts.
    EXPECT_GT(dashboard->loadsStarted(), before);
}

} // namespace
