#include "models/sales/quotation_dashboard_rules.h"

#include "utils/iso_date.h"

namespace erp {

namespace {

int financialYearStart(const QDate &date)
{
    return date.month() >= 4 ? date.year() : date.year() - 1;
}

} // namespace

QString QuotationDashboardRules::displayLabel(const QString &period, const QDateTime &now)
{
    if (period == QLatin1String("Today"))
        return QStringLiteral("Today");
    if (period == QLatin1String("Week"))
        return QStringLiteral("This Week");
    if (period == QLatin1String("Financial Year"))
        return QStringLiteral("FY ") + financialYearLabel(now.toLocalTime().date());
    return QStringLiteral("This Month");
}

QString QuotationDashboardRules::financialYearLabel(const QDate &date)
{
    const int first = financialYearStart(date);
    return QStringLiteral("%1-%2").arg(first).arg((first + 1) % 100, 2, 10, QLatin1Char('0'));
}

QDate QuotationDashboardRules::start(const QString &period, const QDateTime &now)
{
    const QDate day = now.toLocalTime().date();
    if (period == QLatin1String("Today"))
        return day;
    if (period == QLatin1String("Week"))
        return day.addDays(-(day.dayOfWeek() - 1));
    if (period == QLatin1String("Financial Year"))
        return QDate(financialYearStart(day), 4, 1);
    return QDate(day.year(), day.month(), 1);
}

QDate QuotationDashboardRules::endExclusive(const QString &period, const QDateTime &now)
{
    const QDate first = start(period, now);
    if (period == QLatin1String("Today"))
        return first.addDays(1);
    if (period == QLatin1String("Week"))
        return first.addDays(7);
    if (period == QLatin1String("Financial Year"))
        return QDate(first.year() + 1, 4, 1);
    return QDate(first.year(), first.month(), 1).addMonths(1);
}

bool QuotationDashboardRules::matches(const QString &period, const QVariant &value, const QDateTime &now)
{
    const std::optional<QDate> date = IsoDate::parseDate(value);
    if (!date)
        return false;
    return start(period, now) <= *date && *date < endExclusive(period, now);
}

bool QuotationDashboardRules::matches(const QString &period, const QVariant &value)
{
    return matches(period, value, QDateTime::currentDateTime());
}

} // namespace erp
