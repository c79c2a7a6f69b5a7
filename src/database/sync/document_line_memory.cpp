/*
 * Pairs the lines of a server document with the local lines by comparing their values. The work
 * has two halves: reading and matching, where a doubt throws or returns, and then the writes,
 * reached once every server line has a local line of its own. Each server line is first put into
 * local terms (local product, local parent) and then tried against the local rows not yet taken.
 * Pairs remembered from an earlier run narrow the choice.
 */
#include "database/sync/document_line_memory.h"

#include "database/sqlite/transaction.h"
#include "database/sync/download_mapping.h"
#include "database/sync/download_table_shape.h"
#include "database/sync/download_value.h"
#include "database/sync/historical_product_link_store.h"
#include "database/sync/offline_document_item_store.h"
#include "utils/erp_error.h"

#include <QHash>
#include <QSet>

namespace erp {

namespace {

// Serves both failures of the search: no matching line, and more than one.
const QString kAmbiguous = QStringLiteral("Original items are changed or ambiguous; identity review required");

// Null and '' count alike, so a serial kept one way and sent the other is no difference.
bool emptyText(const QVariant &value)
{
    return DownloadValue::isNull(value) || value.toString().isEmpty();
}

} // namespace

void DocumentLineMemory::rememberUnchanged(Transaction &txn, DownloadTableShape &shape, const QString &entity,
                                           const Snapshot &snapshot, bool allowHistoricalProducts)
{
    const QString lineTable = OfflineDocumentItemStore::lineTable(entity);
    const QString parentColumn = OfflineDocumentItemStore::parentColumn(entity);
    const QString productKey = QStringLiteral("product_id");
    const QVariant listValue = snapshot.data.value(lineTable);
    // A missing list passes and becomes an empty one; the count check below then fails unless the
    // local document has no lines either.
    if (!DownloadValue::isNull(listValue) && !DownloadValue::isList(listValue))
        DownloadValue::wrongType(lineTable, entity, snapshot.serverDocumentId, QStringLiteral("a list"));
    const QVariantList serverLines = listValue.toList();
    const Rows localLines =
        txn.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY rowid")
                         .arg(SqlReader::quoteIdentifier(lineTable), SqlReader::quoteIdentifier(parentColumn)),
                     {snapshot.localDocumentId});
    // With equal counts and each local line claimed at most once, no local line is left over when
    // the loop ends.
    if (serverLines.size() != localLines.size())
        throw StateError(QStringLiteral("Original item count differs; identity review required"));

    // Earlier pairs, from server line id to local line id. They are read here because clear() runs
    // below, before the new pairs are stored.
    QHash<qint64, qint64> remembered;
    const Rows pairsRows =
        txn.rawQuery(QStringLiteral("SELECT item_server_id, item_local_id FROM "
                                    "offline_document_items WHERE entity = ? AND parent_local_id = ?"),
                     {entity, snapshot.localDocumentId});
    for (const Row &pair : pairsRows) {
        remembered.insert(pair.value(QStringLiteral("item_server_id")).toLongLong(),
                          pair.value(QStringLiteral("item_local_id")).toLongLong());
    }

    QList<std::pair<qsizetype, qint64>> pairs; // index of the local line, server line id
    QSet<qint64> seenServerIds;
    QSet<qsizetype> matched;
    for (const QVariant &lineValue : serverLines) {
        if (!DownloadValue::isMap(lineValue))
            DownloadValue::wrongType(lineTable, entity, snapshot.serverDocumentId, QStringLiteral("a list of objects"));
        const Row line = lineValue.toMap();
        const QVariant idValue = line.value(QStringLiteral("id"));
        // Leaving here drops the pairs gathered so far; nothing has been written yet.
        if (DownloadValue::isNull(idValue)) {
            if (allowHistoricalProducts)
                throw StateError(QStringLiteral("Historical purchase has no server item identity"));
            return;
        }
        const auto serverLineId = DownloadValue::integer(idValue);
        // An id sent twice, say 7 and 7, would give two local lines one identity.
        if (!serverLineId || *serverLineId < 1 || seenServerIds.contains(*serverLineId))
            throw StateError(QStringLiteral("Invalid or repeated original server item identity"));
        seenServerIds.insert(*serverLineId);
        const QVariant quantity = line.value(QStringLiteral("quantity"));
        if (!DownloadValue::isNumber(quantity) || quantity.toDouble() <= 0)
            throw StateError(QStringLiteral("Original item quantity is missing or invalid"));

        Row expectedSource = line;
        const QVariant serverProduct = line.value(productKey);
        if (!DownloadValue::isNull(serverProduct)) {
            // A product without a local mapping becomes null in the expected line; a historical
            // purchase may still accept the candidate's own product further down.
            const auto local = DownloadMapping::local(
                txn, QStringLiteral("product"),
                DownloadValue::reference(serverProduct, productKey, entity, snapshot.serverDocumentId));
            expectedSource.insert(productKey, local ? QVariant(*local) : DownloadValue::null());
        }
        expectedSource.insert(parentColumn, snapshot.localDocumentId);
        const Row expected = shape.writable(txn, lineTable, expectedSource);

        const auto rememberedLocal = remembered.constFind(*serverLineId);
        std::optional<qsizetype> found;
        bool ambiguous = false;
        // The search goes on after a match in order to see a second one. Two local lines with the
        // same values both fit one server line, and without a remembered pair that ends in
        // kAmbiguous.
        for (qsizetype index = 0; index < localLines.size(); ++index) {
            if (matched.contains(index))
                continue;
            const Row &candidate = localLines.at(index);
            // A remembered pair leaves a single candidate, which tells equal lines apart. If that
            // line no longer matches, no other may take its place.
            if (rememberedLocal != remembered.cend() &&
                candidate.value(QStringLiteral("id")).toLongLong() != *rememberedLocal) {
                continue;
            }
            // A fresh copy for each candidate, as the next two steps fit it to that candidate
            // alone.
            Row copy = expected;
            const QVariant localProduct = candidate.value(productKey);
            if (allowHistoricalProducts && localProduct.metaType().id() == QMetaType::LongLong &&
                !DownloadValue::same(localProduct, copy.value(productKey, DownloadValue::null()))) {
                // Say the server line names product 9, which has no mapping, and the candidate
                // holds product 40. If the stored proof for 40 gives server id 9, the copy takes
                // 40 and the product is no difference; otherwise the candidate is passed over.
                const auto proof = HistoricalProductLinkStore::proof(txn, localProduct.toLongLong());
                if (!proof || !DownloadValue::same(QVariant(proof->serverId), serverProduct))
                    continue;
                copy.insert(productKey, localProduct);
            }
            if (entity == QStringLiteral("purchase") && emptyText(candidate.value(QStringLiteral("serial_number"))) &&
                emptyText(copy.value(QStringLiteral("serial_number")))) {
                copy.remove(QStringLiteral("serial_number"));
            }
            if (!OfflineDocumentItemStore::matchesFields(candidate, copy))
                continue;
            if (found)
                ambiguous = true;
            found = index;
        }
        if (!found || ambiguous)
            throw StateError(kAmbiguous);
        matched.insert(*found);
        pairs.append({*found, *serverLineId});
    }

    // The first write of the method, after the last check of the lines. The old pairs are cleared
    // before the new ones are stored, so that the two sets do not mix.
    txn.rawUpdate(
        QStringLiteral("UPDATE offline_sync_queue SET download_version = ? WHERE entity = ? AND local_id = ?"),
        {snapshot.version, entity, snapshot.localDocumentId});
    OfflineDocumentItemStore::clear(txn, entity, snapshot.localDocumentId);
    // The lines as read above: nothing has written them since.
    for (const auto &[index, serverLineId] : pairs) {
        OfflineDocumentItemStore::remember(txn, entity, localLines.at(index), serverLineId, snapshot.localDocumentId,
                                           snapshot.serverDocumentId, snapshot.proof, snapshot.version);
    }
}

} // namespace erp
