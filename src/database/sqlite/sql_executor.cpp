#include "database/sqlite/sql_executor.h"

#include "database/sqlite/sql_connection.h"
#include "utils/erp_error.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace erp {

namespace detail {

void StatementFinalizer::operator()(sqlite3_stmt *statement) const noexcept
{
    sqlite3_finalize(statement);
}

Connection::~Connection()
{
    close();
}

void Connection::close() noexcept
{
    statements.clear();
    columnCache.clear();
    if (db) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
    transactionOpen = false;
}

} // namespace detail

namespace {

[[noreturn]] void raise(sqlite3 *db, int code)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    throw DatabaseError(message, code);
}

bool isSchemaChange(const QString &sql)
{
    const QString head = sql.trimmed().left(8).toUpper();
    return head.startsWith(QLatin1String("ALTER")) || head.startsWith(QLatin1String("CREATE"))
        || head.startsWith(QLatin1String("DROP"));
}

void bindValue(sqlite3 *db, sqlite3_stmt *statement, int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(statement, index);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(statement, index, bytes.isEmpty() ? "" : bytes.constData(),
                                     static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            // An empty text must bind as '' and not as NULL.
            rc = sqlite3_bind_text64(statement, index, text.isEmpty() ? "" : text.constData(),
                                     static_cast<sqlite3_uint64>(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        raise(db, rc);
}

QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(statement, column)));
    }
    default:
        return QVariant();
    }
}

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

// A prepared statement borrowed from the connection's cache for one run.
class StatementLease {
public:
    StatementLease(detail::Connection &connection, const QString &sql) : m_connection(connection), m_sql(sql)
    {
        for (auto it = connection.statements.begin(); it != connection.statements.end(); ++it) {
            if (it->first == sql) {
                m_statement = std::move(it->second);
                connection.statements.erase(it);
                return;
            }
        }
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *statement = nullptr;
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v3(connection.db, utf8.constData(), static_cast<int>(utf8.size()),
                                          SQLITE_PREPARE_PERSISTENT, &statement, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(statement);
            raise(connection.db, rc);
        }
        m_statement.reset(statement);
    }

    ~StatementLease()
    {
        if (!m_statement || !m_connection.db)
            return;
        sqlite3_reset(m_statement.get());
        sqlite3_clear_bindings(m_statement.get());
        m_connection.statements.emplace_front(m_sql, std::move(m_statement));
        while (m_connection.statements.size() > detail::Connection::kStatementCacheSize)
            m_connection.statements.pop_back();
    }

    StatementLease(const StatementLease &) = delete;
    StatementLease &operator=(const StatementLease &) = delete;

    sqlite3_stmt *get() const { return m_statement.get(); }

    void bind(const QVariantList &args)
    {
        const int expected = sqlite3_bind_parameter_count(get());
        if (expected != args.size()) {
            throw ArgumentError(QStringLiteral("SQL expects %1 arguments but %2 were given: %3")
                                    .arg(expected)
                                    .arg(args.size())
                                    .arg(m_sql));
        }
        for (int i = 0; i < args.size(); ++i)
            bindValue(m_connection.db, get(), i + 1, args.at(i));
    }

private:
    detail::Connection &m_connection;
    QString m_sql;
    detail::StatementPtr m_statement;
};

Rows runQuery(detail::Connection &connection, const QString &sql, const QVariantList &args)
{
    StatementLease statement(connection, sql);
    statement.bind(args);
    Rows rows;
    const int columns = sqlite3_column_count(statement.get());
    // Columns in key order, so each row is built by appending at the end of
    // the map (a hinted insert) instead of searching the tree per value.
    std::vector<std::pair<QString, int>> order;
    order.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
        order.emplace_back(QString::fromUtf8(sqlite3_column_name(statement.get(), c)), c);
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (;;) {
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            raise(connection.db, rc);
        Row row;
        for (const auto &[name, c] : order) {
            // A repeated name keeps its last value, as a plain insert would.
            if (!row.isEmpty() && std::prev(row.cend()).key() == name)
                row.insert(name, columnValue(statement.get(), c));
            else
                row.insert(row.cend(), name, columnValue(statement.get(), c));
        }
        rows.append(std::move(row));
    }
    return rows;
}

void runStatement(detail::Connection &connection, const QString &sql, const QVariantList &args)
{
    StatementLease statement(connection, sql);
    statement.bind(args);
    for (;;) {
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            raise(connection.db, rc);
    }
    if (isSchemaChange(sql))
        connection.columnCache.clear();
}

} // namespace

SqlExecutor::SqlExecutor(std::shared_ptr<detail::Connection> connection) : m_connection(std::move(connection)) {}

detail::Connection &SqlExecutor::connection() const
{
    if (!m_connection || !m_connection->db)
        throw StateError(QStringLiteral("The database is closed."));
    return *m_connection;
}

sqlite3 *SqlExecutor::nativeHandle() const
{
    return connection().db;
}

Rows SqlExecutor::rawQuery(const QString &sql, const QVariantList &args) const
{
    return runQuery(connection(), sql, args);
}

void SqlExecutor::execute(const QString &sql, const QVariantList &args)
{
    auto &conn = connection();
    if (args.isEmpty() && sql.contains(QLatin1Char(';'))) {
        // Several statements (schema scripts); nothing to bind.
        char *error = nullptr;
        const int rc = sqlite3_exec(conn.db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
            sqlite3_free(error);
            throw DatabaseError(message, rc);
        }
        conn.columnCache.clear();
        return;
    }
    runStatement(conn, sql, args);
}

int SqlExecutor::rawUpdate(const QString &sql, const QVariantList &args)
{
    auto &conn = connection();
    runStatement(conn, sql, args);
    return sqlite3_changes(conn.db);
}

qint64 SqlExecutor::rawInsert(const QString &sql, const QVariantList &args)
{
    auto &conn = connection();
    runStatement(conn, sql, args);
    if (sqlite3_changes(conn.db) == 0)
        return 0;
    return sqlite3_last_insert_rowid(conn.db);
}

QVariant SqlExecutor::scalar(const QString &sql, const QVariantList &args) const
{
    auto &conn = connection();
    StatementLease statement(conn, sql);
    statement.bind(args);
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW)
        return sqlite3_column_count(statement.get()) > 0 ? columnValue(statement.get(), 0) : QVariant();
    if (rc != SQLITE_DONE)
        raise(conn.db, rc);
    return {};
}

Rows SqlExecutor::query(const QString &table, const QueryOptions &options) const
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
    if (options.limit >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(options.limit);
    if (options.offset >= 0) {
        if (options.limit < 0)
            sql += QStringLiteral(" LIMIT -1");
        sql += QStringLiteral(" OFFSET %1").arg(options.offset);
    }
    return rawQuery(sql, options.whereArgs);
}

qint64 SqlExecutor::insert(const QString &table, const QVariantMap &values, ConflictAlgorithm conflict)
{
    QString sql = QStringLiteral("INSERT") + conflictClause(conflict) + QStringLiteral(" INTO ") + quoteIdentifier(table);
    QVariantList args;
    if (values.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList columns;
        QStringList marks;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            columns << quoteIdentifier(it.key());
            marks << QStringLiteral("?");
            args << it.value();
        }
        sql += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return rawInsert(sql, args);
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
    QString sql = QStringLiteral("UPDATE") + conflictClause(conflict) + QLatin1Char(' ') + quoteIdentifier(table)
        + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    args << whereArgs;
    return rawUpdate(sql, args);
}

int SqlExecutor::remove(const QString &table, const QString &where, const QVariantList &whereArgs)
{
    QString sql = QStringLiteral("DELETE FROM ") + quoteIdentifier(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return rawUpdate(sql, whereArgs);
}

bool SqlExecutor::tableExists(const QString &table) const
{
    return !rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
                .isEmpty();
}

QStringList SqlExecutor::tableColumns(const QString &table) const
{
    QStringList names;
    const Rows rows = rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
    for (const Row &row : rows)
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

const QSet<QString> &SqlExecutor::columnSet(const QString &table) const
{
    auto &conn = connection();
    auto it = conn.columnCache.find(table);
    if (it == conn.columnCache.end()) {
        const QStringList names = tableColumns(table);
        it = conn.columnCache.insert(table, QSet<QString>(names.cbegin(), names.cend()));
    }
    return it.value();
}

QVariantMap SqlExecutor::knownColumnsOnly(const QString &table, const QVariantMap &values) const
{
    const QSet<QString> &known = columnSet(table);
    QVariantMap filtered;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (known.contains(it.key()))
            filtered.insert(it.key(), it.value());
    }
    return filtered;
}

int SqlExecutor::userVersion() const
{
    return scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

void SqlExecutor::setUserVersion(int version)
{
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

qint64 SqlExecutor::applicationId() const
{
    return scalar(QStringLiteral("PRAGMA application_id")).toLongLong();
}

qint64 SqlExecutor::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(connection().db);
}

int SqlExecutor::changes() const
{
    return sqlite3_changes(connection().db);
}

bool SqlExecutor::inTransaction() const
{
    return connection().transactionOpen;
}

QString SqlExecutor::quoteIdentifier(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace erp
