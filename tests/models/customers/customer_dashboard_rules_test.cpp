/*
 * Checks the calendar periods of the customer dashboard: start and endExclusive turn a period name
 * and a moment into bounds, and matches tells whether a stored date falls in the period around
 * that moment. The bounds are half-open, from the first midnight up to but not including the
 * midnight after the last day. The moment is passed in to keep results independent of the clock,
 * except in the last test, which leaves it out on purpose.
 */
#include "models/customers/customer_dashboard_rules.h"
#include "support/rule_rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::at;
using test::txt;

TEST(CustomerDashboardRulesTest, PeriodBounds)
{
    struct Case {
        const char *period;
        QDateTime now;
        QDateTime start;
        QDateTime end;
    };
    // Weeks start on Monday and may cross a year end: 2024-12-31 lies in the week from 2024-12-30
    // up to 2025-01-06. Year means the calendar year, not the financial one, and an unknown name
    // gives the month.
    const QList<Case> cases = {
        {"Day", at(2025, 4, 13, 15, 0), at(2025, 4, 13), at(2025, 4, 14)},
        // Sunday belongs to the week that began on the Monday six days earlier.
        {"Week", at(2025, 4, 13, 23, 59), at(2025, 4, 7), at(2025, 4, 14)},
        {"Week", at(2025, 4, 14, 0, 0), at(2025, 4, 14), at(2025, 4, 21)},
        {"Week", at(2024, 12, 31, 9, 0), at(2024, 12, 30), at(2025, 1, 6)},
        {"Year", at(2025, 4, 13, 15, 0), at(2025, 1, 1), at(2026, 1, 1)},
        {"Month", at(2025, 4, 13, 15, 0), at(2025, 4, 1), at(2025, 5, 1)},
        {"Month", at(2024, 12, 31, 23, 0), at(2024, 12, 1), at(2025, 1, 1)},
        {"anything", at(2024, 2, 29, 12, 0), at(2024, 2, 1), at(2024, 3, 1)},
        // Names are exact: other letter case means the month.
        {"week", at(2025, 4, 13, 15, 0), at(2025, 4, 1), at(2025, 5, 1)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CustomerDashboardRules::start(txt(c.period), c.now), c.start)
            << c.period << " " << c.now.toString().toStdString();
        EXPECT_EQ(CustomerDashboardRules::endExclusive(txt(c.period), c.now), c.end) << c.period;
    }
}

TEST(CustomerDashboardRulesTest, MatchesCalendarDaysOfTheWholePeriod)
{
    // These neighbouring days lie in different weeks, so 2025-04-13 is in the week for the first
    // and out for the second.
    const QDateTime sunday = at(2025, 4, 13, 10, 0);
    const QDateTime monday = at(2025, 4, 14, 10, 0);
    struct Case {
        const char *period;
        QVariant value;
        QDateTime now;
        bool inPeriod;
    };
    // The day-first text 13-04-2025 names a day inside the month and still fails, because it does
    // not read as a date.
    const QList<Case> cases = {
        {"Week", txt("2025-04-07"), sunday, true},
        {"Week", txt("2025-04-06T23:59:59"), sunday, false},
        {"Week", txt("2025-04-13T23:30:00"), sunday, true},
        {"Week", txt("2025-04-14"), sunday, false},
        {"Week", txt("2025-04-13"), monday, false},
        {"Week", txt("2025-04-20"), monday, true},
        {"Day", txt("2025-04-13 23:59"), sunday, true},
        {"Day", txt("2025-04-12"), sunday, false},
        // Later days of the current period count.
        {"Month", txt("2025-04-30"), sunday, true},
        {"Month", txt("2025-05-01"), sunday, false},
        {"Year", txt("2025-12-31"), sunday, true},
        {"Year", txt("2024-12-31"), sunday, false},
        {"Month", QVariant(QDate(2025, 4, 2)), sunday, true},
        {"Month", txt("13-04-2025"), sunday, false},
        {"Month", txt(""), sunday, false},
        {"Month", QVariant(), sunday, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CustomerDashboardRules::matches(txt(c.period), c.value, c.now), c.inPeriod)
            << c.period << " " << c.value.toString().toStdString();
}

TEST(CustomerDashboardRulesTest, MatchesWithoutMomentReadsTheClock)
{
    const QDate today = QDate::currentDate();
    EXPECT_TRUE(CustomerDashboardRules::matches(txt("Day"), today.toString(Qt::ISODate)) ||
                QDate::currentDate() != today); // the clock may have passed midnight in between
    // This needs no allowance for midnight: if the day changes, the date tested is two days back
    // and still outside.
    EXPECT_FALSE(CustomerDashboardRules::matches(txt("Day"), today.addDays(-1).toString(Qt::ISODate)));
}

} // namespace
} // namespace erp
