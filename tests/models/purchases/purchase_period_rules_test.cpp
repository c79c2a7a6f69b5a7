/*
 * Checks how a period name and a current time become a range of dates, and whether a stored date
 * falls within it. Each case passes its own current time, so the results do not depend on the day
 * the tests run. The range includes its start and excludes its end, and a stored value has to be
 * read as a date before it can match.
 */
#include "models/purchases/purchase_period_rules.h"
#include "support/rule_rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::at;
using test::txt;

TEST(PurchasePeriodRulesTest, RangeTable)
{
    struct Case {
        const char *period;
        QDateTime now;
        QDateTime start;
        QDateTime end;
    };
    // Weeks begin on Monday at 00:00, and that instant opens the new week instead of closing the
    // old one. Names are compared exactly: month in lower case, an unknown name and an empty one
    // all fall back to the calendar year.
    const QList<Case> cases = {
        {"Day", at(2025, 3, 31, 23, 45), at(2025, 3, 31), at(2025, 4, 1)},
        // Sunday: the Monday six days earlier up to the next day, Monday, 00:00.
        {"Week", at(2025, 4, 13, 12, 0), at(2025, 4, 7), at(2025, 4, 14)},
        {"Week", at(2025, 4, 14, 0, 0), at(2025, 4, 14), at(2025, 4, 21)},
        {"Month", at(2025, 2, 14, 8, 0), at(2025, 2, 1), at(2025, 3, 1)},
        {"Month", at(2025, 12, 31, 22, 0), at(2025, 12, 1), at(2026, 1, 1)},
        // The calendar year, not the financial year.
        {"Year", at(2025, 3, 31, 12, 0), at(2025, 1, 1), at(2026, 1, 1)},
        {"Quarter", at(2025, 6, 1, 12, 0), at(2025, 1, 1), at(2026, 1, 1)},
        {"month", at(2025, 6, 15, 12, 0), at(2025, 1, 1), at(2026, 1, 1)},
        {"", at(2025, 6, 15, 12, 0), at(2025, 1, 1), at(2026, 1, 1)},
    };
    for (const Case &c : cases) {
        const PurchasePeriodRange range = PurchasePeriodRules::range(txt(c.period), c.now);
        EXPECT_EQ(range.start(), c.start) << c.period;
        EXPECT_EQ(range.end(), c.end) << c.period;
    }
}

TEST(PurchasePeriodRulesTest, RangeIsHalfOpen)
{
    const PurchasePeriodRange day = PurchasePeriodRules::range(txt("Day"), at(2025, 5, 6, 9, 0));
    EXPECT_TRUE(day.contains(at(2025, 5, 6)));
    EXPECT_TRUE(day.contains(at(2025, 5, 6, 23, 59)));
    // Midnight belongs to the following day only, so neighbouring periods never count the same
    // moment twice.
    EXPECT_FALSE(day.contains(at(2025, 5, 7)));
    EXPECT_FALSE(day.contains(at(2025, 5, 6).addMSecs(-1)));
}

TEST(PurchasePeriodRulesTest, ParseReadsIsoOnly)
{
    // A date without a time reads as midnight, and a space may stand in for the T. Other text
    // gives no value and does not throw; 30 February is refused, not moved into March.
    EXPECT_EQ(PurchasePeriodRules::parse(txt("2025-03-31")), at(2025, 3, 31));
    EXPECT_EQ(PurchasePeriodRules::parse(txt("2025-03-31T23:30:00")), at(2025, 3, 31, 23, 30));
    EXPECT_EQ(PurchasePeriodRules::parse(txt("2025-03-31 23:30")), at(2025, 3, 31, 23, 30));
    EXPECT_FALSE(PurchasePeriodRules::parse(QVariant()).has_value());
    EXPECT_FALSE(PurchasePeriodRules::parse(txt("31-03-2025")).has_value());
    EXPECT_FALSE(PurchasePeriodRules::parse(txt("2025-02-30")).has_value());
    EXPECT_FALSE(PurchasePeriodRules::parse(txt("")).has_value());
}

TEST(PurchasePeriodRulesTest, MatchesTable)
{
    struct Case {
        const char *period;
        QVariant stored;
        QDateTime now;
        bool matches;
    };
    // The whole period counts, not just the part up to now: 23:30 matches at 08:00 the same day.
    // An unreadable or null date matches nothing, not even Year, the widest period. The Week rows
    // test both edges: 7 April 00:00 is in, while one second earlier and 14 April are out.
    const QList<Case> cases = {
        {"Month", txt("2025-04-30"), at(2025, 4, 30, 18, 0), true},
        {"Month", txt("2025-04-30"), at(2025, 5, 1, 0, 0), false},
        {"Day", txt("2025-03-31T23:30:00"), at(2025, 3, 31, 8, 0), true},
        {"Day", txt("2025-03-31T23:30:00"), at(2025, 4, 1, 0, 10), false},
        {"Day", txt("31-03-2025"), at(2025, 3, 31, 8, 0), false},
        {"Year", txt("31-03-2025"), at(2025, 3, 31, 8, 0), false},
        {"Week", txt("2025-04-07T00:00:00"), at(2025, 4, 13, 23, 0), true},
        {"Week", txt("2025-04-06T23:59:59"), at(2025, 4, 13, 23, 0), false},
        {"Week", txt("2025-04-14"), at(2025, 4, 13, 23, 0), false},
        {"Year", txt("2025-12-31T23:59:59"), at(2025, 1, 1, 0, 0), true},
        {"Year", QVariant(), at(2025, 1, 1, 0, 0), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PurchasePeriodRules::matches(txt(c.period), c.stored, c.now), c.matches)
            << c.period << " " << c.stored.toString().toStdString();
}

} // namespace
} // namespace erp
