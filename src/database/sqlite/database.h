#pragma once

#include "database/sqlite/sql_executor.h"

#include <exception>
#include <memory>
#include <type_traits>

namespace erp {

class Transaction;

// One open SQLite connection. Owned by DatabaseHelper for the live file; the
// validator and tests open their own.
class Database : public SqlExecutor {
public:
    enum class OpenMode { ReadWrite, ReadOnly };
    enum class TransactionMode { Deferred, Immediate, Exclusive };

    // ReadWrite creates the file when it is missing; ReadOnly never writes.
    static std::unique_ptr<Database> open(const QString &path, OpenMode mode = OpenMode::ReadWrite);
    ~Database() override;

    void close();
    bool isOpen() const;
    const QString &path() const { return m_path; }

    // Runs body(Transaction&) inside BEGIN ... COMMIT; any exception rolls
    // everything back and passes on. Transactions do not nest.
    template <typename Body>
    auto transaction(Body &&body, TransactionMode mode = TransactionMode::Immediate)
        -> std::invoke_result_t<Body, Transaction &>;

private:
    friend class Transaction;
    Database(std::shared_ptr<detail::Connection> connection, QString path);
    void begin(TransactionMode mode);
    void commit();
    void rollbackQuietly() noexcept;
    QString m_path;
};

// An open transaction on a Database. Operations that must run inside a
// caller's transaction take this type.
class Transaction : public SqlExecutor {
public:
    Database &database() const { return m_database; }

private:
    friend class Database;
    explicit Transaction(Database &database);
    Database &m_database;
};

template <typename Body>
auto Database::transaction(Body &&body, TransactionMode mode) -> std::invoke_result_t<Body, Transaction &>
{
    using Result = std::invoke_result_t<Body, Transaction &>;
    begin(mode);
    Transaction txn(*this);
    try {
        if constexpr (std::is_void_v<Result>) {
            body(txn);
            commit();
        } else {
            Result result = body(txn);
            commit();
            return result;
        }
    } catch (...) {
        rollbackQuietly();
        throw;
    }
}

} // namespace erp
