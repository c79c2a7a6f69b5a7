/*
 * Turns server ids into local row ids through the outbox queue, and builds the SQL test that finds
 * local rows not settled with the server.
 */
#include "database/sync/download_mapping.h"

#include "database/sqlite/sql_reader.h"
#include "utils/erp_error.h"

namespace erp {

std::optional<qint64> DownloadMapping::local(const SqlReader &db, const QString &entity, std::optional<qint64> serverId)
{
    if (!serverId || *serverId == 0)
        return std::nullopt;
    // LIMIT 2 is enough to tell one match from several, so a duplicate mapping fails just as a
    // missing one does.
    const Rows rows = db.rawQuery(
        QStringLiteral("SELECT local_id FROM offline_sync_queue WHERE entity = ? AND server_id = ? LIMIT 2"),
        {entity, *serverId});
    if (rows.size() != 1)
        throw StateError(QStringLiteral("Waiting for proven %1 server #%2 mapping").arg(entity).arg(*serverId));
    return rows.first().value(QStringLiteral("local_id")).toLongLong();
}

QString DownloadMapping::unsynchronisedCondition(const QString &alias)
{
    // The alias is pasted into the SQL text, so it must be a plain identifier, never outside
    // input.
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM offline_sync_queue q WHERE q.entity = ? AND q.local_id = %1.id "
                          "AND q.server_id IS NOT NULL AND q.status = 'synced' "
                          "AND (q.inflight IS NULL OR q.inflight = ''))")
        .arg(alias);
}

} // namespace erp
