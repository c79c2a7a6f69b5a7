#include "database/sqlite/database.h"

#include "database/sqlite/sql_connection.h"
#include "utils/erp_error.h"

#include <sqlite3.h>

namespace erp {

std::unique_ptr<Database> Database::open(const QString &path, OpenMode mode)
{
    auto connection = std::make_shared<detail::Connection>();
    const int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY
                                                 : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseError(message + QStringLiteral(" (") + path + QLatin1Char(')'), rc);
    }
    connection->db = db;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    // A larger page cache and memory-mapped reads keep list and report reads
    // over years of rows off the read() path.
    sqlite3_exec(db, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
    return std::unique_ptr<Database>(new Database(std::move(connection), path));
}

Database::Database(std::shared_ptr<detail::Connection> connection, QString path)
    : SqlExecutor(std::move(connection)), m_path(std::move(path))
{
}

Database::~Database()
{
    close();
}

void Database::close()
{
    if (m_connection)
        m_connection->close();
}

bool Database::isOpen() const
{
    return m_connection && m_connection->db;
}

void Database::begin(TransactionMode mode)
{
    auto &conn = connection();
    if (conn.transactionOpen)
        throw StateError(QStringLiteral("A transaction is already open on this database."));
    switch (mode) {
    case TransactionMode::Deferred:
        execute(QStringLiteral("BEGIN DEFERRED"));
        break;
    case TransactionMode::Immediate:
        execute(QStringLiteral("BEGIN IMMEDIATE"));
        break;
    case TransactionMode::Exclusive:
        execute(QStringLiteral("BEGIN EXCLUSIVE"));
        break;
    }
    conn.transactionOpen = true;
}

void Database::commit()
{
    execute(QStringLiteral("COMMIT"));
    connection().transactionOpen = false;
}

void Database::rollbackQuietly() noexcept
{
    if (!isOpen())
        return;
    if (!sqlite3_get_autocommit(m_connection->db))
        sqlite3_exec(m_connection->db, "ROLLBACK", nullptr, nullptr, nullptr);
    // A failed DDL statement may have changed nothing or something; forget.
    m_connection->columnCache.clear();
    m_connection->transactionOpen = false;
}

Transaction::Transaction(Database &database) : SqlExecutor(database.m_connection), m_database(database) {}

} // namespace erp
