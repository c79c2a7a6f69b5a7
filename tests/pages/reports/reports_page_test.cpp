#include "pages/dashboard/dashboard_fixture.h"
#include "pages/reports/report_cells.h"
#include "pages/reports/reports_page.h"

#include "database/returns/return_store.h"
#include "support/return_note_rows.h"
#include "widgets/live_data_refresh_state.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

namespace erp::test {
namespace {

// Wednesday 12 March 2025, mid-morning.
const QDate kToday(2025, 3, 12);

class ReportsPageTest : public DashboardFixture {
protected:
    void SetUp() override
    {
        DashboardFixture::SetUp();
        session = makeSession(store, [] { return QDateTime(kToday, QTime(10, 30)); });
        session->reloadCompanyConfiguration(helper());
        signInAdmin();
    }

    ReportsPage *open(int width = 1280, int height = 720)
    {
        auto *page = new ReportsPage(*session, *db, nullptr);
        page->resize(width, height);
        page->show();
        settle(page);
        return page;
    }

    static void settle(ReportsPage *page)
    {
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::processEvents();
        while ((page->isBusy() || page->isLoading()) && clock.elapsed() < 20000)
            QTest::qWait(5);
        ASSERT_FALSE(page->isBusy()) << "the report never settled";
    }

    static QString card(QWidget *page, const QString &title)
    {
        for (QFrame *frame : page->findChildren<QFrame *>(QStringLiteral("metricCard"))) {
            if (frame->property("metricTitle").toString() == title && frame->isVisibleTo(page))
                return frame->findChild<QLabel *>(QStringLiteral("metricValue"))->text();
        }
        return QStringLiteral("<no card %1>").arg(title);
    }

    static QString labelText(QWidget *page, const QString &name)
    {
        auto *label = page->findChild<QLabel *>(name);
        return label && label->isVisibleTo(page) ? label->text() : QString();
    }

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
        combo->setFocus();
        for (int guard = 0; combo->currentText() != wanted && guard < 20; ++guard)
            QTest::keyClick(combo, combo->findText(wanted) > combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(combo->currentText(), wanted);
    }
};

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

TEST_F(ReportsPageTest, EmptyFileShowsZeroCardsAndTheTenTabs)
{
    ReportsPage *page = open();
    auto *tabs = page->findChild<QTabBar *>(QStringLiteral("reportTabs"));
    ASSERT_NE(tabs, nullptr);
    QStringList titles;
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
    EXPECT_EQ(labelText(page, QStringLiteral("categoryEmpty")),
              QStringLiteral("No active general expenses for this filter."));
    EXPECT_EQ(labelText(page, QStringLiteral("netResultValue")), QStringLiteral("₹0.00"));
    EXPECT_TRUE(page->findChild<QFrame *>(QStringLiteral("netResultCard"))->property("profit").toBool());
    EXPECT_EQ(page->findChild<QFrame *>(QStringLiteral("returnCostWarning")), nullptr);

    // Another tab: no rows yet.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    settle(page);
    auto *views = page->findChild<QStackedWidget *>(QStringLiteral("reportTabViews"));
    auto *empty = qobject_cast<QLabel *>(views->currentWidget());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No records for this filter."));
}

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
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹1400.00"));
    EXPECT_EQ(card(page, QStringLiteral("General Expenses")), QStringLiteral("₹1000.00"));
    QStringList chips;
    for (QLabel *chip : page->findChildren<QLabel *>(QStringLiteral("categoryChip")))
        chips << chip->text();
    EXPECT_EQ(chips, (QStringList{QStringLiteral("Other: ₹500.00"), QStringLiteral("Rent: ₹500.00")}));
    EXPECT_EQ(labelText(page, QStringLiteral("categoryTotal")), QStringLiteral("Category total: ₹1000.00"));
    EXPECT_EQ(labelText(page, QStringLiteral("netResultValue")), QStringLiteral("₹400.00"));

    chooseByKey(page, "reportBranch", QStringLiteral("South"));
    settle(page);
    EXPECT_EQ(page->filter().branch, QStringLiteral("South"));
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹400.00"));
    EXPECT_EQ(labelText(page, QStringLiteral("netResultValue")), QStringLiteral("₹-100.00"));
    EXPECT_FALSE(page->findChild<QFrame *>(QStringLiteral("netResultCard"))->property("profit").toBool());

    chooseByKey(page, "reportBranch", QStringLiteral("North"));
    chooseByKey(page, "reportPeriod", QStringLiteral("Year"));
    settle(page);
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹1250.00"));
    chooseByKey(page, "reportPeriod", QStringLiteral("Today"));
    settle(page);
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹0.00"));
}

TEST_F(ReportsPageTest, CustomDatesMoveTogetherAndNarrowFiltersStack)
{
    ReportsPage *page = open();
    auto *from = page->findChild<QPushButton *>(QStringLiteral("reportFrom"));
    auto *to = page->findChild<QPushButton *>(QStringLiteral("reportTo"));
    auto *refresh = page->findChild<QPushButton *>(QStringLiteral("reportRefresh"));
    auto *branch = page->findChild<QComboBox *>(QStringLiteral("reportBranch"));
    ASSERT_TRUE(from && to && refresh && branch);
    EXPECT_FALSE(from->isVisible());
    chooseByKey(page, "reportPeriod", QStringLiteral("Custom"));
    settle(page);
    EXPECT_TRUE(from->isVisible());
    EXPECT_EQ(from->text(), QStringLiteral("From 01-03-2025"));
    EXPECT_EQ(to->text(), QStringLiteral("To 31-03-2025"));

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
    EXPECT_EQ(from->geometry().top(), to->geometry().top());
    EXPECT_LT(refresh->geometry().top(), from->geometry().top());
    page->resize(480, 720);
    QCoreApplication::processEvents();
    QTest::qWait(20);
    // Narrow: the dates stacked at full width, REFRESH alone below them.
    EXPECT_LT(from->geometry().top(), to->geometry().top());
    EXPECT_LT(to->geometry().top(), refresh->geometry().top());
    EXPECT_EQ(from->width(), to->width());
    EXPECT_LE(refresh->geometry().left(), branch->mapTo(page, QPoint(0, 0)).x());
}

TEST_F(ReportsPageTest, ReturnWithoutCostWarnsAndAFailedLoadShowsOnlyTheError)
{
    db->transaction([](Transaction &txn) { ReturnStore::ensureSchema(txn); });
    bill(customer(QStringLiteral("Asha")), QStringLiteral("2025-03-11"), 2000.0);
    const qint64 note = insertReturnNote(*db, QStringLiteral("k1"), 0,
                                         {{QStringLiteral("branch"), QStringLiteral("North")},
                                          {QStringLiteral("return_date"), QStringLiteral("2025-03-11")},
                                          {QStringLiteral("state"), QStringLiteral("posting")}});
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
    EXPECT_EQ(labelText(page, QStringLiteral("returnCostWarningText")),
              QStringLiteral("1 returned item(s) need original cost review. Profit figures are provisional until "
                             "their historical cost is available."));
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹1990.00"));

    execute(*db, QStringLiteral("ALTER TABLE stock_history RENAME TO stock_history_away"));
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("reportRefresh")), Qt::LeftButton);
    settle(page);
    EXPECT_TRUE(page->errorText().startsWith(QStringLiteral("Could not load reports: ")))
        << page->errorText().toStdString();
    auto *error = page->findChild<QLabel *>(QStringLiteral("reportError"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), page->errorText());
    EXPECT_FALSE(page->findChild<QStackedWidget *>(QStringLiteral("reportTabViews"))->isVisible());
    ASSERT_TRUE(page->shownFigures().has_value());
    EXPECT_DOUBLE_EQ(page->shownFigures()->salesRevenue, 1990.0);

    execute(*db, QStringLiteral("ALTER TABLE stock_history_away RENAME TO stock_history"));
    page->load();
    settle(page);
    EXPECT_TRUE(page->errorText().isEmpty());
    EXPECT_TRUE(page->findChild<QStackedWidget *>(QStringLiteral("reportTabViews"))->isVisible());
}

TEST_F(ReportsPageTest, LedgerChangesReloadOnce300MsAfterTheLast)
{
    ReportsPage *page = open();
    // Let the reloads of opening (the first show's live refresh) end first.
    int seen = -1;
    while (seen != page->loadCount()) {
        seen = page->loadCount();
        QTest::qWait(400);
        settle(page);
    }
    const int before = page->loadCount();
    for (int i = 0; i < 3; ++i) {
        session->customerLedgerSync().customerAccountChanged(7);
        QTest::qWait(100);
    }
    QTest::qWait(120);
    EXPECT_EQ(page->loadCount(), before) << "no reload before 300 ms after the last change";
    QTest::qWait(200);
    EXPECT_EQ(page->loadCount(), before + 1);
    settle(page);
    QTest::qWait(400);
    EXPECT_EQ(page->loadCount(), before + 1);
}

TEST_F(ReportsPageTest, SwitchingBackToATabReusesItsFigures)
{
    bill(customer(QStringLiteral("Asha")), QStringLiteral("2025-03-11"), 1000.0);
    ReportsPage *page = open();
    auto *tabs = page->findChild<QTabBar *>(QStringLiteral("reportTabs"));
    const int reads = page->figureReadCount();
    page->chooseTab(2);
    page->chooseTab(0);
    EXPECT_EQ(page->figureReadCount(), reads) << "the memo answers a tab switch";
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹1000.00"));
    EXPECT_EQ(tabs->currentIndex(), 0);

    // The tap also asks for fresh data: a silent reload reads the new bill.
    bill(customer(QStringLiteral("Bala")), QStringLiteral("2025-03-12"), 500.0);
    QTest::qWait(LiveDataRefreshState::kDebounceMs + 100);
    settle(page);
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(card(page, QStringLiteral("Sales Revenue")), QStringLiteral("₹1500.00"));
}

} // namespace
} // namespace erp::test
