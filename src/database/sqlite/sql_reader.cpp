#include "database/sqlite/sql_reader.h"

#include "database/sqlite/sql_connection.h"
#include "utils/erp_error.h"

#include <sqlite3.h>

namespace erp {

SqlReader::SqlReader(std::shared_ptr<detail::Connection> connection) : m_connection(std::move(connection)) {}

detail::Connection &SqlReader::connection() const
{
    // Readers share ownership of the Connection, so the object can still be there when its handle
    // is gone; both are checked.
    if (!m_connection || !m_connection->db)
        throw StateError(QStringLiteral("The database is closed."));
    return *m_connection;
}

Rows SqlReader::rawQuery(const QString &sql, const QVariantList &args) const
{
    return detail::runQuery(connection(), sql, args, writes() ? detail::Access::ReadWrite : detail::Access::ReadOnly);
}

QVariant SqlReader::scalar(const QString &sql, const QVariantList &args) const
{
    return detail::runScalar(connection(), sql, args, writes() ? detail::Access::ReadWrite : detail::Access::ReadOnly);
}

// The parts are joined in the order SQL demands: column id, where "a = ?", limit 10 and offset 20
// give SELECT "id" FROM "t" WHERE a = ? LIMIT 10 OFFSET 20. Columns are quoted as names, so an
// expression such as COUNT(*) needs rawQuery.
Rows SqlReader::query(const QString &table, const QueryOptions &options) const
{
    QString sql = options.distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
    if (options.columns.isEmpty()) {
        sql += QLatin1Char('*');
    } else {
        QStringList quoted;
        for (const QString &column : options.columns)
            quoted << quoteIdentifier(column);
        sql += quoted.join(QStringLiteral(", "));
    }
    sql += QStringLiteral(" FROM ") + quoteIdentifier(table);
    if (!options.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + options.where;
    if (!options.groupBy.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + options.groupBy;
    if (!options.having.isEmpty())
        sql += QStringLiteral(" HAVING ") + options.having;
    if (!options.orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + options.orderBy;
    // A negative limit means none, while 0 is a real limit that answers no rows.
    if (options.limit >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(options.limit);
    if (options.offset >= 0) {
        // SQLite accepts OFFSET only after a LIMIT; -1 there stands for no limit.
        if (options.limit < 0)
            sql += QStringLiteral(" LIMIT -1");
        sql += QStringLiteral(" OFFSET %1").arg(options.offset);
    }
    return rawQuery(sql, options.whereArgs);
}

bool SqlReader::tableExists(const QString &table) const
{
    return schemaObjectExists(QStringLiteral("table"), table);
}

bool SqlReader::indexExists(const QString &index) const
{
    return schemaObjectExists(QStringLiteral("index"), index);
}

bool SqlReader::schemaObjectExists(const QString &type, const QString &name) const
{
    auto &conn = connection();
    // The type in front keeps a table and an index of the same name apart in the one cache.
    const QString key = type + QLatin1Char(':') + name;
    const auto cached = conn.schemaObjectCache.constFind(key);
    if (cached != conn.schemaObjectCache.cend())
        return cached.value();
    // A "no" is cached like a "yes", so an object created later is seen only after the cache is
    // cleared. The name is compared with its case, and temporary objects are not listed in
    // sqlite_master.
    const bool exists =
        !rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"), {type, name}).isEmpty();
    conn.schemaObjectCache.insert(key, exists);
    return exists;
}

QStringList SqlReader::tableColumns(const QString &table) const
{
    QStringList names;
    const Rows rows = rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
    for (const Row &row : rows)
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

// The reference points into the cache. It must not be kept across a call for another table, whose
// insert may move the entries, or across a schema change. A missing table is cached as an empty
// set.
const QSet<QString> &SqlReader::columnSet(const QString &table) const
{
    auto &conn = connection();
    auto it = conn.columnCache.find(table);
    if (it == conn.columnCache.end()) {
        const QStringList names = tableColumns(table);
        it = conn.columnCache.insert(table, QSet<QString>(names.cbegin(), names.cend()));
    }
    return it.value();
}

// For a table with columns a and b, asking for a and x gives ` OF "a"`. The order is that of
// `columns`, and names must match in case. An empty answer put after UPDATE in a trigger makes it
// fire on updates of any column.
QString SqlReader::updateOfColumns(const QString &table, const QStringList &columns) const
{
    const QSet<QString> &present = columnSet(table);
    QStringList named;
    for (const QString &column : columns) {
        if (present.contains(column))
            named << quoteIdentifier(column);
    }
    return named.isEmpty() ? QString() : QStringLiteral(" OF ") + named.join(QStringLiteral(", "));
}

// For a missing table nothing is left of the map, and SqlExecutor::update throws on an empty one.
QVariantMap SqlReader::knownColumnsOnly(const QString &table, const QVariantMap &values) const
{
    const QSet<QString> &known = columnSet(table);
    QVariantMap filtered;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (known.contains(it.key()))
            filtered.insert(it.key(), it.value());
    }
    return filtered;
}

int SqlReader::userVersion() const
{
    return scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

qint64 SqlReader::applicationId() const
{
    return scalar(QStringLiteral("PRAGMA application_id")).toLongLong();
}

qint64 SqlReader::lastInsertRowId() const
{
    // Belongs to the connection, not to this object: it is the id of the latest insert made
    // through any user of the connection, or 0 before the first.
    return sqlite3_last_insert_rowid(connection().db);
}

int SqlReader::changes() const
{
    return sqlite3_changes(connection().db);
}

bool SqlReader::inTransaction() const
{
    return connection().transactionOpen;
}

QString SqlReader::placeholders(qsizetype count)
{
    // A count of 0 gives an empty text; SQLite accepts the resulting `IN ()` and matches no row.
    return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", "));
}

QVariantList SqlReader::boundIds(const QList<qint64> &ids)
{
    QVariantList args;
    for (const qint64 id : ids)
        args << id;
    return args;
}

QString SqlReader::quoteIdentifier(const QString &name)
{
    // A quote inside the name is doubled so that it cannot end the identifier early: a"b becomes
    // "a""b".
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

quint64 SqlReader::connectionId() const
{
    return connection().id;
}

} // namespace erp
