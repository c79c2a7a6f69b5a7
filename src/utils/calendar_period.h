#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <initializer_list>
#include <optional>

namespace erp {

// The run of local calendar days that holds a given day: the day itself, its
// week (Monday to Sunday), its calendar month, its calendar year or its
// financial year (1 April to 31 March). Half-open: the first day counts, the
// end day does not.
class CalendarPeriod {
public:
    enum class Span { Day, Week, Month, Year, FinancialYear };

    // A screen's own name for a span ("Today", "This Week", ...).
    struct Name {
        const char *text;
        Span span;
    };

    static CalendarPeriod containing(Span span, const QDate &day);
    // The span that `name` stands for in the caller's list of names, matched
    // exactly; none for a name not in the list.
    static std::optional<Span> spanNamed(const QString &name, std::initializer_list<Name> names);

    QDate first() const { return m_first; }
    QDate endExclusive() const { return m_end; }
    bool contains(const QDate &day) const { return m_first <= day && day < m_end; }

    // Local midnight of the first day and of the end day.
    QDateTime startMoment() const;
    QDateTime endMoment() const;

private:
    CalendarPeriod(const QDate &first, const QDate &end) : m_first(first), m_end(end) {}

    QDate m_first;
    QDate m_end;
};

} // namespace erp
