#pragma once

#include <QDate>
#include <QString>

namespace erp {

// The dashboard's texts for money, months and financial years.
class DashboardFormat {
public:
    // "Apr 2026".
    static QString monthLabel(const QDate &date);
    // "Jan" .. "Dec".
    static QString monthName(int month);
    // "2026-04": the key of a month's sales target.
    static QString yearMonth(const QDate &date);
    // First calendar year of the April-to-March financial year holding the date.
    static int financialYearStart(const QDate &date);
    // "FY 2026-27".
    static QString financialYearLabel(int yearStart);
    // "Good morning" up to 11, "Good afternoon" 12 to 16, then "Good evening".
    static QString greeting(int hour);
};

} // namespace erp
