#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace erp {

// The period chips of the customer dashboard: "Day", "Week" (Monday to
// Sunday), "Year" (calendar year); any other name means the calendar month.
class CustomerDashboardRules {
public:
    // True when the value's text reads as an ISO date and its calendar day lies
    // anywhere in the current period (later days of the period included).
    static bool matches(const QString &period, const QVariant &dateValue);
    static bool matches(const QString &period, const QVariant &dateValue, const QDateTime &now);
    // First local midnight of the period holding now.
    static QDateTime start(const QString &period, const QDateTime &now);
    // First local midnight after that period.
    static QDateTime endExclusive(const QString &period, const QDateTime &now);
};

} // namespace erp
