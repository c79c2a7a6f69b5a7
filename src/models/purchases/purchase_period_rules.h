#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace erp {

// A half-open span of local time: start inclusive, end exclusive.
class PurchasePeriodRange {
public:
    PurchasePeriodRange() = default;
    PurchasePeriodRange(const QDateTime &start, const QDateTime &end) : m_start(start), m_end(end) {}

    QDateTime start() const { return m_start; }
    QDateTime end() const { return m_end; }
    bool contains(const QDateTime &moment) const { return moment >= m_start && moment < m_end; }

private:
    QDateTime m_start;
    QDateTime m_end;
};

// Period chips of the purchase dashboard and supplier list: "Day", "Week"
// (Monday to Monday), "Month"; any other name, "Year" included, is the
// calendar year. Names are matched exactly.
class PurchasePeriodRules {
public:
    static PurchasePeriodRange range(const QString &period, const QDateTime &now);
    // A stored ISO date or date-time; a date alone is local midnight.
    static std::optional<QDateTime> parse(const QVariant &value);
    static bool matches(const QString &period, const QVariant &purchaseDate, const QDateTime &now);
};

} // namespace erp
