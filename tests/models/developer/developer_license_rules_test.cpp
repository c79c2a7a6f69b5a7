/*
 * Checks how a license record is judged by its expiry day: computedStatus() gives the status to
 * show, and matches() tells whether the record passes an expiry filter. Both take today as an
 * argument, so the cases use fixed dates and do not depend on the clock. Two tables drive the
 * parameterized tests, and the custom date range has a test of its own.
 */
#include "models/developer/developer_license_rules.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

QVariantMap record(const QVariant &expiry, const QVariant &status = QStringLiteral("ACTIVE"))
{
    return {{QStringLiteral("expiry_date"), expiry}, {QStringLiteral("status"), status}};
}

// Puts the expiry in the last second of the day, so a comparison by time instead of by day would
// show up at the edges.
QString at(const QDate &day)
{
    return day.toString(Qt::ISODate) + QStringLiteral("T23:59:59.000");
}

// A fixed day keeps the written dates in the tables in step with the computed ones: yesterday is
// 2026-05-15.
const QDate kToday(2026, 5, 16);

struct StatusCase {
    const char *name;
    QVariant expiry;
    QVariant stored;
    const char *shown;
};

class LicenseStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(LicenseStatusTest, ShownStatusFollowsTheExpiryDay)
{
    const StatusCase &c = GetParam();
    EXPECT_EQ(DeveloperLicenseRules::computedStatus(record(c.expiry, c.stored), kToday), QString::fromUtf8(c.shown));
}

// The expiry is judged before the stored status: a past day gives EXPIRED and days 0 to 30 give
// EXPIRING SOON, even for a cancelled license. The stored status shows only from day 31 or when
// the expiry cannot be read; if it is missing, that gives ACTIVE in the first case and empty text
// in the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, LicenseStatusTest,
    ::testing::Values(StatusCase{"Today", at(kToday), QStringLiteral("ACTIVE"), "EXPIRING SOON"},
                      StatusCase{"YesterdaySuspended", at(kToday.addDays(-1)), QStringLiteral("SUSPENDED"), "EXPIRED"},
                      StatusCase{"YesterdayCancelled", QStringLiteral("2026-05-15T00:00:00.000"),
                                 QStringLiteral("CANCELLED"), "EXPIRED"},
                      StatusCase{"ThirtyDays", at(kToday.addDays(30)), QStringLiteral("CANCELLED"), "EXPIRING SOON"},
                      StatusCase{"ThirtyOneDays", at(kToday.addDays(31)), QStringLiteral("SUSPENDED"), "SUSPENDED"},
                      StatusCase{"FarWithoutStatus", at(kToday.addDays(200)), QVariant(), "ACTIVE"},
                      StatusCase{"Unreadable", QStringLiteral("soon"), QStringLiteral("SUSPENDED"), "SUSPENDED"},
                      StatusCase{"UnreadableWithoutStatus", QVariant(), QVariant(), ""}),
    [](const auto &named) { return std::string(named.param.name); });

struct FilterCase {
    const char *name;
    // Each case has its own today, as the month filters need days at the end of a month or year.
    QDate today;
    QVariant expiry;
    const char *filter;
    bool passes;
};

class LicenseFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(LicenseFilterTest, RecordPassesTheExpiryFilter)
{
    const FilterCase &c = GetParam();
    EXPECT_EQ(DeveloperLicenseRules::matches(record(c.expiry), QString::fromUtf8(c.filter), c.today), c.passes);
}

// Month filters compare year and month together. From 31 January the next month is February,
// although 30 days later would already be 2 March. An unreadable expiry passes only All, not even
// a custom range with no ends set.
INSTANTIATE_TEST_SUITE_P(
    Cases, LicenseFilterTest,
    ::testing::Values(FilterCase{"AllTakesUnreadable", kToday, QStringLiteral("x"), "All", true},
                      FilterCase{"ExpiredYesterday", kToday, at(kToday.addDays(-1)), "Expired", true},
                      FilterCase{"ExpiredNotToday", kToday, at(kToday), "Expired", false},
                      FilterCase{"SoonToday", kToday, at(kToday), "Expiring Soon", true},
                      FilterCase{"SoonDay30", kToday, at(kToday.addDays(30)), "Expiring Soon", true},
                      FilterCase{"SoonNotDay31", kToday, at(kToday.addDays(31)), "Expiring Soon", false},
                      FilterCase{"SoonNotExpired", kToday, at(kToday.addDays(-1)), "Expiring Soon", false},
                      FilterCase{"ThisMonth", kToday, QStringLiteral("2026-05-01T00:00:00.000"), "This Month", true},
                      FilterCase{"ThisMonthOtherYear", kToday, QStringLiteral("2027-05-20T00:00:00.000"), "This Month",
                                 false},
                      FilterCase{"DecemberToJanuary", QDate(2026, 12, 31), QStringLiteral("2027-01-05T00:00:00.000"),
                                 "Next Month", true},
                      FilterCase{"DecemberNotSameYearJanuary", QDate(2026, 12, 31),
                                 QStringLiteral("2026-01-05T00:00:00.000"), "Next Month", false},
                      FilterCase{"NextMonthFromThe31st", QDate(2026, 1, 31), QStringLiteral("2026-02-28T00:00:00.000"),
                                 "Next Month", true},
                      FilterCase{"UnreadableLeftOut", kToday, QStringLiteral("x"), "Expired", false},
                      FilterCase{"CustomUnsetPassesAll", kToday, at(kToday.addDays(900)), "Custom Date", true},
                      FilterCase{"CustomUnsetLeavesUnreadableOut", kToday, QStringLiteral("x"), "Custom Date", false}),
    [](const auto &named) { return std::string(named.param.name); });

TEST(LicenseCustomRangeTest, BothEndsAreIncluded)
{
    const QDate start(2026, 6, 1);
    const QDate end(2026, 6, 30);
    // at() sets the time to 23:59:59, so the end day passes only if the range compares days;
    // against midnight of 30 June it would fall outside.
    const auto passes = [&](const QDate &day) {
        return DeveloperLicenseRules::matches(record(at(day)), QStringLiteral("Custom Date"), kToday, start, end);
    };
    EXPECT_TRUE(passes(start));
    EXPECT_TRUE(passes(end));
    EXPECT_FALSE(passes(start.addDays(-1)));
    EXPECT_FALSE(passes(end.addDays(1)));
    // A missing end leaves the range open on that side, so 9 July passes with only the start set.
    EXPECT_TRUE(DeveloperLicenseRules::matches(record(at(end.addDays(9))), QStringLiteral("Custom Date"), kToday, start,
                                               std::nullopt));
}

} // namespace
} // namespace erp
