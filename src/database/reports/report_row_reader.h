#pragma once

#include "database/sqlite/recent_texts.h"
#include "database/sqlite/statement.h"
#include "models/reports/report_filter.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace erp {

// The branch, period and status tests of the report rules on stored values
// read by column. A plain "yyyy-MM-dd..." date is judged by its text; any
// other date, each distinct branch and status go through the lenient rule
// once per distinct text (a table holds many rows but few such texts, and
// the lenient date reader is slow).
class ReportRowReader {
public:
    explicit ReportRowReader(const ReportFilter &filter);

    // The row's branch (the default branch when it has none) is the filter's.
    bool branch(const Statement &row, int column);
    // The stored date reads as a day at all, and that day is in the period.
    struct Day {
        bool reads = false;
        bool inPeriod = false;
    };
    Day day(const Statement &row, int column);
    bool inPeriod(const Statement &row, int column) { return m_all || day(row, column).inPeriod; }
    // The period takes every row ("All").
    bool everyDay() const { return m_all; }
    // The same for a value already read.
    bool inPeriod(const QVariant &value);
    // Not cancelled.
    bool active(const Statement &row, int column);

    // A stored amount and id as `ReportRowRules::n` and `ReportRowRules::id`
    // read them, without a variant for the plain numbers nearly every row holds.
    static double number(const Statement &row, int column);
    static qint64 id(const Statement &row, int column);

private:
    Day judge(const QVariant &value) const;

    const ReportFilter &m_filter;
    bool m_all;
    bool m_allBranches;
    QByteArray m_first;
    QByteArray m_end;
    // Most bills hold no payment date.
    std::optional<Day> m_nullDay;
    RecentTexts<bool> m_branches;
    RecentTexts<Day> m_irregular;
    QHash<QString, bool> m_irregularValues;
    RecentTexts<bool> m_statuses;
};

} // namespace erp
