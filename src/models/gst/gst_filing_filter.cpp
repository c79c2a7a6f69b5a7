/*
 * Works out which days and branch a GST filing filter covers and tests stored rows against them.
 * `dayRange` is the one place a period becomes dates: `matchesPeriod` and `asReportFilter` both go
 * through it, so tests in memory and report filters use the same days. Stored dates are read by
 * `day`, which tries a strict quick form first and hands everything else to the lenient report
 * reader. Branch matching and the moving of custom ends are delegated to the report filter rules
 * through a temporary `ReportFilter`.
 */
#include "models/gst/gst_filing_filter.h"

#include "models/reports/report_row_rules.h"
#include "utils/app_date.h"

#include <QRegularExpression>

namespace erp {

GstFilingFilter GstFilingFilter::startingOn(const QDate &today, const QString &branch, const QString &defaultBranch)
{
    GstFilingFilter filter;
    filter.branch = branch;
    filter.month = today.month();
    filter.year = today.year();
    // Whole-number division groups the months by three: April gives (4 - 1) / 3 + 1 = 2, and
    // December gives 11 / 3 + 1 = 4.
    filter.quarter = (today.month() - 1) / 3 + 1;
    filter.customFrom = QDate(today.year(), today.month(), 1);
    // Stepping to the next month's first day and back one finds the last day whatever the month's
    // length, leap years included.
    filter.customTo = filter.customFrom.addMonths(1).addDays(-1);
    filter.defaultBranch = defaultBranch;
    return filter;
}

const QStringList &GstFilingFilterRules::periods()
{
    static const QStringList periods = {QStringLiteral("Month"), QStringLiteral("Quarter"), QStringLiteral("Custom"),
                                        QStringLiteral("All")};
    return periods;
}

const QStringList &GstFilingFilterRules::monthNames()
{
    static const QStringList names = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                      QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                      QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                      QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    return names;
}

QList<int> GstFilingFilterRules::years(int currentYear)
{
    QList<int> years;
    // Both ends are included, so 2026 offers the eight years 2021 to 2028 in rising order.
    for (int year = currentYear - 5; year <= currentYear + 2; ++year)
        years.append(year);
    return years;
}

std::optional<ReportDayRange> GstFilingFilterRules::dayRange(const GstFilingFilter &filter)
{
    if (filter.period == QLatin1String("All"))
        return std::nullopt;
    if (filter.period == QLatin1String("Month")) {
        const QDate first(filter.year, filter.month, 1);
        return ReportDayRange{first, first.addMonths(1).addDays(-1)};
    }
    if (filter.period == QLatin1String("Quarter")) {
        // The reverse of the quarter sum in `startingOn`: quarter 2 starts in month 3 * 1 + 1 = 4,
        // so its range is 1 April to 30 June.
        const QDate first(filter.year, 3 * (filter.quarter - 1) + 1, 1);
        return ReportDayRange{first, first.addMonths(3).addDays(-1)};
    }
    // Reached by every period text not matched above; the two picked dates are passed on as they
    // stand, without a check of their order.
    return ReportDayRange{filter.customFrom, filter.customTo};
}

ReportFilter GstFilingFilterRules::asReportFilter(const GstFilingFilter &filter)
{
    ReportFilter report;
    report.branch = filter.branch;
    report.defaultBranch = filter.defaultBranch;
    const std::optional<ReportDayRange> range = dayRange(filter);
    if (!range) {
        report.period = QStringLiteral("All");
        return report;
    }
    // Month and quarter are handed over as custom dates too, so the report filter needs no
    // knowledge of filing quarters.
    report.period = QStringLiteral("Custom");
    report.customFrom = range->first;
    report.customTo = range->last;
    return report;
}

namespace {

// The calendar day of the stored form nearly every row has ("yyyy-MM-dd",
// alone or with a local time), read without building a date-time; none for
// every other form, which the lenient date reader then reads.
std::optional<QDate> plainIsoDay(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    // The length is tested first because `at` must not be called past the end of the text.
    if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return std::nullopt;
    if (text.size() > 10) {
        // The part after the day must be a complete local time, such as "T09:30" or "
        // 09:30:15.123". A zone suffix such as "Z" fails the match, so that value goes to the
        // lenient reader instead of having its first ten characters taken as the day.
        static const QRegularExpression time(
            QStringLiteral("^[T ]([01][0-9]|2[0-3]):[0-5][0-9](:[0-5][0-9](\\.[0-9]{3}|\\.[0-9]{6})?)?$"));
        if (!time.match(QStringView(text).mid(10)).hasMatch())
            return std::nullopt;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QString day = text.left(10);
    if (!digits.match(day).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(day, Qt::ISODate);
    // The pattern checks digits only, so "2026-02-30" gets this far and is turned down here as no
    // real day.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

std::optional<QDate> GstFilingFilterRules::day(const QVariant &value)
{
    std::optional<QDate> plain = plainIsoDay(value);
    return plain ? plain : ReportRowRules::day(value);
}

bool GstFilingFilterRules::dayInRange(const std::optional<ReportDayRange> &range, const QVariant &value)
{
    // Without a range each row passes, even one whose date is missing or unreadable; with a range
    // such a row is left out.
    if (!range)
        return true;
    const std::optional<QDate> stored = day(value);
    return stored && range->contains(*stored);
}

bool GstFilingFilterRules::matchesPeriod(const GstFilingFilter &filter, const QVariant &value)
{
    // Works the range out again on every call; a loop over many rows should call `dayRange` once
    // and then `dayInRange`.
    return dayInRange(dayRange(filter), value);
}

bool GstFilingFilterRules::matchesBranch(const GstFilingFilter &filter, const QVariantMap &row)
{
    return ReportFilterRules::branchMatches(asReportFilter(filter), row.value(QStringLiteral("branch")));
}

QString GstFilingFilterRules::label(const GstFilingFilter &filter)
{
    const QString branch = QStringLiteral(" • ") + filter.branch;
    // Months count from 1 and the list from 0, so month 4 reads index 3, "Apr". `value` gives an
    // empty text for an index outside the list, where `at` would not be allowed.
    if (filter.period == QLatin1String("Month"))
        return monthNames().value(filter.month - 1) + QLatin1Char(' ') + QString::number(filter.year) + branch;
    if (filter.period == QLatin1String("Quarter"))
        return QStringLiteral("Q%1 %2").arg(filter.quarter).arg(filter.year) + branch;
    if (filter.period == QLatin1String("Custom"))
        return filter.customFrom.toString(AppDate::kDisplayPattern) + QStringLiteral(" to ") +
               filter.customTo.toString(AppDate::kDisplayPattern) + branch;
    return QStringLiteral("All periods") + branch;
}

namespace {

// The custom range moves as the business reports' does.
void pickEnd(GstFilingFilter &filter, const QDate &day, bool from)
{
    ReportFilter range;
    range.customFrom = filter.customFrom;
    range.customTo = filter.customTo;
    if (from)
        ReportFilterRules::pickCustomFrom(range, day);
    else
        ReportFilterRules::pickCustomTo(range, day);
    // Both ends are copied back, since picking one may have moved the other.
    filter.customFrom = range.customFrom;
    filter.customTo = range.customTo;
}

} // namespace

void GstFilingFilterRules::pickCustomFrom(GstFilingFilter &filter, const QDate &day)
{
    pickEnd(filter, day, true);
}

void GstFilingFilterRules::pickCustomTo(GstFilingFilter &filter, const QDate &day)
{
    pickEnd(filter, day, false);
}

} // namespace erp
