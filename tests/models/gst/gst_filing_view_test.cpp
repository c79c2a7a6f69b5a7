/*
 * Checks the view that turns loaded filing data, an imported 2B and a filter into the registers,
 * figures and issues of the filing page. setInputs must come first; after that each value is
 * derived when asked for and kept by name in the GstReportCache, which the tests inspect to see
 * what was computed or dropped. deriveAll fills the cache in one go and may hand part of the work
 * to a caller's function. The last test covers the filter alone: which dates a period takes in and
 * how it is labelled.
 */
#include "models/gst/gst_filing_view.h"
#include "support/rows.h"

#include <gtest/gtest.h>

#include <thread>

namespace erp {
namespace {

using test::row;
using test::text;

const char *kViewGstin = "33ABCDE1234F1Z5";

// Each row has a purpose. Bill 1 has no branch, and bills 2 and 3 name branches that differ only
// in case. Bill 1's line is taxed and bill 2's is not. Purchase 7 has a GSTIN and tax, 8 has tax
// but a blank GSTIN, and 9 is marked GST with no tax. No purchase has an invoice number, so none
// can be reported as missing in 2B.
std::shared_ptr<GstFilingData> data(quint64 version)
{
    const GstRows bills = {
        row({{"id", 1}, {"bill_number", text("GST-1")}, {"bill_type", text("GST")}, {"bill_date", text("2026-04-03")}}),
        row({{"id", 2},
             {"bill_number", text("GST-2")},
             {"bill_type", text("GST")},
             {"branch", text("Head Office")},
             {"bill_date", text("2026-04-04")}}),
        row({{"id", 3},
             {"bill_number", text("GST-3")},
             {"bill_type", text("GST")},
             {"branch", text("head office")},
             {"bill_date", text("2026-04-05")}}),
    };
    const GstRows billItems = {row({{"bill_id", 1}, {"taxable_amount", 100}, {"cgst", 9}, {"sgst", 9}}),
                               row({{"bill_id", 2}, {"taxable_amount", 50}, {"gst_percentage", 0}})};
    const GstRows purchaseBills = {
        row({{"id", 7},
             {"purchase_date", text("2026-04-02")},
             {"supplier_gstin", text(kViewGstin)},
             {"gst_total", 18}}),
        row({{"id", 8}, {"purchase_date", text("2026-04-02")}, {"supplier_gstin", text(" ")}, {"gst_total", 18}}),
        row({{"id", 9}, {"purchase_date", text("2026-04-02")}, {"bill_type", text("GST")}, {"gst_total", 0}}),
    };
    const GstRows purchaseItems = {row({{"purchase_bill_id", 7}, {"cgst", 9}, {"sgst", 9}}),
                                   row({{"purchase_bill_id", 8}, {"cgst", 9}, {"sgst", 9}})};
    return std::make_shared<GstFilingData>(
        GstFilingData::fromRows(version, bills, billItems, purchaseBills, purchaseItems));
}

// The day only selects April 2026, the month in which all rows of data() fall. The last argument
// is the default branch, which rows without one count towards.
GstFilingFilter april(const char *branch)
{
    return GstFilingFilter::startingOn(QDate(2026, 4, 10), QString::fromUtf8(branch), QStringLiteral("Head Office"));
}

QStringList numbers(const GstBills &bills)
{
    QStringList list;
    for (const GstBill &bill : bills)
        list << GstFilingRules::text(bill.billNumber);
    return list;
}

// Head Office takes its own bill and the branchless one. The lower case spelling is a branch of
// its own and gets neither.
TEST(GstFilingViewTest, BranchlessRowsCountAsTheDefaultBranchAndBranchesMatchExactly)
{
    GstReportCache cache;
    GstFilingView view(cache);
    view.setInputs(data(1), std::make_shared<GstTwoBData>(), april("Head Office"));
    EXPECT_EQ(numbers(view.periodBills()), (QStringList{QStringLiteral("GST-1"), QStringLiteral("GST-2")}));
    view.setInputs(data(1), std::make_shared<GstTwoBData>(), april("head office"));
    EXPECT_EQ(numbers(view.periodBills()), QStringList{QStringLiteral("GST-3")});
}

// Purchase 9 has no GSTIN either, yet reads No GST and not Review GSTIN: without tax there is no
// credit to review.
TEST(GstFilingViewTest, PurchaseRegisterGivesCreditOnlyWithAValidGstin)
{
    GstReportCache cache;
    GstFilingView view(cache);
    view.setInputs(data(1), std::make_shared<GstTwoBData>(), april("All Branches"));
    QStringList statuses;
    QStringList credits;
    for (const GstPurchaseEntry &purchase : view.purchaseRegister()) {
        statuses << purchase.itcStatus;
        credits << GstFilingRules::text(purchase.potentialItc);
    }
    EXPECT_EQ(statuses,
              (QStringList{QStringLiteral("Potential ITC"), QStringLiteral("Review GSTIN"), QStringLiteral("No GST")}));
    EXPECT_EQ(credits, (QStringList{QStringLiteral("18"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_DOUBLE_EQ(view.potentialItc(), 18);
    const GstOverviewFigures figures = view.overview();
    // Purchase 8 also has a line with 9 of CGST, but credit without a valid GSTIN is not counted.
    // Payable CGST is then 9 of output less 9 of credit, which is 0.
    EXPECT_DOUBLE_EQ(figures.itcCgst, 9);
    EXPECT_DOUBLE_EQ(figures.cgstPayable, 0);
    EXPECT_DOUBLE_EQ(figures.output.cgst, 9);
    EXPECT_EQ(view.zeroTaxItems().size(), 1);
    // The nil rated 50 is table 8's, not B2C's.
    EXPECT_DOUBLE_EQ(view.b2cTaxable(), 100);
    EXPECT_DOUBLE_EQ(view.nilRatedValue(), 50);
}

// Asking for the sales register also stores the grouped items it is built from, while the
// unrelated HSN rows stay uncomputed until something needs them.
TEST(GstFilingViewTest, ValuesAreComputedOncePerInputs)
{
    GstReportCache cache;
    GstFilingView view(cache);
    const std::shared_ptr<GstFilingData> loaded = data(1);
    const auto twoB = std::make_shared<GstTwoBData>();
    view.setInputs(loaded, twoB, april("All Branches"));
    view.salesRegister();
    EXPECT_TRUE(cache.contains(QStringLiteral("_salesRegister")));
    EXPECT_TRUE(cache.contains(QStringLiteral("_itemsByBill")));
    EXPECT_FALSE(cache.contains(QStringLiteral("_hsnRows")));

    // The same inputs keep what was computed.
    view.setInputs(loaded, twoB, april("All Branches"));
    view.hsnRows();
    EXPECT_TRUE(cache.contains(QStringLiteral("_salesRegister")));

    // A filter change, a new load or a new import each start again.
    GstFilingFilter may = april("All Branches");
    may.month = 5;
    view.setInputs(loaded, twoB, may);
    // No bill falls in May. The value is asked for before the cache is looked at, so the test does
    // not depend on whether setInputs or the next reading drops the old entries.
    EXPECT_TRUE(view.periodBills().isEmpty());
    EXPECT_FALSE(cache.contains(QStringLiteral("_salesRegister")));
    view.setInputs(data(2), twoB, may);
    view.periodBills();
    EXPECT_FALSE(cache.contains(QStringLiteral("_hsnRows")));
    auto imported = std::make_shared<GstTwoBData>();
    imported->version = 3;
    imported->rows = {row({{"gstin", text(kViewGstin)}, {"invoice_number", text("X")}})};
    view.setInputs(data(2), imported, april("All Branches"));
    const QList<GstReconciliation> results = view.twoBResults();
    // The single result is the imported row itself, which no purchase matches, and it is the one
    // entry counted as needing review.
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].status, QStringLiteral("Missing in ERP"));
    EXPECT_EQ(view.overview().needReview, 1);
}

// The checks and the 2B reconciliation derived aside (on another thread, at
// once, or never) give the memo the values one thread gives.
TEST(GstFilingViewTest, ValuesDerivedAsideAreTheValuesDerivedAlone)
{
    const std::shared_ptr<GstFilingData> loaded = data(1);
    auto imported = std::make_shared<GstTwoBData>();
    imported->version = 2;
    imported->rows = {row({{"gstin", text(kViewGstin)}, {"invoice_number", text("X")}})};
    const GstFilingFilter filter = april("All Branches");
    // Flattens issues, 2B results and overview figures into strings, so that one comparison covers
    // their content and their order.
    const auto shown = [](GstFilingView &view) {
        QStringList values;
        for (const GstIssue &issue : view.validationIssues())
            values << issue.severity + QLatin1Char(' ') + issue.type + QLatin1Char(' ') + issue.reference;
        for (const GstReconciliation &result : view.twoBResults())
            values << result.status + QLatin1Char(' ') + result.key;
        const GstOverviewFigures overview = view.overview();
        values << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(overview.errors)
                      .arg(overview.warnings)
                      .arg(overview.matched)
                      .arg(overview.needReview)
                      .arg(GstFilingRules::fixed2(overview.netGst));
        return values;
    };
    GstReportCache aloneMemo;
    GstFilingView alone(aloneMemo);
    alone.setInputs(loaded, imported, filter);
    alone.deriveAll();
    const QStringList expected = shown(alone);
    // Guards against comparing almost nothing, since the overview adds an entry even when there
    // are no issues.
    ASSERT_GT(expected.size(), 3) << expected.join(u'|').toStdString();

    const struct {
        const char *name;
        GstFilingView::Aside aside;
    } asides[] = {
        {"another thread",
         [](std::function<void()> work) -> std::function<void()> {
             // std::function needs a target that can be copied and std::thread cannot be, hence
             // the shared pointer. The returned function has to be called, because destroying a
             // thread that was not joined ends the program.
             auto thread = std::make_shared<std::thread>(std::move(work));
             return [thread] { thread->join(); };
         }},
        {"at once",
         [](std::function<void()> work) -> std::function<void()> {
             work();
             return [] {};
         }},
        {"never", [](std::function<void()>) -> std::function<void()> { return [] {}; }},
    };
    for (const auto &way : asides) {
        int handed = 0;
        GstReportCache memo;
        GstFilingView view(memo);
        view.setInputs(loaded, imported, filter);
        view.deriveAll([&](std::function<void()> work) {
            ++handed;
            return way.aside(std::move(work));
        });
        // The work is handed over as one piece, whichever way it is then run.
        EXPECT_EQ(handed, 1) << way.name;
        // Looked up before shown() reads the view, since that reading would itself fill in missing
        // values.
        for (const char *name : {"_validationIssues", "_twoBResults", "_salesRegister", "_hsnRows"})
            EXPECT_TRUE(memo.contains(QString::fromUtf8(name))) << way.name << " " << name;
        EXPECT_EQ(shown(view), expected) << way.name;
    }
}

TEST(GstFilingViewTest, FilterRulesAndLabels)
{
    GstFilingFilter filter = april("All Branches");
    // Quarters follow the calendar year, so April opens the second.
    EXPECT_EQ(filter.quarter, 2);
    EXPECT_EQ(GstFilingFilterRules::label(filter), QStringLiteral("Apr 2026 • All Branches"));
    struct Case {
        const char *period;
        int month;
        int quarter;
        QDate from;
        QDate to;
        const char *date;
        bool matches;
    };
    // Month and Quarter each ignore the other's field. A custom range includes both ends and
    // disregards the time of day, so 00:30 on its only day matches. An unreadable date matches
    // only the period All.
    const Case cases[] = {
        {"Month", 3, 1, {}, {}, "31-03-2026", true},
        {"Month", 4, 1, {}, {}, "31-03-2026", false},
        {"Quarter", 4, 1, {}, {}, "31-03-2026", true},
        {"Quarter", 4, 2, {}, {}, "31-03-2026", false},
        {"Custom", 4, 1, QDate(2026, 3, 1), QDate(2026, 3, 31), "31-03-2026", true},
        {"Custom", 4, 1, QDate(2026, 4, 1), QDate(2026, 4, 1), "2026-04-01T00:30", true},
        {"Month", 4, 2, {}, {}, "2026-04-01T00:30", true},
        {"Month", 4, 2, {}, {}, "someday", false},
        {"All", 4, 2, {}, {}, "someday", true},
        {"Quarter", 12, 4, {}, {}, "2026-12-31", true},
    };
    for (const Case &c : cases) {
        // Each field that the table varies is set again for every case, so nothing carries over
        // from the one before; the year stays 2026.
        filter.period = QString::fromUtf8(c.period);
        filter.month = c.month;
        filter.quarter = c.quarter;
        filter.customFrom = c.from;
        filter.customTo = c.to;
        EXPECT_EQ(GstFilingFilterRules::matchesPeriod(filter, text(c.date)), c.matches) << c.period << " " << c.date;
    }
    // The quick reading of plain stored dates agrees with the lenient reader.
    filter = april("All Branches");
    const ReportFilter report = GstFilingFilterRules::asReportFilter(filter);
    // The list mixes plain stored dates with forms near to them: a day that does not exist, hour
    // 24, a zone suffix, a one-digit month, trailing junk and outer spaces. Whichever of the two
    // ways reads a date, the answer has to be the same.
    for (const char *date : {"2026-04-30", "2026-04-30 23:59:59.999", "2026-04-01T00:00:00.000000", "2026-03-31T23:59",
                             "2026-05-01", "2026-04-31", "2026-04-10T24:00", "2026-04-10T10:00Z",
                             "2026-04-10T10:00:00.5", "2026-4-10", "10-04-2026", "2026-04-10junk", " 2026-04-10 "})
        EXPECT_EQ(GstFilingFilterRules::matchesPeriod(filter, text(date)),
                  ReportFilterRules::dateMatches(report, text(date)))
            << date;
    // Agreement alone would also hold if both readers were mistaken, so two answers are stated
    // outright: the last moment of April is in, and 31 April is not a date.
    EXPECT_TRUE(GstFilingFilterRules::matchesPeriod(filter, text("2026-04-30 23:59:59.999")));
    EXPECT_FALSE(GstFilingFilterRules::matchesPeriod(filter, text("2026-04-31")));
    // The choice runs from five years back to two years ahead, in ascending order.
    EXPECT_EQ(GstFilingFilterRules::years(2026), (QList<int>{2021, 2022, 2023, 2024, 2025, 2026, 2027, 2028}));
}

} // namespace
} // namespace erp
