/*
 * Decides a request to merge two products and stores the decision with its evidence. Inside one
 * transaction it looks for an earlier answer, checks that neither product is an alias already, and
 * collects the reasons against an immediate merge. Without reasons it hands the pair to
 * ProductConsolidationStore; otherwise the products stay untouched. Either way a request row keeps
 * the status, the reasons and the evidence.
 */
#include "database/products/product_merge_store.h"

#include "database/products/product_activity_check.h"
#include "database/products/product_consolidation_store.h"
#include "database/products/product_identity_store.h"
#include "database/sqlite/database.h"
#include "database/sync/sync_record_reader.h"
#include "models/users/actor.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

// One marked queue row for either product is enough: a server id, a download proof or a send in
// progress. A database without the queue table has no server identities.
bool hasServerIdentity(const Transaction &txn, qint64 source, qint64 target)
{
    if (!txn.tableExists(QStringLiteral("offline_sync_queue")))
        return false;
    return !txn.rawQuery(QStringLiteral("SELECT 1 FROM offline_sync_queue WHERE entity = 'product' "
                                        "AND local_id IN (?, ?) AND (server_id IS NOT NULL "
                                        "OR download_proof IS NOT NULL OR inflight IS NOT NULL) LIMIT 1"),
                         {source, target})
                .isEmpty();
}

// Collects every reason instead of stopping at the first, so the stored request names them all. It
// expects exactly two rows, which request() checks beforehand.
QStringList reviewReasons(const Transaction &txn, const Rows &products, qint64 source, qint64 target)
{
    QStringList reasons;
    // A product without a unit is read as "NOS", so it agrees with one that states "NOS".
    const auto unit = [](const Row &row) {
        return RowValue::isPresent(row, QStringLiteral("unit")) ? row.value(QStringLiteral("unit")).toString()
                                                                : QStringLiteral("NOS");
    };
    if (unit(products.at(0)) != unit(products.at(1)))
        reasons << QStringLiteral("Products use different measurement units");
    // Both stocks must be 0. Opposite amounts such as 5 and -5 do not cancel out.
    if (RowValue::integer(products.at(0), QStringLiteral("stock")) != 0 ||
        RowValue::integer(products.at(1), QStringLiteral("stock")) != 0)
        reasons << QStringLiteral("Stock quantities and movement overlap need reconciliation");
    if (ProductActivityCheck::hasSerials(txn, {source, target}))
        reasons << QStringLiteral("Serial history needs reconciliation");
    if (hasServerIdentity(txn, source, target))
        reasons << QStringLiteral("Server product identities need reconciliation");
    return reasons;
}

} // namespace

QString ProductMergeStore::request(Database &db, const Actor &actor, qint64 sourceProductId, qint64 targetProductId)
{
    if (sourceProductId == targetProductId || sourceProductId <= 0 || targetProductId <= 0 || actor.userId <= 0)
        throw ArgumentError(QStringLiteral("Confirm two different products before merging."));

    return db.transaction([&](Transaction &txn) {
        // This lookup has to come before the alias check: once a pair is merged, the source's
        // stock owner is the target, and a repeated request would be refused instead of answered.
        // The pair is matched in its order, so the reverse request is not found here.
        const QVariant decided = txn.scalar(
            QStringLiteral("SELECT status FROM product_merge_requests WHERE source_id = ? AND target_id = ?"),
            {sourceProductId, targetProductId});
        if (decided.isValid() && !decided.isNull())
            return decided.toString();

        if (ProductIdentityStore::stockOwner(txn, sourceProductId) != sourceProductId ||
            ProductIdentityStore::stockOwner(txn, targetProductId) != targetProductId)
            throw StateError(QStringLiteral("Refresh the current merged products first."));

        // Sorting by id fixes the order of the rows in the evidence whichever product is the
        // source; source_id and target_id below carry the roles.
        const Rows products = txn.rawQuery(QStringLiteral("SELECT * FROM products WHERE id IN (?, ?) ORDER BY id"),
                                           {sourceProductId, targetProductId});
        if (products.size() != 2)
            throw StateError(QStringLiteral("Product no longer exists. Refresh inventory."));

        const QStringList reasons = reviewReasons(txn, products, sourceProductId, targetProductId);

        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const Row &row : products)
            rows.push_back(SyncRecordReader::record(txn, QStringLiteral("products"), row));
        nlohmann::ordered_json evidence = nlohmann::ordered_json::object();
        evidence["products"] = rows;
        evidence["source_id"] = sourceProductId;
        evidence["target_id"] = targetProductId;
        evidence["same_product_confirmed"] = true;
        evidence["stock_not_added"] = true;
        // The hash covers the whole object, so a field added or changed above also changes the
        // reconciliation key built from the hash.
        const QString evidenceHash = JsonWriter::sha256Hex(evidence);

        QString status = review();
        if (reasons.isEmpty()) {
            // The hashes are taken in the same transaction as the checks, so they describe the
            // rows that were just judged.
            const QList<qint64> members{sourceProductId, targetProductId};
            ProductConsolidationStore::commit(txn, actor, targetProductId,
                                              ProductConsolidationStore::ledgerHashes(txn, members),
                                              ProductConsolidationStore::productHashes(txn, members), evidenceHash,
                                              QStringLiteral("merge-") + evidenceHash);
            status = merged();
        }
        // Written last: if the consolidation throws, no decision is stored and the pair can be
        // asked again.
        txn.execute(QStringLiteral("INSERT INTO product_merge_requests (source_id, target_id, actor_id, status, "
                                   "reason, evidence, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {sourceProductId, targetProductId, actor.userId, status, reasons.join(QStringLiteral("; ")),
                     JsonWriter::text(evidence), Timestamp::now()});
        return status;
    });
}

} // namespace erp
