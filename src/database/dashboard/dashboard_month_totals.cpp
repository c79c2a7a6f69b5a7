/*
 * Keeps, reads and checks month sums in whole paise per kind, branch and month. The list of
 * sources describes which table, date, amount and condition make up each kind, and the counting
 * code runs over that list. Rebuilding writes a fresh count into the table, while the comparison
 * sets the same count against what is kept. Reading a window of months uses the kept table alone,
 * so the caller has to add rows with irregular dates itself.
 */
#include "database/dashboard/dashboard_month_totals.h"

#include "database/dashboard/dashboard_date_sql.h"
#include "database/sqlite/sql_executor.h"
#include "database/sqlite/statement.h"

#include <QHash>

#include <map>
#include <tuple>

namespace erp {

namespace {

// A file without this table is a normal case: monthPaise then gives no value, rebuild does nothing
// and differences returns no lines.
const QString kTable = QStringLiteral("dashboard_month_totals");

// A bill counts unless its status, upper-cased, is CANCELLED.
QString countedBill(const QString &row)
{
    // The prefix goes before both column names: "NEW." gives NEW.bill_status, an empty one the
    // bare column. A null status counts, since coalesce turns it into ''.
    return QStringLiteral("(%1bill_status = 'ACTIVE' OR upper(coalesce(%1bill_status, '')) <> 'CANCELLED')").arg(row);
}

QString everyReceipt(const QString &)
{
    // A condition that is true for every row, so receipts fit the same WHERE text as bills.
    return QStringLiteral("1");
}

// The lenient number reading in SQL: a stored number as it is, anything else 0.
QString number(const QString &column)
{
    return QStringLiteral("(CASE WHEN typeof(%1) IN ('integer', 'real') THEN %1 ELSE 0 END)").arg(column);
}

using Key = std::tuple<int, QString, QString>; // kind, branch, month
using Totals = std::map<Key, qint64>;

Totals keptTotals(const SqlReader &db)
{
    Totals totals;
    // Zero totals are left out, as countedTotals leaves them out, so a month kept at 0 equals a
    // month without a row.
    Statement row(db, QStringLiteral("SELECT kind, branch, month, paise FROM dashboard_month_totals WHERE paise <> 0"));
    while (row.next())
        totals[{static_cast<int>(row.integer(0).value_or(0)), row.text(1), row.text(2)}] = row.integer(3).value_or(0);
    return totals;
}

// The totals of the rows of one date kind, grouped by branch and the month
// their text begins with.
QString groupSql(const DashboardMonthTotals::Source &source, const QString &dates)
{
    // Grouping is by the first two result columns, the branch with null as '' and the
    // seven-character month, which match the table's key.
    return QStringLiteral("SELECT coalesce(branch, ''), substr(%1, 1, 7), SUM(%2) FROM %3 WHERE %4 AND %5 GROUP BY "
                          "1, 2")
        .arg(source.date, DashboardMonthTotals::paiseOf(source.amount), source.table, dates, source.counts(QString()));
}

// Every total counted from the rows: those of every dated row less those of
// the few whose date is irregular (found through their partial index), which
// is quicker than testing every date.
Totals countedTotals(const SqlReader &db)
{
    // If March holds regular rows of 700 paise and an irregular one of 300, the first pass gives
    // 1000 and the second takes 300 from the same key, leaving 700. Null dates enter neither pass:
    // the irregular condition is null for them.
    Totals counted;
    for (const DashboardMonthTotals::Source &source : DashboardMonthTotals::sources()) {
        if (!db.tableExists(source.table))
            continue;
        const int kind = static_cast<int>(source.kind);
        for (const auto &[dates, sign] : {std::pair{QStringLiteral("%1 IS NOT NULL").arg(source.date), 1},
                                          std::pair{DashboardDateSql::irregularDate(source.date), -1}}) {
            Statement row(db, groupSql(source, dates));
            while (row.next())
                counted[{kind, row.text(0), row.text(1)}] += sign * row.integer(2).value_or(0);
        }
    }
    // A key reached only through irregular rows ends at 0 and is dropped, so no row is stored for
    // it. Erasing returns the next position, which keeps the loop valid.
    for (auto it = counted.begin(); it != counted.end();)
        it = it->second == 0 ? counted.erase(it) : std::next(it);
    return counted;
}

} // namespace

const QList<DashboardMonthTotals::Source> &DashboardMonthTotals::sources()
{
    // The enum values are stored in the kind column, so changing one would detach the rows already
    // kept under it.
    static const QList<Source> list{
        {Kind::sales, QStringLiteral("bills"), QStringLiteral("bill_date"), QStringLiteral("grand_total"), countedBill},
        {Kind::collections, QStringLiteral("customer_payments"), QStringLiteral("payment_date"),
         QStringLiteral("amount"), everyReceipt},
    };
    return list;
}

// An amount of 0.125 scales to 12.5: the cast gives 12, the remainder 0.5 adds one, and the result
// is 13; -0.125 gives -13.
QString DashboardMonthTotals::paiseOf(const QString &amount)
{
    // The whole part, then a paisa more (or less) from half a paisa on: the
    // remainder of a value below 2^53 is exact, so this is llround's answer
    // (SQL's round(x) adds 0.5 first and may round up 0.49999999999999994).
    const QString scaled = number(amount) + QStringLiteral(" * 100");
    // The limit lies below the largest 64-bit integer, about 9.22e18, so the cast never has to
    // clamp a value.
    return QStringLiteral("(CASE WHEN abs(%1) < 9.0e18 THEN CAST(%1 AS INTEGER) + CASE WHEN %1 - CAST(%1 AS "
                          "INTEGER) >= 0.5 THEN 1 WHEN %1 - CAST(%1 AS INTEGER) <= -0.5 THEN -1 ELSE 0 END ELSE 0 "
                          "END)")
        .arg(scaled);
}

std::optional<QList<qint64>> DashboardMonthTotals::monthPaise(const SqlReader &db, Kind kind, const QString &branch,
                                                              const QDate &first, int months)
{
    if (!db.tableExists(kTable))
        return std::nullopt;
    // Months without a kept row stay 0, so the result has one entry per month, in calendar order.
    QList<qint64> result(months, 0);
    QHash<QString, int> at;
    for (int i = 0; i < months; ++i)
        at.insert(first.addMonths(i).toString(QStringLiteral("yyyy-MM")), i);
    // The upper bound is exclusive: twelve months from 2023-04 stop before "2024-04". Without a
    // branch the SUM joins the rows of every branch.
    Statement row(db, QStringLiteral("SELECT month, SUM(paise) FROM dashboard_month_totals WHERE kind = ? AND month "
                                     ">= ? AND month < ?%1 GROUP BY month")
                          .arg(branch.isEmpty() ? QString() : QStringLiteral(" AND branch = ?")));
    row.bind(1, static_cast<qint64>(kind));
    row.bind(2, first.toString(QStringLiteral("yyyy-MM")));
    row.bind(3, first.addMonths(months).toString(QStringLiteral("yyyy-MM")));
    // The fourth placeholder exists only under this same condition.
    if (!branch.isEmpty())
        row.bind(4, branch);
    while (row.next()) {
        const auto month = at.constFind(row.text(0));
        if (month != at.constEnd())
            result[*month] = row.integer(1).value_or(0);
    }
    return result;
}

// Opens no transaction itself, so the caller must hold one for the deletion and the new rows to
// take effect together.
void DashboardMonthTotals::rebuild(SqlExecutor &db)
{
    if (!db.tableExists(kTable))
        return;
    // Old rows must go first: a key that no longer has any counted row would otherwise keep its
    // former total.
    db.execute(QStringLiteral("DELETE FROM dashboard_month_totals"));
    for (const Source &source : sources()) {
        if (!db.tableExists(source.table))
            continue;
    }
    for (const auto &[key, paise] : countedTotals(db)) {
        db.execute(
            QStringLiteral("INSERT INTO dashboard_month_totals (kind, branch, month, paise) VALUES (?, ?, ?, ?)"),
            {std::get<0>(key), std::get<1>(key), std::get<2>(key), paise});
    }
}

// Only reads and reports; correcting a difference is left to rebuild.
QStringList DashboardMonthTotals::differences(const SqlReader &db)
{
    QStringList lines;
    if (!db.tableExists(kTable))
        return lines;
    const Totals kept = keptTotals(db);
    const Totals counted = countedTotals(db);
    // Joins the keys of both sides, so a total missing from either one is also compared. The map's
    // order sorts the lines by kind, branch and month.
    std::map<Key, bool> keys;
    for (const auto &[key, paise] : kept)
        keys[key] = true;
    for (const auto &[key, paise] : counted)
        keys[key] = true;
    for (const auto &[key, unused] : keys) {
        const auto a = kept.find(key);
        const auto b = counted.find(key);
        // A missing key means 0, in keeping with the zero totals dropped on both sides.
        const qint64 keptPaise = a == kept.end() ? 0 : a->second;
        const qint64 countedPaise = b == counted.end() ? 0 : b->second;
        if (keptPaise != countedPaise)
            lines.append(QStringLiteral("month total %1 of '%2' %3: kept %4 paise, counted %5 paise")
                             .arg(std::get<0>(key))
                             .arg(std::get<1>(key), std::get<2>(key))
                             .arg(keptPaise)
                             .arg(countedPaise));
    }
    return lines;
}

} // namespace erp
