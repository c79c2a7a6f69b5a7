#pragma once

#include <QDate>
#include <QString>

namespace erp {

// Calendar-month steps for EMI dates and after-service reminders.
class MonthShift {
public:
    // The date `months` calendar months later (earlier when negative). The
    // day is clamped to the new month's length, not carried over: 31 January
    // + 1 is 28/29 February, and one more month gives the 28th/29th of March.
    static QDate shift(const QDate &date, int months);
    // "yyyy-MM-dd", the stored form of such a date.
    static QString dateOnly(const QDate &date);
};

} // namespace erp
