#include "database/returns/return_store.h"
#include "database/schema/migration_steps.h"
#include "database/sync/return_credit_sync_store.h"
#include "database/sync/return_download_store.h"
#include "database/sync/return_sync_store.h"

namespace erp {

void ensureReturnStores(SqlExecutor &db)
{
    ReturnStore::ensureSchema(db);
    ReturnSyncStore::ensureSchema(db);
    ReturnDownloadStore::ensureSchema(db);
    ReturnCreditSyncStore::ensureSchema(db);
}

} // namespace erp
