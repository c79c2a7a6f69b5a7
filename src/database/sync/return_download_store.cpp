/*
 * Applies one downloaded return note or credit allocation to the local database. Both apply
 * methods validate the item, have it acknowledged when it matches a local frozen request, and then
 * open one transaction. Inside it the order is fixed: account binding, download map, synced
 * outbox, and last the import as a foreign document. The first of those lookups that finds the
 * server id ends the work, so a repeated download adds no second document.
 */
#include "database/sync/return_download_store.h"

#include "database/accounts/money_ledger.h"

#include "database/sqlite/database.h"
#include "database/sync/return_credit_sync_store.h"
#include "database/sync/return_sync_json.h"
#include "database/sync/return_sync_store.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"
#include "utils/row_value.h"

#include <nlohmann/json.hpp>

namespace erp {

using json = nlohmann::ordered_json;

namespace {

// Compares the exact text, so a missing or non-string kind is refused as well.
bool validKind(const json &item)
{
    const QString kind = ReturnSyncJson::text(ReturnSyncJson::field(item, "kind"));
    return kind == QStringLiteral("sale") || kind == QStringLiteral("purchase");
}

// This device's own document: the one local document whose frozen request
// carries the item's device id and request key.
std::optional<qint64> ownDocument(const SqlReader &db, const QString &sql, const json &item)
{
    const Rows rows = db.rawQuery(sql, {ReturnSyncJson::text(ReturnSyncJson::field(item, "device_id")),
                                        ReturnSyncJson::text(ReturnSyncJson::field(item, "request_key"))});
    // No match and several matches both give nullopt, and the caller then goes on without
    // acknowledging anything.
    if (rows.size() != 1)
        return std::nullopt;
    return rows.first().value(QStringLiteral("id")).toLongLong();
}

} // namespace

qint64 ReturnDownloadStore::issueCount(const SqlReader &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM return_download_issues")).toLongLong();
}

// Throws unless the single meta row matches the address and both user ids. The apply methods call
// it first inside their transaction, so the check and the writes it guards belong together.
Row ReturnDownloadStore::_binding(Transaction &txn, const QString &address, qint64 serverUserId, qint64 localUserId)
{
    const Rows meta = txn.rawQuery(
        QStringLiteral("SELECT endpoint, download_user, download_local_user FROM offline_sync_meta WHERE id = 1"));
    if (meta.size() != 1 || address.isEmpty() || serverUserId <= 0 || localUserId <= 0 ||
        RowValue::text(meta.first(), QStringLiteral("endpoint")) != address ||
        RowValue::integer(meta.first(), QStringLiteral("download_user")) != serverUserId ||
        RowValue::integer(meta.first(), QStringLiteral("download_local_user")) != localUserId) {
        throw StateError(QStringLiteral("Return download belongs to another server or account"));
    }
    return meta.first();
}

qint64 ReturnDownloadStore::_local(Transaction &txn, const QString &entity, qint64 serverId)
{
    const Rows rows = txn.rawQuery(
        QStringLiteral("SELECT local_id, status, inflight FROM offline_sync_queue WHERE entity = ? AND server_id = ?"),
        {entity, serverId});
    // Exactly one queue row must match, and it must be synced with nothing in flight; otherwise
    // the local row is not yet a settled counterpart of the server one and the item has to wait.
    if (rows.size() != 1 || RowValue::text(rows.first(), QStringLiteral("status")) != QStringLiteral("synced") ||
        !RowValue::text(rows.first(), QStringLiteral("inflight")).isEmpty()) {
        throw StateError(QStringLiteral("Waiting for synchronized original %1 #%2").arg(entity).arg(serverId));
    }
    const QVariant local = rows.first().value(QStringLiteral("local_id"));
    // The stored type is tested before the conversion because toLongLong turns NULL into 0 and the
    // text "12" into 12.
    if (!JsonWriter::value(local).is_number_integer() || local.toLongLong() < 1)
        throw StateError(QStringLiteral("Invalid server return amount or identity"));
    return local.toLongLong();
}

// Serves both to read a number and purely as a check: a fraction, a string, a value below the
// minimum, or the empty string that field gives for a missing key all throw.
qint64 ReturnDownloadStore::integer(const json &value, qint64 minimum)
{
    if (!ReturnSyncJson::isInteger(value, minimum))
        throw StateError(QStringLiteral("Invalid server return amount or identity"));
    return value.get<qint64>();
}

void ReturnDownloadStore::apply(const json &item, const QString &address, qint64 localUserId, qint64 serverUserId)
{
    const qint64 serverId = integer(ReturnSyncJson::field(item, "server_return_id"), 1);
    const json version = ReturnSyncJson::field(item, "receipt_version");
    // importNote reads the server id, kind and receipt_version with at() and does not check them
    // again, so they must be proven here.
    if (!validKind(item) || !ReturnSyncJson::isVersion(version))
        throw StateError(QStringLiteral("Invalid server return receipt"));
    // An own note whose upload answer was lost is bound here first.
    if (const std::optional<qint64> own =
            ownDocument(m_db,
                        QStringLiteral("SELECT r.id FROM return_sync_outbox o JOIN document_returns r "
                                       "ON r.id = o.local_return_id WHERE o.device_id = ? AND r.request_key = ?"),
                        item)) {
        // This comes ahead of the transaction so that the outbox lookup inside it can find the row
        // already synced. Without it, this device's own note would go on to importNote as if
        // another device had made it.
        ReturnSyncStore(m_db).acknowledge(*own, item, address, localUserId, serverUserId);
    }
    m_db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        _binding(txn, address, serverUserId, localUserId);
        const QVariant mapped = txn.scalar(
            QStringLiteral("SELECT receipt_version FROM return_download_map WHERE server_return_id = ?"), {serverId});
        if (mapped.isValid()) {
            // The same version means the note was handled before and nothing is written; a
            // different one is an error rather than an update.
            if (mapped.toString() != ReturnSyncJson::text(version))
                throw StateError(QStringLiteral("An immutable server return changed"));
            return;
        }
        const QVariant acknowledged =
            txn.scalar(QStringLiteral("SELECT local_return_id FROM return_sync_outbox WHERE status = 'synced' "
                                      "AND server_return_id = ?"),
                       {serverId});
        if (acknowledged.isValid()) {
            // The note already exists locally, so only the link and the receipt are stored;
            // importing it would create a second document_returns row.
            txn.rawInsert(QStringLiteral("INSERT INTO return_download_map (server_return_id, local_return_id, "
                                         "receipt_version, receipt_json) VALUES (?, ?, ?, ?)"),
                          {serverId, acknowledged, ReturnSyncJson::text(version), JsonWriter::text(item)});
            return;
        }
        importNote(txn, item);
    }));
}

// Follows the same steps as apply, with allocation ids, the credit outbox and the credit map in
// place of those for notes.
void ReturnDownloadStore::applyCredit(const json &item, const QString &address, qint64 localUserId, qint64 serverUserId)
{
    const qint64 serverId = integer(ReturnSyncJson::field(item, "server_allocation_id"), 1);
    const json version = ReturnSyncJson::field(item, "receipt_version");
    if (!validKind(item) || !ReturnSyncJson::isVersion(version))
        throw StateError(QStringLiteral("Invalid server credit receipt"));
    if (const std::optional<qint64> own =
            ownDocument(m_db,
                        QStringLiteral("SELECT a.id FROM return_credit_outbox o JOIN return_credit_allocations a "
                                       "ON a.id = o.local_allocation_id WHERE o.device_id = ? AND a.request_key = ?"),
                        item)) {
        ReturnCreditSyncStore(m_db).acknowledge(*own, item, address, localUserId, serverUserId);
    }
    m_db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        _binding(txn, address, serverUserId, localUserId);
        const QVariant mapped = txn.scalar(
            QStringLiteral("SELECT receipt_version FROM return_credit_download_map WHERE server_allocation_id = ?"),
            {serverId});
        if (mapped.isValid()) {
            if (mapped.toString() != ReturnSyncJson::text(version))
                throw StateError(QStringLiteral("An immutable credit allocation changed"));
            return;
        }
        const QVariant acknowledged =
            txn.scalar(QStringLiteral("SELECT local_allocation_id FROM return_credit_outbox WHERE status = 'synced' "
                                      "AND server_allocation_id = ?"),
                       {serverId});
        if (acknowledged.isValid()) {
            txn.rawInsert(QStringLiteral("INSERT INTO return_credit_download_map (server_allocation_id, "
                                         "local_allocation_id, receipt_version, receipt_json) VALUES (?, ?, ?, ?)"),
                          {serverId, acknowledged, ReturnSyncJson::text(version), JsonWriter::text(item)});
            return;
        }
        importCredit(txn, item);
    }));
}

} // namespace erp
