#pragma once

#include "database/sqlite/sql_reader.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <list>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The raw SQLite level under Database, Transaction and Statement; only the
// handle's own sources use what is declared here.
namespace erp::detail {

struct StatementFinalizer {
    void operator()(sqlite3_stmt *statement) const noexcept;
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The raw connection shared by a Database and its transactions, with a small
// cache of prepared statements and of table columns.
struct Connection {
    sqlite3 *db = nullptr;
    bool transactionOpen = false;
    // Never reused within the process, unlike the address of a closed handle.
    quint64 id = 0;

    // Prepared statements, most recently used first, found by SQL text
    // through the hash.
    using StatementList = std::list<std::pair<QString, StatementPtr>>;
    StatementList statements;
    QHash<QString, StatementList::iterator> statementIndex;
    static constexpr std::size_t kStatementCacheSize = 96;

    // What the schema looked like when last asked; forgotten on any change.
    QHash<QString, QSet<QString>> columnCache;
    QHash<QString, bool> schemaObjectCache;
    void forgetSchema() noexcept;

    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    void close() noexcept;
};

// Whether a statement may change the file. A statement run through a plain
// reader must not; the check keeps rawQuery from being a way around Transaction.
enum class Access { ReadOnly, ReadWrite };

// A prepared statement borrowed from the connection's cache while it lives,
// reset and given back when it goes: the statements a writer runs every
// bill are prepared once per connection, not once per run.
class StatementLease {
public:
    StatementLease(Connection &connection, const QString &sql);
    ~StatementLease();
    StatementLease(const StatementLease &) = delete;
    StatementLease &operator=(const StatementLease &) = delete;

    sqlite3_stmt *get() const { return m_statement.get(); }

    // A plain reader runs only statements that leave the file as it is. A
    // PRAGMA that only reports (journal_mode, wal_checkpoint) counts as a read.
    void requireAccess(Access access) const;
    void bind(const QVariantList &args);

private:
    Connection &m_connection;
    QString m_sql;
    StatementPtr m_statement;
};

[[noreturn]] void raise(sqlite3 *db, int code);
void bindValue(sqlite3 *db, sqlite3_stmt *statement, int index, const QVariant &value);
// The value with its storage class: integer, real, text, blob or null.
QVariant columnValue(sqlite3_stmt *statement, int column);

Rows runQuery(Connection &connection, const QString &sql, const QVariantList &args, Access access);
// Runs a statement that only reads and hands each row to `row` as it comes,
// for a caller that reads a few columns of very many rows.
void forEachRow(Connection &connection, const QString &sql, const QVariantList &args,
                const std::function<void(sqlite3_stmt *)> &row);
QVariant runScalar(Connection &connection, const QString &sql, const QVariantList &args, Access access);
void runStatement(Connection &connection, const QString &sql, const QVariantList &args);

} // namespace erp::detail
