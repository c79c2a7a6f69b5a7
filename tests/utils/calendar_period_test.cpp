/*
 * Checks CalendarPeriod through a table: each row's day goes into containing(), and the resulting
 * window is read back as dates, as a membership test and as local date-times. Windows are
 * half-open, so the end is the first day after the period and already belongs to the next one. A
 * second test covers spanNamed(), where the caller supplies the list of names and a name outside
 * it gives nullopt.
 */
#include "utils/calendar_period.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using Span = CalendarPeriod::Span;

TEST(CalendarPeriodTest, WindowHoldingADay)
{
    struct Case {
        Span span;
        QDate day;
        QDate first;
        QDate end;
    };
    // Rows sit on or near period edges, where an off-by-one shows. 1 January 2026 is a Thursday,
    // so its week starts on Monday 29 December 2025, in the year before.
    const Case cases[] = {
        {Span::Day, QDate(2026, 2, 28), QDate(2026, 2, 28), QDate(2026, 3, 1)},
        // Weeks run Monday to Sunday: a Sunday belongs to the week before it.
        {Span::Week, QDate(2026, 3, 2), QDate(2026, 3, 2), QDate(2026, 3, 9)},
        {Span::Week, QDate(2026, 3, 8), QDate(2026, 3, 2), QDate(2026, 3, 9)},
        {Span::Week, QDate(2026, 1, 1), QDate(2025, 12, 29), QDate(2026, 1, 5)},
        {Span::Month, QDate(2026, 12, 31), QDate(2026, 12, 1), QDate(2027, 1, 1)},
        {Span::Month, QDate(2024, 2, 29), QDate(2024, 2, 1), QDate(2024, 3, 1)},
        {Span::Year, QDate(2026, 7, 15), QDate(2026, 1, 1), QDate(2027, 1, 1)},
        // The financial year turns on 1 April.
        {Span::FinancialYear, QDate(2026, 3, 31), QDate(2025, 4, 1), QDate(2026, 4, 1)},
        {Span::FinancialYear, QDate(2026, 4, 1), QDate(2026, 4, 1), QDate(2027, 4, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString() + " span " + std::to_string(static_cast<int>(c.span)));
        const CalendarPeriod period = CalendarPeriod::containing(c.span, c.day);
        EXPECT_EQ(period.first(), c.first);
        EXPECT_EQ(period.endExclusive(), c.end);
        EXPECT_TRUE(period.contains(c.day));
        // The first day is inside, while the end and the day before the first are outside, which
        // pins both edges.
        EXPECT_TRUE(period.contains(c.first));
        EXPECT_FALSE(period.contains(c.end));
        EXPECT_FALSE(period.contains(c.first.addDays(-1)));
        EXPECT_EQ(period.startMoment(), QDateTime(c.first, QTime(0, 0), Qt::LocalTime));
        EXPECT_EQ(period.endMoment(), QDateTime(c.end, QTime(0, 0), Qt::LocalTime));
    }
}

TEST(CalendarPeriodTest, SpanNamedByTheCallersOwnNames)
{
    // Just two names are offered here, so "Week" finds nothing although Span::Week exists.
    const auto named = [](const char *name) {
        return CalendarPeriod::spanNamed(QString::fromLatin1(name), {{"Today", Span::Day}, {"This Week", Span::Week}});
    };
    EXPECT_EQ(named("Today"), Span::Day);
    EXPECT_EQ(named("This Week"), Span::Week);
    // Names match exactly: no trimming, no case folding, no other names.
    EXPECT_EQ(named("today"), std::nullopt);
    EXPECT_EQ(named("Today "), std::nullopt);
    EXPECT_EQ(named("Week"), std::nullopt);
    EXPECT_EQ(named(""), std::nullopt);
}

} // namespace
} // namespace erp
