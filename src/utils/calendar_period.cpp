/*
 * Finds the half-open day range around a given day and gives its two edges as local date-times.
 * The containing function settles both dates once with QDate arithmetic, which handles month
 * lengths and leap years; startMoment and endMoment then read them.
 */
#include "utils/calendar_period.h"

#include <QTime>

namespace erp {

namespace {

QDateTime midnight(const QDate &day)
{
    return QDateTime(day, QTime(0, 0), Qt::LocalTime);
}

} // namespace

CalendarPeriod CalendarPeriod::containing(Span span, const QDate &day)
{
    switch (span) {
    case Span::Day:
        return {day, day.addDays(1)};
    case Span::Week: {
        // A Monday stays, a Sunday goes back six days.
        const QDate monday = day.addDays(1 - day.dayOfWeek()); // dayOfWeek: 1 Monday .. 7 Sunday
        return {monday, monday.addDays(7)};
    }
    case Span::Month: {
        const QDate first(day.year(), day.month(), 1);
        return {first, first.addMonths(1)};
    }
    case Span::Year:
        return {QDate(day.year(), 1, 1), QDate(day.year() + 1, 1, 1)};
    case Span::FinancialYear: {
        // January to March belong to the year begun the April before: 2026-02-10 gives 2025-04-01
        // up to 2026-04-01.
        const int startYear = day.month() >= 4 ? day.year() : day.year() - 1;
        return {QDate(startYear, 4, 1), QDate(startYear + 1, 4, 1)};
    }
    }
    return {day, day.addDays(1)};
}

std::optional<CalendarPeriod::Span> CalendarPeriod::spanNamed(const QString &name, std::initializer_list<Name> names)
{
    for (const Name &candidate : names) {
        if (name == QLatin1String(candidate.text))
            return candidate.span;
    }
    return std::nullopt;
}

QDateTime CalendarPeriod::startMoment() const
{
    return midnight(m_first);
}

QDateTime CalendarPeriod::endMoment() const
{
    return midnight(m_end);
}

} // namespace erp
