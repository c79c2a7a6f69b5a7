#include "database/schema/migration_steps.h"
#include "database/schema/return_schema.h"

namespace erp {

void ensureReturnStores(SqlExecutor &db)
{
    ReturnSchema::ensure(db);
}

void migrateSaleHistoryIndex(SqlExecutor &db)
{
    ReturnSchema::ensureSaleHistoryIndex(db);
}

} // namespace erp
