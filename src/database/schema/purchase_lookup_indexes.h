#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

// The indexes that page the purchase list by date and find a supplier's
// payments, one purchase bill's payments and its site-fund entries. A new file's supplier_payments is created
// without them, and the purchase list, edits, cancellations and supplier
// ledgers read these for single bills and suppliers.
class PurchaseLookupIndexes {
public:
    // Creates the missing ones on the tables that exist; idempotent.
    static void ensure(SqlExecutor &db);
};

} // namespace erp
