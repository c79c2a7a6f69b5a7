/*
 * Turns dates, month numbers and hours into short texts, without any state. financialYearStart()
 * gives the year that financialYearLabel() expects: 15 March 2025 gives 2024 and so "FY 2024-25".
 */
#include "pages/dashboard/dashboard_format.h"

#include <cmath>

namespace erp {

QString DashboardFormat::monthName(int month)
{
    static const char *const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A month outside 1 to 12 gives an empty text, including the 0 of an invalid QDate.
    return month >= 1 && month <= 12 ? QLatin1String(names[month - 1]) : QString();
}

QString DashboardFormat::monthLabel(const QDate &date)
{
    return monthName(date.month()) + QLatin1Char(' ') + QString::number(date.year());
}

QString DashboardFormat::yearMonth(const QDate &date)
{
    return QStringLiteral("%1-%2").arg(date.year()).arg(date.month(), 2, 10, QLatin1Char('0'));
}

int DashboardFormat::financialYearStart(const QDate &date)
{
    return date.month() >= 4 ? date.year() : date.year() - 1;
}

QString DashboardFormat::financialYearLabel(int yearStart)
{
    // The end year keeps two digits, so 1999 gives "FY 1999-00".
    return QStringLiteral("FY %1-%2").arg(yearStart).arg((yearStart + 1) % 100, 2, 10, QLatin1Char('0'));
}

QString DashboardFormat::greeting(int hour)
{
    if (hour <= 11)
        return QStringLiteral("Good morning");
    if (hour <= 16)
        return QStringLiteral("Good afternoon");
    return QStringLiteral("Good evening");
}

} // namespace erp
