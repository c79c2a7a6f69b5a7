/*
 * Creates the side tables of the offline sync and the triggers that guard or maintain them. The
 * rules live in the database as keys and triggers, so they act on a write whichever code issues
 * it. Each method can run again on a database that already has its objects. Where a method also
 * copies or counts existing rows, the order is tables first, then those rows, then the triggers
 * that keep the result current from there on.
 */
#include "database/schema/offline_sync_schema.h"

#include "database/sqlite/sql_executor.h"

namespace erp {

namespace {

// Builds one direction of a two-way mirror as an upsert on (year_month, branch). The final WHERE
// is what ends the echo between the two tables: when a target goes from 500 to 600, the other side
// is set to 600, its own trigger writes 600 back, finds the value already there and changes
// nothing. Without that test each side would keep rewriting the other as far as SQLite lets
// triggers nest.
QString mirrorTrigger(const char *name, const char *op, const char *from, const char *to)
{
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 BEGIN "
                          "INSERT INTO %4 (year_month, branch, sales_target) "
                          "VALUES (NEW.year_month, NEW.branch, NEW.sales_target) "
                          "ON CONFLICT(year_month, branch) DO UPDATE SET sales_target = excluded.sales_target "
                          "WHERE %4.sales_target IS NOT excluded.sales_target; END")
        .arg(QString::fromLatin1(name), QString::fromLatin1(op), QString::fromLatin1(from), QString::fromLatin1(to));
}

} // namespace

void OfflineSyncSchema::createDocumentItemTable(SqlExecutor &db)
{
    // Both keys start with the entity because sales and purchases number their rows separately:
    // sale 5 and purchase 5 may each hold an item 1. Together the keys make the pairing one to
    // one, as a local item has one server item and a server item cannot be claimed by two local
    // ones.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS offline_document_items ("
                              "entity TEXT NOT NULL CHECK(entity IN ('sale', 'purchase')), "
                              "parent_local_id INTEGER NOT NULL, "
                              "item_local_id INTEGER NOT NULL, "
                              "parent_server_id INTEGER NOT NULL, "
                              "item_server_id INTEGER NOT NULL, "
                              "source_version TEXT NOT NULL, "
                              "download_proof TEXT NOT NULL, "
                              "local_hash TEXT NOT NULL, "
                              "PRIMARY KEY(entity, parent_local_id, item_local_id), "
                              "UNIQUE(entity, parent_server_id, item_server_id))"));
}

void OfflineSyncSchema::createReceiptNumberTable(SqlExecutor &db)
{
    // The primary key and the UNIQUE column allow a payment on either side to appear in one pair
    // only.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS offline_receipt_numbers ("
                              "local_payment_id INTEGER PRIMARY KEY, "
                              "server_payment_id INTEGER NOT NULL UNIQUE, "
                              "local_number TEXT NOT NULL, "
                              "server_number TEXT NOT NULL)"));
    // ABORT undoes the whole statement that hit the trigger and raises an error, so an update
    // touching several pairs changes none of them.
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS receipt_number_identity_frozen "
                              "BEFORE UPDATE ON offline_receipt_numbers BEGIN "
                              "SELECT RAISE(ABORT, 'Receipt number identity cannot be rewritten'); END"));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS receipt_number_identity_retained "
                              "BEFORE DELETE ON offline_receipt_numbers BEGIN "
                              "SELECT RAISE(ABORT, 'Receipt number identity cannot be discarded'); END"));
}

void OfflineSyncSchema::createJobWorkStageTable(SqlExecutor &db)
{
    // A job has at most one stage row, while several jobs may name the same invoice.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS offline_job_work_stage ("
                              "job_local_id INTEGER PRIMARY KEY, "
                              "invoice_local_id INTEGER NOT NULL, "
                              "source_hash TEXT NOT NULL)"));
}

void OfflineSyncSchema::createDashboardTargetTables(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS dashboard_monthly_targets ("
                              "year_month TEXT NOT NULL, "
                              "branch TEXT NOT NULL, "
                              "sales_target REAL NOT NULL DEFAULT 0, "
                              "PRIMARY KEY (year_month, branch))"));
    // Rows get an integer id of their own here, since the targets table is keyed by text alone,
    // and AUTOINCREMENT keeps the id of a deleted row from being given out again. The UNIQUE pair
    // is also what the ON CONFLICT clause of the mirror triggers needs to match.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS dashboard_target_sync ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "year_month TEXT NOT NULL, "
                              "branch TEXT NOT NULL, "
                              "sales_target REAL NOT NULL DEFAULT 0, "
                              "UNIQUE(year_month, branch))"));
    // Brings over targets that were stored before the triggers existed. A pair already present is
    // skipped and keeps its value, so repeating this on each run does not overwrite anything.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO dashboard_target_sync (year_month, branch, sales_target) "
                              "SELECT year_month, branch, sales_target FROM dashboard_monthly_targets"));
    db.execute(mirrorTrigger("dashboard_target_source_insert", "INSERT", "dashboard_monthly_targets",
                             "dashboard_target_sync"));
    db.execute(mirrorTrigger("dashboard_target_source_update", "UPDATE", "dashboard_monthly_targets",
                             "dashboard_target_sync"));
    // The way back: a value written to the synchronised copy reaches the table keyed by month and
    // branch.
    db.execute(mirrorTrigger("dashboard_target_projection_insert", "INSERT", "dashboard_target_sync",
                             "dashboard_monthly_targets"));
    db.execute(mirrorTrigger("dashboard_target_projection_update", "UPDATE", "dashboard_target_sync",
                             "dashboard_monthly_targets"));
}

void OfflineSyncSchema::createLoanIdentityHistory(SqlExecutor &db)
{
    // The key lets a server id be retired once, while several retired ids may point to the same
    // canonical one.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS loan_identity_history ("
                              "retired_server_id INTEGER PRIMARY KEY, "
                              "canonical_server_id INTEGER NOT NULL, "
                              "local_id INTEGER NOT NULL, "
                              "original_row TEXT NOT NULL, "
                              "original_queue TEXT NOT NULL, "
                              "evidence_hash TEXT NOT NULL, "
                              "applied_at TEXT NOT NULL)"));
    // Yields loan_identity_history_update and loan_identity_history_delete; inserts stay open so
    // that new merges can be added.
    for (const char *event : {"UPDATE", "DELETE"}) {
        db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS loan_identity_history_%1 BEFORE %2 ON "
                                  "loan_identity_history BEGIN SELECT RAISE(ABORT, "
                                  "'Loan identity history is immutable'); END")
                       .arg(QString::fromLatin1(event).toLower(), QLatin1String(event)));
    }
}

void OfflineSyncSchema::ensureStatusTally(SqlExecutor &db)
{
    // The count and the triggers both refer to the queue, so without it there is nothing to do
    // yet.
    if (!db.tableExists(QStringLiteral("offline_sync_queue")))
        return;
    // Counting happens only when the table is new; afterwards the triggers carry the numbers.
    // Three pending rows and one in review give the rows pending 3 and review 1. Rows without a
    // status are left out, as the tally's key refuses NULL.
    if (!db.tableExists(QStringLiteral("offline_sync_status_tally"))) {
        db.execute(QStringLiteral("CREATE TABLE offline_sync_status_tally (status TEXT PRIMARY KEY NOT NULL, "
                                  "n INTEGER NOT NULL)"));
        db.execute(QStringLiteral("INSERT INTO offline_sync_status_tally (status, n) SELECT status, COUNT(*) FROM "
                                  "offline_sync_queue WHERE status IS NOT NULL GROUP BY status"));
    }
    // An upsert into the queue fires the update trigger on its update path;
    // INSERT OR IGNORE that ignores fires nothing.
    const QString up = QStringLiteral("INSERT INTO offline_sync_status_tally (status, n) VALUES (new.status, 1) "
                                      "ON CONFLICT(status) DO UPDATE SET n = n + 1; ");
    // A NULL old status matches no row here, so nothing is subtracted for it. A status whose last
    // row goes away stays in the tally with n = 0.
    const QString down = QStringLiteral("UPDATE offline_sync_status_tally SET n = n - 1 WHERE status = old.status; ");
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS offline_sync_tally_insert AFTER INSERT ON "
                              "offline_sync_queue WHEN new.status IS NOT NULL BEGIN %1END")
                   .arg(up));
    // Takes one from the old status, then adds one to the new. IS NOT also sees a change from or
    // to NULL, so the insert has to test for NULL itself. SQLite needs a WHERE there anyway to
    // tell ON CONFLICT from a join condition after a SELECT.
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS offline_sync_tally_update AFTER UPDATE OF status ON "
                              "offline_sync_queue WHEN old.status IS NOT new.status BEGIN %1%2END")
                   .arg(down, QStringLiteral("INSERT INTO offline_sync_status_tally (status, n) SELECT new.status, 1 "
                                             "WHERE new.status IS NOT NULL ON CONFLICT(status) DO UPDATE SET "
                                             "n = n + 1; ")));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS offline_sync_tally_delete AFTER DELETE ON "
                              "offline_sync_queue BEGIN %1END")
                   .arg(down));
}

} // namespace erp
