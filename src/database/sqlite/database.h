#pragma once

#include "database/sqlite/auto_commit_writes.h"
#include "database/sqlite/sql_reader.h"
#include "database/sqlite/transaction.h"
#include "database/sqlite/wal_checkpointer.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace erp {

// One open SQLite connection. Owned by DatabaseHelper for the live file; the
// validator and tests open their own. It reads; it writes only through the
// Transaction its transaction() hands to a body, or through the one deliberate
// way around that, writeOutsideTransaction().
class Database final : public SqlReader {
public:
    // OneThreadReadOnly: read-only, and only ever used by the thread that
    // opened it, so SQLite skips its lock around every call (a worker's own
    // connection walking whole tables).
    enum class OpenMode { ReadWrite, ReadOnly, OneThreadReadOnly };
    enum class TransactionMode { Deferred, Immediate, Exclusive };
    enum class BackupTarget {
        // A file of its own (backup, pending or rollback copy): left in rollback
        // journal mode, so it never depends on a WAL file beside it.
        StandaloneFile,
        // The live database being written in place: its own mode is kept.
        LiveFile,
    };

    // ReadWrite creates the file when it is missing; ReadOnly never writes.
    static std::unique_ptr<Database> open(const QString &path, OpenMode mode = OpenMode::ReadWrite);
    ~Database() override;

    void close();
    bool isOpen() const;
    const QString &path() const { return m_path; }
    // How long a statement waits for another connection's lock before it
    // fails as busy (5 s from open).
    void setBusyTimeout(int milliseconds);
    // Moves whenever the file's rows may have changed: a write of this
    // connection (counted by SQLite) or a commit of any other (the file's
    // data version), or another connection behind this object. Two equal
    // stamps mean nothing was written in between, so a screen need not read
    // again what it read under the first.
    QVariantList changeStamp() const;
    // Makes the statement running on this connection stop and fail as
    // interrupted; the one call that may come from another thread.
    void interrupt();

    // From here on the write-ahead log is copied into the file by a thread
    // of its own once it holds `pages` pages, never inside a commit of this
    // connection. Until close(). False, with SQLite's own copy inside
    // commits left on, when the file is not in WAL mode or the second
    // connection cannot open.
    bool checkpointInBackground(int pages = 1000);
    // The background copies asked for and done; nullopt without them.
    std::optional<detail::WalCheckpointer::Progress> backgroundCheckpoints() const;

    // Runs body(Transaction&) inside BEGIN ... COMMIT; any exception rolls
    // everything back and passes on. Transactions do not nest.
    template <typename Body>
    auto transaction(Body &&body, TransactionMode mode = TransactionMode::Immediate)
        -> std::invoke_result_t<Body, Transaction &>;

    // Runs body(Transaction&) like transaction(), but in a file in WAL mode
    // the commit returns once it is written to the log, before the disk has
    // it: the caller must run logSync() (on any thread) before anything
    // outside the file depends on the commit. For a writer on the window's
    // thread whose sync would freeze it; elsewhere this is transaction().
    template <typename Body> auto transactionSyncedLater(Body &&body) -> std::invoke_result_t<Body, Transaction &>;
    // Waits, on any thread, until every commit written to the file's log so
    // far is on the disk; throws DatabaseError when the system says the sync
    // failed. Does nothing outside WAL mode.
    std::function<void()> logSync() const;

    // Runs body(AutoCommitWrites&) with no transaction: every statement commits
    // on its own, and a later failure leaves the earlier ones in place. Only
    // for writes that must not share one (a password change that stands even
    // when its audit row fails) and for statements SQLite refuses inside one
    // (journal mode, VACUUM). Refused while a transaction is open.
    template <typename Body>
    auto writeOutsideTransaction(Body &&body) -> std::invoke_result_t<Body, AutoCommitWrites &>;

    // Copies the whole database into the file at path with SQLite's online
    // backup. It reads through this connection, so committed pages that still
    // sit in a WAL are part of the copy, and writes the target in one
    // transaction of its own, so a failure leaves the target as it was.
    // Refused while a transaction is open (its rows may still roll back).
    void backupTo(const QString &path, BackupTarget target = BackupTarget::StandaloneFile) const;

    // Runs inside every transaction of this connection that wrote a row,
    // after its body and before COMMIT, so figures the file keeps from those
    // rows are written in the same transaction. A failure rolls it all back.
    void setBeforeCommit(std::function<void(Transaction &)> step);

private:
    Database(std::shared_ptr<detail::Connection> connection, QString path);
    void begin(TransactionMode mode);
    void commit();
    void beforeCommit(Transaction &txn);
    void rollbackQuietly() noexcept;
    void refuseInsideTransaction() const;
    bool inWalMode() const;
    int syncLevel() const;
    void setSyncLevel(int level) noexcept;
    QString m_path;
    std::unique_ptr<detail::WalCheckpointer> m_checkpointer;
    std::function<void(Transaction &)> m_beforeCommit;
    qint64 m_changesAtBegin = 0;
};

template <typename Body>
auto Database::transaction(Body &&body, TransactionMode mode) -> std::invoke_result_t<Body, Transaction &>
{
    using Result = std::invoke_result_t<Body, Transaction &>;
    begin(mode);
    Transaction txn(m_connection);
    try {
        if constexpr (std::is_void_v<Result>) {
            body(txn);
            beforeCommit(txn);
            commit();
        } else {
            Result result = body(txn);
            beforeCommit(txn);
            commit();
            return result;
        }
    } catch (...) {
        rollbackQuietly();
        throw;
    }
}

template <typename Body> auto Database::transactionSyncedLater(Body &&body) -> std::invoke_result_t<Body, Transaction &>
{
    if (!inWalMode())
        return transaction(std::forward<Body>(body));
    // NORMAL leaves the log's sync out of the commit; safety against a torn
    // file stays as in FULL, only the last commits wait for logSync().
    const int previous = syncLevel();
    setSyncLevel(1);
    struct Restore {
        Database &db;
        int level;
        ~Restore() { db.setSyncLevel(level); }
    } restore{*this, previous};
    return transaction(std::forward<Body>(body));
}

template <typename Body>
auto Database::writeOutsideTransaction(Body &&body) -> std::invoke_result_t<Body, AutoCommitWrites &>
{
    refuseInsideTransaction();
    AutoCommitWrites writes(m_connection);
    return body(writes);
}

} // namespace erp
