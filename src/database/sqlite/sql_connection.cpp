/*
 * Runs SQL on one SQLite connection and reuses its prepared statements. The run functions each
 * take a StatementLease for the SQL text, bind the arguments and step; when the lease ends, its
 * statement goes back to the connection's cache. That cache is a list with the newest at the front
 * plus an index of iterators into it, so the two must change together. SQLite failures leave
 * through raise() as a DatabaseError, and the lease still returns its statement while the
 * exception unwinds.
 */
#include "database/sqlite/sql_connection.h"

#include "database/sqlite/disk_full.h"
#include "utils/erp_error.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <vector>

namespace erp::detail {

namespace {

// Judged by the first word after leading blanks: "  create table t(a)" is cut to "create t",
// raised to "CREATE T" and matches.
bool isSchemaChange(const QString &sql)
{
    const QString head = sql.trimmed().left(8).toUpper();
    return head.startsWith(QLatin1String("ALTER")) || head.startsWith(QLatin1String("CREATE")) ||
           head.startsWith(QLatin1String("DROP"));
}

} // namespace

// A cached statement is taken out of the cache while leased, so a nested query with the same SQL
// finds none and prepares its own instead of resetting the outer one halfway through its rows.
StatementLease::StatementLease(Connection &connection, const QString &sql) : m_connection(connection), m_sql(sql)
{
    const auto found = connection.statementIndex.constFind(sql);
    if (found != connection.statementIndex.cend()) {
        // Moved out first, as erasing the list node would otherwise finalize the statement. The
        // index entry goes last because `found` supplies the node to erase.
        m_statement = std::move(found.value()->second);
        connection.statements.erase(found.value());
        connection.statementIndex.erase(found);
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    // The persistent flag tells SQLite that the statement will be kept for long and reused many
    // times.
    const int rc = sqlite3_prepare_v3(connection.db, utf8.constData(), static_cast<int>(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        raise(connection.db, rc);
    }
    m_statement.reset(statement);
}

StatementLease::~StatementLease()
{
    // Blank SQL prepares without error to a null statement, which is not cached. After close()
    // there is no cache to return to, and the statement is just finalized with the lease.
    if (!m_statement || !m_connection.db)
        return;
    // The reset ends the statement's read: runScalar() stops at the first row, and an unreset
    // statement would hold its read open while it sat in the cache. Clearing the bindings frees
    // the copied texts and blobs.
    sqlite3_reset(m_statement.get());
    sqlite3_clear_bindings(m_statement.get());
    // The same SQL may be leased twice at once (a query inside a
    // query); keep the first one returned.
    if (m_connection.statementIndex.contains(m_sql))
        return;
    m_connection.statements.emplace_front(m_sql, std::move(m_statement));
    m_connection.statementIndex.insert(m_sql, m_connection.statements.begin());
    while (m_connection.statements.size() > Connection::kStatementCacheSize) {
        // The index entry goes first, since its key is read from the list node that is dropped
        // next.
        m_connection.statementIndex.remove(m_connection.statements.back().first);
        m_connection.statements.pop_back();
    }
}

void StatementLease::requireAccess(Access access) const
{
    if (access == Access::ReadWrite || sqlite3_stmt_readonly(get()))
        return;
    const QString head = m_sql.trimmed().left(6).toUpper();
    if (head == QLatin1String("PRAGMA") && !m_sql.contains(QLatin1Char('=')))
        return;
    throw StateError(QStringLiteral("A write must run inside a transaction: ") + m_sql);
}

void StatementLease::bind(const QVariantList &args)
{
    // SQLite would run a parameter left unbound as NULL without an error, so a wrong count is
    // refused before anything runs.
    const int expected = sqlite3_bind_parameter_count(get());
    if (expected != args.size()) {
        throw ArgumentError(
            QStringLiteral("SQL expects %1 arguments but %2 were given: %3").arg(expected).arg(args.size()).arg(m_sql));
    }
    // SQLite numbers parameters from 1, the list from 0.
    for (int i = 0; i < args.size(); ++i)
        bindValue(m_connection.db, get(), i + 1, args.at(i));
}

void StatementFinalizer::operator()(sqlite3_stmt *statement) const noexcept
{
    sqlite3_finalize(statement);
}

Connection::Connection()
{
    // One counter for the process, atomic as connections may be opened on several threads: ids
    // start at 1 and are not reused after a close.
    static std::atomic<quint64> opened{0};
    id = ++opened;
}

Connection::~Connection()
{
    close();
}

// The cached statements can stay: SQLite prepares them again by itself when the schema has
// changed.
void Connection::forgetSchema() noexcept
{
    columnCache.clear();
    schemaObjectCache.clear();
}

void Connection::close() noexcept
{
    // The index points into the list, so it is emptied first; clearing the list then finalizes the
    // cached statements before the connection closes.
    statementIndex.clear();
    statements.clear();
    forgetSchema();
    if (db) {
        // With the v2 call, a statement still leased out does not make the close fail: SQLite
        // frees the connection once that statement is finalized.
        sqlite3_close_v2(db);
        db = nullptr;
    }
    transactionOpen = false;
}

// Never returns, and callers rely on that. Call it right after the failure, as sqlite3_errmsg()
// describes the connection's latest call.
void raise(sqlite3 *db, int code)
{
    if (DiskFull::isDiskFull(code) && db) {
        // A database in memory has no file name, so there is no folder to report and the plain
        // message below is used.
        const char *file = sqlite3_db_filename(db, "main");
        if (file && *file)
            throw DatabaseError(DiskFull::sentence(DiskFull::folderOf(QString::fromUtf8(file))), code);
    }
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    throw DatabaseError(message, code);
}

void bindValue(sqlite3 *db, sqlite3_stmt *statement, int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    // In Qt 6 a variant holding a null QString is not itself null, so it goes on to the text case
    // and binds as ''.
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
            // SQLITE_TRANSIENT has SQLite copy the bytes, which die at the end of this case. The
            // pointer is never null, so an empty array binds as an empty blob and not as NULL.
            rc = sqlite3_bind_blob64(statement, index, bytes.isEmpty() ? "" : bytes.constData(),
                                     static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        // Other types are stored as the text QVariant makes of them, a QDate for instance in ISO
        // form.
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

// Goes by the type of the value in this row, not the column's declared type, so one column may
// give different types from row to row. Texts and blobs are copied, as SQLite's pointers last only
// until the next step.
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
    // NULL becomes an invalid QVariant, which bindValue() turns back into NULL.
    default:
        return QVariant();
    }
}

namespace {

// Steps `statement` to its end, calling `row` at each row it gives.
template <typename OnRow> void stepThrough(Connection &connection, sqlite3_stmt *statement, OnRow &&row)
{
    // A failure may come after some rows: `row` has already seen those when this throws.
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            raise(connection.db, rc);
        row();
    }
}

} // namespace

Rows runQuery(Connection &connection, const QString &sql, const QVariantList &args, Access access)
{
    StatementLease statement(connection, sql);
    statement.requireAccess(access);
    statement.bind(args);
    Rows rows;
    // Columns in key order, so each row is built by appending at the end of
    // the map (a hinted insert) instead of searching the tree per value.
    // Read after the first step: a cached statement is prepared again there
    // when the schema changed, and "SELECT *" may then name other columns.
    std::vector<std::pair<QString, int>> order;
    stepThrough(connection, statement.get(), [&] {
        // True at the first row only, since each call appends one.
        if (rows.isEmpty()) {
            const int columns = sqlite3_column_count(statement.get());
            order.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c)
                order.emplace_back(QString::fromUtf8(sqlite3_column_name(statement.get(), c)), c);
            // Stable, so equal names keep their select order: "SELECT b, a, b" sorts to a(1),
            // b(0), b(2), and the value of column 2 is the one kept for b.
            std::stable_sort(order.begin(), order.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
        }
        Row row;
        for (const auto &[name, c] : order) {
            // A repeated name keeps its last value, as a plain insert would.
            if (!row.isEmpty() && std::prev(row.cend()).key() == name)
                row.insert(name, columnValue(statement.get(), c));
            else
                row.insert(row.cend(), name, columnValue(statement.get(), c));
        }
        rows.append(std::move(row));
    });
    return rows;
}

// Hands out the raw statement, so no Row is built. The callback must copy what it needs before it
// returns and must not step or reset the statement.
void forEachRow(Connection &connection, const QString &sql, const QVariantList &args,
                const std::function<void(sqlite3_stmt *)> &row)
{
    StatementLease statement(connection, sql);
    statement.requireAccess(Access::ReadOnly);
    statement.bind(args);
    stepThrough(connection, statement.get(), [&] { row(statement.get()); });
}

QVariant runScalar(Connection &connection, const QString &sql, const QVariantList &args, Access access)
{
    StatementLease statement(connection, sql);
    statement.requireAccess(access);
    statement.bind(args);
    const int rc = sqlite3_step(statement.get());
    // One step is enough, as later rows are not wanted. A NULL value and no row at all both come
    // back as an invalid QVariant.
    if (rc == SQLITE_ROW)
        return sqlite3_column_count(statement.get()) > 0 ? columnValue(statement.get(), 0) : QVariant();
    if (rc != SQLITE_DONE)
        raise(connection.db, rc);
    return {};
}

void runStatement(Connection &connection, const QString &sql, const QVariantList &args)
{
    StatementLease statement(connection, sql);
    statement.bind(args);
    // Rows are stepped over and dropped, so that a statement which gives some still runs to its
    // end.
    stepThrough(connection, statement.get(), [] {});
    // Reached only when the statement succeeded; a failed one has thrown above and leaves the
    // caches as they were.
    if (isSchemaChange(sql))
        connection.forgetSchema();
}

} // namespace erp::detail
