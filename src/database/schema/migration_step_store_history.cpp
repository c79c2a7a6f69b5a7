/*
 * Hands the creation of the history tables to StoreTableSchema in one call.
 */
#include "database/schema/migration_steps.h"
#include "database/schema/store_table_schema.h"

namespace erp {

void migrateStoreHistoryTables(SqlExecutor &db)
{
    StoreTableSchema::createHistoryTables(db);
}

} // namespace erp
