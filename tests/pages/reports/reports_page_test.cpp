/*
 * Drives the reports page as a user would, with keys, clicks and filters, over rows written
 * straight to a test database, and compares cards, tables and notes with sums worked out by hand.
 * The page reads in the background and also reloads by itself after a write, so a test writes its
 * rows, opens the page, acts, and waits with settle() before it looks. The fixture pins the clock
 * to 12 March 2025, on which all the period filters rest. Helpers find widgets by object name and
 * return plain text, so a missing widget shows up as a failed comparison. Further tests count
 * loads and reads to hold the page to its caching, and check the card that compares the reports
 * with one another.
 */
#include "pages/dashboard/dashboard_fixture.h"
#include "pages/reports/document_report_tabs.h"
#include "pages/reports/party_report_tabs.h"
#include "pages/reports/reports_page.h"
#include "support/event_wait.h"
#include "widgets/reports/report_cells.h"

#include "database/accounts/account_journal_store.h"
#include "database/reports/report_store.h"
#include "database/returns/return_store.h"
#include "database/schema/core_schema.h"
#include "database/schema/return_schema.h"
#include "support/find_child.h"
#include "support/live_refresh_wait.h"
#include "support/return_note_rows.h"

#include <QAbstractItemView>
#include <QBrush>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include <cmath>

namespace erp::test {
namespace {

// Wednesday 12 March 2025, mid-morning.
const QDate kToday(2025, 3, 12);

// Adds to the dashboard fixture a session with a pinned clock, rows the dashboard helpers do not
// write, and ways to wait for the page and read what it shows.
class ReportsPageTest : public DashboardFixture {
protected:
    // The session made by the base is replaced by one whose clock stands at 10:30 on kToday. The
    // configuration is loaded and the admin signed in afterwards, because both belong to the new
    // session.
    void SetUp() override
    {
        DashboardFixture::SetUp();
        session = makeSession(store, [] { return QDateTime(kToday, QTime(10, 30)); });
        session->reloadCompanyConfiguration(helper());
        signInAdmin();
    }

    // Returns the page shown and settled on its first report. Rows written before this call are in
    // the first figures; the live refresh they bring may still cause another load, which tests
    // that count loads wait out with letTheOpeningReloadsEnd().
    ReportsPage *open(int width = 1280, int height = 720)
    {
        auto *page = new ReportsPage(*session, *db, nullptr);
        page->resize(width, height);
        page->show();
        settle(page);
        return page;
    }

    // `liveToo`: a tap's request for fresh data reloads after the live
    // refresh's quiet time, and that read ends too.
    static void settle(ReportsPage *page, bool liveToo = true)
    {
        // Events run first so that work already queued has begun before the page is asked whether
        // it is idle; otherwise it could look idle simply because nothing had started yet.
        QCoreApplication::processEvents();
        // Idle is checked on both sides of the live refresh: the first wait ends the read under
        // way, and the refresh may then start another one that has to end too. A failed assertion
        // here leaves only this helper, so the calling test goes on with its own checks.
        const auto idle = [page] { return !page->isBusy() && !page->isLoading(); };
        ASSERT_TRUE(eventually(idle) && (!liveToo || (liveRefreshSettled(page) && eventually(idle))))
            << "the report never settled";
        // A card added by the last answer is shown at the next turn of the
        // event loop, as on screen.
        QCoreApplication::processEvents();
    }

    // The reloads that opening brings (the first show's live refresh after
    // the fixture's rows) end before a test reads what a later action shows.
    static void letTheOpeningReloadsEnd(ReportsPage *page)
    {
        // Starting at -1, which no load count equals, makes the loop run at least once. It goes
        // round again whenever waiting brought another load, and stops after a full pass in which
        // the count stood still, so a caller can take that count as its baseline.
        int seen = -1;
        while (seen != page->loadCount()) {
            seen = page->loadCount();
            ASSERT_TRUE(liveRefreshSettled(page));
            ASSERT_TRUE(eventually([page] { return !ledgerPauseRunning(page); }));
            settle(page);
        }
    }

    // The pause after a ledger change before the page reads again runs.
    static bool ledgerPauseRunning(const ReportsPage *page)
    {
        // The timer is identified by its interval, so the constant of the page is used here
        // instead of a number of its own.
        return ownTimerRunning(page, ReportsPage::kLedgerRefreshMs);
    }

    // The cards share one object name, so the title held in a property tells them apart. Titles
    // such as "Received" occur on several tabs; visibility is asked relative to `page`, which
    // skips cards of tabs not shown, and passing a tab instead of the whole page narrows the
    // search to it. A missing card gives a text that names it, which then stands in the failure
    // message.
    static QString card(QWidget *page, const QString &title)
    {
        for (QFrame *frame : page->findChildren<QFrame *>(QStringLiteral("metric-card"))) {
            if (frame->property("metricTitle").toString() == title && frame->isVisibleTo(page))
                return test::child<QLabel>(frame, "metric-value")->text();
        }
        return QStringLiteral("<no card %1>").arg(title);
    }

    // "₹7043.33" as rupees; a card that is not there reads as NaN.
    static double moneyShown(const QString &shown)
    {
        // NaN fails a near comparison whatever the other side is, so a missing card cannot pass
        // for zero. A negative figure reads as well, since the minus follows the rupee sign:
        // "₹-100.00" gives -100.
        bool ok = false;
        const double value = QString(shown).remove(QStringLiteral("₹")).toDouble(&ok);
        return ok ? value : std::nan("");
    }

    // A label that is absent, hidden or blank gives the same empty string, so a test for an empty
    // result covers all three and cannot tell them apart.
    static QString labelText(QWidget *page, const QString &name)
    {
        auto *label = page->findChild<QLabel *>(name);
        return label && label->isVisibleTo(page) ? label->text() : QString();
    }

    // The date is two days before the pinned today, so the expense counts in the month, the year
    // and under "All", but not under "Today".
    void expense(const QString &category, double amount, const QString &branch = QStringLiteral("North"))
    {
        insert(*db, QStringLiteral("expenses"),
               {{QStringLiteral("expense_date"), QStringLiteral("2025-03-10")},
                {QStringLiteral("branch"), branch},
                {QStringLiteral("category"), category},
                {QStringLiteral("description"), QStringLiteral("Spent")},
                {QStringLiteral("amount"), amount}});
    }

    void chooseByKey(QWidget *page, const char *comboName, const QString &wanted)
    {
        auto *combo = page->findChild<QComboBox *>(QString::fromLatin1(comboName));
        ASSERT_NE(combo, nullptr) << comboName;
        // Each key press on the closed box selects the neighbouring entry, so the page is asked
        // for every entry on the way. Nothing here waits for the reads; callers settle after their
        // last choice. If `wanted` is not in the list, findText gives -1, the walk goes up until
        // the guard of 20 presses ends it, and the last assertion fails.
        combo->setFocus();
        for (int guard = 0; combo->currentText() != wanted && guard < 20; ++guard)
            QTest::keyClick(combo, combo->findText(wanted) > combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(combo->currentText(), wanted);
    }

    // Opens the list (F4), walks it to `wanted` and takes it with Enter: one
    // choice, where arrow keys on the closed box choose every period passed.
    void pickFromList(QWidget *page, const char *comboName, const QString &wanted)
    {
        auto *combo = page->findChild<QComboBox *>(QString::fromLatin1(comboName));
        ASSERT_NE(combo, nullptr) << comboName;
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_F4);
        QAbstractItemView *list = combo->view();
        ASSERT_TRUE(list->isVisible()) << "the list did not open";
        // The target row is looked up once, and the keys then go to the open list, not to the box.
        // An entry that does not exist gives -1, which no valid row matches, so the guard ends the
        // walk and the final text comparison reports it.
        const int target = combo->findText(wanted);
        for (int guard = 0; list->currentIndex().row() != target && guard < 20; ++guard)
            QTest::keyClick(list, target > list->currentIndex().row() ? Qt::Key_Down : Qt::Key_Up);
        // Returns without settling, so that a test can look at the page while the read this choice
        // started is still under way.
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_EQ(combo->currentText(), wanted);
    }

    // A posted return note of one line against a bill of this fixture.
    qint64 postedReturn(const QString &kind, qint64 sourceId, qint64 totalPaise, qint64 taxPaise,
                        const QVariant &costPaise, const QString &snapshot)
    {
        // A test file need not have the return tables yet, so they are ensured before the first
        // insert, in a transaction of their own.
        db->transaction([](Transaction &txn) { ReturnSchema::ensure(txn); });
        // The key is made from the source id and the kind, so notes against different bills stay
        // apart; a second note of the same kind against the same bill would repeat the key. The
        // note starts as 'posting' because its line is not there yet.
        const qint64 note = insertReturnNote(*db, QStringLiteral("k-%1").arg(sourceId) + kind, totalPaise - 1000,
                                             {{QStringLiteral("kind"), kind},
                                              {QStringLiteral("source_id"), sourceId},
                                              {QStringLiteral("source_number"), QStringLiteral("SRC-%1").arg(sourceId)},
                                              {QStringLiteral("branch"), QStringLiteral("North")},
                                              {QStringLiteral("return_date"), QStringLiteral("2025-03-11")},
                                              {QStringLiteral("state"), QStringLiteral("posting")}});
        // The tax is halved in whole paise and the second head takes what is left, so an odd paisa
        // is not lost: 1801 would give 900 and 901. With a total of 11800 and a tax of 1800 the
        // taxable part is 10000. A null `costPaise` stores no cost, which is how a test makes a
        // return whose cost is unknown.
        insert(*db, QStringLiteral("document_return_lines"),
               {{QStringLiteral("return_id"), note},
                {QStringLiteral("source_item_id"), 1},
                {QStringLiteral("quantity"), 2},
                {QStringLiteral("snapshot"), snapshot},
                {QStringLiteral("taxable_paise"), totalPaise - taxPaise},
                {QStringLiteral("cgst_paise"), taxPaise / 2},
                {QStringLiteral("sgst_paise"), taxPaise - taxPaise / 2},
                {QStringLiteral("igst_paise"), 0},
                {QStringLiteral("total_paise"), totalPaise},
                {QStringLiteral("serial_ids"), QStringLiteral("[]")},
                {QStringLiteral("cost_paise"), costPaise}});
        // Posted last, once the line is stored, so the note does not stand as posted while it is
        // still empty.
        execute(*db, QStringLiteral("UPDATE document_returns SET state = 'posted' WHERE id = ?"), {note});
        return note;
    }

    // The cell texts of a report table (by its objectName) on the shown tab.
    static QList<QStringList> tableRows(ReportsPage *page, const QString &name)
    {
        // The search starts from the tab on show, so a table of the same name elsewhere is not
        // picked up. No such table gives a single row naming it, and a frame without a data view
        // gives an empty list.
        auto *views = test::child<QStackedWidget>(page, "report-tab-views");
        auto *frame = views->currentWidget()->findChild<QWidget *>(name);
        if (!frame)
            return {{QStringLiteral("<no table %1>").arg(name)}};
        auto *view = frame->findChild<QTableView *>(QStringLiteral("report-data-view"));
        if (!view)
            return {};
        QAbstractItemModel *model = view->model();
        // The model may hand out its rows in batches, and rowCount() counts just those fetched so
        // far. Without this loop a long table would read as cut short.
        while (model->canFetchMore({}))
            model->fetchMore({});
        QList<QStringList> rows;
        QStringList titles;
        for (int c = 0; c < model->columnCount(); ++c)
            titles << model->headerData(c, Qt::Horizontal).toString();
        // The titles are row 0 of the result, so a table of two records has size 3 and record n is
        // at index n. Tests that ask the model directly count from 0 instead.
        rows << titles;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->data(model->index(r, c)).toString();
            rows << cells;
        }
        return rows;
    }

    // The pointer is best taken afresh after a filter change or a reload, as the tests here do,
    // because the contents of a tab can be built anew.
    static QWidget *shownTab(ReportsPage *page)
    {
        return test::child<QStackedWidget>(page, "report-tab-views")->currentWidget();
    }

    // A real click in the middle of the tab, followed by a full wait including the live refresh
    // that the tap asks for. Tests that must see the state before that refresh call chooseTab()
    // and do their own waiting.
    void clickTab(ReportsPage *page, int index)
    {
        auto *tabs = test::child<QTabBar>(page, "report-tabs");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        settle(page);
    }
};

// The texts for awkward input: a value that is no number counts as zero, and negative zero loses
// its sign instead of showing "₹-0.00". A metric that is not money drops its decimals when it is
// whole, so 3.0 is "3" while 2.5 keeps two places; the flag marks it as money.
TEST(ReportCellsTest, MoneyAndMetricTexts)
{
    EXPECT_EQ(ReportCells::money(99.5), QStringLiteral("₹99.50"));
    EXPECT_EQ(ReportCells::money(-12.5), QStringLiteral("₹-12.50"));
    EXPECT_EQ(ReportCells::money(QStringLiteral("abc")), QStringLiteral("₹0.00"));
    EXPECT_EQ(ReportCells::money(-0.0), QStringLiteral("₹0.00"));
    EXPECT_EQ(ReportCells::metricText(3.0, false), QStringLiteral("3"));
    EXPECT_EQ(ReportCells::metricText(2.5, false), QStringLiteral("2.50"));
    EXPECT_EQ(ReportCells::metricText(2.5, true), QStringLiteral("₹2.50"));
}

// With no rows at all, each listed card must still be there and read zero, not be left out. This
// also pins the first and last tab, whose positions the other tests rely on when they choose tabs
// by index.
TEST_F(ReportsPageTest, EmptyFileShowsZeroCardsAndTheTenTabs)
{
    ReportsPage *page = open();
    auto *tabs = test::child<QTabBar>(page, "report-tabs");
    ASSERT_NE(tabs, nullptr);
    QStringList titles;
    // In a tab text Qt takes a single "&" as the mark of a shortcut key, so a visible one is
    // written twice. The doubling is undone before the titles are compared.
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&"));
    EXPECT_EQ(titles, ReportsPage::tabTitles());
    EXPECT_EQ(titles.first(), QStringLiteral("PROFIT & LOSS"));
    EXPECT_EQ(titles.last(), QStringLiteral("DAILY / MONTHLY"));

    for (const char *title :
         {"Sales Revenue", "Service Revenue", "E-Sevai / Xerox Income", "Developer Income", "Total Revenue",
          "GST Collected", "Product Cost", "Service Parts Cost", "COGS", "Gross Profit", "General Expenses",
          "Payroll Expense", "Site Fund Expenses", "E-Sevai Expenses", "Loan Interest Expense", "Operating Expenses"})
        EXPECT_EQ(card(page, QString::fromUtf8(title)), QStringLiteral("₹0.00")) << title;
    EXPECT_EQ(labelText(page, QStringLiteral("category-empty")),
              QStringLiteral("No active general expenses for this filter."));
    EXPECT_EQ(labelText(page, QStringLiteral("net-result-value")), QStringLiteral("₹0.00"));
    // A result of exactly zero is styled as a profit, not as a loss.
    EXPECT_TRUE(test::child<QFrame>(page, "net-result-card")->property("profit").toBool());
    EXPECT_EQ(page->findChild<QFrame *>(QStringLiteral("return-cost-warning")), nullptr);
    // The basis of the costs stands beside them.
    EXPECT_EQ(labelText(page, QStringLiteral("cost-basis-note")), ProfitLossFigures::kCostBasisNote);

    // Another tab: no rows yet, no returns section.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // The page is settled before the tab is searched, since its empty label and cards come with
    // its first read.
    settle(page);
    auto *views = test::child<QStackedWidget>(page, "report-tab-views");
    auto *empty = test::child<QLabel>(views->currentWidget(), "report-empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No records for this filter."));
    EXPECT_EQ(card(views->currentWidget(), QStringLiteral("Net Sales")), QStringLiteral("₹0.00"));
    EXPECT_EQ(views->currentWidget()->findChild<QWidget *>(QStringLiteral("sale-return-section")), nullptr);
}

// Three bills and three expenses across two branches, placed so that each filter leaves a
// different sum: two bills in March, one in January, and none on the pinned day itself.
TEST_F(ReportsPageTest, FiguresFollowTheBranchAndPeriodFilters)
{
    bill(customer(QStringLiteral("Asha")), QStringLiteral("2025-03-11"), 1000.0, QStringLiteral("North"));
    bill(customer(QStringLiteral("Bala")), QStringLiteral("2025-03-02"), 400.0, QStringLiteral("South"));
    bill(customer(QStringLiteral("Chitra")), QStringLiteral("2025-01-15"), 250.0, QStringLiteral("North"));
    expense(QStringLiteral(" Rent"), 300.0);
    expense(QStringLiteral("Rent"), 200.0);
    expense(QString(), 500.0, QStringLiteral("South"));
    ReportsPage *page = open();
    EXPECT_EQ(page->filter().branch, QStringLiteral("All Branches"));
    EXPECT_EQ(page->filter().period, QStringLiteral("Month"));
    // March over both branches: 1000 + 400 = 1400 of sales, 300 + 200 + 500 = 1000 of expenses,
    // and so 400 net. The January bill stays out.
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹1400.00"));
    EXPECT_EQ(card(page, QStringLiteral("General Expenses")), QStringLiteral("₹1000.00"));
    QStringList chips;
    for (QLabel *chip : page->findChildren<QLabel *>(QStringLiteral("category-chip")))
        chips << chip->text();
    // Categories are compared without surrounding blanks, so " Rent" and "Rent" make one chip of
    // 300 + 200 = 500, and an expense with no category goes under "Other".
    EXPECT_EQ(chips, (QStringList{QStringLiteral("Other: ₹500.00"), QStringLiteral("Rent: ₹500.00")}));
    EXPECT_EQ(labelText(page, QStringLiteral("category-total")), QStringLiteral("Category total: ₹1000.00"));
    EXPECT_EQ(labelText(page, QStringLiteral("net-result-value")), QStringLiteral("₹400.00"));

    chooseByKey(page, "report-branch", QStringLiteral("South"));
    settle(page);
    EXPECT_EQ(page->filter().branch, QStringLiteral("South"));
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹400.00"));
    // South alone has 400 of sales against 500 of expenses, so the result is -100 and the card
    // loses its profit styling.
    EXPECT_EQ(labelText(page, QStringLiteral("net-result-value")), QStringLiteral("₹-100.00"));
    EXPECT_FALSE(test::child<QFrame>(page, "net-result-card")->property("profit").toBool());

    // Both filters change before the wait, so the figures must answer the final pair: North over
    // the year, 1000 + 250 = 1250.
    chooseByKey(page, "report-branch", QStringLiteral("North"));
    chooseByKey(page, "report-period", QStringLiteral("Year"));
    settle(page);
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹1250.00"));
    chooseByKey(page, "report-period", QStringLiteral("Today"));
    settle(page);
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹0.00"));
}

// The two dates must form a valid range at all times, so picking one beyond the other drags the
// other along. The second half checks how the filter row is laid out at two widths.
TEST_F(ReportsPageTest, CustomDatesMoveTogetherAndNarrowFiltersStack)
{
    ReportsPage *page = open();
    auto *from = page->findChild<QPushButton *>(QStringLiteral("report-from"));
    auto *to = page->findChild<QPushButton *>(QStringLiteral("report-to"));
    auto *refresh = page->findChild<QPushButton *>(QStringLiteral("report-refresh"));
    auto *branch = page->findChild<QComboBox *>(QStringLiteral("report-branch"));
    ASSERT_TRUE(from && to && refresh && branch);
    // The date buttons belong to the "Custom" period and stay hidden under the others. When it is
    // chosen they start with the whole current month, 1 to 31 March.
    EXPECT_FALSE(from->isVisible());
    chooseByKey(page, "report-period", QStringLiteral("Custom"));
    settle(page);
    EXPECT_TRUE(from->isVisible());
    EXPECT_EQ(from->text(), QStringLiteral("From 01-03-2025"));
    EXPECT_EQ(to->text(), QStringLiteral("To 31-03-2025"));

    // 10 April lies after the end of 31 March, so the end moves to the same day. Then an end of 3
    // February lies before the start, and the start moves back to it. Either way the range shrinks
    // to one day.
    page->pickCustomFrom(QDate(2025, 4, 10));
    settle(page);
    EXPECT_EQ(from->text(), QStringLiteral("From 10-04-2025"));
    EXPECT_EQ(to->text(), QStringLiteral("To 10-04-2025"));
    page->pickCustomTo(QDate(2025, 2, 3));
    settle(page);
    EXPECT_EQ(from->text(), QStringLiteral("From 03-02-2025"));
    EXPECT_EQ(to->text(), QStringLiteral("To 03-02-2025"));

    // Wide: REFRESH beside the fields, the dates side by side below.
    QCoreApplication::processEvents();
    // Geometry is meaningful only after the layout has run, so it is waited for here and again
    // after the resize.
    ASSERT_TRUE(layoutSettled(refresh));
    EXPECT_EQ(from->geometry().top(), to->geometry().top());
    EXPECT_LT(refresh->geometry().top(), from->geometry().top());
    page->resize(480, 720);
    ASSERT_TRUE(layoutSettled(refresh));
    // Narrow: the dates stacked at full width, REFRESH alone below them.
    ASSERT_TRUE(layoutSettled(refresh));
    EXPECT_LT(from->geometry().top(), to->geometry().top());
    EXPECT_LT(to->geometry().top(), refresh->geometry().top());
    EXPECT_EQ(from->width(), to->width());
    // `branch` is mapped into page coordinates because its own geometry is relative to its parent,
    // which need not be the page.
    EXPECT_LE(refresh->geometry().left(), branch->mapTo(page, QPoint(0, 0)).x());
}

// First a return with no stored cost, which must raise the warning, then a read that fails, and
// then a retry that succeeds. The failure must hide the report without losing the last figures
// that were read.
TEST_F(ReportsPageTest, ReturnWithoutCostWarnsAndAFailedLoadShowsOnlyTheError)
{
    db->transaction([](Transaction &txn) { ReturnSchema::ensure(txn); });
    bill(customer(QStringLiteral("Asha")), QStringLiteral("2025-03-11"), 2000.0);
    const qint64 note = insertReturnNote(*db, QStringLiteral("k1"), 0,
                                         {{QStringLiteral("branch"), QStringLiteral("North")},
                                          {QStringLiteral("return_date"), QStringLiteral("2025-03-11")},
                                          {QStringLiteral("state"), QStringLiteral("posting")}});
    // cost_paise is left out on purpose, so the column holds no cost for the returned item.
    insert(*db, QStringLiteral("document_return_lines"),
           {{QStringLiteral("return_id"), note},
            {QStringLiteral("source_item_id"), 1},
            {QStringLiteral("quantity"), 1},
            {QStringLiteral("snapshot"), QStringLiteral("{}")},
            {QStringLiteral("taxable_paise"), 1000},
            {QStringLiteral("cgst_paise"), 0},
            {QStringLiteral("sgst_paise"), 0},
            {QStringLiteral("igst_paise"), 0},
            {QStringLiteral("total_paise"), 1000},
            {QStringLiteral("serial_ids"), QStringLiteral("[]")}});
    execute(*db, QStringLiteral("UPDATE document_returns SET state = 'posted' WHERE id = ?"), {note});
    ReportsPage *page = open();
    EXPECT_EQ(labelText(page, QStringLiteral("return-cost-warning-text")),
              QStringLiteral("1 returned item(s) need original cost review. Profit figures are provisional until "
                             "their historical cost is available."));
    // The return of 1000 paise is Rs. 10, and it comes off the revenue even though its cost is
    // unknown: 2000 - 10 = 1990.
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹1990.00"));

    // Renaming a table that the report needs makes the next read fail in the database itself, and
    // renaming it back restores the same rows for the retry.
    execute(*db, QStringLiteral("ALTER TABLE document_return_lines RENAME TO document_return_lines_away"));
    // The change itself brings a live reload after its pause: let it pass,
    // so that it cannot start over the error the click below shows.
    ASSERT_TRUE(liveRefreshSettled(page));
    settle(page);
    QTest::mouseClick(test::child<QPushButton>(page, "report-refresh"), Qt::LeftButton);
    settle(page);
    EXPECT_TRUE(page->errorText().startsWith(QStringLiteral("Could not load reports: ")))
        << page->errorText().toStdString();
    auto *error = test::child<QLabel>(page, "load-state-error");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), page->errorText());
    EXPECT_FALSE(test::child<QStackedWidget>(page, "report-tab-views")->isVisible());
    EXPECT_FALSE(test::child<QWidget>(page, "report-busy")->isVisible());
    // The figures of the last good read are kept inside the page while the error is on show. They
    // are still the 1990 from before the table went away, not zero and not empty.
    ASSERT_TRUE(page->shownFigures().has_value());
    EXPECT_DOUBLE_EQ(page->shownFigures()->salesRevenue, 1990.0);

    // TRY AGAIN, pressed from the keyboard, reads again once the file is whole.
    execute(*db, QStringLiteral("ALTER TABLE document_return_lines_away RENAME TO document_return_lines"));
    auto *retry = test::child<QPushButton>(page, "load-state-retry");
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(retry->isVisible());
    // The button has to hold the focus for the key to press it, so this also shows that the retry
    // can be reached without a mouse.
    retry->setFocus();
    QTest::keyClick(retry, Qt::Key_Space);
    settle(page);
    EXPECT_TRUE(page->errorText().isEmpty());
    EXPECT_TRUE(test::child<QStackedWidget>(page, "report-tab-views")->isVisible());
    EXPECT_FALSE(error->isVisible());
}

// Looks at the page between a choice and its answer, so the checks come straight after the key
// press, before any settle(). An idle page is taken as the baseline, because a late opening reload
// could show the busy bar by itself.
TEST_F(ReportsPageTest, AnotherPeriodKeepsTheOldFiguresUnderTheBusyBarUntilItsOwnShow)
{
    bill(customer(QStringLiteral("Asha")), QStringLiteral("2025-03-11"), 1000.0, QStringLiteral("North"));
    bill(customer(QStringLiteral("Chitra")), QStringLiteral("2025-01-15"), 250.0, QStringLiteral("North"));
    ReportsPage *page = open();
    letTheOpeningReloadsEnd(page);
    auto *busy = test::child<QWidget>(page, "report-busy");
    ASSERT_NE(busy, nullptr);
    auto *views = test::child<QStackedWidget>(page, "report-tab-views");
    EXPECT_FALSE(busy->isVisible()) << "nothing is being read";
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹1000.00"));
    // Where the figures stand on the page, laid out now.
    const auto placed = [page, views] {
        // The layout is brought up to date first, so that the position and size describe the
        // present state and not the one before a widget appeared or went.
        page->layout()->activate();
        const QPoint at = views->mapTo(page, QPoint(0, 0));
        return QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(views->width()).arg(views->height());
    };
    const QString idle = placed();

    // Chosen from the keyboard: the read of "Year" starts, the month's
    // figures stay in view with the bar over them, no loading screen instead.
    pickFromList(page, "report-period", QStringLiteral("Year"));
    // No event loop turn may be added between the choice and these checks, or the read could end
    // first and the old figures would already be gone.
    EXPECT_TRUE(page->isBusy());
    EXPECT_TRUE(busy->isVisible()) << "the old period's figures show with no busy sign";
    EXPECT_TRUE(views->isVisible());
    EXPECT_EQ(placed(), idle) << "the figures moved as the busy bar showed";
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹1000.00"));
    settle(page);
    EXPECT_FALSE(busy->isVisible());
    EXPECT_EQ(placed(), idle) << "the figures moved as the busy bar went";
    // The year takes in the January bill: 1000 + 250 = 1250.
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹1250.00"));

    // The next tab by the arrow key, not read yet for these inputs: it shows
    // with the bar over it until its rows come.
    auto *tabs = test::child<QTabBar>(page, "report-tabs");
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_Right);
    // The tab switches at once, before its rows are read; the busy bar covers the gap.
    EXPECT_EQ(page->currentTab(), 1);
    EXPECT_EQ(views->currentIndex(), 1);
    EXPECT_TRUE(busy->isVisible());
    settle(page);
    EXPECT_FALSE(busy->isVisible());
    EXPECT_EQ(tableRows(page, QStringLiteral("sales-table")).size(), 3) << "the heading and the year's two bills";
}

// Several ledger changes in quick succession must bring one reload, and it must come after a pause
// counted from the last of them. Load counts show how many reloads ran and the elapsed timer shows
// when.
TEST_F(ReportsPageTest, LedgerChangesReloadOnce300MsAfterTheLast)
{
    ReportsPage *page = open();
    letTheOpeningReloadsEnd(page);
    const int before = page->loadCount();
    QElapsedTimer sinceLast;
    for (int i = 0; i < 3; ++i) {
        // Changes come faster than the pause (kLedgerRefreshMs): each one
        // starts it again.
        if (i > 0)
            QTest::qWait(ReportsPage::kLedgerRefreshMs / 6);
        // Read before each change: the waits are 300 / 6 = 50 ms, well within the pause, so no
        // reload may have come yet.
        EXPECT_EQ(page->loadCount(), before) << "a reload came between changes";
        // Restarted just before each change, so after the loop it measures from the last one.
        // Started after the call, it could show too short a time.
        sinceLast.start();
        session->customerLedgerSync().customerAccountChanged(7);
    }
    ASSERT_TRUE(eventually([page, before] { return page->loadCount() > before; })) << "the changes brought no reload";
    // The pause is a coarse timer, which may end up to 5% early, and its
    // start is read from the clock the event loop last read: 90% still tells
    // a pause from the last change from one the first change started.
    EXPECT_GE(sinceLast.elapsed(), ReportsPage::kLedgerRefreshMs * 90 / 100)
        << "a reload before 300 ms after the last change";
    // Whatever could still start a load is waited out, the page's own read, the ledger pause and
    // the live refresh, before the total is checked. Without that a second reload could arrive
    // after the comparison and go unseen.
    settle(page);
    ASSERT_TRUE(eventually([page] { return !ledgerPauseRunning(page); }));
    ASSERT_TRUE(liveRefreshSettled(page));
    settle(page);
    EXPECT_EQ(page->loadCount(), before + 1);
}

// Separates two counters: figureReadCount() goes up when figures are read from the file,
// loadCount() when a load runs. Going back to a tab may cause a load later on, but the switch
// itself must be answered from kept figures.
TEST_F(ReportsPageTest, SwitchingBackToATabReusesItsFigures)
{
    bill(customer(QStringLiteral("Asha")), QStringLiteral("2025-03-11"), 1000.0);
    ReportsPage *page = open();
    // The opening's live refresh would make the memo old under the switches.
    letTheOpeningReloadsEnd(page);
    auto *tabs = test::child<QTabBar>(page, "report-tabs");
    // Both counters are taken after the opening reloads have ended. The load count serves further
    // down as a sign of whether a silent reload came in between, and the stricter read count is
    // demanded just when none did.
    const int reads = page->figureReadCount();
    const int loadsBefore = page->loadCount();
    page->chooseTab(2);
    // Only the tab's own read: the reload the tap asks for comes later.
    settle(page, false);
    // A silent reload that a slow machine ran meanwhile reads again.
    if (page->loadCount() == loadsBefore) {
        EXPECT_EQ(page->figureReadCount(), reads + 1) << "a tab not shown yet is read";
    } else {
        EXPECT_GT(page->figureReadCount(), reads) << "a tab not shown yet is read";
    }
    // Three switches in a row with no turn of the event loop between them, so if the read count
    // moves it is the switches that read.
    const int shown = page->figureReadCount();
    page->chooseTab(0);
    page->chooseTab(2);
    page->chooseTab(0);
    // The tap also asks for fresh data; a silent reload that a slow machine
    // ran since tab 0 was read rightly made its kept figures old. The
    // switches themselves run no reload before the event loop turns.
    if (page->loadCount() == loadsBefore) {
        EXPECT_EQ(page->figureReadCount(), shown) << "the memo answers a tab switch";
    }
    settle(page);
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹1000.00"));
    EXPECT_EQ(tabs->currentIndex(), 0);

    // A tap also asks for fresh data: a silent reload reads the new bill. The
    // bill is written before the tap, which a slow machine might otherwise
    // have answered already.
    ASSERT_TRUE(liveRefreshSettled(page));
    bill(customer(QStringLiteral("Bala")), QStringLiteral("2025-03-12"), 500.0);
    // The tab tapped is the one already on show, and the tap must still ask for fresh data: 1000 +
    // 500 = 1500 after the refresh.
    page->chooseTab(0);
    ASSERT_TRUE(liveRefreshSettled(page));
    settle(page);
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹1500.00"));
}

// Each tap asks for fresh data; while nothing was written the tab shown
// again keeps the table it had (read and built once), and a write makes the
// next tap read and build it again.
TEST_F(ReportsPageTest, ATabShownAgainKeepsItsTableUntilTheFileChanges)
{
    // One bill to begin with, so the sales table has size 2, the titles and one row, until a
    // second bill is written.
    bill(customer(QStringLiteral("Asha")), QStringLiteral("2025-03-11"), 1000.0);
    ReportsPage *page = open();
    letTheOpeningReloadsEnd(page);
    // Looks the view up anew at each call, so the result is whichever table the tab holds at that
    // moment, or null if it has none.
    const auto salesView = [page] {
        QWidget *frame = shownTab(page)->findChild<QWidget *>(QStringLiteral("sales-table"));
        return frame ? frame->findChild<QTableView *>(QStringLiteral("report-data-view")) : nullptr;
    };
    clickTab(page, 1);
    // A QPointer turns null when its widget is destroyed. That lets the test prove both sides: the
    // same object after idle taps, and a destroyed one after a write.
    const QPointer<QTableView> built = salesView();
    ASSERT_NE(built, nullptr);
    const int reads = page->figureReadCount();
    const int loads = page->loadCount();

    clickTab(page, 0);
    clickTab(page, 1);
    // The loads must go up while the reads stand still. Without the first check the second would
    // also pass if the taps asked for nothing at all.
    EXPECT_GT(page->loadCount(), loads) << "the taps asked for no fresh data";
    EXPECT_EQ(page->figureReadCount(), reads) << "figures read again from a file nothing was written to";
    EXPECT_EQ(salesView(), built.data()) << "the table was built again for the same figures";
    EXPECT_EQ(tableRows(page, QStringLiteral("sales-table")).size(), 2);

    // Written while tab 1 is on show, then followed by taps away and back, so the rebuilt table
    // comes from the same path that kept the old one before.
    bill(customer(QStringLiteral("Bala")), QStringLiteral("2025-03-12"), 500.0);
    clickTab(page, 0);
    clickTab(page, 1);
    EXPECT_GT(page->figureReadCount(), reads);
    EXPECT_TRUE(built.isNull()) << "the table of the figures before still shows";
    EXPECT_EQ(tableRows(page, QStringLiteral("sales-table")).size(), 3) << "the heading and both bills";
}

// Puts one ordinary sale beside two kinds of service bill and a cancelled one, so that a bill
// counted under the wrong tab, or twice, changes a checked sum.
TEST_F(ReportsPageTest, SalesAndServiceTabsListTheirBillsCardsAndReturns)
{
    const qint64 asha = customer(QStringLiteral("Asha"));
    const qint64 sale = bill(asha, QStringLiteral("2025-03-11"), 1000.0, QStringLiteral("North"), 400.0);
    const qint64 jobCardId = jobCard(QStringLiteral("Delivered"), QStringLiteral("2025-03-11"));
    const qint64 service = bill(asha, QStringLiteral("2025-03-10"), 600.0);
    const QString serviceNumber =
        db->scalar(QStringLiteral("SELECT bill_number FROM bills WHERE id = ?"), {service}).toString();
    // The invoice number is stored with a blank on either side, and the bill must still be matched
    // to its job card.
    execute(*db, QStringLiteral("UPDATE service_job_cards SET invoice_number = ? WHERE id = ?"),
            {QStringLiteral(" %1 ").arg(serviceNumber), jobCardId});
    const qint64 orphan = bill(asha, QStringLiteral("2025-03-09"), 300.0);
    // No job card has this id. The bill still counts as a service invoice by the id it carries,
    // and the columns taken from the job card stay empty.
    execute(*db, QStringLiteral("UPDATE bills SET service_job_card_id = 4242 WHERE id = ?"), {orphan});
    bill(asha, QStringLiteral("2025-03-09"), 5000.0, QStringLiteral("North"), 0.0, QStringLiteral("CANCELLED"));
    // 20000 paise is Rs. 200 returned from the sale, with no cost given, so the returns table
    // cannot state one.
    const qint64 note = postedReturn(QStringLiteral("sale"), sale, 20000, 0, QVariant(),
                                     QStringLiteral("{\"product_name\":\"HDMI Cable\"}"));

    ReportsPage *page = open();
    clickTab(page, 1);
    QWidget *sales = shownTab(page);
    // Net sales are 1000 - 200 = 800. With 400 received, 800 - 400 = 400 is pending, while the
    // invoice total stays at 1000 and the return has a card of its own.
    EXPECT_EQ(card(sales, QStringLiteral("Net Sales")), QStringLiteral("₹800.00"));
    EXPECT_EQ(card(sales, QStringLiteral("Invoice Total incl. GST")), QStringLiteral("₹1000.00"));
    EXPECT_EQ(card(sales, QStringLiteral("Sales Returns incl. GST")), QStringLiteral("₹200.00"));
    EXPECT_EQ(card(sales, QStringLiteral("Received")), QStringLiteral("₹400.00"));
    EXPECT_EQ(card(sales, QStringLiteral("Pending")), QStringLiteral("₹400.00"));
    const QList<QStringList> rows = tableRows(page, QStringLiteral("sales-table"));
    ASSERT_EQ(rows.size(), 2) << "the service invoices and the cancelled bill are not sales";
    EXPECT_EQ(rows.at(0),
              (QStringList{QStringLiteral("Date"), QStringLiteral("Invoice"), QStringLiteral("Customer"),
                           QStringLiteral("Revenue ex GST"), QStringLiteral("GST"), QStringLiteral("Invoice Total"),
                           QStringLiteral("Received"), QStringLiteral("Product Cost"), QStringLiteral("Gross Margin"),
                           QStringLiteral("Invoice Due")}));
    // The row shows revenue, total and margin before the return, but its last cell is 1000 - 200 -
    // 400 = 400. The product cost is zero because the bill has no items with a cost.
    EXPECT_EQ(rows.at(1).mid(3),
              (QStringList{QStringLiteral("₹1000.00"), QStringLiteral("₹0.00"), QStringLiteral("₹1000.00"),
                           QStringLiteral("₹400.00"), QStringLiteral("₹0.00"), QStringLiteral("₹1000.00"),
                           QStringLiteral("₹400.00")}))
        << "the row stays gross; the due is net of the return";
    EXPECT_EQ(rows.at(1).at(0), QStringLiteral("11-03-2025"));
    EXPECT_EQ(labelText(sales, QStringLiteral("return-heading")), QStringLiteral("Sales Returns"));
    const QList<QStringList> returns = tableRows(page, QStringLiteral("sale-return-table"));
    ASSERT_EQ(returns.size(), 2);
    EXPECT_EQ(returns.at(1),
              (QStringList{QStringLiteral("11-03-2025"), QStringLiteral("RET-%1").arg(note),
                           QStringLiteral("SRC-%1").arg(sale), QStringLiteral("HDMI Cable"), QStringLiteral("2"),
                           QStringLiteral("₹200.00"), QStringLiteral("₹0.00"), QStringLiteral("Needs review")}));
    EXPECT_FALSE(labelText(sales, QStringLiteral("return-cost-warning-text")).isEmpty());

    clickTab(page, 7);
    QWidget *services = shownTab(page);
    // Two invoices of 600 and 300 make 900. The ordinary sale and the cancelled bill of 5000 are
    // in neither figure.
    EXPECT_EQ(card(services, QStringLiteral("Service Invoices")), QStringLiteral("2"));
    EXPECT_EQ(card(services, QStringLiteral("Invoice Total incl. GST")), QStringLiteral("₹900.00"));
    EXPECT_EQ(card(services, QStringLiteral("Received")), QStringLiteral("₹0.00"));
    const QList<QStringList> serviceRows = tableRows(page, QStringLiteral("service-table"));
    ASSERT_EQ(serviceRows.size(), 3);
    const QString cardNumber =
        db->scalar(QStringLiteral("SELECT job_card_number FROM service_job_cards WHERE id = ?"), {jobCardId})
            .toString();
    // Newest bill first: the one whose job card is gone, then the matched one.
    EXPECT_EQ(serviceRows.at(2).at(1), serviceNumber);
    EXPECT_EQ(serviceRows.at(2).at(2), cardNumber);
    EXPECT_EQ(serviceRows.at(2).at(4), QStringLiteral("CCTV"));
    EXPECT_EQ(serviceRows.at(2).at(11), QStringLiteral("Delivered"));
    EXPECT_EQ(serviceRows.at(1).at(2), QString()) << "a missing job card leaves its cells empty";
    EXPECT_EQ(serviceRows.at(1).at(4), QString());
    EXPECT_EQ(serviceRows.at(1).at(11), QString());
    EXPECT_EQ(serviceRows.at(1).at(6), QStringLiteral("₹300.00"));
}

// The purchase tab is checked for fractional quantities and overpayment, and the inventory tab for
// being independent of the period and for where low stock begins.
TEST_F(ReportsPageTest, PurchaseAndInventoryTabs)
{
    const qint64 purchase = insert(*db, QStringLiteral("purchase_bills"),
                                   {{QStringLiteral("purchase_number"), QStringLiteral("PUR-00001")},
                                    {QStringLiteral("supplier_name"), QStringLiteral("Metro Traders")},
                                    {QStringLiteral("purchase_date"), QStringLiteral("2025-03-05")},
                                    {QStringLiteral("branch"), QStringLiteral("North")},
                                    {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                                    {QStringLiteral("grand_total"), 1000.0},
                                    {QStringLiteral("paid_amount"), 1200.0}});
    // 1.5 + 2.25 = 3.75, a count that must keep its decimals and not be rounded to whole items.
    for (double quantity : {1.5, 2.25})
        insert(*db, QStringLiteral("purchase_items"),
               {{QStringLiteral("purchase_bill_id"), purchase},
                {QStringLiteral("product_id"), 1},
                {QStringLiteral("product_name"), QStringLiteral("Cable")},
                {QStringLiteral("quantity"), quantity}});
    product(QStringLiteral("Cable"), 4, 2);
    product(QStringLiteral("Adapter"), 9, 3);

    ReportsPage *page = open();
    clickTab(page, 2);
    QWidget *purchases = shownTab(page);
    EXPECT_EQ(card(purchases, QStringLiteral("Items Purchased")), QStringLiteral("3.75"));
    EXPECT_EQ(card(purchases, QStringLiteral("Paid")), QStringLiteral("₹1200.00"));
    // Paying 1200 on a purchase of 1000 leaves a balance of zero, not of -200, on the card and in
    // the row alike.
    EXPECT_EQ(card(purchases, QStringLiteral("Balance")), QStringLiteral("₹0.00"));
    EXPECT_EQ(labelText(purchases, QStringLiteral("purchase-note")), DocumentReportTabs::kPurchaseNote);
    const QList<QStringList> rows = tableRows(page, QStringLiteral("purchase-table"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1), (QStringList{QStringLiteral("05-03-2025"), QStringLiteral("PUR-00001"),
                                       QStringLiteral("Metro Traders"), QStringLiteral("₹1000.00"),
                                       QStringLiteral("₹1200.00"), QStringLiteral("₹0.00"), QStringLiteral("Cash")}));
    EXPECT_EQ(purchases->findChild<QWidget *>(QStringLiteral("purchase-return-section")), nullptr);

    clickTab(page, 3);
    QWidget *inventory = shownTab(page);
    EXPECT_EQ(card(inventory, QStringLiteral("Products")), QStringLiteral("2"));
    // Stock of 4 against a minimum of 2, and 9 against 3: neither product is low yet.
    EXPECT_EQ(card(inventory, QStringLiteral("Low Stock Items")), QStringLiteral("0"));
    EXPECT_TRUE(labelText(inventory, QStringLiteral("inventory-note")).isEmpty()) << "no note for all branches";
    EXPECT_EQ(labelText(inventory, QStringLiteral("cost-basis-note")), ProfitLossFigures::kCostBasisNote);
    // Row 1 is the first record. Adapter was added after Cable and still comes first. Should the
    // table be missing, value() gives an empty string instead of reading past the end.
    EXPECT_EQ(tableRows(page, QStringLiteral("inventory-table")).value(1).value(0), QStringLiteral("Adapter"));

    // One branch: the company-wide note, the same figures whatever the period.
    chooseByKey(page, "report-branch", QStringLiteral("North"));
    settle(page);
    // Fetched again, since the pointer from before belongs to the view for all branches.
    inventory = shownTab(page);
    EXPECT_EQ(labelText(inventory, QStringLiteral("inventory-note")), DocumentReportTabs::kInventoryNote);
    chooseByKey(page, "report-period", QStringLiteral("Today"));
    settle(page);
    EXPECT_EQ(card(shownTab(page), QStringLiteral("Products")), QStringLiteral("2"));
    // Stock exactly at the minimum already counts as low, so raising or lowering one product to
    // its limit is enough to move the card from 0 to 1.
    execute(*db, QStringLiteral("UPDATE products SET stock = minimum_stock WHERE name = 'Cable'"));
    // Asks for the load directly, so the check does not depend on when the live refresh would have
    // noticed the update.
    page->load();
    settle(page);
    EXPECT_EQ(card(shownTab(page), QStringLiteral("Low Stock Items")), QStringLiteral("1"));
}

// Each row is one day in one branch, with the later day first. The bill and the expense differ in
// both, so each gets a row and its result shows one side alone: 1000 up, or 4000 down.
TEST_F(ReportsPageTest, TrendTabShowsDaysWithTheirResultInColour)
{
    bill(customer(QStringLiteral("Asha")), QStringLiteral("2025-03-11"), 1000.0, QStringLiteral("head office"));
    expense(QStringLiteral("Rent"), 4000.0);
    ReportsPage *page = open();
    clickTab(page, 9);
    EXPECT_EQ(labelText(shownTab(page), QStringLiteral("trend-note")), DocumentReportTabs::kTrendNote);
    const QList<QStringList> rows = tableRows(page, QStringLiteral("trend-table"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).first(), QStringLiteral("Period"));
    EXPECT_EQ(rows.at(0).last(), QStringLiteral("Net Profit / Loss"));
    // The branch stored as "head office" appears under the name Kelvanur.
    EXPECT_EQ(rows.at(1),
              (QStringList{QStringLiteral("11-03-2025"), QStringLiteral("Kelvanur"), QStringLiteral("₹0.00"),
                           QStringLiteral("₹0.00"), QStringLiteral("₹0.00"), QStringLiteral("₹1000.00"),
                           QStringLiteral("₹0.00"), QStringLiteral("₹0.00"), QStringLiteral("₹1000.00")}));
    EXPECT_EQ(rows.at(2).at(0) + rows.at(2).at(1), QStringLiteral("10-03-2025North"));
    EXPECT_EQ(rows.at(2).last(), QStringLiteral("₹-4000.00"));

    auto *view = test::child<QTableView>(shownTab(page), "report-data-view");
    const QAbstractItemModel *model = view->model();
    // The result is the last column, found from the column count, so a column added before it does
    // not break the colour checks.
    const int result = model->columnCount() - 1;
    // The model has no title row, so its row 0 is the gain of 11 March and its row 1 the loss of
    // 10 March.
    EXPECT_TRUE(model->data(model->index(0, result), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model->data(model->index(0, result), Qt::ForegroundRole).value<QBrush>().color(),
              ThemePalette::color(ThemeColor::Success));
    EXPECT_EQ(model->data(model->index(1, result), Qt::ForegroundRole).value<QBrush>().color(),
              ThemePalette::color(ThemeColor::Danger));

    // Grouped by month, a row names its month as the month key.
    chooseByKey(page, "report-period", QStringLiteral("All"));
    settle(page);
    QStringList months;
    // mid(1) leaves out the titles. Two entries remain for the same month because the rows are
    // still split by branch.
    for (const QStringList &row : tableRows(page, QStringLiteral("trend-table")).mid(1))
        months << row.value(0);
    EXPECT_EQ(months, QStringList({QStringLiteral("2025-03"), QStringLiteral("2025-03")}));
}

// One journal entry touches both cash and bank, and must show as two movements that land on
// different cards. The expense beside it checks that ordinary cash spending joins the same totals.
TEST_F(ReportsPageTest, AccountsTabListsMovementsAndSplitsCashFromDigital)
{
    // The journal table is created here because the insert below needs it.
    db->transaction([](Transaction &txn) { CoreSchema::createAccountJournalTable(txn); });
    // 500 moved from the drawer to the bank, and rent paid in cash.
    insert(*db, QStringLiteral("account_journal"),
           {{QStringLiteral("entry_date"), QStringLiteral("2025-03-11")},
            {QStringLiteral("branch"), QStringLiteral("North")},
            {QStringLiteral("kind"), QStringLiteral("Cash to Bank")},
            {QStringLiteral("cash_cents"), -50000},
            {QStringLiteral("bank_cents"), 50000},
            {QStringLiteral("reason"), QStringLiteral("Deposit")},
            {QStringLiteral("entered_by"), QStringLiteral("admin")},
            {QStringLiteral("created_at"), QStringLiteral("2025-03-11T10:00:00")}});
    expense(QStringLiteral("Rent"), 4000.0);
    ReportsPage *page = open();
    clickTab(page, 8);
    ASSERT_EQ(page->currentTab(), 8);
    EXPECT_EQ(card(shownTab(page), QStringLiteral("Cash In")), QStringLiteral("₹0.00"));
    // 50000 cents out of the drawer is Rs. 500, and the rent adds 4000: 4500 in all. The same 500
    // comes in on the digital side, so a transfer changes both sides and leaves the overall money
    // as it was.
    EXPECT_EQ(card(shownTab(page), QStringLiteral("Cash Out")), QStringLiteral("₹4500.00"));
    EXPECT_EQ(card(shownTab(page), QStringLiteral("Digital In")), QStringLiteral("₹500.00"));
    EXPECT_EQ(card(shownTab(page), QStringLiteral("Digital Out")), QStringLiteral("₹0.00"));
    const QList<QStringList> rows = tableRows(page, QStringLiteral("accounts-table"));
    const QList<QStringList> expected = {
        {QStringLiteral("Date"), QStringLiteral("Type"), QStringLiteral("Direction"), QStringLiteral("Description"),
         QStringLiteral("Mode"), QStringLiteral("Amount")},
        {QStringLiteral("11-03-2025"), QStringLiteral("Cash to Bank"), QStringLiteral("OUT"),
         QStringLiteral("J1 • Deposit • admin"), QStringLiteral("Cash"), QStringLiteral("₹500.00")},
        {QStringLiteral("11-03-2025"), QStringLiteral("Cash to Bank"), QStringLiteral("IN"),
         QStringLiteral("J1 • Deposit • admin"), QStringLiteral("Bank"), QStringLiteral("₹500.00")},
        {QStringLiteral("10-03-2025"), QStringLiteral("Expense"), QStringLiteral("OUT"), QStringLiteral("Spent"),
         QStringLiteral("Cash"), QStringLiteral("₹4000.00")},
    };
    // The whole table is compared, titles included, so the order is checked too: the later day
    // first, and within the transfer the outgoing half before the incoming one.
    EXPECT_EQ(rows, expected);
    // The direction in bold: green for money in, red otherwise.
    auto *view = test::child<QTableView>(shownTab(page), "report-data-view");
    const QAbstractItemModel *model = view->model();
    // Column 2 is the direction. Counted without the titles, model row 0 is the OUT half of the
    // transfer and row 1 the IN half.
    EXPECT_TRUE(model->data(model->index(1, 2), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model->data(model->index(1, 2), Qt::ForegroundRole).value<QBrush>().color(),
              ThemePalette::color(ThemeColor::Success));
    EXPECT_EQ(model->data(model->index(0, 2), Qt::ForegroundRole).value<QBrush>().color(),
              ThemePalette::color(ThemeColor::Danger));

    // Nothing moved today.
    chooseByKey(page, "report-period", QStringLiteral("Today"));
    settle(page);
    EXPECT_EQ(card(shownTab(page), QStringLiteral("Cash Out")), QStringLiteral("₹0.00"));
    EXPECT_EQ(labelText(shownTab(page), QStringLiteral("report-empty")), ReportCells::kNoRecords);
}

// The sign is taken before rounding: 0.004 and -0.004 both print as 0.00, yet the first is DUE and
// the second takes the caller's word. Zero itself is DUE. The amount is printed without a minus,
// since the word already says which way the money is owed.
TEST(ReportCellsTest, BalanceWordsFollowTheUnroundedSign)
{
    struct Case {
        double value;
        const char *word;
        const char *text;
    };
    const Case cases[] = {
        {0.0, "CREDIT", "₹0.00 DUE"},           {0.004, "CREDIT", "₹0.00 DUE"},
        {-0.004, "CREDIT", "₹0.00 CREDIT"},     {1000.0, "CREDIT", "₹1000.00 DUE"},
        {-1000.0, "CREDIT", "₹1000.00 CREDIT"}, {-100.0, "ADVANCE", "₹100.00 ADVANCE"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportCells::balance(c.value, QString::fromUtf8(c.word)), QString::fromUtf8(c.text)) << c.value;
}

// One customer who owes, one who is owed, and one with no figures at all, beside a supplier who
// was paid too much. Receivable and credit must stay separate cards and not cancel each other out.
TEST_F(ReportsPageTest, CustomerAndSupplierTabsShowBalancesWithTheirWords)
{
    const qint64 asha = customer(QStringLiteral("Asha"));
    bill(asha, QStringLiteral("2025-03-10"), 1000.0, QStringLiteral("North"), 400.0);
    // An opening balance of 1000 in the customer's favour. It belongs to no bill, so it shows in
    // the current balance and not in the period's sales.
    customer(QStringLiteral("Bala"), 1000.0, QStringLiteral("PAYABLE"));
    customer(QStringLiteral("Idle"));
    const qint64 metro = insert(*db, QStringLiteral("suppliers"),
                                {{QStringLiteral("name"), QStringLiteral("Metro Traders")},
                                 {QStringLiteral("mobile"), QStringLiteral("9000000001")}});
    insert(*db, QStringLiteral("purchase_bills"),
           {{QStringLiteral("purchase_number"), QStringLiteral("PUR-00001")},
            {QStringLiteral("supplier_id"), metro},
            {QStringLiteral("supplier_name"), QStringLiteral("Metro Traders")},
            {QStringLiteral("purchase_date"), QStringLiteral("2025-03-05")},
            {QStringLiteral("branch"), QStringLiteral("North")},
            {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
            {QStringLiteral("grand_total"), 500.0},
            {QStringLiteral("paid_amount"), 600.0}});

    ReportsPage *page = open();
    clickTab(page, 4);
    QWidget *customers = shownTab(page);
    EXPECT_EQ(card(customers, QStringLiteral("Period Customer Sales")), QStringLiteral("₹1000.00"));
    EXPECT_EQ(card(customers, QStringLiteral("Period Receipts")), QStringLiteral("₹400.00"));
    // Asha was billed 1000 and paid 400, so 600 is receivable. Bala's 1000 is on the credit card
    // next to it.
    EXPECT_EQ(card(customers, QStringLiteral("Current Receivable")), QStringLiteral("₹600.00"));
    EXPECT_EQ(card(customers, QStringLiteral("Customer Credit")), QStringLiteral("₹1000.00"));
    const QList<QStringList> rows = tableRows(page, QStringLiteral("customer-table"));
    ASSERT_EQ(rows.size(), 3) << "no row for a customer without figures";
    EXPECT_EQ(rows.at(0),
              (QStringList{QStringLiteral("Customer"), QStringLiteral("Mobile"), QStringLiteral("Period Sales"),
                           QStringLiteral("Period Receipts"), QStringLiteral("Current Balance")}));
    EXPECT_EQ(rows.at(1).at(0), QStringLiteral("Asha"));
    EXPECT_EQ(rows.at(1).mid(2),
              (QStringList{QStringLiteral("₹1000.00"), QStringLiteral("₹400.00"), QStringLiteral("₹600.00 DUE")}));
    // Name and balance are joined into one string, so a single comparison checks both cells.
    EXPECT_EQ(rows.at(2).at(0) + rows.at(2).at(4), QStringLiteral("Bala₹1000.00 CREDIT"));

    clickTab(page, 6);
    QWidget *suppliers = shownTab(page);
    EXPECT_EQ(card(suppliers, QStringLiteral("Period Purchases")), QStringLiteral("₹500.00"));
    EXPECT_EQ(card(suppliers, QStringLiteral("Period Supplier Paid")), QStringLiteral("₹600.00"));
    // 500 bought and 600 paid: nothing is due, and the extra 100 is named as an advance in the
    // table, not as a negative due on the card.
    EXPECT_EQ(card(suppliers, QStringLiteral("Current Supplier Due")), QStringLiteral("₹0.00"));
    EXPECT_EQ(card(suppliers, QStringLiteral("Suppliers")), QStringLiteral("1"));
    EXPECT_EQ(tableRows(page, QStringLiteral("supplier-table")).value(1),
              (QStringList{QStringLiteral("Metro Traders"), QStringLiteral("9000000001"), QStringLiteral("₹500.00"),
                           QStringLiteral("₹600.00"), QStringLiteral("₹100.00 ADVANCE")}));

    // One branch: no opening balance, so the payable customer has no row.
    chooseByKey(page, "report-branch", QStringLiteral("North"));
    settle(page);
    // The tab is clicked again after the branch changed, since the suppliers were on show until
    // now. Size 2 is the titles and Asha.
    clickTab(page, 4);
    EXPECT_EQ(tableRows(page, QStringLiteral("customer-table")).size(), 2);
    EXPECT_EQ(card(shownTab(page), QStringLiteral("Customer Credit")), QStringLiteral("₹0.00"));
}

// Bills without a customer record are grouped by what was typed on them. Asha, who has a record,
// is there to check that she keeps a row of her own.
TEST_F(ReportsPageTest, CustomerProfitTabGroupsWalkInsAndShowsTheOverallMargin)
{
    // The two names differ in case and in a trailing blank but share a mobile number, so they must
    // become one customer with two bills: 500 + 500 = 1000.
    for (const char *name : {"Kavi ", "KAVI"}) {
        const qint64 walkIn = bill(QVariant(), QStringLiteral("2025-03-10"), 500.0);
        execute(*db, QStringLiteral("UPDATE bills SET customer_name = ?, customer_mobile = '9444' WHERE id = ?"),
                {QString::fromUtf8(name), walkIn});
    }
    const qint64 asha = customer(QStringLiteral("Asha"));
    bill(asha, QStringLiteral("2025-03-11"), 200.0, QStringLiteral("North"), 200.0);

    ReportsPage *page = open();
    clickTab(page, 5);
    QWidget *tab = shownTab(page);
    // The two walk-in bills count as one customer, which makes two with Asha. The revenue is 1000
    // + 200 = 1200, and as no cost is stored the margin is 100%.
    EXPECT_EQ(card(tab, QStringLiteral("Customers")), QStringLiteral("2"));
    EXPECT_EQ(card(tab, QStringLiteral("Customer Revenue")), QStringLiteral("₹1200.00"));
    EXPECT_EQ(labelText(tab, QStringLiteral("customer-profit-note")),
              QStringLiteral("Overall Customer Gross Margin: 100.00") + PartyReportTabs::kProfitNote);
    const QList<QStringList> rows = tableRows(page, QStringLiteral("customer-profit-table"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(1), (QStringList{QStringLiteral("KAVI"), QStringLiteral("9444"), QStringLiteral("2"),
                                       QStringLiteral("₹1000.00"), QStringLiteral("₹0.00"), QStringLiteral("₹1000.00"),
                                       QStringLiteral("₹0.00"), QStringLiteral("₹1000.00"), QStringLiteral("100.00%"),
                                       QStringLiteral("₹1000.00 DUE")}));
    // Asha paid her 200 in full, and a balance of exactly zero reads as DUE.
    EXPECT_EQ(rows.at(2).at(0) + rows.at(2).last(), QStringLiteral("Asha₹0.00 DUE"));
    auto *view = test::child<QTableView>(tab, "report-data-view");
    const QAbstractItemModel *model = view->model();
    // Column 7 is the gross profit, here 1000. It is bold, and green as it is above zero.
    EXPECT_TRUE(model->data(model->index(0, 7), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model->data(model->index(0, 7), Qt::ForegroundRole).value<QBrush>().color(),
              ThemePalette::color(ThemeColor::Success));
}

// What the reconciliation card on the P&L tab shows.
struct ReconciliationView {
    // Stays false when the card is missing or hidden, so a test can tell that apart from a card
    // whose checks fail. The other fields then keep their empty defaults.
    bool present = false;
    bool reconciled = false;
    QString heading;
    QString text;
    QStringList passing;
    QStringList failing;
    QColor background;
};

// Copies texts, flags and a colour out of the card instead of returning the widget, so the result
// stays valid after a reload replaces the card. It waits by itself, and gives the default view if
// the page does not settle.
ReconciliationView reconciliationOf(ReportsPage *page)
{
    ReconciliationView view;
    // Settled before the card is looked up: a reload still under way builds
    // the card anew.
    if (!settledForReading(page, "the reports page"))
        return view;
    auto *card = page->findChild<QFrame *>(QStringLiteral("reconciliation-card"));
    if (!card || !card->isVisibleTo(page))
        return view;
    view.present = true;
    view.reconciled = card->property("reconciled").toBool();
    view.heading = test::child<QLabel>(card, "reconciliation-heading")->text();
    view.text = test::child<QLabel>(card, "reconciliation-text")->text();
    // The chips are sorted by their own "passed" property, in the order in which they are found.
    // The lists can therefore show which check failed, where the card's single flag says just that
    // one did.
    for (QWidget *chip : card->findChildren<QWidget *>(QStringLiteral("reconciliation-chip"))) {
        const QString name = test::child<QLabel>(chip, "reconciliation-check-name")->text();
        (chip->property("passed").toBool() ? view.passing : view.failing) << name;
    }
    // The card's own colour, inside its rounded border beside the heading.
    const QImage image = card->grab().toImage();
    // Taken 8 pixels in from the right edge at half height, away from the border and the texts,
    // and from a picture of the card, so it is the colour really painted.
    view.background = image.pixelColor(image.width() - 8, image.height() / 2);
    return view;
}

// With no rows all totals are zero and must agree. The names are compared with the full list in
// order, so a check that was left out fails here as well.
TEST_F(ReportsPageTest, ReconciliationCardOnAnEmptyFilePassesAllSevenChecks)
{
    ReportsPage *page = open();
    const ReconciliationView view = reconciliationOf(page);
    ASSERT_TRUE(view.present);
    EXPECT_TRUE(view.reconciled);
    EXPECT_EQ(view.heading, QStringLiteral("Business Report Reconciliation"));
    EXPECT_EQ(view.text, QStringLiteral("All core report totals match for the selected branch and period."));
    EXPECT_EQ(view.passing, ReportReconciliation::checkNames());
    EXPECT_TRUE(view.failing.isEmpty());
    EXPECT_EQ(view.background, ThemePalette::color(ThemeColor::SuccessTint)) << view.background.name().toStdString();

    // Between the net result and the profit rule.
    auto *column = test::child<QFrame>(page, "net-result-card")->parentWidget();
    ASSERT_TRUE(layoutSettled(test::child<QFrame>(column, "profit-rule-card")));
    const int result = test::child<QFrame>(column, "net-result-card")->geometry().bottom();
    const int checks = test::child<QFrame>(column, "reconciliation-card")->geometry().top();
    const int rule = test::child<QFrame>(column, "profit-rule-card")->geometry().top();
    EXPECT_LT(result, checks);
    EXPECT_LT(checks, rule);
}

// Writes rows of many kinds, so that a kind counted by one report and missed by another would fail
// a check. The later parts use the same data to show that other tabs reuse what this tab has read,
// and that a reload picks up a new bill.
TEST_F(ReportsPageTest, ReconciliationCardAgreesOnEveryKindOfRowAndTheOtherTabsReuseItsReads)
{
    // Run before any row is written, so the bills below come into a file already prepared for the
    // reports.
    ReportStore::prepare(*db);
    const qint64 asha = customer(QStringLiteral("Asha"));
    const qint64 cable = product(QStringLiteral("Cable"), 10, 1);
    execute(*db, QStringLiteral("UPDATE products SET purchase_price = 120.5 WHERE id = ?"), {cable});
    const qint64 sale = bill(asha, QStringLiteral("2025-03-11"), 1180.0, QStringLiteral("North"), 500.0);
    // Makes the sale a GST bill: 1180 in all, of which 180 is tax, so its revenue is 1000.
    execute(*db, QStringLiteral("UPDATE bills SET bill_type = 'GST', gst_total = 180, subtotal = 1000 WHERE id = ?"),
            {sale});
    insert(*db, QStringLiteral("bill_items"),
           {{QStringLiteral("bill_id"), sale},
            {QStringLiteral("product_id"), cable},
            {QStringLiteral("product_name"), QStringLiteral("Cable")},
            {QStringLiteral("quantity"), 3}});
    bill(QVariant(), QStringLiteral("2025-03-05"), 333.33, QStringLiteral("South"));
    const qint64 jobCardId = jobCard(QStringLiteral("Delivered"), QStringLiteral("2025-03-08"));
    const qint64 service = bill(asha, QStringLiteral("2025-03-08"), 750.0, QStringLiteral("head office"));
    execute(*db, QStringLiteral("UPDATE bills SET service_job_card_id = ? WHERE id = ?"), {jobCardId, service});
    insert(*db, QStringLiteral("service_job_card_parts"),
           {{QStringLiteral("job_card_id"), jobCardId},
            {QStringLiteral("product_id"), cable},
            {QStringLiteral("product_name"), QStringLiteral("Lens")},
            {QStringLiteral("quantity"), 2},
            {QStringLiteral("cost_price"), 99.99}});
    // 11800 paise less 1800 of tax gives Rs. 100 of returned revenue. A cost is given this time,
    // so the return counts with a known cost.
    postedReturn(QStringLiteral("sale"), sale, 11800, 1800, 12050, QStringLiteral("{\"product_name\":\"Cable\"}"));
    expense(QStringLiteral("Rent"), 2000.0);
    // A category that is just a blank, in the other branch: its amount must still be in the
    // expense total.
    expense(QStringLiteral(" "), 45.5, QStringLiteral("South"));
    // Only the 60 of service income is revenue here; the rest of the 300 does not count.
    insert(*db, QStringLiteral("esavai_bills"),
           {{QStringLiteral("bill_number"), QStringLiteral("ES-1")},
            {QStringLiteral("bill_type"), QStringLiteral("E-Sevai")},
            {QStringLiteral("branch"), QStringLiteral("North")},
            {QStringLiteral("bill_date"), QStringLiteral("2025-03-09")},
            {QStringLiteral("grand_total"), 300.0},
            {QStringLiteral("service_income"), 60.0},
            {QStringLiteral("bill_status"), QStringLiteral("ACTIVE")}});
    // Counts with its full 5000 although nothing has been received, so revenue here follows the
    // sale and not the payment.
    insert(*db, QStringLiteral("developer_sales"),
           {{QStringLiteral("sale_number"), QStringLiteral("DEV-1")},
            {QStringLiteral("product_name"), QStringLiteral("Billing app")},
            {QStringLiteral("sale_date"), QStringLiteral("2025-03-07")},
            {QStringLiteral("amount"), 5000.0},
            {QStringLiteral("received_amount"), 0.0},
            {QStringLiteral("sale_status"), QStringLiteral("ACTIVE")}});
    insert(*db, QStringLiteral("staff_payrolls"),
           {{QStringLiteral("staff_id"), 1},
            {QStringLiteral("branch"), QStringLiteral("North")},
            {QStringLiteral("salary_month"), QStringLiteral("2025-03")},
            {QStringLiteral("paid_date"), QStringLiteral("2025-03-10")},
            {QStringLiteral("payroll_status"), QStringLiteral("PAID")},
            {QStringLiteral("salary_after_absence"), 1500.0}});
    const qint64 loan = insert(*db, QStringLiteral("loans"),
                               {{QStringLiteral("loan_name"), QStringLiteral("Shop loan")},
                                {QStringLiteral("lender_name"), QStringLiteral("Bank")},
                                {QStringLiteral("branch"), QStringLiteral("North")},
                                {QStringLiteral("loan_date"), QStringLiteral("2024-01-01")}});
    insert(*db, QStringLiteral("loan_payments"),
           {{QStringLiteral("loan_id"), loan},
            {QStringLiteral("payment_date"), QStringLiteral("2025-03-06")},
            {QStringLiteral("payment_type"), QStringLiteral("EMI")},
            {QStringLiteral("principal_amount"), 900.0},
            {QStringLiteral("interest_amount"), 100.0},
            {QStringLiteral("total_amount"), 1000.0},
            {QStringLiteral("payment_status"), QStringLiteral("ACTIVE")}});

    ReportsPage *page = open();
    // Every kind of row counted: sales 1000 + 333.33 - 100 returned, service
    // 750, counter 60, developer 5000.
    EXPECT_EQ(card(page, QStringLiteral("Total Revenue")), QStringLiteral("₹7043.33"));
    // Rent 2000, the blank category 45.50, payroll 1500 and loan interest 100 make 3645.50. The
    // 900 of loan principal is a repayment and no expense.
    EXPECT_EQ(card(page, QStringLiteral("Operating Expenses")), QStringLiteral("₹3645.50"));
    // "All" and "Today" take the comparison to its two ends, with every row counted or none of
    // these. `period` is added to the messages because a failure would otherwise not say which
    // round it came from.
    for (const char *period : {"Month", "All", "Today"}) {
        chooseByKey(page, "report-period", QString::fromLatin1(period));
        settle(page);
        const ReconciliationView view = reconciliationOf(page);
        EXPECT_TRUE(view.reconciled) << period;
        EXPECT_EQ(view.failing, QStringList()) << period;
        EXPECT_EQ(view.text, ReportReconciliation::kReconciled) << period;
    }
    chooseByKey(page, "report-branch", QStringLiteral("North"));
    settle(page);
    EXPECT_EQ(reconciliationOf(page).failing, QStringList());

    // The file keeps each bill's figures: the P&L and its card's two reads
    // each sum those, and none reads the period's bill rows.
    const int billReads = page->billReadCount();
    pickFromList(page, "report-period", QStringLiteral("Month"));
    settle(page);
    EXPECT_EQ(reconciliationOf(page).failing, QStringList());
    EXPECT_EQ(page->billReadCount(), billReads) << "no bill rows are read where the file keeps their figures";

    // The P&L tab read the customer profit and daily rows of this filter.
    const int reads = page->figureReadCount();
    // No settle() before the count is read: the switch has to be answered at once from figures the
    // card's checks already needed. The trend tab below is held to the same.
    page->chooseTab(5);
    EXPECT_EQ(page->figureReadCount(), reads);
    EXPECT_EQ(tableRows(page, QStringLiteral("customer-profit-table")).value(1).value(0), QStringLiteral("Asha"));
    page->chooseTab(9);
    EXPECT_EQ(page->figureReadCount(), reads);
    EXPECT_EQ(tableRows(page, QStringLiteral("trend-table")).value(1).value(0), QStringLiteral("11-03-2025"));

    // A reload reads the kept figures again, and sees a new bill: on the
    // trend rows, on the P&L's own revenue, and the card still agrees.
    page->chooseTab(0);
    settle(page);
    // The revenue before the bill is read from the screen, so the check is on the difference of
    // 400 and need not repeat the sum for North.
    const double revenueBefore = moneyShown(card(page, QStringLiteral("Total Revenue")));
    bill(asha, QStringLiteral("2025-03-12"), 400.0, QStringLiteral("North"));
    // The load is asked for directly, and the count of bill rows read must not move even now that
    // a new bill has to be taken in.
    page->load();
    settle(page);
    EXPECT_EQ(page->billReadCount(), billReads);
    EXPECT_NEAR(moneyShown(card(page, QStringLiteral("Total Revenue"))), revenueBefore + 400.0, 0.005);
    EXPECT_EQ(reconciliationOf(page).failing, QStringList());
    page->chooseTab(9);
    settle(page);
    EXPECT_EQ(tableRows(page, QStringLiteral("trend-table")).value(1).value(0), QStringLiteral("12-03-2025"));
}

// A bill whose date cannot be read belongs to no day, so under "All" the daily rows and the profit
// and loss figures differ by exactly its amount. Changing that amount moves the card across its
// tolerance.
TEST_F(ReportsPageTest, ReconciliationCardFlagsABillWhoseDateDoesNotReadUnderAll)
{
    bill(customer(QStringLiteral("Asha")), QStringLiteral("2025-03-11"), 800.0);
    // The text cannot be read as a date, and the amount starts at half a paisa, small enough to
    // count as a match.
    const qint64 lost = bill(customer(QStringLiteral("Bala")), QStringLiteral("someday"), 0.005);
    ReportsPage *page = open();
    EXPECT_TRUE(reconciliationOf(page).reconciled) << "an unreadable date counts in no month";

    // Under "All" it counts on the P&L but in no day: 0.005 apart still matches.
    // The half paisa of 800.005 rounds away from zero on screen.
    chooseByKey(page, "report-period", QStringLiteral("All"));
    settle(page);
    EXPECT_EQ(card(page, QStringLiteral("Total Revenue")), QStringLiteral("₹800.01"));
    EXPECT_TRUE(reconciliationOf(page).reconciled);

    // A gap of 0.02 is more than the checks allow, where 0.005 was not.
    execute(*db, QStringLiteral("UPDATE bills SET grand_total = 0.02 WHERE id = ?"), {lost});
    page->load();
    settle(page);
    ReconciliationView view = reconciliationOf(page);
    EXPECT_FALSE(view.reconciled);
    EXPECT_EQ(view.text,
              QStringLiteral("One or more report totals do not match. Refresh and review the checks below."));
    EXPECT_EQ(view.failing,
              (QStringList{QStringLiteral("Daily / Monthly revenue"), QStringLiteral("Daily / Monthly net profit")}));
    // Seven checks less the two that use the daily rows. The others do not depend on a readable
    // day and go on passing.
    EXPECT_EQ(view.passing.size(), 5);
    EXPECT_EQ(view.background, ThemePalette::color(ThemeColor::PendingTint)) << view.background.name().toStdString();

    // A large gap must fail the same two checks and no more, so the size of the difference does
    // not spill over into the rest.
    execute(*db, QStringLiteral("UPDATE bills SET grand_total = 500 WHERE id = ?"), {lost});
    page->load();
    settle(page);
    view = reconciliationOf(page);
    EXPECT_EQ(view.failing,
              (QStringList{QStringLiteral("Daily / Monthly revenue"), QStringLiteral("Daily / Monthly net profit")}));

    // Another branch does not hold the bill: the reports agree again.
    chooseByKey(page, "report-branch", QStringLiteral("South"));
    settle(page);
    EXPECT_TRUE(reconciliationOf(page).reconciled);
}

} // namespace
} // namespace erp::test
