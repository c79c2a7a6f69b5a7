/*
 * Decides whether a stored row belongs to a report's period and branch. The date and month tests
 * both take their limits from dayRange, while the branch test stands apart. The current day comes
 * from the filter and not from the clock, so one filter keeps the same range through a whole
 * report.
 */
#include "models/reports/report_filter.h"

#include "models/company/head_office_place.h"
#include "models/reports/report_row_rules.h"
#include "utils/all_branches.h"
#include "utils/money.h"

namespace erp {

const QStringList &ReportFilterRules::periods()
{
    static const QStringList names = {QStringLiteral("Today"), QStringLiteral("Week"),   QStringLiteral("Month"),
                                      QStringLiteral("Year"),  QStringLiteral("Custom"), QStringLiteral("All")};
    return names;
}

std::optional<ReportDayRange> ReportFilterRules::dayRange(const ReportFilter &filter)
{
    const QString &period = filter.period;
    const QDate &today = filter.today;
    if (period == QLatin1String("All"))
        return std::nullopt;
    if (period == QLatin1String("Today"))
        return ReportDayRange{today, today};
    // QDate counts Monday as 1 and Sunday as 7, so a Wednesday goes back two days and a Sunday
    // six.
    if (period == QLatin1String("Week")) {
        // Monday to Sunday of the current week, days still ahead included.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        return ReportDayRange{monday, monday.addDays(6)};
    }
    if (period == QLatin1String("Month")) {
        const QDate first(today.year(), today.month(), 1);
        // Stepping back from the next month's first day gives the right length for each month, 29
        // for February 2024, and carries December over the year end.
        return ReportDayRange{first, first.addMonths(1).addDays(-1)};
    }
    if (period == QLatin1String("Year"))
        return ReportDayRange{QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    if (period == QLatin1String("Custom"))
        return ReportDayRange{filter.customFrom, filter.customTo};
    // The first day lies after the last, so contains() is false for any day.
    return ReportDayRange{QDate(2, 1, 1), QDate(1, 1, 1)};
}

bool ReportFilterRules::dateMatches(const ReportFilter &filter, const QVariant &value)
{
    const std::optional<ReportDayRange> range = dayRange(filter);
    // This must come before the date is read, so that "All" also keeps rows whose date is
    // unreadable.
    if (!range)
        return true;
    const std::optional<QDate> day = ReportRowRules::day(value);
    return day && range->contains(*day);
}

std::optional<QDate> ReportFilterRules::monthStart(const QVariant &value)
{
    const QString text = Lenient::toText(value).trimmed();
    // "2025-03" has seven characters and becomes 2025-03-01; "2025-3" is refused here.
    if (text.size() <= 6)
        return std::nullopt;
    // The whole text must read: "2025-03-15" and "-01" is no date.
    const QDate day = QDate::fromString(text + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    return day;
}

bool ReportFilterRules::monthMatches(const ReportFilter &filter, const QVariant &value)
{
    const std::optional<ReportDayRange> range = dayRange(filter);
    if (!range)
        return true;
    const std::optional<QDate> day = monthStart(value);
    // Only the month's first day is tested: "2025-03" is outside a custom range of 10 to 20 March.
    return day && range->contains(*day);
}

bool ReportFilterRules::branchMatches(const ReportFilter &filter, const QVariant &rowBranch)
{
    if (AllBranches::is(filter.branch))
        return true;
    // The default branch is put in before comparing, so rows without a branch appear under that
    // branch's filter. The text is not trimmed or case-folded here.
    const QString text = Lenient::isPresent(rowBranch) ? rowBranch.toString() : filter.defaultBranch;
    return text == filter.branch || HeadOfficePlace::alsoMatched(filter.branch, filter.headOfficeTown).contains(text);
}

bool ReportFilterRules::payrollByPaidDate(const ReportFilter &filter)
{
    // These periods can start or end inside a month, where testing only the month's first day
    // would drop or take a whole month's pay.
    return filter.period == QLatin1String("Today") || filter.period == QLatin1String("Week") ||
           filter.period == QLatin1String("Custom");
}

void ReportFilterRules::pickCustomFrom(ReportFilter &filter, const QDate &day)
{
    filter.customFrom = day;
    // With a range of 1 to 10 March, picking the 15th as start gives the single day 15 March.
    if (filter.customTo < day)
        filter.customTo = day;
}

void ReportFilterRules::pickCustomTo(ReportFilter &filter, const QDate &day)
{
    filter.customTo = day;
    // The same rule from the other end: picking an end before the start pulls the start back to
    // it.
    if (filter.customFrom > day)
        filter.customFrom = day;
}

} // namespace erp
