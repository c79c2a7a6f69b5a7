/*
 * Looks up the server identity of an old product through one joined query, then accepts the result
 * only if it is unambiguous and well formed. A doubtful case ends as "no proof" instead of an
 * error.
 */
#include "database/sync/historical_product_link_store.h"

#include "database/sqlite/sql_reader.h"

#include <QRegularExpression>

namespace erp {

std::optional<HistoricalProductProof> HistoricalProductLinkStore::proof(const SqlReader &txn, qint64 productId)
{
    // The query below would fail on a database without this table.
    if (!txn.tableExists(QStringLiteral("historical_product_links")))
        return std::nullopt;
    // The joins act as conditions: one that finds no partner drops the link, so an unsent or
    // in-flight downloaded product gives no row.
    const Rows rows = txn.rawQuery(
        QStringLiteral("SELECT q.server_id, q.server_version, q.download_proof, q.download_historical "
                       "FROM historical_product_links h "
                       "JOIN offline_sync_meta m ON m.id = 1 AND m.endpoint = h.endpoint "
                       "AND m.device_id = h.device_id AND m.download_user = h.server_user "
                       "AND m.download_local_user = h.local_user "
                       "JOIN products p ON p.id = h.original_id "
                       "JOIN offline_download_map d ON d.entity = 'product' AND d.server_id = h.server_id "
                       "AND d.local_id = h.downloaded_id "
                       "JOIN offline_sync_queue q ON q.entity = 'product' AND q.local_id = h.downloaded_id "
                       "AND q.server_id = h.server_id AND q.status = 'synced' AND q.inflight IS NULL "
                       "WHERE h.original_id = ?"),
        {productId});
    // Two matches are as useless as none, since neither could be preferred.
    if (rows.size() != 1)
        return std::nullopt;
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    const Row &row = rows.first();
    const QVariant serverId = row.value(QStringLiteral("server_id"));
    const QString version = row.value(QStringLiteral("server_version")).toString();
    const QString proofText = row.value(QStringLiteral("download_proof")).toString();
    // The type is tested before conversion because toLongLong would turn a null or a non-numeric
    // text into 0, which would look like an id.
    if (serverId.metaType().id() != QMetaType::LongLong || !hex64.match(version).hasMatch() ||
        !hex64.match(proofText).hasMatch()) {
        return std::nullopt;
    }
    return HistoricalProductProof{serverId.toLongLong(), version,
                                  row.value(QStringLiteral("download_historical")).toLongLong() == 1, proofText};
}

} // namespace erp
