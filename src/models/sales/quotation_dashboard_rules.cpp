/*
 * Turns a period name and a moment into a calendar span, and tests quotation dates against it.
 * start, endExclusive and matches all go through periodOf, so the bounds and the filter agree;
 * displayLabel compares the same names itself, and a new period has to be added in both places.
 */
#include "models/sales/quotation_dashboard_rules.h"

#include "utils/calendar_period.h"
#include "utils/iso_date.h"

namespace erp {

namespace {

using Span = CalendarPeriod::Span;

CalendarPeriod periodOf(const QString &period, const QDateTime &now)
{
    // A name not listed falls back to the month, as it does in displayLabel.
    const Span span = CalendarPeriod::spanNamed(
                          period, {{"Today", Span::Day}, {"Week", Span::Week}, {"Financial Year", Span::FinancialYear}})
                          .value_or(Span::Month);
    // The local day counts: 20:00 UTC is already the next day at +05:30.
    return CalendarPeriod::containing(span, now.toLocalTime().date());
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
    const int first = CalendarPeriod::containing(Span::FinancialYear, date).first().year();
    // The remainder is padded to two digits, so 2008 gives "2008-09" and 2099 gives "2099-00".
    return QStringLiteral("%1-%2").arg(first).arg((first + 1) % 100, 2, 10, QLatin1Char('0'));
}

QDate QuotationDashboardRules::start(const QString &period, const QDateTime &now)
{
    return periodOf(period, now).first();
}

QDate QuotationDashboardRules::endExclusive(const QString &period, const QDateTime &now)
{
    return periodOf(period, now).endExclusive();
}

bool QuotationDashboardRules::matches(const QString &period, const QVariant &value, const QDateTime &now)
{
    const std::optional<QDate> date = IsoDate::parseDate(value);
    // Without a date there is nothing to place in a period, so the row is left out of every one,
    // the month fallback included.
    if (!date)
        return false;
    return periodOf(period, now).contains(*date);
}

bool QuotationDashboardRules::matches(const QString &period, const QVariant &value)
{
    return matches(period, value, QDateTime::currentDateTime());
}

} // namespace erp
