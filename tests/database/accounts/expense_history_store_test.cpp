/*
 * Runs a series of filters over a fixed set of stored expenses and checks which rows the history
 * store returns, in what order and with what sums. The rows are inserted afresh before each test,
 * so expected ids and totals can be written out by hand. The main test turns each table line into
 * a filter, reads the list whole and in pages, then sets it against the figures for the same
 * filter. The later tests cover totals per category, the index behind them and the fields of a
 * listed row. Each filter carries its own current day, so no result depends on the clock.
 */
#include "database/accounts/expense_history_store.h"
#include "support/expense_history_rows.h"
#include "support/sales_fixture.h"

using namespace erp;
using namespace erp::test;

namespace {

struct HistoryCase {
    const char *name;
    const char *today;
    const char *period;
    const char *branch;
    const char *category;
    bool showCancelled;
    // Filled in the Custom lines alone; in the others both bounds end up as invalid dates.
    const char *from;
    const char *to;
    // Ids in the exact order the store must return them, as the lists are compared element by
    // element.
    QList<qint64> shown;
    double total;
    // Compared with activeCount, so it may differ from the length of the list: with cancelled rows
    // shown, 8 rows are listed and this stays 7.
    qint64 counted;
};

constexpr qint64 C1 = ExpenseHistoryRows::kCounter1;
constexpr qint64 C2 = ExpenseHistoryRows::kCounter2;
constexpr qint64 S = ExpenseHistoryRows::kSiteEntry;

// The week lines fix a week that starts on Monday and runs past the current day: on Monday
// 2026-03-09 row 8 is already listed, though the "today" line places it on 11 March. Sunday 8
// March still belongs to the week before, with 2090. The two weeks together give the month's
// figure, 5120 + 2090 = 7210.
const HistoryCase kCases[] = {
    // Last month's expense and unreadable dates stay out of "Month"; the
    // cancelled one is hidden; counter and site-fund rows follow all general
    // ones; an empty category counts as "Other".
    {"month", "2026-03-11", "Month", "All Branches", "All Categories", false, "", "", {8, 2, 5, 4, 1, C1, S}, 7210, 7},
    {"all",
     "2026-03-11",
     "All",
     "All Branches",
     "All Categories",
     false,
     "",
     "",
     {7, 8, 2, 5, 4, 1, 3, C1, C2, S},
     7650,
     10},
    // Shown, yet never counted.
    {"cancelled shown",
     "2026-03-11",
     "Month",
     "All Branches",
     "All Categories",
     true,
     "",
     "",
     {8, 2, 5, 4, 6, 1, C1, S},
     7210,
     7},
    // The category narrows the list, not the totals.
    {"food", "2026-03-11", "Month", "All Branches", "Food", false, "", "", {1}, 7210, 7},
    {"exact category text", "2026-03-11", "Month", "All Branches", "Rent", false, "", "", {2}, 7210, 7},
    {"week from a Wednesday",
     "2026-03-11",
     "Week",
     "All Branches",
     "All Categories",
     false,
     "",
     "",
     {8, 2, 5},
     5120,
     3},
    {"week on a Sunday", "2026-03-08", "Week", "All Branches", "All Categories", false, "", "", {4, 1, C1, S}, 2090, 4},
    {"week on a Monday", "2026-03-09", "Week", "All Branches", "All Categories", false, "", "", {8, 2, 5}, 5120, 3},
    {"today", "2026-03-11", "Today", "All Branches", "All Categories", false, "", "", {8}, 20, 1},
    {"year",
     "2026-03-11",
     "Year",
     "All Branches",
     "All Categories",
     false,
     "",
     "",
     {8, 2, 5, 4, 1, 3, C1, C2, S},
     7600,
     9},
    {"custom keeps both ends",
     "2026-03-11",
     "Custom",
     "All Branches",
     "All Categories",
     false,
     "2026-03-05",
     "2026-03-10",
     {2, 5, 4, 1, C1, S},
     7190,
     6},
    {"one branch", "2026-03-11", "Month", "Branch B", "All Categories", false, "", "", {4}, 700, 1},
    {"nothing", "2026-03-11", "Custom", "All Branches", "All Categories", false, "2025-01-01", "2025-01-02", {}, 0, 0},
};

class ExpenseHistoryStoreTest : public SalesDatabaseTest {
protected:
    void SetUp() override
    {
        // The base must run first, because the rows go into the database it sets up.
        SalesDatabaseTest::SetUp();
        ExpenseHistoryRows::insertAll(*db);
    }
    static ExpenseHistoryFilter filterOf(const HistoryCase &c)
    {
        ExpenseHistoryFilter filter;
        // Text that is not an ISO date gives an invalid QDate instead of an error, so a mistyped
        // day in the table would show up only as wrong rows.
        filter.today = QDate::fromString(QString::fromLatin1(c.today), Qt::ISODate);
        filter.period = QString::fromLatin1(c.period);
        filter.branch = QString::fromLatin1(c.branch);
        filter.category = QString::fromLatin1(c.category);
        filter.showCancelled = c.showCancelled;
        filter.from = QDate::fromString(QString::fromLatin1(c.from), Qt::ISODate);
        filter.to = QDate::fromString(QString::fromLatin1(c.to), Qt::ISODate);
        return filter;
    }
    static QList<qint64> ids(const Rows &rows)
    {
        // Keeps the order of the rows, so comparing the result also checks the sorting.
        QList<qint64> list;
        for (const QVariantMap &row : rows)
            list.append(row.value(QStringLiteral("id")).toLongLong());
        return list;
    }
};

TEST_F(ExpenseHistoryStoreTest, ShownRowsAndFiguresFollowTheFilter)
{
    ExpenseHistoryStore store(*db);
    for (const HistoryCase &c : kCases) {
        // All lines of the table share the same checks, so a failure can be told apart only by
        // this name.
        SCOPED_TRACE(c.name);
        const ExpenseHistoryFilter filter = filterOf(c);
        // A limit of -1 asks for the whole list, which then serves as the reference for the pages.
        const Rows all = store.shownPage(filter, -1, 0);
        EXPECT_EQ(ids(all), c.shown);
        // Pages of two walk the same rows across the three sources.
        Rows paged;
        // Going two beyond the size makes the last request start at or after the end, which must
        // add nothing. With the 7 rows of "month" the offsets 0, 2, 4, 6 and 8 give 2, 2, 2, 1 and
        // 0 rows, and the page at 4 joins the last general row to the first counter row.
        for (qint64 offset = 0; offset < c.shown.size() + 2; offset += 2)
            paged += store.shownPage(filter, 2, offset);
        // Compares whole rows, not just ids, so a field that differs between paged and full
        // reading fails too.
        EXPECT_EQ(paged, all);
        const ExpenseHistoryStore::Figures figures = store.figures(filter);
        EXPECT_NEAR(figures.overallTotal, c.total, 0.001);
        EXPECT_EQ(figures.activeCount, c.counted);
        // The count has to match the list without any page limit, cancelled rows included when
        // they are shown.
        EXPECT_EQ(figures.shownCount, c.shown.size());
    }
}

TEST_F(ExpenseHistoryStoreTest, CategoryTotalsKeyTheTrimmedTextAndListEveryCategoryFound)
{
    ExpenseHistoryFilter filter;
    filter.today = QDate(2026, 3, 11);
    // The period is left at the filter's default; only the day and the branch are set.
    filter.branch = QStringLiteral("Branch B");
    const ExpenseHistoryStore::Figures figures = ExpenseHistoryStore(*db).figures(filter);
    // The fixed twelve, then what other rows hold (any branch), by character
    // code: "Counter" before "rent".
    QStringList expected = ExpenseHistoryRules::expenseCategories();
    // Both are listed although "Counter" has no money in Branch B. "rent" stays apart from the
    // fixed "Rent", as keys are trimmed but their case is kept.
    expected << QStringLiteral("Counter") << QStringLiteral("rent");
    EXPECT_EQ(figures.allCategories, expected);
    // Stops the test on a wrong size, since the loop below indexes both lists by position.
    ASSERT_EQ(figures.categoryTotals.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(figures.categoryTotals.at(i).first, expected.at(i));
        EXPECT_NEAR(figures.categoryTotals.at(i).second, expected.at(i) == QLatin1String("rent") ? 700 : 0, 0.001)
            << expected.at(i).toStdString();
    }

    filter.branch = QStringLiteral("All Branches");
    // The same rows without the branch limit, so amounts from the other branches now join the
    // totals.
    const ExpenseHistoryStore::Figures all = ExpenseHistoryStore(*db).figures(filter);
    QMap<QString, double> totals;
    for (const auto &[category, total] : all.categoryTotals)
        totals.insert(category, total);
    // " Rent " adds to "Rent"; "" to "Other"; the cancelled "Travel" adds nothing.
    EXPECT_NEAR(totals.value(QStringLiteral("Rent")), 5100, 0.001);
    EXPECT_NEAR(totals.value(QStringLiteral("Other")), 20, 0.001);
    EXPECT_NEAR(totals.value(QStringLiteral("Travel")), 0, 0.001);
    EXPECT_NEAR(totals.value(QStringLiteral("Counter")), 80, 0.001);
    EXPECT_NEAR(totals.value(QStringLiteral("Petrol")), 60, 0.001);
}

TEST_F(ExpenseHistoryStoreTest, TheFiguresReadTheNarrowIndexOfTheOpenFile)
{
    // The open pass laid it on the program's file.
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_expenses_history'")).toInt(),
        1);
    // SQLite says COVERING INDEX only when the index holds every column the query reads. A column
    // missing from the index would send the query back to the table and change this text.
    const Rows plan = db->rawQuery(QStringLiteral(
        "EXPLAIN QUERY PLAN SELECT category, branch, expense_date, expense_status, SUM(amount) FROM expenses "
        "GROUP BY 1, 2, 3, 4"));
    QString steps;
    for (const QVariantMap &step : plan)
        steps += step.value(QStringLiteral("detail")).toString() + QLatin1Char('\n');
    EXPECT_TRUE(steps.contains(QStringLiteral("COVERING INDEX idx_expenses_history"))) << steps.toStdString();
}

TEST_F(ExpenseHistoryStoreTest, ShownRowsKeepTheListShape)
{
    ExpenseHistoryFilter filter;
    filter.today = QDate(2026, 3, 11);
    filter.branch = QStringLiteral("All Branches");
    const Rows rows = ExpenseHistoryStore(*db).shownPage(filter, -1, 0);
    ASSERT_FALSE(rows.isEmpty());
    // Relies on site-fund rows being sorted last and counter rows just before them, so a change in
    // the order of the sources breaks these lookups as well.
    const QVariantMap site = rows.last();
    EXPECT_EQ(site.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Site Fund"));
    EXPECT_EQ(site.value(QStringLiteral("reference_number")).toString(), QStringLiteral("SITE-4"));
    EXPECT_EQ(site.value(QStringLiteral("branch")).toString(), QStringLiteral("Head Office"));
    const QVariantMap counter = rows.at(rows.size() - 2);
    EXPECT_EQ(counter.value(QStringLiteral("source_module")).toString(), QStringLiteral("E-Sevai"));
}

} // namespace
