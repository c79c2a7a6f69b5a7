#pragma once

#include "database/sqlite/sql_executor.h"

#include <utility>

namespace erp {

// Writes with no transaction around them: each statement commits on its own.
// Only Database::writeOutsideTransaction hands one out.
class AutoCommitWrites final : public SqlExecutor {
private:
    friend class Database;
    explicit AutoCommitWrites(std::shared_ptr<detail::Connection> connection) : SqlExecutor(std::move(connection)) {}
};

} // namespace erp
