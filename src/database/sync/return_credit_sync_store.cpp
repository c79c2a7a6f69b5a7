#include "database/sync/return_credit_sync_store.h"

#include "database/sync/return_sync_store.h"

namespace erp {

void ReturnCreditSyncStore::ensureSchema(SqlExecutor &db)
{
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS return_credit_outbox ("
        "local_allocation_id INTEGER PRIMARY KEY REFERENCES return_credit_allocations(id), endpoint TEXT NOT NULL, "
        "server_user_id INTEGER NOT NULL, local_user_id INTEGER NOT NULL, device_id TEXT NOT NULL, "
        "request_json TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'pending', server_allocation_id INTEGER UNIQUE, "
        "receipt_version TEXT, receipt_json TEXT, message TEXT NOT NULL DEFAULT '')"));
    db.execute(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS return_credit_outbox_frozen BEFORE UPDATE ON return_credit_outbox "
        "WHEN OLD.local_allocation_id IS NOT NEW.local_allocation_id OR OLD.endpoint IS NOT NEW.endpoint "
        "OR OLD.server_user_id IS NOT NEW.server_user_id OR OLD.local_user_id IS NOT NEW.local_user_id "
        "OR OLD.device_id IS NOT NEW.device_id OR OLD.request_json IS NOT NEW.request_json "
        "OR (OLD.status='synced' AND (NEW.status!='synced' "
        "OR OLD.server_allocation_id IS NOT NEW.server_allocation_id "
        "OR OLD.receipt_version IS NOT NEW.receipt_version OR OLD.receipt_json IS NOT NEW.receipt_json)) "
        "BEGIN SELECT RAISE(ABORT, 'Frozen credit request cannot be rebound'); END"));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS return_credit_outbox_no_delete BEFORE DELETE ON "
                              "return_credit_outbox "
                              "BEGIN SELECT RAISE(ABORT, 'Frozen credit request cannot be discarded'); END"));
    ReturnSyncStore::ensureMessageTable(db);
}

} // namespace erp
