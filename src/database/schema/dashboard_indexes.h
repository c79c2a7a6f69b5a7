#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

class Database;

// The indexes the dashboard's queries rely on.
class DashboardIndexes {
public:
    // Creates the missing ones (on tables that exist); idempotent.
    static void ensureDashboardIndexes(SqlExecutor &db);
    // The same when any is missing. A file that cannot be written (read-only,
    // busy) still answers every figure, only more slowly; the next call tries
    // again.
    static void ensureOnce(Database &db);
};

} // namespace erp
