/*
 * Turns table names, value maps and ready SQL text into writes on the connection that SqlReader
 * holds. The map-based calls build SQL with one `?` per value and collect the values in the same
 * key order; most then end in rawInsert or rawUpdate, which go through detail::runStatement, while
 * insertReturningRow goes through rawQuery because it needs a row back. Row ids and change counts
 * are read from the connection just after the run, so no other write on it may come between. Text
 * with a semicolon and no arguments takes a separate way through sqlite3_exec.
 */
#include "database/sqlite/sql_executor.h"

#include "database/sqlite/sql_connection.h"
#include "utils/erp_error.h"

#include <sqlite3.h>

namespace erp {

namespace {

// Each clause starts with a space so that it can follow INSERT or UPDATE directly. None adds
// nothing, which leaves SQLite's own default of ABORT unless the table's constraints name another
// rule.
QString conflictClause(ConflictAlgorithm conflict)
{
    switch (conflict) {
    case ConflictAlgorithm::Rollback:
        return QStringLiteral(" OR ROLLBACK");
    case ConflictAlgorithm::Abort:
        return QStringLiteral(" OR ABORT");
    case ConflictAlgorithm::Fail:
        return QStringLiteral(" OR FAIL");
    case ConflictAlgorithm::Ignore:
        return QStringLiteral(" OR IGNORE");
    case ConflictAlgorithm::Replace:
        return QStringLiteral(" OR REPLACE");
    case ConflictAlgorithm::None:
        break;
    }
    return {};
}

} // namespace

void SqlExecutor::execute(const QString &sql, const QVariantList &args)
{
    auto &conn = connection();
    // A single statement that ends in a semicolon, or has one inside a literal, comes this way
    // too; sqlite3_exec runs it just the same, but without the statement cache.
    if (args.isEmpty() && sql.contains(QLatin1Char(';'))) {
        // Several statements (schema scripts); nothing to bind.
        char *error = nullptr;
        // The run stops at the first statement that fails. Those before it keep their effect
        // unless a surrounding transaction is rolled back.
        const int rc = sqlite3_exec(conn.db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            // The message belongs to SQLite, so it is copied into the QString before sqlite3_free
            // releases it. Freeing null does nothing.
            const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
            sqlite3_free(error);
            throw DatabaseError(message, rc);
        }
        // The script may have created or altered tables, so cached answers about tables, indexes
        // and columns no longer hold.
        conn.forgetSchema();
        return;
    }
    detail::runStatement(conn, sql, args);
}

int SqlExecutor::rawUpdate(const QString &sql, const QVariantList &args)
{
    auto &conn = connection();
    detail::runStatement(conn, sql, args);
    // Counts the rows the statement itself inserted, updated or deleted, not those touched by
    // triggers or foreign key actions. After a statement of another kind SQLite still reports the
    // count of the write before it.
    return sqlite3_changes(conn.db);
}

qint64 SqlExecutor::rawInsert(const QString &sql, const QVariantList &args)
{
    auto &conn = connection();
    detail::runStatement(conn, sql, args);
    // An insert skipped by OR IGNORE leaves the connection's last row id as it was, so without
    // this check the caller would get the id of an earlier, unrelated row.
    if (sqlite3_changes(conn.db) == 0)
        return 0;
    return sqlite3_last_insert_rowid(conn.db);
}

qint64 SqlExecutor::insert(const QString &table, const QVariantMap &values, ConflictAlgorithm conflict)
{
    QVariantList args;
    const QString sql = insertStatement(table, values, conflict, args);
    return rawInsert(sql, args);
}

void SqlExecutor::insertAll(const QString &table, const QList<QVariantMap> &rows, ConflictAlgorithm conflict)
{
    // Well below the bound variables one statement may carry.
    constexpr qsizetype kMostValues = 16000;
    qsizetype from = 0;
    // Each pass sends one statement starting at `from` and taking in as many following rows as
    // fit. With three keys a statement ends at 5333 rows: they bind 15999 values, and three more
    // would pass 16000.
    while (from < rows.size()) {
        const QStringList keys = rows[from].keys();
        QVariantList args;
        QString sql = insertStatement(table, rows[from], conflict, args);
        // DEFAULT VALUES has no list of value groups to extend, so a row without values is
        // inserted by itself.
        if (keys.isEmpty()) {
            rawInsert(sql, args);
            ++from;
            continue;
        }
        const QString marks = QStringLiteral(", (") +
                              QStringList(keys.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
                              QLatin1Char(')');
        qsizetype next = from + 1;
        // A QVariantMap keeps its keys sorted, so rows filled in a different order still compare
        // equal here, and their values line up with the columns named by the first row.
        while (next < rows.size() && args.size() + keys.size() <= kMostValues && rows[next].keys() == keys) {
            for (auto it = rows[next].cbegin(); it != rows[next].cend(); ++it)
                args << it.value();
            sql += marks;
            ++next;
        }
        rawInsert(sql, args);
        from = next;
    }
}

Row SqlExecutor::insertReturningRow(const QString &table, const QVariantMap &values)
{
    QVariantList args;
    const QString sql = insertStatement(table, values, ConflictAlgorithm::None, args);
    // RETURNING delivers the new row as a query result, which rawInsert would not hand on. The
    // INSERT passes rawQuery because writes() is true for this class.
    const Rows rows = rawQuery(sql + QStringLiteral(" RETURNING *"), args);
    if (rows.size() != 1)
        throw StateError(QStringLiteral("No row was inserted into %1").arg(table));
    return rows.first();
}

// Values are appended to `args`, so the caller passes an empty list. A map with b = 2 and a = 1
// gives INSERT INTO "t" ("a", "b") VALUES (?, ?) with 1, 2 bound. insertAll relies on the text
// ending with the value group, to which it adds more groups.
QString SqlExecutor::insertStatement(const QString &table, const QVariantMap &values, ConflictAlgorithm conflict,
                                     QVariantList &args)
{
    QString sql =
        QStringLiteral("INSERT") + conflictClause(conflict) + QStringLiteral(" INTO ") + quoteIdentifier(table);
    if (values.isEmpty())
        return sql + QStringLiteral(" DEFAULT VALUES");
    QStringList columns;
    QStringList marks;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << quoteIdentifier(it.key());
        marks << QStringLiteral("?");
        args << it.value();
    }
    return sql + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

int SqlExecutor::update(const QString &table, const QVariantMap &values, const QString &where,
                        const QVariantList &whereArgs, ConflictAlgorithm conflict)
{
    if (values.isEmpty())
        throw ArgumentError(QStringLiteral("Empty values for update of %1").arg(table));
    QStringList sets;
    QVariantList args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        sets << quoteIdentifier(it.key()) + QStringLiteral(" = ?");
        args << it.value();
    }
    QString sql = QStringLiteral("UPDATE") + conflictClause(conflict) + QLatin1Char(' ') + quoteIdentifier(table) +
                  QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    // The places in SET come before those in WHERE, so their values must as well: price = 5 with
    // "id = ?" and 7 binds 5, then 7. A numbered place such as ?1 in `where` would pick up a SET
    // value instead.
    args << whereArgs;
    return rawUpdate(sql, args);
}

int SqlExecutor::remove(const QString &table, const QString &where, const QVariantList &whereArgs)
{
    // An empty `where` deletes every row of the table, just as an empty one in update changes
    // every row.
    QString sql = QStringLiteral("DELETE FROM ") + quoteIdentifier(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return rawUpdate(sql, whereArgs);
}

void SqlExecutor::setUserVersion(int version)
{
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

} // namespace erp
