/*
 * Reads the number of outbox rows per status from a small tally table.
 */
#include "database/sync/offline_sync_status_tally.h"

namespace erp {

const char *const OfflineSyncStatusTally::kTable = "offline_sync_status_tally";

std::optional<QMap<QString, qint64>> OfflineSyncStatusTally::counts(const SqlReader &db)
{
    // No value tells the caller to count the queue itself, whereas an empty map means that no
    // status has rows.
    if (!db.tableExists(QString::fromLatin1(kTable)))
        return std::nullopt;
    QMap<QString, qint64> out;
    for (const Row &row : db.rawQuery(QStringLiteral("SELECT status, n FROM offline_sync_status_tally WHERE n > 0"))) {
        out.insert(row.value(QStringLiteral("status")).toString(), row.value(QStringLiteral("n")).toLongLong());
    }
    return out;
}

} // namespace erp
