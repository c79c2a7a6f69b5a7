/*
 * Shifts dates by counting months from year 0 as one number.
 */
#include "utils/month_shift.h"

#include <algorithm>

namespace erp {

QDate MonthShift::shift(const QDate &date, int months)
{
    if (!date.isValid())
        return {};
    const int total = date.year() * 12 + (date.month() - 1) + months;
    // Rounds down for negative totals as well: -1 gives year -1 and month 12.
    const int year = total >= 0 ? total / 12 : -((-total + 11) / 12);
    const int month = total - year * 12 + 1;
    // 2025-11-30 + 3 is total 24313: year 2026, month 2, day min(30, 28) = 28.
    const int day = std::min(date.day(), QDate(year, month, 1).daysInMonth());
    return QDate(year, month, day);
}

QString MonthShift::dateOnly(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace erp
