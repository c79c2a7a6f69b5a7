#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <list>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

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

    // Prepared statements by SQL text, most recently used first.
    std::list<std::pair<QString, StatementPtr>> statements;
    static constexpr std::size_t kStatementCacheSize = 96;

    QHash<QString, QSet<QString>> columnCache;

    ~Connection();
    void close() noexcept;
};

} // namespace erp::detail
