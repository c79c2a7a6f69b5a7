/*
 * Keeps a running sum in paise per kind, branch and month, maintained by SQLite triggers on the
 * source tables. For each source, the insert, update and delete triggers are generated as text and
 * compared with what the database already holds; missing or differing ones are made anew. If any
 * was made, the totals are rebuilt once from the rows, since a trigger sees only later writes.
 */
#include "database/schema/dashboard_totals_schema.h"

#include "database/dashboard/dashboard_date_sql.h"
#include "database/dashboard/dashboard_month_totals.h"
#include "database/sqlite/sql_executor.h"

#include <QSet>
#include <QStringList>

namespace erp {

namespace {

// Adds (sign 1) or takes away (sign -1) the row `row` ("NEW" or "OLD") when it counts.
QString change(const DashboardMonthTotals::Source &source, const QString &row, int sign)
{
    const QString prefix = row + QLatin1Char('.');
    const QString date = prefix + source.date;
    const QString amount = prefix + source.amount;
    // A date of 2024-03-15 is booked under month 2024-03, and a NULL branch under ''. The upsert
    // adds to an existing total: with sign -1, an amount of 5000 paise adds -5000. Rows with an
    // irregular date, or that the source does not count, select nothing and leave the totals
    // alone.
    return QStringLiteral("INSERT INTO dashboard_month_totals (kind, branch, month, paise) SELECT %1, "
                          "coalesce(%2branch, ''), substr(%3, 1, 7), %4 * %5 WHERE %6 AND %7 ON CONFLICT(kind, "
                          "branch, month) DO UPDATE SET paise = paise + excluded.paise;")
        .arg(static_cast<int>(source.kind))
        .arg(prefix, date)
        .arg(sign)
        .arg(DashboardMonthTotals::paiseOf(amount), DashboardDateSql::regularDate(date), source.counts(prefix));
}

// True when a trigger was made anew: rows written before it are not kept yet.
bool ensureTriggers(SqlExecutor &db, const DashboardMonthTotals::Source &source)
{
    bool made = false;
    if (!db.tableExists(source.table))
        return made;
    const QSet<QString> &columns = db.columnSet(source.table);
    QStringList watched{source.date, source.amount, QStringLiteral("branch")};
    if (source.kind == DashboardMonthTotals::Kind::sales)
        watched.append(QStringLiteral("bill_status"));
    // A trigger naming a column the table lacks would make writes to that table fail, so one
    // missing column means no triggers for this source.
    for (const QString &column : std::as_const(watched)) {
        if (!columns.contains(column))
            return made;
    }
    // An update takes the old row out and puts the new one in. Raising 5000 paise to 7000 nets
    // +2000, and a changed branch or month moves the amount from one total to the other.
    const struct {
        const char *name;
        QString event;
        QString body;
    } events[] = {
        {"insert", QStringLiteral("INSERT"), change(source, QStringLiteral("NEW"), 1)},
        {"update", QStringLiteral("UPDATE OF ") + watched.join(QStringLiteral(", ")),
         change(source, QStringLiteral("OLD"), -1) + change(source, QStringLiteral("NEW"), 1)},
        {"delete", QStringLiteral("DELETE"), change(source, QStringLiteral("OLD"), -1)},
    };
    for (const auto &event : events) {
        const QString name = QStringLiteral("dashboard_month_%1_%2").arg(source.table, QLatin1String(event.name));
        const QString sql = QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 BEGIN %4 END")
                                .arg(SqlReader::quoteIdentifier(name), event.event,
                                     SqlReader::quoteIdentifier(source.table), event.body);
        const QString stored =
            db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {name})
                .toString();
        // The comparison is on the exact text, so any change in the generated SQL, even in
        // spacing, replaces the trigger and leads to a full rebuild.
        if (stored == sql)
            continue;
        if (!stored.isEmpty())
            db.execute(QStringLiteral("DROP TRIGGER %1").arg(SqlReader::quoteIdentifier(name)));
        db.execute(sql);
        made = true;
    }
    return made;
}

} // namespace

void DashboardTotalsSchema::ensure(SqlExecutor &db)
{
    // The primary key is the conflict target of the triggers' upsert; the two column lists must
    // stay the same.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS dashboard_month_totals (kind INTEGER NOT NULL, branch TEXT "
                              "NOT NULL, month TEXT NOT NULL, paise INTEGER NOT NULL, PRIMARY KEY (kind, branch, "
                              "month)) WITHOUT ROWID"));
    bool made = false;
    // ensureTriggers stands left of || so that it runs for every source; the other way round, the
    // first new trigger would skip the sources after it.
    for (const DashboardMonthTotals::Source &source : DashboardMonthTotals::sources())
        made = ensureTriggers(db, source) || made;
    if (made)
        DashboardMonthTotals::rebuild(db);
}

} // namespace erp
