#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace erp {

// The branch and period a business report is read for, with the day it is
// read on: every figure of the reports page depends on these and nothing else
// but the stored rows.
struct ReportFilter {
    // "All Branches" or one branch name, compared exactly; the head office
    // also takes rows stored under "Kelvanur" or under `headOfficeTown`.
    QString branch;
    // "Today", "Week", "Month", "Year", "Custom" or "All".
    QString period = QStringLiteral("Month");
    QDate customFrom;
    QDate customTo;
    QDate today;
    // Stands in for a row stored without a branch.
    QString defaultBranch;
    // The company's first active branch: the developer desk's sales belong
    // to it, having no branch of their own.
    QString firstActiveBranch;
    // The company profile's town, the head office's shown name.
    QString headOfficeTown;

    bool operator==(const ReportFilter &) const = default;
};

// The first and last day (both inclusive) a period covers.
struct ReportDayRange {
    QDate first;
    QDate last;
    bool contains(const QDate &day) const { return day.isValid() && first <= day && day <= last; }
};

// The period and branch tests of the reports, on single stored values.
class ReportFilterRules {
public:
    // The period choices in the order the filter offers them.
    static const QStringList &periods();

    // None for "All", which takes every row, also one without a readable
    // date; an unknown period gives a range that holds no day.
    static std::optional<ReportDayRange> dayRange(const ReportFilter &filter);

    // A stored date (any form the lenient date reader takes) within the period.
    static bool dateMatches(const ReportFilter &filter, const QVariant &value);
    // A "yyyy-MM" month: its first day within the period; always under "All".
    static bool monthMatches(const ReportFilter &filter, const QVariant &value);
    // The first day a stored month text stands for; none for 6 characters or
    // fewer and for what does not then read as an ISO date.
    static std::optional<QDate> monthStart(const QVariant &value);
    // A row's branch value (missing or NULL: the default branch) equals the
    // filter exactly, or is a stored name of the head office under a filter
    // for it (HeadOfficePlace::alsoMatched); every row under "All Branches".
    static bool branchMatches(const ReportFilter &filter, const QVariant &rowBranch);
    // A paid payroll counts by its paid date for "Today", "Week" and
    // "Custom", by its salary month otherwise.
    static bool payrollByPaidDate(const ReportFilter &filter);

    // Picking one end of the custom range moves the other end along when
    // the range would otherwise run backwards.
    static void pickCustomFrom(ReportFilter &filter, const QDate &day);
    static void pickCustomTo(ReportFilter &filter, const QDate &day);
};

} // namespace erp
