/*
 * Opens and closes one SQLite connection and carries the steps behind its transactions, delayed
 * log syncs and online backups. The templates in the header drive the private steps in a fixed
 * order: begin(), the body, beforeCommit(), commit(), with rollbackQuietly() on any exception
 * after begin(). The connection's transactionOpen flag is shared by these steps and by
 * refuseInsideTransaction(), which keeps backups and auto-commit writes out of an open
 * transaction. SQLite failures mostly surface as DatabaseError, calls made at the wrong time as
 * StateError.
 */
#include "database/sqlite/database.h"

#include "database/sqlite/disk_full.h"
#include "database/sqlite/sql_connection.h"
#include "platform/durable_files.h"
#include "platform/private_files.h"
#include "utils/erp_error.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace erp {

namespace {

// SQLite keeps memory statistics that no code here reads, behind one lock
// of the whole process that every allocation takes: connections opened at
// once by worker threads queued on it (five took 60 ms to open instead of
// 8). Turned off before SQLite's first use; later it refuses, harmlessly.
void configureSqliteOnce()
{
    // A static local is initialised once even when several threads open their first connection
    // together.
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)configured;
}

} // namespace

std::unique_ptr<Database> Database::open(const QString &path, OpenMode mode)
{
    configureSqliteOnce();
    auto connection = std::make_shared<detail::Connection>();
    const int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX
                      : mode == OpenMode::OneThreadReadOnly
                          ? SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX
                          : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails; its message must be copied
        // before the handle is closed. Without a handle only the code's general text is left.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseError(message + QStringLiteral(" (") + path + QLatin1Char(')'), rc);
    }
    connection->db = db;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    // A larger page cache keeps list and report reads over years of rows
    // fast. No memory map: it made the whole file resident for no measured
    // gain.
    sqlite3_exec(db, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
    return std::unique_ptr<Database>(new Database(std::move(connection), path));
}

Database::Database(std::shared_ptr<detail::Connection> connection, QString path)
    : SqlReader(std::move(connection)), m_path(std::move(path))
{}

Database::~Database()
{
    close();
}

void Database::close()
{
    // The copying connection goes first, so this one closes last and takes
    // what is left of the log into the file.
    if (m_checkpointer) {
        // Detaching needs the live handle, so it comes before the connection closes and before the
        // checkpointer is destroyed.
        if (isOpen())
            detail::WalCheckpointer::detach(m_connection->db);
        m_checkpointer.reset();
    }
    if (m_connection)
        m_connection->close();
}

bool Database::checkpointInBackground(int pages)
{
    // A second call keeps the running checkpointer and ignores the new page count.
    if (m_checkpointer)
        return true;
    if (!isOpen())
        return false;
    if (!inWalMode())
        return false;
    try {
        m_checkpointer = std::make_unique<detail::WalCheckpointer>(m_path, pages);
    } catch (const DatabaseError &) {
        return false;
    }
    m_checkpointer->attach(m_connection->db);
    return true;
}

bool Database::inWalMode() const
{
    return isOpen() && scalar(QStringLiteral("PRAGMA journal_mode"))
                               .toString()
                               .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

int Database::syncLevel() const
{
    return scalar(QStringLiteral("PRAGMA synchronous")).toInt();
}

void Database::setSyncLevel(int level) noexcept
{
    if (!isOpen())
        return;
    // The result is dropped because transactionSyncedLater() restores the level from a destructor,
    // possibly while an exception is passing through.
    const QByteArray sql = "PRAGMA synchronous = " + QByteArray::number(level);
    sqlite3_exec(m_connection->db, sql.constData(), nullptr, nullptr, nullptr);
}

std::function<void()> Database::logSync() const
{
    if (!inWalMode())
        return [] {};
    // The lambda holds the log's path by value and not this object, so it can run on another
    // thread or after the Database is gone.
    return [log = m_path + QStringLiteral("-wal")] {
        // Without its log the file was closed, and closing synced everything.
        if (!DurableFiles::syncFile(log) && QFileInfo::exists(log))
            throw DatabaseError(QStringLiteral("The write-ahead log could not be synced to the disk (") + log +
                                    QLatin1Char(')'),
                                SQLITE_IOERR_FSYNC);
    };
}

std::optional<detail::WalCheckpointer::Progress> Database::backgroundCheckpoints() const
{
    if (!m_checkpointer)
        return std::nullopt;
    return m_checkpointer->progress();
}

bool Database::isOpen() const
{
    return m_connection && m_connection->db;
}

void Database::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(connection().db, milliseconds);
}

QVariantList Database::changeStamp() const
{
    detail::Connection &conn = connection();
    // The connection's id tells a reopened connection from the earlier one, since the change count
    // starts again from 0 with a new handle.
    return {conn.id, qint64(sqlite3_total_changes64(conn.db)), scalar(QStringLiteral("PRAGMA data_version"))};
}

void Database::interrupt()
{
    if (isOpen())
        sqlite3_interrupt(m_connection->db);
}

void Database::begin(TransactionMode mode)
{
    auto &conn = connection();
    // transaction() calls begin() before its try block, so this refusal does not by itself roll
    // back the outer transaction.
    if (conn.transactionOpen)
        throw StateError(QStringLiteral("A transaction is already open on this database."));
    // Deferred takes no lock until a statement needs one. Immediate takes the write lock here, so
    // a busy file fails before the body has run.
    switch (mode) {
    case TransactionMode::Deferred:
        detail::runStatement(conn, QStringLiteral("BEGIN DEFERRED"), {});
        break;
    case TransactionMode::Immediate:
        detail::runStatement(conn, QStringLiteral("BEGIN IMMEDIATE"), {});
        break;
    case TransactionMode::Exclusive:
        detail::runStatement(conn, QStringLiteral("BEGIN EXCLUSIVE"), {});
        break;
    }
    // Set only after BEGIN succeeded; a busy failure leaves the flag clear and the next attempt
    // possible.
    conn.transactionOpen = true;
    m_changesAtBegin = sqlite3_total_changes64(conn.db);
}

void Database::setBeforeCommit(std::function<void(Transaction &)> step)
{
    m_beforeCommit = std::move(step);
}

void Database::beforeCommit(Transaction &txn)
{
    // The count never falls, not even on rollback, so it is compared with the one taken at BEGIN:
    // 120 then 123 runs the step, 120 then 120 skips it.
    if (m_beforeCommit && sqlite3_total_changes64(connection().db) != m_changesAtBegin)
        m_beforeCommit(txn);
}

void Database::commit()
{
    auto &conn = connection();
    detail::runStatement(conn, QStringLiteral("COMMIT"), {});
    // Reached only when COMMIT succeeded; if it throws, transaction() still rolls back.
    conn.transactionOpen = false;
}

void Database::rollbackQuietly() noexcept
{
    if (!isOpen())
        return;
    // SQLite rolls back by itself on some errors, such as a full disk, and a second ROLLBACK would
    // then fail.
    if (!sqlite3_get_autocommit(m_connection->db))
        sqlite3_exec(m_connection->db, "ROLLBACK", nullptr, nullptr, nullptr);
    // A failed DDL statement may have changed nothing or something; forget.
    m_connection->forgetSchema();
    m_connection->transactionOpen = false;
}

void Database::refuseInsideTransaction() const
{
    // The flag knows transactions started by begin(); SQLite's autocommit state also reveals one
    // opened by a plain BEGIN statement.
    if (connection().transactionOpen || !sqlite3_get_autocommit(connection().db))
        throw StateError(QStringLiteral("A database transaction is still open. Try again shortly."));
}

namespace {

struct SqliteCloser {
    void operator()(sqlite3 *db) const noexcept { sqlite3_close_v2(db); }
};

} // namespace

void Database::backupTo(const QString &path, BackupTarget target) const
{
    // Copying inside a transaction would take rows that may still be rolled back.
    refuseInsideTransaction();
    sqlite3 *from = connection().db;

    sqlite3 *raw = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owned before the result is checked, so every throw below closes the target, a failed open
    // included.
    std::unique_ptr<sqlite3, SqliteCloser> to(raw);
    if (rc != SQLITE_OK) {
        const QString message = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc));
        throw DatabaseError(message + QStringLiteral(" (") + path + QLatin1Char(')'), rc);
    }
    // Before the first page: SQLite gives the copy's journal the copy's mode.
    PrivateFiles::restrictFile(path);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 5000);

    sqlite3_backup *backup = sqlite3_backup_init(raw, "main", from, "main");
    if (!backup)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(raw)), sqlite3_extended_errcode(raw));
    int busyRetries = 0;
    do {
        // -1 copies all remaining pages in one step, so no other connection's write can fall
        // between two parts of the copy.
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // Up to 100 pauses of 50 ms, 5 s of sleep in all; the 101st busy answer leaves the
            // loop and is reported below.
            if (++busyRetries > 100)
                break;
            sqlite3_sleep(50);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Must run however the loop ended: it frees the backup and rolls the target back if the copy
    // is incomplete. Hence the errors are judged only afterwards.
    const int finished = sqlite3_backup_finish(backup);
    if (DiskFull::isDiskFull(rc) || DiskFull::isDiskFull(finished))
        throw DatabaseError(DiskFull::sentence(DiskFull::folderOf(path)), SQLITE_FULL);
    if (rc != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(" (") + path + QLatin1Char(')'), rc);
    if (finished != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(raw)), finished);
    if (target == BackupTarget::StandaloneFile) {
        rc = sqlite3_exec(raw, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        if (DiskFull::isDiskFull(rc))
            throw DatabaseError(DiskFull::sentence(DiskFull::folderOf(path)), rc);
        if (rc != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(raw)), rc);
    }

    // Plain sqlite3_close reports a failure that sqlite3_close_v2 would put off. release() keeps
    // the deleter from closing the handle a second time.
    rc = sqlite3_close(to.release());
    if (DiskFull::isDiskFull(rc))
        throw DatabaseError(DiskFull::sentence(DiskFull::folderOf(path)), rc);
    if (rc != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(" (") + path + QLatin1Char(')'), rc);
}

} // namespace erp
