#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

// Indexes that merges and server product aliases read: the product of every
// document line and return line, and the outbox row of a server id. Without
// them each check would walk every line of the file.
class ProductIdentityIndexes {
public:
    // Creates the missing ones on the tables that exist. Safe to repeat.
    static void ensure(SqlExecutor &db);
};

} // namespace erp
