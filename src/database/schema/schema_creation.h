#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

// Lays out a new, empty file in the current schema, inside the caller's
// transaction.
class SchemaCreation {
public:
    static void createDB(SqlExecutor &db, int version);
};

} // namespace erp
