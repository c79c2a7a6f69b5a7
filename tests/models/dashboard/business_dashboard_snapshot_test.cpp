/*
 * Checks the figures that BusinessDashboardSnapshot::fromRows() works out from plain rows of
 * bills, job cards, payments and products for one branch and one month. Sales, collections and the
 * recent lists follow the branch, while job cards and stock are counted whichever branch is
 * chosen. The fixture holds one shared set of rows, many of them edge cases, so a row added there
 * can change the expected numbers of several tests. Caps, paise rounding and empty input are
 * tested with rows of their own.
 */
#include "models/dashboard/business_dashboard_snapshot.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::row;
using test::text;

// Date and total are QVariants so that a case can pass unreadable dates and totals given as text.
QVariantMap bill(int id, const char *branch, const QVariant &date, const QVariant &total, const char *status = "ACTIVE")
{
    return row({{"id", id},
                {"branch", text(branch)},
                {"bill_date", date},
                {"grand_total", total},
                {"bill_status", text(status)}});
}

// The row has no branch, so a job card cannot be matched to the chosen one. Without a delivery
// date the key is still there, with a null value.
QVariantMap job(int id, const QVariant &status, const QVariant &deliveryDate = QVariant())
{
    return row({{"id", id}, {"job_status", status}, {"delivery_date", deliveryDate}});
}

// Reduces rows to their ids in list order, so one comparison checks both the selection and the
// sorting.
QList<int> idsOf(const QList<QVariantMap> &rows)
{
    QList<int> ids;
    for (const QVariantMap &r : rows)
        ids << r.value(QStringLiteral("id")).toInt();
    return ids;
}

class BusinessDashboardSnapshotTest : public ::testing::Test {
protected:
    // Bills 3 and 9 are cancelled in different letter case. Bill 5 falls one day before the twelve
    // months that end with March 2026, and bill 4 on their first day.
    const QList<QVariantMap> bills{
        bill(1, "Head Office", text("2026-03-31"), 1000),
        bill(2, "Branch 2", text("2026-03-05"), 500),
        bill(3, "Head Office", text("2026-03-10"), 700, "Cancelled"),
        bill(4, "Head Office", text("2025-04-01"), 200),
        bill(5, "Head Office", text("2025-03-31"), 999),
        bill(6, "Head Office", text(""), 50),
        bill(7, "Head Office", text("not a date"), 60),
        bill(8, "Head Office", text("2026-02-15T10:00:00"), text("300")),
        bill(9, "Head Office", text("2026-03-20"), 400, "cancelled"),
    };
    const QList<QVariantMap> payments{
        row({{"id", 1}, {"branch", text("Head Office")}, {"payment_date", text("2026-03-02")}, {"amount", 400}}),
        row({{"id", 2}, {"branch", text("Branch 2")}, {"payment_date", text("2026-03-03")}, {"amount", 100}}),
        row({{"id", 3}, {"branch", text("Head Office")}, {"payment_date", text("2026-02-28")}, {"amount", 50}}),
        row({{"id", 4}, {"branch", text("Head Office")}, {"amount", 25}}),
    };
    const QList<QVariantMap> jobCards{
        job(1, text("Waiting for Parts"), text("2026-03-20")),
        job(2, text("Ready"), text("2026-03-12")),
        job(3, text("Completed"), text("2026-03-01")),
        job(4, text("Invoiced")),
        job(5, text("Delivery / Done")),
        job(6, text("Delivered")),
        job(7, text("Cancelled")),
        job(8, text("New / Received")),
        job(9, text("Waiting for Customer Approval")),
        job(10, text("Waiting for Warranty"), text("2026-04-01")),
        job(11, QVariant()),
        job(12, text("Complete")),
    };
    // Product 6 has no minimum, product 5 holds its numbers as text, and product 3 is above its
    // minimum only by a fraction.
    const QList<QVariantMap> products{
        row({{"id", 1}, {"minimum_stock", 0}, {"stock", -3}}),
        row({{"id", 2}, {"minimum_stock", 5}, {"stock", 5}}),
        row({{"id", 3}, {"minimum_stock", 2}, {"stock", 2.7}}),
        row({{"id", 4}, {"minimum_stock", 3}, {"stock", 4}}),
        row({{"id", 5}, {"minimum_stock", text("4")}, {"stock", text("1")}}),
        row({{"id", 6}, {"stock", -10}}),
    };
    // Only the month counts, not the day: bill 1 of 31 March is still part of the month's sales.
    const QDate march2026{2026, 3, 10};
};

TEST_F(BusinessDashboardSnapshotTest, SalesAndCollectionsFollowTheBranch)
{
    const auto office = BusinessDashboardSnapshot::fromRows(bills, QStringLiteral("Head Office"), jobCards, payments,
                                                            products, march2026);
    // Of the March bills of this branch, 1 counts with 1000, while 3 and 9 are cancelled. Payment
    // 3 is from February and payment 4 has no date, so 400 is left.
    EXPECT_DOUBLE_EQ(office.monthSales, 1000.0);
    EXPECT_DOUBLE_EQ(office.monthCollections, 400.0);
    // Undated bills can still be among the latest, ordered by their text.
    EXPECT_EQ(idsOf(office.recentBills), (QList<int>{7, 1, 8, 4}));
    // The payment without a date comes last.
    EXPECT_EQ(idsOf(office.recentPayments), (QList<int>{1, 3, 4}));

    const auto all = BusinessDashboardSnapshot::fromRows(bills, QStringLiteral("All Branches"), jobCards, payments,
                                                         products, march2026);
    // All Branches is not a branch name to match but lifts the filter: Branch 2 adds its 500 in
    // sales and 100 in collections.
    EXPECT_DOUBLE_EQ(all.monthSales, 1500.0);
    EXPECT_DOUBLE_EQ(all.monthCollections, 500.0);
}

TEST_F(BusinessDashboardSnapshotTest, TrendCoversTheTwelveMonthsEndingWithTheMonth)
{
    const auto snapshot = BusinessDashboardSnapshot::fromRows(bills, QStringLiteral("Head Office"), jobCards, payments,
                                                              products, march2026);
    ASSERT_EQ(snapshot.salesTrend.size(), 12);
    // Index 0 is the oldest month and index 11 the requested one. Months without sales stay in the
    // list as 0, so positions do not shift.
    QList<double> expected(12, 0.0);
    expected[0] = 200.0;  // April 2025
    expected[10] = 300.0; // February 2026, total given as text
    expected[11] = 1000.0;
    EXPECT_EQ(snapshot.salesTrend, expected);
    // The last entry and the month's sales must agree, since both cover the same bills.
    EXPECT_DOUBLE_EQ(snapshot.salesTrend.last(), snapshot.monthSales);
}

TEST_F(BusinessDashboardSnapshotTest, JobCardFiguresCoverEveryBranchAndFoldOlderNames)
{
    const auto snapshot = BusinessDashboardSnapshot::fromRows(bills, QStringLiteral("Head Office"), jobCards, payments,
                                                              products, march2026);
    // The groups below add up to 2 + 3 + 3 + 2 = 10, the active figure. The cancelled card 7 and
    // card 11 without a status are in none of them.
    EXPECT_EQ(snapshot.activeJobCards, 10);
    EXPECT_EQ(snapshot.workInProcessJobs, 2); // "New / Received" and the older "Ready"
    // Both cards count here, but only "Ready" is also in the priority list below; "New / Received"
    // is not.
    EXPECT_EQ(snapshot.waitingJobs, 3);
    EXPECT_EQ(snapshot.readyJobs, 3); // "Completed", "Invoiced", "Complete"
    EXPECT_EQ(snapshot.deliveryJobs, 2);
    EXPECT_EQ(snapshot.awaitingApprovalJobs, 1);
    // The three awaiting figures split the waiting group by its reason: 1 + 1 + 1 = 3.
    EXPECT_EQ(snapshot.awaitingPartsJobs, 1);
    EXPECT_EQ(snapshot.awaitingWarrantyJobs, 1);
    // No delivery date first; "Completed" is ready but not a priority.
    EXPECT_EQ(idsOf(snapshot.priorityJobCards), (QList<int>{9, 2, 1, 10}));
}

TEST_F(BusinessDashboardSnapshotTest, StockAlertsUseWholeNumbers)
{
    const auto snapshot =
        BusinessDashboardSnapshot::fromRows(bills, QStringLiteral("Branch 2"), jobCards, payments, products, march2026);
    // At or below the minimum, empty and negative stock too; lowest first.
    EXPECT_EQ(idsOf(snapshot.stockAlerts), (QList<int>{6, 1, 5, 3, 2}));
}

TEST_F(BusinessDashboardSnapshotTest, ListsAreCapped)
{
    QList<QVariantMap> manyJobs;
    QList<QVariantMap> manyProducts;
    QList<QVariantMap> manyBills;
    QList<QVariantMap> manyPayments;
    // Eight rows of each kind exceed every cap. The days run from 22 to 29 and from 11 to 18, so
    // they have two digits without padding and also sort correctly as text.
    for (int i = 1; i <= 8; ++i) {
        manyJobs << job(i, text("Waiting for Parts"),
                        text(QStringLiteral("2026-03-%1").arg(30 - i).toUtf8().constData()));
        manyProducts << row({{"id", i}, {"minimum_stock", 10}, {"stock", 10 - i}});
        manyBills << bill(i, "Head Office", text(QStringLiteral("2026-03-%1").arg(10 + i).toUtf8().constData()), i);
        manyPayments << row(
            {{"id", i}, {"branch", text("Head Office")}, {"payment_date", text("2026-03-01")}, {"amount", i}});
    }
    const auto snapshot = BusinessDashboardSnapshot::fromRows(manyBills, QStringLiteral("All Branches"), manyJobs,
                                                              manyPayments, manyProducts, march2026);
    // Job 8 is due first, on 22 March, and product 8 has the lowest stock, 2. Both lists stop at
    // five rows, the two recent lists at four.
    EXPECT_EQ(idsOf(snapshot.priorityJobCards), (QList<int>{8, 7, 6, 5, 4}));
    EXPECT_EQ(idsOf(snapshot.stockAlerts), (QList<int>{8, 7, 6, 5, 4}));
    EXPECT_EQ(idsOf(snapshot.recentBills), (QList<int>{8, 7, 6, 5}));
    // All payments share one date, so only their number is checked, not their order.
    EXPECT_EQ(snapshot.recentPayments.size(), 4);
    // The caps apply to the lists only: the sums still take in all eight rows, 1 + 2 + ... + 8 =
    // 36.
    EXPECT_DOUBLE_EQ(snapshot.monthSales, 36.0);
    EXPECT_DOUBLE_EQ(snapshot.monthCollections, 36.0);
}

// Each bill and payment counts with the paise it shows: a double running sum
// of many 0.1 and 0.7 amounts ends off the round figure, and amounts stored
// with half a paisa add up to less than the documents show.
TEST(BusinessDashboardSnapshotPaiseTest, MonthFiguresAddWholePaise)
{
    struct Case {
        const char *name;
        QList<double> amounts;
        int repeat;
        double expected;
    };
    const Case cases[] = {
        {"many 0.1 and 0.7", {0.1, 0.7}, 1000, 800.0},
        {"half paise", {0.105}, 3, 0.33},
        {"refunds", {0.1, -0.3, 0.7}, 500, 250.0},
    };
    const QDate march2026(2026, 3, 15);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QVariantMap> bills;
        QList<QVariantMap> payments;
        int id = 0;
        for (int i = 0; i < c.repeat; ++i) {
            for (double amount : c.amounts) {
                ++id;
                bills << bill(id, "Head Office", text("2026-03-10"), amount);
                payments << row({{"id", id},
                                 {"branch", text("Head Office")},
                                 {"payment_date", text("2026-03-11")},
                                 {"amount", amount}});
            }
        }
        const auto snapshot =
            BusinessDashboardSnapshot::fromRows(bills, QStringLiteral("All Branches"), {}, payments, {}, march2026);
        // Compared with EXPECT_EQ on purpose: EXPECT_DOUBLE_EQ would let a tiny drift of the sum
        // pass.
        EXPECT_EQ(snapshot.monthSales, c.expected);
        EXPECT_EQ(snapshot.monthCollections, c.expected);
        EXPECT_EQ(snapshot.salesTrend.constLast(), c.expected);
    }
}

TEST(BusinessDashboardSnapshotEmptyTest, EmptyInputsGiveZeros)
{
    const auto snapshot =
        BusinessDashboardSnapshot::fromRows({}, QStringLiteral("All Branches"), {}, {}, {}, QDate(2026, 1, 1));
    EXPECT_EQ(snapshot.monthSales, 0.0);
    EXPECT_EQ(snapshot.monthCollections, 0.0);
    EXPECT_EQ(snapshot.activeJobCards, 0);
    EXPECT_EQ(snapshot.waitingJobs, 0);
    EXPECT_TRUE(snapshot.priorityJobCards.isEmpty());
    EXPECT_TRUE(snapshot.stockAlerts.isEmpty());
    EXPECT_TRUE(snapshot.recentBills.isEmpty());
    EXPECT_TRUE(snapshot.recentPayments.isEmpty());
    // Even without bills the trend has its twelve entries, so a reader can index it without
    // checking its size.
    EXPECT_EQ(snapshot.salesTrend, QList<double>(12, 0.0));
}

} // namespace
} // namespace erp
