#pragma once

#include "models/reports/report_filter.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace erp {

// The branch and filing period the GST filing assistant works on.
struct GstFilingFilter {
    // "All Branches" or one branch, compared exactly.
    QString branch;
    // "Month", "Quarter", "Custom" or "All".
    QString period = QStringLiteral("Month");
    int month = 1;
    int year = 2000;
    int quarter = 1;
    QDate customFrom;
    QDate customTo;
    // Stands in for a row stored without a branch.
    QString defaultBranch;

    bool operator==(const GstFilingFilter &) const = default;

    // The current month, its calendar quarter and its first to last day.
    static GstFilingFilter startingOn(const QDate &today, const QString &branch, const QString &defaultBranch);
};

class GstFilingFilterRules {
public:
    static const QStringList &periods();
    static const QStringList &monthNames();
    // The years offered: five before the current one to two after it.
    static QList<int> years(int currentYear);

    // None for "All"; the first and last day of the month, quarter or range.
    static std::optional<ReportDayRange> dayRange(const GstFilingFilter &filter);
    // The same period and branch as a business-report filter, so the stored
    // rows are selected in SQL by the one version of each rule.
    static ReportFilter asReportFilter(const GstFilingFilter &filter);

    static bool matchesPeriod(const GstFilingFilter &filter, const QVariant &value);
    // The calendar day of a stored date, as the period tests read it.
    static std::optional<QDate> day(const QVariant &value);
    // The same test against a range worked out once for many rows.
    static bool dayInRange(const std::optional<ReportDayRange> &range, const QVariant &value);
    static bool matchesBranch(const GstFilingFilter &filter, const QVariantMap &row);
    // "Apr 2026 • All Branches", "Q2 2026 • …", "01-04-2026 to 30-04-2026 • …", "All periods • …".
    static QString label(const GstFilingFilter &filter);

    // A picked end moves the other end along so that From never lies after To.
    static void pickCustomFrom(GstFilingFilter &filter, const QDate &day);
    static void pickCustomTo(GstFilingFilter &filter, const QDate &day);
};

} // namespace erp
