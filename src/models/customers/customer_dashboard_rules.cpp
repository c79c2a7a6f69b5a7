#include "models/customers/customer_dashboard_rules.h"

#include "utils/iso_date.h"

namespace erp {

namespace {

QDate startDay(const QString &period, const QDate &today)
{
    if (period == QLatin1String("Day"))
        return today;
    if (period == QLatin1String("Week"))
        return today.addDays(1 - today.dayOfWeek()); // dayOfWeek: 1 Monday .. 7 Sunday
    if (period == QLatin1String("Year"))
        return QDate(today.year(), 1, 1);
    return QDate(today.year(), today.month(), 1);
}

QDate endDay(const QString &period, const QDate &today)
{
    const QDate first = startDay(period, today);
    if (period == QLatin1String("Day"))
        return first.addDays(1);
    if (period == QLatin1String("Week"))
        return first.addDays(7);
    if (period == QLatin1String("Year"))
        return QDate(today.year() + 1, 1, 1);
    return first.addMonths(1);
}

QDateTime midnight(const QDate &day)
{
    return QDateTime(day, QTime(0, 0), Qt::LocalTime);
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
    const QDate today = now.toLocalTime().date();
    return *day >= startDay(period, today) && *day < endDay(period, today);
}

QDateTime CustomerDashboardRules::start(const QString &period, const QDateTime &now)
{
    return midnight(startDay(period, now.toLocalTime().date()));
}

QDateTime CustomerDashboardRules::endExclusive(const QString &period, const QDateTime &now)
{
    return midnight(endDay(period, now.toLocalTime().date()));
}

} // namespace erp
