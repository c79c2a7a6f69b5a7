#include "database/sync/offline_sync_status_tally.h"

namespace erp {

const char *const OfflineSyncStatusTally::kTable = "offline_sync_status_tally";

void OfflineSyncStatusTally::ensureSchema(SqlExecutor &db)
{
    if (!db.tableExists(QStringLiteral("offline_sync_queue")))
        return;
    if (!db.tableExists(QString::fromLatin1(kTable))) {
        db.execute(QStringLiteral("CREATE TABLE offline_sync_status_tally (status TEXT PRIMARY KEY NOT NULL, "
                                  "n INTEGER NOT NULL)"));
        db.execute(QStringLiteral("INSERT INTO offline_sync_status_tally (status, n) SELECT status, COUNT(*) FROM "
                                  "offline_sync_queue WHERE status IS NOT NULL GROUP BY status"));
    }
    // An upsert into the queue fires the update trigger on its update path;
    // INSERT OR IGNORE that ignores fires nothing.
    const QString up = QStringLiteral("INSERT INTO offline_sync_status_tally (status, n) VALUES (new.status, 1) "
                                      "ON CONFLICT(status) DO UPDATE SET n = n + 1; ");
    const QString down = QStringLiteral("UPDATE offline_sync_status_tally SET n = n - 1 WHERE status = old.status; ");
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS offline_sync_tally_insert AFTER INSERT ON "
                              "offline_sync_queue WHEN new.status IS NOT NULL BEGIN %1END")
                   .arg(up));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS offline_sync_tally_update AFTER UPDATE OF status ON "
                              "offline_sync_queue WHEN old.status IS NOT new.status BEGIN %1%2END")
                   .arg(down, QStringLiteral("INSERT INTO offline_sync_status_tally (status, n) SELECT new.status, 1 "
                                             "WHERE new.status IS NOT NULL ON CONFLICT(status) DO UPDATE SET "
                                             "n = n + 1; ")));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS offline_sync_tally_delete AFTER DELETE ON "
                              "offline_sync_queue BEGIN %1END")
                   .arg(down));
}

std::optional<QMap<QString, qint64>> OfflineSyncStatusTally::counts(const SqlReader &db)
{
    if (!db.tableExists(QString::fromLatin1(kTable)))
        return std::nullopt;
    QMap<QString, qint64> out;
    for (const Row &row : db.rawQuery(QStringLiteral("SELECT status, n FROM offline_sync_status_tally WHERE n > 0"))) {
        out.insert(row.value(QStringLiteral("status")).toString(), row.value(QStringLiteral("n")).toLongLong());
    }
    return out;
}

} // namespace erp
