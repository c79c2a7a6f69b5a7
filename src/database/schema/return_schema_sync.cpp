/*
 * Builds the tables that carry returns and credit allocations to and from a server. An outbox row
 * holds a request for one local record; its triggers keep that request fixed from the start and
 * fix the receipt too once the row is 'synced'. The download maps pair a server id with a local
 * one, and beside them stand messages, issues and a cursor for each stream. The statements use IF
 * NOT EXISTS, so a repeated call keeps the stored rows.
 */
#include "database/schema/return_schema.h"

#include "database/sqlite/sql_executor.h"

namespace erp {

void ReturnSchema::ensureSync(SqlExecutor &db)
{
    createSyncOutbox(db);
    createDownloadTables(db);
    createCreditOutbox(db);
}

// The key joins entity and local_id, so return 7 and allocation 7 can each have a message as long
// as their entity differs. Both outbox builders call this, and the second call finds the table in
// place.
void ReturnSchema::createSyncMessages(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS return_sync_messages (entity TEXT NOT NULL, "
                              "local_id INTEGER NOT NULL, message TEXT NOT NULL, PRIMARY KEY(entity, local_id))"));
}

void ReturnSchema::createSyncOutbox(SqlExecutor &db)
{
    // server_return_id may stay NULL until the server's id is known: SQLite lets a UNIQUE column
    // hold many NULLs, so waiting rows do not collide.
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS return_sync_outbox ("
        "local_return_id INTEGER PRIMARY KEY REFERENCES document_returns(id), endpoint TEXT NOT NULL, "
        "server_user_id INTEGER NOT NULL, local_user_id INTEGER NOT NULL, device_id TEXT NOT NULL, "
        "request_json TEXT NOT NULL, "
        "status TEXT NOT NULL DEFAULT 'pending' CHECK(status IN ('pending','synced','review')), "
        "server_return_id INTEGER UNIQUE, receipt_version TEXT, receipt_json TEXT, message TEXT NOT NULL DEFAULT '')"));
    // A pending row can take status 'synced', server_return_id 42 and its receipt in one update,
    // since OLD.status is still 'pending'; a later move to 'review' or to another id aborts. The
    // message column stays free throughout. IS NOT also catches a change from or to NULL, which !=
    // would miss.
    db.execute(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS return_outbox_frozen BEFORE UPDATE ON return_sync_outbox "
        "WHEN OLD.local_return_id IS NOT NEW.local_return_id OR OLD.endpoint IS NOT NEW.endpoint "
        "OR OLD.server_user_id IS NOT NEW.server_user_id OR OLD.local_user_id IS NOT NEW.local_user_id "
        "OR OLD.device_id IS NOT NEW.device_id OR OLD.request_json IS NOT NEW.request_json "
        "OR (OLD.status='synced' AND (NEW.status IS NOT 'synced' "
        "OR OLD.server_return_id IS NOT NEW.server_return_id OR OLD.receipt_version IS NOT NEW.receipt_version "
        "OR OLD.receipt_json IS NOT NEW.receipt_json)) "
        "BEGIN SELECT RAISE(ABORT, 'Frozen return requests and receipts cannot be rebound'); END"));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS return_outbox_no_delete BEFORE DELETE ON "
                              "return_sync_outbox "
                              "BEGIN SELECT RAISE(ABORT, 'Frozen return requests cannot be discarded'); END"));
    createSyncMessages(db);
}

void ReturnSchema::createDownloadTables(SqlExecutor &db)
{
    // The primary key and the UNIQUE column make the pairing one to one: a server return cannot be
    // mapped twice, nor can two server returns share a local note.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS return_download_map (server_return_id INTEGER PRIMARY KEY, "
                              "local_return_id INTEGER NOT NULL UNIQUE, receipt_version TEXT NOT NULL, "
                              "receipt_json TEXT NOT NULL)"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS return_download_issues (kind TEXT NOT NULL, "
                              "server_id INTEGER NOT NULL, message TEXT NOT NULL, PRIMARY KEY(kind, server_id))"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS return_download_state (stream TEXT PRIMARY KEY, "
                              "cursor INTEGER NOT NULL DEFAULT 0)"));
    // Downloaded returns find the local bill and party by their server ids.
    if (db.tableExists(QStringLiteral("offline_sync_queue"))) {
        // The queue table is not created here, and CREATE INDEX fails on a table that does not
        // exist.
        db.execute(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_offline_sync_server ON offline_sync_queue(entity, server_id)"));
    }
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS return_credit_download_map ("
                              "server_allocation_id INTEGER PRIMARY KEY, local_allocation_id INTEGER NOT NULL UNIQUE, "
                              "receipt_version TEXT NOT NULL, receipt_json TEXT NOT NULL)"));
}

void ReturnSchema::createCreditOutbox(SqlExecutor &db)
{
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS return_credit_outbox ("
        "local_allocation_id INTEGER PRIMARY KEY REFERENCES return_credit_allocations(id), endpoint TEXT NOT NULL, "
        "server_user_id INTEGER NOT NULL, local_user_id INTEGER NOT NULL, device_id TEXT NOT NULL, "
        "request_json TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'pending', server_allocation_id INTEGER UNIQUE, "
        "receipt_version TEXT, receipt_json TEXT, message TEXT NOT NULL DEFAULT '')"));
    // Follows the same rules as return_outbox_frozen. status has no CHECK list in this table, so
    // the freeze hangs on the exact word 'synced'; a plain != is enough for the new status because
    // the column is NOT NULL.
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
    createSyncMessages(db);
}

} // namespace erp
