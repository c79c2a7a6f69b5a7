#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

// Frozen upload requests of local return credit allocations.
class ReturnCreditSyncStore {
public:
    static void ensureSchema(SqlExecutor &db);
};

} // namespace erp
