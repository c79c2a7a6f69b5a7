/*
 * Steps through one prepared statement and reads its columns in place, without collecting the rows
 * first. The constructor leases the statement from the connection's cache for the life of the
 * object and turns away a write that comes from a plain reader. The caller then binds values and
 * calls next until it answers false; column reads concern the row of the latest true answer. Byte
 * views point into SQLite's memory and end with the next step.
 */
#include "database/sqlite/statement.h"

#include "database/sqlite/sql_executor.h"
#include "utils/erp_error.h"

#include <sqlite3.h>

namespace erp {

Statement::Statement(const SqlReader &reader, const QString &sql)
    : Statement(reader.connection(), sql, detail::Access::ReadOnly)
{}

// Chosen for a non-const SqlExecutor; a const one, or one held as a SqlReader, takes the overload
// above and may only read.
Statement::Statement(SqlExecutor &writer, const QString &sql)
    : Statement(writer.connection(), sql, detail::Access::ReadWrite)
{}

Statement::Statement(detail::Connection &connection, const QString &sql, detail::Access access)
    : m_connection(connection), m_lease(connection, sql)
{
    // Checked before the first step, so a refused write has changed nothing. The lease is already
    // built when this throws, so its destructor still runs.
    if (access == detail::Access::ReadOnly && !sqlite3_stmt_readonly(handle()))
        throw StateError(QStringLiteral("A write must run inside a transaction: ") + sql);
}

void Statement::bind(int index, const QVariant &value)
{
    detail::bindValue(m_connection.db, handle(), index, value);
}

// Spares wrapping the number in a QVariant. SQLite counts places from 1, though columns from 0,
// and refuses a bind once stepping has begun.
void Statement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(handle(), index, value);
    if (rc != SQLITE_OK)
        detail::raise(m_connection.db, rc);
}

// After false the caller should stop: by default SQLite resets a finished statement on the next
// step and runs it from the start.
bool Statement::next()
{
    const int rc = sqlite3_step(handle());
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        detail::raise(m_connection.db, rc);
    return false;
}

int Statement::columnCount() const
{
    return sqlite3_column_count(handle());
}

// Ask before reading the column as text, since SQLite leaves the type undefined after a
// conversion.
Statement::ColumnType Statement::type(int column) const
{
    switch (sqlite3_column_type(handle(), column)) {
    case SQLITE_INTEGER:
        return ColumnType::Integer;
    case SQLITE_FLOAT:
        return ColumnType::Real;
    case SQLITE_TEXT:
        return ColumnType::Text;
    case SQLITE_BLOB:
        return ColumnType::Blob;
    default:
        return ColumnType::Null;
    }
}

// Strict about the stored kind: text "12" or the real 3.0 gives none, where SQLite's own read
// would convert it.
std::optional<qint64> Statement::integer(int column) const
{
    if (type(column) != ColumnType::Integer)
        return std::nullopt;
    return sqlite3_column_int64(handle(), column);
}

// An integer counts as a number here, so a stored 3 answers 3.0; text and blobs give none.
std::optional<double> Statement::real(int column) const
{
    const ColumnType kind = type(column);
    if (kind != ColumnType::Integer && kind != ColumnType::Real)
        return std::nullopt;
    return sqlite3_column_double(handle(), column);
}

QString Statement::text(int column) const
{
    const QByteArrayView bytes = utf8(column);
    // NULL becomes a null QString, which keeps it apart from empty text.
    return bytes.data() ? QString::fromUtf8(bytes) : QString();
}

QByteArrayView Statement::utf8(int column) const
{
    // Text first, then length: the call may convert the value, and the byte count must be that of
    // the converted form.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(handle(), column));
    if (!bytes)
        return {};
    return QByteArrayView(bytes, sqlite3_column_bytes(handle(), column));
}

QVariant Statement::value(int column) const
{
    return detail::columnValue(handle(), column);
}

Statement::Cell Statement::cell(int column) const
{
    // The column's value is read through its sqlite3_value, which is only
    // ever touched by this statement's own thread.
    sqlite3_value *value = sqlite3_column_value(handle(), column);
    Cell cell;
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        cell.type = ColumnType::Integer;
        cell.integer = sqlite3_value_int64(value);
        // An integer fills both number fields, so a caller after a real need not look at the type
        // first.
        cell.real = double(cell.integer);
        break;
    case SQLITE_FLOAT:
        cell.type = ColumnType::Real;
        cell.real = sqlite3_value_double(value);
        break;
    case SQLITE_TEXT:
        cell.type = ColumnType::Text;
        cell.utf8 =
            QByteArrayView(reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
        break;
    case SQLITE_BLOB:
        // A blob is reported by its type alone; its bytes are not put in the cell.
        cell.type = ColumnType::Blob;
        break;
    default:
        break;
    }
    return cell;
}

} // namespace erp
