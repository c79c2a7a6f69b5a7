#pragma once

#include "database/sqlite/sql_executor.h"

#include <utility>

namespace erp {

// An open transaction on a Database, handed to the body of
// Database::transaction. Operations that must run inside a caller's
// transaction take this type; it is the usual way to write.
class Transaction final : public SqlExecutor {
private:
    friend class Database;
    explicit Transaction(std::shared_ptr<detail::Connection> connection) : SqlExecutor(std::move(connection)) {}
};

} // namespace erp
