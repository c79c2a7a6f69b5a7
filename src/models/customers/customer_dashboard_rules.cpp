/*
 * Decides whether a date falls in the day, week, month or year around a given moment, and where
 * that period starts and ends. The test and both bounds build their period through the same
 * helper, so they agree on its extent for the same name and moment.
 */
#include "models/customers/customer_dashboard_rules.h"

#include "utils/calendar_period.h"
#include "utils/iso_date.h"

namespace erp {

namespace {

// Day, Week and Year by name; any other name is the calendar month.
CalendarPeriod periodOf(const QString &period, const QDateTime &now)
{
    using Span = CalendarPeriod::Span;
    const std::optional<Span> named =
        CalendarPeriod::spanNamed(period, {{"Day", Span::Day}, {"Week", Span::Week}, {"Year", Span::Year}});
    const Span span = named.value_or(Span::Month);
    // The local date decides: at UTC+5:30, a moment of 20:00 UTC already belongs to the next day.
    return CalendarPeriod::containing(span, now.toLocalTime().date());
}

} // namespace

bool CustomerDashboardRules::matches(const QString &period, const QVariant &dateValue)
{
    return matches(period, dateValue, QDateTime::currentDateTime());
}

bool CustomerDashboardRules::matches(const QString &period, const QVariant &dateValue, const QDateTime &now)
{
    const auto day = IsoDate::parseDate(dateValue);
    if (!day)
        return false;
    return periodOf(period, now).contains(*day);
}

QDateTime CustomerDashboardRules::start(const QString &period, const QDateTime &now)
{
    return periodOf(period, now).startMoment();
}

QDateTime CustomerDashboardRules::endExclusive(const QString &period, const QDateTime &now)
{
    return periodOf(period, now).endMoment();
}

} // namespace erp
