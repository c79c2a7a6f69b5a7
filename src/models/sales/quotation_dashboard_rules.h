#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace erp {

// Period chips of the quotation history: "Today", "Week" (from Monday),
// "Month" (any other period) and "Financial Year" (1 April to 31 March).
class QuotationDashboardRules {
public:
    static QString displayLabel(const QString &period, const QDateTime &now);
    // "yyyy-yy" of the financial year the date falls in ("2024-25" for 31 March 2025).
    static QString financialYearLabel(const QDate &date);
    static QDate start(const QString &period, const QDateTime &now);
    static QDate endExclusive(const QString &period, const QDateTime &now);
    // Whether a quotation date (ISO date or date-time text) falls in the period
    // around now; an unreadable or missing date matches no period.
    static bool matches(const QString &period, const QVariant &value, const QDateTime &now);
    static bool matches(const QString &period, const QVariant &value);
};

} // namespace erp
