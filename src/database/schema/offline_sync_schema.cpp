#include "database/schema/offline_sync_schema.h"

#include "database/schema/core_schema.h"
#include "database/schema/download_apply_indexes.h"
#include "database/schema/esavai_schema.h"
#include "database/schema/offline_sync_triggers.h"
#include "database/sqlite/sql_executor.h"
#include "database/sync/offline_sync_store.h"
#include "database/sync/sync_entity_map.h"

namespace erp {

namespace {

// A file of the older application id ("BRVN"): every tracked row starts as a baseline.
constexpr qint64 kBrvn = 1112692302;

void createTables(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS offline_sync_meta ("
                              "id INTEGER PRIMARY KEY CHECK(id = 1), "
                              "device_id TEXT NOT NULL, "
                              "endpoint TEXT NOT NULL DEFAULT '')"));
    db.execute(QStringLiteral("INSERT OR IGNORE INTO offline_sync_meta (id, device_id) VALUES (1, ?)"),
               {OfflineSyncStore::newDeviceId()});
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS offline_sync_queue ("
                              "entity TEXT NOT NULL, "
                              "local_id INTEGER NOT NULL, "
                              "revision INTEGER NOT NULL DEFAULT 1, "
                              "baseline INTEGER NOT NULL DEFAULT 0, "
                              "status TEXT NOT NULL DEFAULT 'pending', "
                              "server_id INTEGER, "
                              "server_version TEXT, "
                              "message TEXT NOT NULL DEFAULT '', "
                              "reconcile INTEGER NOT NULL DEFAULT 0, "
                              "inflight TEXT, "
                              "inflight_revision INTEGER, "
                              "PRIMARY KEY(entity, local_id))"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_offline_sync_status ON offline_sync_queue(status)"));
}

// Answers whether the meta table had to gain its download columns: every
// outbox trigger made before then lacks the silencing condition.
bool upgradeColumns(SqlExecutor &db)
{
    const QStringList meta = db.tableColumns(QStringLiteral("offline_sync_meta"));
    bool metaUpgraded = false;
    if (!meta.contains(QStringLiteral("applying_download"))) {
        for (const char *column : {"applying_download", "download_user", "download_local_user"}) {
            CoreSchema::addColumnIfMissing(db, QStringLiteral("offline_sync_meta"), QString::fromLatin1(column),
                                           QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
        }
        metaUpgraded = true;
    }
    const QString queue = QStringLiteral("offline_sync_queue");
    const QStringList columns = db.tableColumns(queue);
    if (!columns.contains(QStringLiteral("download_proof"))) {
        CoreSchema::addColumnIfMissing(db, queue, QStringLiteral("download_proof"), QStringLiteral("TEXT"));
        CoreSchema::addColumnIfMissing(db, queue, QStringLiteral("download_historical"),
                                       QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    }
    if (!columns.contains(QStringLiteral("download_version")))
        CoreSchema::addColumnIfMissing(db, queue, QStringLiteral("download_version"), QStringLiteral("TEXT"));
    if (!columns.contains(QStringLiteral("attempt_sequence"))) {
        CoreSchema::addColumnIfMissing(db, queue, QStringLiteral("attempt_sequence"),
                                       QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    }
    return metaUpgraded;
}

void createDownloadTables(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS offline_download_map ("
                              "entity TEXT NOT NULL, server_id INTEGER NOT NULL, local_id INTEGER NOT NULL, "
                              "content_hash TEXT NOT NULL, stock_snapshot INTEGER, "
                              "PRIMARY KEY(entity, server_id), UNIQUE(entity, local_id))"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS offline_download_state ("
                              "entity TEXT PRIMARY KEY, cursor INTEGER NOT NULL DEFAULT 0, upper_id INTEGER, "
                              "last_completed TEXT NOT NULL DEFAULT '')"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS offline_download_issues ("
                              "entity TEXT NOT NULL, server_id INTEGER NOT NULL, message TEXT NOT NULL, "
                              "PRIMARY KEY(entity, server_id))"));
}

// pending() walks the first index in its own order and stops after 100 rows;
// the largest attempt order is one step down the second.
void createQueueIndexes(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_offline_sync_pending ON offline_sync_queue "
                              "(attempt_sequence, %1, local_id) WHERE status = 'pending'")
                   .arg(OfflineSyncStore::priorityExpression()));
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_offline_sync_attempt ON offline_sync_queue(attempt_sequence)"));
    // The review list reads its first rows by entity and id from here.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_offline_sync_review ON offline_sync_queue "
                              "(entity, local_id) WHERE status IN ('review', 'conflict')"));
}

// Preparing an envelope reads a record's lines, serials, payments and
// service invoice by their parent column; without these a single sale would
// scan every bill line of the file.
void createEnvelopeReadIndexes(SqlExecutor &db)
{
    struct Index {
        const char *name;
        const char *table;
        const char *column;
    };
    const Index indexes[] = {
        {"idx_bill_items_bill", "bill_items", "bill_id"},                        // as SalesLookupIndexes names it
        {"idx_bills_service_job_card", "bills", "service_job_card_id"},          // as the job card lookups name it
        {"idx_product_serials_sale_bill", "product_serials", "sale_bill_id"},    // likewise
        {"idx_supplier_payments_bill", "supplier_payments", "purchase_bill_id"}, // as the purchase tables name it
        {"idx_sync_payroll_advance_links_payroll", "staff_payroll_advance_links", "payroll_id"},
        {"idx_purchase_order_items_order", "purchase_order_items", "purchase_order_id"}, // likewise
    };
    // Copies of three of them that an older layout made under names of its
    // own.
    for (const char *copy :
         {"idx_sync_bills_job_card", "idx_sync_supplier_payments_purchase", "idx_sync_purchase_order_items_order"})
        db.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromLatin1(copy)));
    for (const Index &index : indexes) {
        const QString table = QString::fromLatin1(index.table);
        const QString column = QString::fromLatin1(index.column);
        if (!db.columnSet(table).contains(column))
            continue;
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
                       .arg(SqlReader::quoteIdentifier(QString::fromLatin1(index.name)),
                            SqlReader::quoteIdentifier(table), SqlReader::quoteIdentifier(column)));
    }
}

} // namespace

void OfflineSyncSchema::ensure(SqlExecutor &db)
{
    createTables(db);
    const bool metaUpgraded = upgradeColumns(db);
    createDownloadTables(db);
    createQueueIndexes(db);
    createDocumentItemTable(db);
    createReceiptNumberTable(db);
    createDashboardTargetTables(db);
    createLoanIdentityHistory(db);
    const bool brvn = db.applicationId() == kBrvn;
    // E-Sevai bills have triggers of their own, made once both sides exist.
    EsavaiSchema::ensureUploadTriggers(db);
    createJobWorkStageTable(db);

    OfflineSyncTriggers::Existing existing = OfflineSyncTriggers::existing(db);
    for (const SyncEntity &entity : SyncEntityMap::entities()) {
        if (entity.name == QStringLiteral("esavai") || !db.tableExists(entity.table))
            continue;
        if (!db.columnSet(entity.table).contains(QStringLiteral("id")))
            continue;
        OfflineSyncTriggers::ensureEntity(db, existing, entity, brvn ? 1 : entity.baseline, metaUpgraded);
    }
    for (const SyncChildTable &child : SyncEntityMap::childTables()) {
        if (db.tableExists(child.table) && db.columnSet(child.table).contains(child.parentColumn))
            OfflineSyncTriggers::ensureChild(db, existing, child, metaUpgraded);
    }
    createEnvelopeReadIndexes(db);
    DownloadApplyIndexes::ensure(db);
    // Last, so a first fill of the queue above is counted once, by the fill.
    ensureStatusTally(db);
}

} // namespace erp
