#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

// The indexes that find one sales bill's receipts, lines, sold serials and
// the job card it was invoiced from.
// Receipts, cancellations, advances and returns read these for a single bill;
// without them each read walks every row of years of documents.
class SalesLookupIndexes {
public:
    // Creates the missing ones on the tables that exist; idempotent.
    static void ensure(SqlExecutor &db);
};

} // namespace erp
