/*
 * Checks the period filter of the quotation dashboard: its label, its first day, its exclusive end
 * and whether a quotation's date falls inside. The current time is passed in as an argument, so
 * the results do not depend on the day the tests run. Start and end form a half-open range of
 * calendar days, and matches is expected to agree with that range.
 */
#include "models/sales/quotation_dashboard_rules.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::text;

// The mid-afternoon time is deliberate ballast: period limits are whole days, so 15:45 must not
// shift any of them.
QDateTime at(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(15, 45), Qt::LocalTime);
}

// The year changes on 1 April. The second part is the closing year's last two digits with a
// leading zero kept, so 2099 is followed by "00".
TEST(QuotationDashboardRulesTest, FinancialYearLabelRunsFromApril)
{
    struct Case {
        QDate date;
        const char *expected;
    };
    const Case cases[] = {
        {QDate(2025, 3, 31), "2024-25"}, {QDate(2025, 4, 1), "2025-26"},  {QDate(2026, 1, 15), "2025-26"},
        {QDate(2099, 5, 1), "2099-00"},  {QDate(2000, 1, 15), "1999-00"}, {QDate(2009, 6, 1), "2009-10"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuotationDashboardRules::financialYearLabel(c.date), QString::fromUtf8(c.expected))
            << c.date.toString(Qt::ISODate).toStdString();
}

// The financial year label is worked out from the given time, so one day, 31 March against 1
// April, changes it. The other labels are fixed texts.
TEST(QuotationDashboardRulesTest, DisplayLabelNamesEachPeriod)
{
    const QDateTime now = at(2025, 4, 1);
    EXPECT_EQ(QuotationDashboardRules::displayLabel(QStringLiteral("Today"), now), QStringLiteral("Today"));
    EXPECT_EQ(QuotationDashboardRules::displayLabel(QStringLiteral("Week"), now), QStringLiteral("This Week"));
    EXPECT_EQ(QuotationDashboardRules::displayLabel(QStringLiteral("Month"), now), QStringLiteral("This Month"));
    EXPECT_EQ(QuotationDashboardRules::displayLabel(QStringLiteral("Financial Year"), now),
              QStringLiteral("FY 2025-26"));
    EXPECT_EQ(QuotationDashboardRules::displayLabel(QStringLiteral("Financial Year"), at(2025, 3, 31)),
              QStringLiteral("FY 2024-25"));
}

// The end is the first day after the period, which spares callers the length of a month: for 29
// February 2024 it is 1 March. Weeks run from Monday to Sunday. An unknown period name such as
// "Anything" is treated as a month.
TEST(QuotationDashboardRulesTest, StartAndEndOfEachPeriod)
{
    struct Case {
        const char *period;
        QDateTime now;
        QDate start;
        QDate end;
    };
    const Case cases[] = {
        {"Today", at(2026, 1, 15), QDate(2026, 1, 15), QDate(2026, 1, 16)},
        {"Today", at(2025, 12, 31), QDate(2025, 12, 31), QDate(2026, 1, 1)},
        // Thursday 15 January 2026: the week began on Monday 12 January.
        {"Week", at(2026, 1, 15), QDate(2026, 1, 12), QDate(2026, 1, 19)},
        // A Sunday belongs to the week that began six days earlier.
        {"Week", at(2026, 3, 15), QDate(2026, 3, 9), QDate(2026, 3, 16)},
        {"Week", at(2026, 3, 16), QDate(2026, 3, 16), QDate(2026, 3, 23)},
        {"Month", at(2026, 1, 15), QDate(2026, 1, 1), QDate(2026, 2, 1)},
        {"Month", at(2025, 12, 31), QDate(2025, 12, 1), QDate(2026, 1, 1)},
        {"Anything", at(2024, 2, 29), QDate(2024, 2, 1), QDate(2024, 3, 1)},
        {"Financial Year", at(2026, 1, 15), QDate(2025, 4, 1), QDate(2026, 4, 1)},
        {"Financial Year", at(2026, 4, 1), QDate(2026, 4, 1), QDate(2027, 4, 1)},
        {"Financial Year", at(2026, 3, 31), QDate(2025, 4, 1), QDate(2026, 4, 1)},
    };
    for (const Case &c : cases) {
        const QString period = QString::fromUtf8(c.period);
        EXPECT_EQ(QuotationDashboardRules::start(period, c.now), c.start) << c.period;
        EXPECT_EQ(QuotationDashboardRules::endExclusive(period, c.now), c.end) << c.period;
    }
}

// Only the day of the value counts, so 23:59:59.999 today still matches. With now on 15 January
// the week covers the 12th to the 18th: the 18th is in, the 11th is out. "15-01-2026" would lie in
// the month if it were read day-first, so expecting false shows that it is not read at all.
TEST(QuotationDashboardRulesTest, MatchesTakesTheQuotationsCalendarDay)
{
    const QDateTime now = at(2026, 1, 15);
    struct Case {
        const char *period;
        QVariant value;
        bool expected;
    };
    const Case cases[] = {
        {"Financial Year", text("2025-04-01"), true},
        {"Financial Year", text("2025-03-31T23:59:59"), false},
        {"Financial Year", text("2026-03-31"), true},
        {"Financial Year", text("2026-04-01"), false},
        {"Today", text("2026-01-15T23:59:59.999"), true},
        {"Today", text("2026-01-14"), false},
        {"Week", text("2026-01-12 00:00"), true},
        {"Week", text("2026-01-11"), false},
        {"Week", text("2026-01-18"), true},
        {"Month", text("2026-01-31"), true},
        {"Month", text("2026-02-01"), false},
        // Day-first texts are not ISO dates.
        {"Month", text("15-01-2026"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuotationDashboardRules::matches(QString::fromUtf8(c.period), c.value, now), c.expected)
            << c.period << " / " << c.value.toString().toStdString();

    // A quotation without a readable date belongs to none of the four periods, not even the widest
    // one.
    for (const char *period : {"Today", "Week", "Month", "Financial Year"}) {
        EXPECT_FALSE(QuotationDashboardRules::matches(QString::fromUtf8(period), QVariant(), now)) << period;
        EXPECT_FALSE(QuotationDashboardRules::matches(QString::fromUtf8(period), text(""), now)) << period;
        EXPECT_FALSE(QuotationDashboardRules::matches(QString::fromUtf8(period), text("soon"), now)) << period;
    }
}

} // namespace
} // namespace erp
