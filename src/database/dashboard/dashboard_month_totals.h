#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace erp {

class SqlExecutor;
class SqlReader;

// The dashboard's month figures kept in dashboard_month_totals: per kind
// (the sales bills' grand totals, the customer receipts' amounts), branch as
// stored (null as "") and month ("yyyy-MM"), the sum of the rows whose date
// text is a regular date (DashboardDateSql), each taken in whole paise as
// Money::toPaise takes it, as the dashboard's rule adds them. The file's triggers
// (DashboardTotalsSchema) add and take away each row as it is written, in
// the writer's statement; rows with an irregular date are read on their own
// through their partial index.
class DashboardMonthTotals {
public:
    enum class Kind { sales = 1, collections = 2 };

    // The table, its date column, its amount column and the condition a row
    // must meet (over `row`, e.g. "NEW."), for the triggers and the counts.
    struct Source {
        Kind kind;
        QString table;
        QString date;
        QString amount;
        QString (*counts)(const QString &row);
    };
    static const QList<Source> &sources();

    // The SQL value a row adds: its amount in whole paise, half a paisa
    // away from zero, and 0 for an amount too large to count.
    static QString paiseOf(const QString &amount);

    // Each month of [first, first + months): the kept sum in paise for
    // `branch` (every branch when empty); none when the file keeps no totals.
    static std::optional<QList<qint64>> monthPaise(const SqlReader &db, Kind kind, const QString &branch,
                                                   const QDate &first, int months);

    // Counts every total afresh from the rows.
    static void rebuild(SqlExecutor &db);
    // The kept totals that differ from a count of the rows, one line each.
    static QStringList differences(const SqlReader &db);
};

} // namespace erp
