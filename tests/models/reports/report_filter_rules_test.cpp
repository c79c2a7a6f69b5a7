/*
 * Pins down how reports choose rows and turn them into figures, using literal values and no
 * database. The filter tests start from one filter with a fixed today, change a field or two and
 * ask whether a stored date, month or branch belongs. The row tests cover the lenient reading of
 * numbers, ids and statuses. The profit tests then take sale returns, given in paise, off bill
 * sums given in rupees. The cache tests need useInputs called before read, because the inputs
 * decide whether kept results still hold.
 */
#include "models/reports/gst_report_cache.h"
#include "models/reports/profit_loss_figures.h"
#include "models/reports/report_filter.h"
#include "models/reports/report_row_rules.h"
#include "support/rows.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace erp {
namespace {

using test::text;

// Wednesday 12 March 2025.
const QDate kToday(2025, 3, 12);

// Fixes today so that results don't depend on the clock, and leaves the branch open. Callers
// overwrite single fields afterwards, so a default changed here shifts the expectations of several
// tests.
ReportFilter filterFor(const char *period, const QDate &from = {}, const QDate &to = {})
{
    ReportFilter filter;
    filter.branch = QStringLiteral("All Branches");
    filter.period = QString::fromUtf8(period);
    filter.customFrom = from;
    filter.customTo = to;
    filter.today = kToday;
    filter.defaultBranch = QStringLiteral("Main");
    return filter;
}

TEST(ReportFilterRulesTest, PeriodsMatchStoredDatesInEveryForm)
{
    struct Case {
        const char *period;
        QVariant value;
        bool matches;
    };
    // With today on Wednesday 12 March, the week runs from Monday 10 to Sunday 16, so 9 and 17
    // March fall just outside. Slashed and dashed short forms are read day first: "1/3/2025" is 1
    // March and belongs to the month. The impossible "2025-02-30" must not roll over to 2 March,
    // which would wrongly put it in March.
    const Case cases[] = {
        {"Today", text("2025-03-12"), true},
        {"Today", text("2025-03-12T23:59:59.999"), true},
        {"Today", text("12-03-2025"), true},
        {"Today", text("12/03/2025"), true},
        {"Today", text("11-03-2025"), false},
        // The whole current week, Monday to Sunday, days ahead included.
        {"Week", text("2025-03-10"), true},
        {"Week", text("15/3/2025"), true},
        {"Week", text("2025-03-16"), true},
        {"Week", text("16-3-2025"), true},
        {"Week", text("2025-03-09"), false},
        {"Week", text("2025-03-17"), false},
        {"Month", text("2025-03-31"), true},
        {"Month", text("1/3/2025"), true},
        {"Month", text("2025-02-28"), false},
        {"Month", text("2025-02-30"), false},
        {"Year", text("2025-01-01"), true},
        {"Year", text("31/12/2024"), false},
        {"Year", text("2024-12-31"), false},
        // Unreadable and empty dates only under "All".
        {"Year", text("-"), false},
        {"Year", text("null"), false},
        {"Year", text(""), false},
        {"Year", QVariant(), false},
        {"Year", text("someday"), false},
        {"All", text("-"), true},
        {"All", text("null"), true},
        {"All", text(""), true},
        {"All", QVariant(), true},
        {"All", text("someday"), true},
        {"Fortnight", text("2025-03-12"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportFilterRules::dateMatches(filterFor(c.period), c.value), c.matches)
            << c.period << " " << c.value.toString().toStdString();

    // The same two texts missed under 2025. Matching here shows that they were readable all along
    // and that the year of today alone decided.
    ReportFilter lastYear = filterFor("Year");
    lastYear.today = QDate(2024, 6, 1);
    EXPECT_TRUE(ReportFilterRules::dateMatches(lastYear, text("31/12/2024")));
    EXPECT_TRUE(ReportFilterRules::dateMatches(lastYear, text("2024-12-31")));
}

TEST(ReportFilterRulesTest, CustomRangeTakesWholeDaysAtBothEnds)
{
    // Both ends name the same day, so the range must still span that whole day. An end taken as
    // midnight would lose the 23:59:59.999 row.
    const ReportFilter fifth = filterFor("Custom", QDate(2025, 3, 5), QDate(2025, 3, 5));
    EXPECT_TRUE(ReportFilterRules::dateMatches(fifth, text("2025-03-05")));
    EXPECT_TRUE(ReportFilterRules::dateMatches(fifth, text("2025-03-05T00:00:00")));
    EXPECT_TRUE(ReportFilterRules::dateMatches(fifth, text("2025-03-05T23:59:59.999")));
    EXPECT_FALSE(ReportFilterRules::dateMatches(fifth, text("2025-03-04T23:59:59")));
    EXPECT_FALSE(ReportFilterRules::dateMatches(fifth, text("2025-03-06")));
}

TEST(ReportFilterRulesTest, PickingOneEndMovesTheOtherAlong)
{
    // The range must never end before it starts. Picking 10 April as the start passes the old end
    // of 31 March, so the end follows to 10 April.
    ReportFilter filter = filterFor("Custom", QDate(2025, 3, 1), QDate(2025, 3, 31));
    ReportFilterRules::pickCustomFrom(filter, QDate(2025, 4, 10));
    EXPECT_EQ(filter.customFrom, QDate(2025, 4, 10));
    EXPECT_EQ(filter.customTo, QDate(2025, 4, 10));
    // An end of 1 February lies before the start of 10 April, so this time the start is pulled
    // back.
    ReportFilterRules::pickCustomTo(filter, QDate(2025, 2, 1));
    EXPECT_EQ(filter.customFrom, QDate(2025, 2, 1));
    EXPECT_EQ(filter.customTo, QDate(2025, 2, 1));
    // 20 February comes after the start, so the range is already in order and the start stays
    // where it was.
    ReportFilterRules::pickCustomTo(filter, QDate(2025, 2, 20));
    EXPECT_EQ(filter.customFrom, QDate(2025, 2, 1));
    EXPECT_EQ(filter.customTo, QDate(2025, 2, 20));
}

TEST(ReportFilterRulesTest, BranchComparesExactlyWithTheDefaultForMissing)
{
    ReportFilter main = filterFor("All");
    main.branch = QStringLiteral("Main");
    struct Case {
        QVariant branch;
        bool matches;
    };
    // A null branch is read as the filter's default, "Main", and so matches. An empty text is a
    // stored value, not a missing one, and is compared as it stands. Case and trailing spaces
    // count too.
    const Case cases[] = {
        {text("Main"), true}, {text("main"), false}, {text("Main "), false},
        {text(""), false},    {QVariant(), true},    {text("South"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportFilterRules::branchMatches(main, c.branch), c.matches) << c.branch.toString().toStdString();
    // "All Branches" lets a row through whatever its branch text.
    EXPECT_TRUE(ReportFilterRules::branchMatches(filterFor("All"), text("anything")));
}

TEST(ReportFilterRulesTest, AHeadOfficeFilterAlsoTakesItsTownsStoredNames)
{
    struct Case {
        const char *filter;
        const char *town;
        QVariant branch;
        bool matches;
    };
    // "Head Office" and "Kelvanur" work as one branch from either side, and the configured town
    // adds one more stored name. With an empty town only that extra name drops out. The link
    // doesn't run backwards: a filter set to the town itself doesn't take "Head Office" rows.
    const Case cases[] = {
        {"Head Office", "Thanjavur", text("Head Office"), true},
        {"Head Office", "Thanjavur", text("Kelvanur"), true},
        {"Head Office", "Thanjavur", text("Thanjavur"), true},
        {"Head Office", "Thanjavur", text("South"), false},
        {"Head Office", "Thanjavur", text("thanjavur"), false},
        {"Head Office", "", text("Kelvanur"), true},
        {"Head Office", "", text("Thanjavur"), false},
        {"Kelvanur", "Thanjavur", text("Head Office"), true},
        // Another branch takes only its own rows, whatever the town.
        {"South", "Thanjavur", text("Kelvanur"), false},
        {"South", "Thanjavur", text("Head Office"), false},
        {"Thanjavur", "Thanjavur", text("Head Office"), false},
    };
    for (const Case &c : cases) {
        ReportFilter filter = filterFor("All");
        filter.branch = QString::fromUtf8(c.filter);
        filter.headOfficeTown = QString::fromUtf8(c.town);
        EXPECT_EQ(ReportFilterRules::branchMatches(filter, c.branch), c.matches)
            << c.filter << " / " << c.town << " / " << c.branch.toString().toStdString();
    }
}

TEST(ReportFilterRulesTest, SalaryMonthStandsForItsFirstDay)
{
    // "2025-03" is tested as 1 March, which lies in the month of 20 March. Outer spaces are
    // ignored, but the month needs two digits and a full date is refused. Under "All" even the
    // unreadable "2025-3" passes, as unreadable dates do in dateMatches.
    ReportFilter march = filterFor("Month");
    march.today = QDate(2025, 3, 20);
    EXPECT_TRUE(ReportFilterRules::monthMatches(march, text("2025-03")));
    EXPECT_TRUE(ReportFilterRules::monthMatches(march, text(" 2025-03 ")));
    EXPECT_FALSE(ReportFilterRules::monthMatches(march, text("2025-3")));
    EXPECT_FALSE(ReportFilterRules::monthMatches(march, text("2025-02")));
    EXPECT_FALSE(ReportFilterRules::monthMatches(march, text("2025-03-15")));
    EXPECT_TRUE(ReportFilterRules::monthMatches(filterFor("All"), text("2025-3")));
    // "Week" takes payrolls by their paid date, the longer periods by month.
    EXPECT_TRUE(ReportFilterRules::payrollByPaidDate(filterFor("Week")));
    // Short or free ranges can't go by the month's first day: 1 March is outside the week of 10 to
    // 16 March, so a salary paid in that week would be missed.
    EXPECT_TRUE(ReportFilterRules::payrollByPaidDate(filterFor("Today")));
    EXPECT_TRUE(ReportFilterRules::payrollByPaidDate(filterFor("Custom")));
    EXPECT_FALSE(ReportFilterRules::payrollByPaidDate(filterFor("Month")));
    EXPECT_FALSE(ReportFilterRules::payrollByPaidDate(filterFor("All")));
}

TEST(ReportRowRulesTest, LooseValuesNeverFail)
{
    struct Case {
        QVariant value;
        double number;
        qint64 id;
    };
    // The two readers part ways on fractions. A numeric 12.9 gives id 12 and -3.7 gives -3, cut
    // toward zero, while the text "12.0" is no whole-number text and gives id 0 although it reads
    // as the number 12. Text that can't be read gives 0 in both instead of an error.
    const Case cases[] = {
        {QVariant(), 0.0, 0},   {QVariant(12), 12.0, 12}, {QVariant(12.9), 12.9, 12}, {QVariant(-3.7), -3.7, -3},
        {text("12"), 12.0, 12}, {text(" 12 "), 12.0, 12}, {text("12.0"), 12.0, 0},    {text("1500.50"), 1500.5, 0},
        {text("abc"), 0.0, 0},  {text(""), 0.0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(ReportRowRules::n(c.value), c.number) << c.value.toString().toStdString();
        EXPECT_EQ(ReportRowRules::id(c.value), c.id) << c.value.toString().toStdString();
    }
}

TEST(ReportRowRulesTest, StatusModeAndReceiptTests)
{
    // The status is trimmed and compared without regard to case, but as a whole word: "CANCEL" is
    // not "Cancelled" and stays active. A missing or empty status also counts as active.
    EXPECT_FALSE(ReportRowRules::active(text("cancelled ")));
    EXPECT_FALSE(ReportRowRules::active(text(" Cancelled")));
    EXPECT_TRUE(ReportRowRules::active(QVariant()));
    EXPECT_TRUE(ReportRowRules::active(text("")));
    EXPECT_TRUE(ReportRowRules::active(text("CANCEL")));
    EXPECT_TRUE(ReportRowRules::cash(text(" cash ")));
    EXPECT_FALSE(ReportRowRules::cash(QVariant()));
    EXPECT_FALSE(ReportRowRules::cash(text("UPI")));

    // No bill or an internal bill's negative id: counts; a bill must exist
    // and be active.
    EXPECT_TRUE(ReportRowRules::customerPaymentCounts(0, std::nullopt));
    EXPECT_TRUE(ReportRowRules::customerPaymentCounts(-1000000005, std::nullopt));
    EXPECT_TRUE(ReportRowRules::customerPaymentCounts(7, QVariant(text("ACTIVE"))));
    // A null status and a missing bill are different answers. QVariant() is a bill found without a
    // status, which is active, while std::nullopt means that no bill was found, so a payment
    // naming bill 7 doesn't count.
    EXPECT_TRUE(ReportRowRules::customerPaymentCounts(7, QVariant()));
    EXPECT_FALSE(ReportRowRules::customerPaymentCounts(7, QVariant(text("Cancelled"))));
    EXPECT_FALSE(ReportRowRules::customerPaymentCounts(7, std::nullopt));
}

TEST(ProfitLossFiguresTest, SaleReturnsLowerRevenueTaxAndKnownCost)
{
    // The return totals include tax. 118000 less 18000 paise is 1000.00 before tax, so revenue
    // falls from 10000 to 9000, tax from 1800 to 1620 and cost from 6000 by 700 to 5300. Service
    // revenue is untouched.
    ReportBillSums bills;
    bills.salesRevenue = 10000.0;
    bills.gst = 1800.0;
    bills.salesCost = 6000.0;
    bills.serviceRevenue = 500.0;
    ReturnReportSummary returns;
    returns.saleTotalPaise = 118000;
    returns.saleTaxPaise = 18000;
    returns.saleCostPaise = 70000;
    // A returned line of unknown cost can't lower the product cost, so it is counted and carried
    // into the figures for the warning below.
    returns.saleLinesWithoutCost = 1;
    ProfitLossFigures figures;
    figures.applyBills(bills, returns);
    EXPECT_DOUBLE_EQ(figures.salesRevenue, 9000.0);
    EXPECT_DOUBLE_EQ(figures.gstCollected, 1620.0);
    EXPECT_DOUBLE_EQ(figures.salesProductCost, 5300.0);
    EXPECT_DOUBLE_EQ(figures.serviceRevenue, 500.0);
    EXPECT_EQ(ProfitLossFigures::returnCostWarning(figures.returnLinesWithoutCost),
              QStringLiteral("1 returned item(s) need original cost review. Profit figures are provisional until "
                             "their historical cost is available."));
    EXPECT_TRUE(ProfitLossFigures::returnCostWarning(0).isEmpty());
    EXPECT_TRUE(ProfitLossFigures::returnCostWarning(2).startsWith(QStringLiteral("2 returned")));
}

TEST(ProfitLossFiguresTest, CategoriesByAmountThenText)
{
    // Categories are trimmed before they are added up, so " Rent" and "Rent" make one row of 200,
    // and the empty and null ones join under "Other".
    QMap<QString, double> totals;
    for (const QVariant &category : {text(" Rent"), text("Rent"), text(""), QVariant(), text("Power")})
        totals[ProfitLossFigures::categoryOf(category)] += 100.0;
    totals[QStringLiteral("Audit")] += 100.0;
    const QList<ExpenseCategoryRow> rows = ProfitLossFigures::sortedCategories(totals);
    // Larger amounts come first. Equal amounts fall back to the text, which puts "Other" before
    // "Rent" and "Audit" before "Power" and keeps the order the same on every run.
    const QList<ExpenseCategoryRow> expected = {{QStringLiteral("Other"), 200.0},
                                                {QStringLiteral("Rent"), 200.0},
                                                {QStringLiteral("Audit"), 100.0},
                                                {QStringLiteral("Power"), 100.0}};
    EXPECT_EQ(rows, expected);
}

TEST(GstReportCacheTest, ComputesOncePerInputs)
{
    GstReportCache cache;
    int computed = 0;
    // Returns its own call count, so a needless second run would show up as a 2 in the value read.
    const auto compute = [&computed] { return ++computed; };
    const QVariantList inputs{1, QStringLiteral("Main"), QDate(2025, 3, 1)};
    EXPECT_TRUE(cache.useInputs(inputs));
    EXPECT_EQ(cache.read<int>(QStringLiteral("a"), compute), 1);
    // The list is built anew with equal values. It must count as unchanged, because the cache
    // compares contents and a false result means that the kept results stay.
    EXPECT_FALSE(cache.useInputs({1, QStringLiteral("Main"), QDate(2025, 3, 1)}));
    EXPECT_EQ(cache.read<int>(QStringLiteral("a"), compute), 1);
    EXPECT_EQ(computed, 1);
    // A new data version (a reload's new list) computes again.
    EXPECT_TRUE(cache.useInputs({2, QStringLiteral("Main"), QDate(2025, 3, 1)}));
    EXPECT_FALSE(cache.contains(QStringLiteral("a")));
    EXPECT_EQ(cache.read<int>(QStringLiteral("a"), compute), 2);
}

TEST(GstReportCacheTest, FailingComputeStoresNothingAndNestedReadsComputeOnce)
{
    GstReportCache cache;
    cache.useInputs({1});
    // A throwing compute passes its exception to the caller and must leave no entry behind, or the
    // next read would return a value that was never computed.
    EXPECT_THROW(cache.read<int>(QStringLiteral("a"), []() -> int { throw std::runtime_error("broken"); }),
                 std::runtime_error);
    EXPECT_FALSE(cache.contains(QStringLiteral("a")));
    EXPECT_EQ(cache.read<int>(QStringLiteral("a"), [] { return 5; }), 5);

    // Computing "derived" reads "base" from the same cache, so the cache must bear a new entry
    // being stored while another is still being computed. The first run gives 10 and so 11 for
    // "derived"; a repeated run would give 20.
    int inner = 0;
    const auto base = [&] { return cache.read<int>(QStringLiteral("base"), [&] { return ++inner * 10; }); };
    EXPECT_EQ(cache.read<int>(QStringLiteral("derived"), [&] { return base() + 1; }), 11);
    EXPECT_EQ(base(), 10);
    EXPECT_EQ(inner, 1);
}

} // namespace
} // namespace erp
