/*
 * Passes the return stores to ReturnSchema, and the index step to both ReturnSchema and
 * CoreSchema, since each owns one of the two indexes.
 */
#include "database/schema/core_schema.h"
#include "database/schema/migration_steps.h"
#include "database/schema/return_schema.h"

namespace erp {

void ensureReturnStores(SqlExecutor &db)
{
    ReturnSchema::ensure(db);
}

void migrateReportSumIndexes(SqlExecutor &db)
{
    ReturnSchema::ensureSaleHistoryIndex(db);
    CoreSchema::ensureSupplierPaymentBillIndex(db);
}

} // namespace erp
