/*
 * Turns a posted return into one JSON request kept in return_sync_outbox, and later ties the
 * server's answer to that row. prepare builds and inserts the request, or reads back the stored
 * one; requireReview marks the row for review and acknowledge marks it synced. These methods start
 * with _binding, which proves the sync identity, and hold an existing outbox row against it with
 * frozenUnder before they use it. acknowledge then compares the receipt with the stored request,
 * not with the current note, and stores the cost figures before it changes the status.
 */
#include "database/sync/return_sync_store.h"

#include "database/accounts/money_ledger.h"

#include "database/sqlite/database.h"
#include "database/sync/offline_document_item_store.h"
#include "database/sync/return_sync_json.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"
#include "utils/row_value.h"

#include <QSet>

#include <limits>
#include <nlohmann/json.hpp>

namespace erp {

using json = nlohmann::ordered_json;

namespace {

// Shared by both tests in _binding, so a missing meta row, an empty argument and a different
// account give the same sentence.
const QString kBindingRefused = QStringLiteral("Return sync is bound to another device, server or account");

// No row means that the return was not prepared yet; prepare takes that as the sign to build the
// request, the other methods refuse.
std::optional<Row> outboxRow(const SqlReader &db, qint64 returnId)
{
    return RowValue::first(
        db.rawQuery(QStringLiteral("SELECT * FROM return_sync_outbox WHERE local_return_id = ?"), {returnId}));
}

// Stored texts go into the request as they are stored.
json stored(const Row &row, const char *column)
{
    return JsonWriter::value(row.value(QString::fromLatin1(column)));
}

// Also carries the quantity, despite its name. What counts is that the value goes out as an
// integer token, since the receipt checks compare these fields by value with the numbers the
// server sends back.
json paise(const Row &row, const char *column)
{
    return json(RowValue::integer(row, QString::fromLatin1(column)));
}

// Parsing is told not to throw: text that is not JSON gives a discarded value, which is no array,
// so unreadable serials count as present and stop the upload. "[]" passes, "[5]" does not.
bool serialFree(const QString &serialIds)
{
    const json decoded = json::parse(serialIds.toStdString(), nullptr, false);
    return decoded.is_array() && decoded.empty();
}

// First proves that the receipt names the same request, then that the server booked the same
// amounts. acknowledge relies on the first test when it reads server_return_id and receipt_version
// without checking them again.
bool receiptMatches(const json &receipt, const json &request)
{
    if (!ReturnSyncJson::isInteger(ReturnSyncJson::field(receipt, "server_return_id"), 1) ||
        !ReturnSyncJson::isVersion(ReturnSyncJson::field(receipt, "receipt_version"))) {
        return false;
    }
    // The server has to echo these keys as they were sent; a receipt for another device, request
    // or source bill fails here.
    for (const char *key : {"device_id", "request_key", "kind", "source_server_id"}) {
        if (!ReturnSyncJson::sameField(receipt, request, key))
            return false;
    }
    // A stored request without expected amounts is accepted on its identity alone; the ones
    // prepare builds carry four amounts.
    const json expected = ReturnSyncJson::field(request, "expected");
    if (!expected.is_object() || expected.empty())
        return true;
    const json amounts = ReturnSyncJson::field(receipt, "amounts");
    if (!amounts.is_object())
        return false;
    // Runs over the expected keys, so extra amounts in the receipt do no harm. A missing one reads
    // as empty text and differs from a number: expected credit_paise 500 against no credit_paise
    // gives false.
    for (const auto &[key, value] : expected.items()) {
        if (ReturnSyncJson::field(amounts, key.c_str()) != value)
            return false;
    }
    return true;
}

// A cost may be null, empty text or an integer from 0 up. An absent cost_paise reads as empty text
// and so passes as well, but an absent cost_basis fails, because it is none of the accepted words.
bool costFollowsRules(const json &item)
{
    const json cost = ReturnSyncJson::field(item, "cost_paise");
    const bool costValid = cost.is_null() || cost == json("") || ReturnSyncJson::isInteger(cost, 0);
    const QString basis = ReturnSyncJson::text(ReturnSyncJson::field(item, "cost_basis"));
    return costValid && (basis == QStringLiteral("unknown") || basis == QStringLiteral("original_stock_history") ||
                         basis == QStringLiteral("original_purchase_item"));
}

// The request item the receipt item answers: same server line, quantity and
// amounts; none unless exactly one does.
bool answersOneRequestItem(const json &item, const json &requestItems)
{
    // Left is the key in the request, right the key in the receipt; the two sides name the same
    // figure differently.
    static const std::pair<const char *, const char *> pairs[] = {
        {"item_server_id", "source_item_id"},    {"quantity", "quantity"},
        {"expected_total_paise", "total_paise"}, {"expected_taxable_paise", "taxable_paise"},
        {"expected_cgst_paise", "cgst_paise"},   {"expected_sgst_paise", "sgst_paise"},
        {"expected_igst_paise", "igst_paise"}};
    int matches = 0;
    for (const json &candidate : requestItems) {
        // The plain at() is enough, because storeCosts has already seen source_item_id as an
        // integer.
        if (ReturnSyncJson::field(candidate, "item_server_id") != item.at("source_item_id"))
            continue;
        bool same = true;
        for (const auto &[requested, answered] : pairs)
            same = same && ReturnSyncJson::field(candidate, requested) == ReturnSyncJson::field(item, answered);
        // A candidate for the same server line with another quantity or amount ends the search
        // with false. Two equal candidates end with a count of 2, which is refused too, as the
        // cost could not be tied to one of them.
        if (same)
            ++matches;
        else
            return false;
    }
    return matches == 1;
}

// Writes one return_server_costs row per returned line. A receipt without a note object or without
// an items array stores no costs and is still acknowledged.
void storeCosts(Transaction &txn, qint64 returnId, const json &receipt, const json &request)
{
    const json note = ReturnSyncJson::field(receipt, "note");
    if (!note.is_object() || !ReturnSyncJson::field(note, "items").is_array())
        return;
    const json &received = note.at("items");
    const json requestItems = ReturnSyncJson::field(request, "items");
    // Equal sizes, distinct server lines and one matching request item for each together mean that
    // the receipt covers the whole request: with 3 items on both sides, none can be left out or
    // answered twice.
    if (!requestItems.is_array() || received.size() != requestItems.size())
        throw StateError(QStringLiteral("Server return cost receipt has different items"));
    // If the return is missing, the empty row supplies null kind and source, the lookup below
    // finds nothing and the receipt is refused.
    const Row returnRow =
        RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT kind, source_id FROM document_returns WHERE id = ?"), {returnId}))
            .value_or(Row());
    QSet<qint64> seen;
    for (const json &item : received) {
        const json serverLine = ReturnSyncJson::field(item, "source_item_id");
        // The lowest 64-bit value as minimum lets through an integer of either sign; here just the
        // type and the repetition are tested, the identity is proven by the lookups that follow.
        if (!ReturnSyncJson::isInteger(serverLine, std::numeric_limits<qint64>::min()) ||
            seen.contains(serverLine.get<qint64>())) {
            throw StateError(QStringLiteral("Invalid server return item identity"));
        }
        seen.insert(serverLine.get<qint64>());
        if (!answersOneRequestItem(item, requestItems) || !costFollowsRules(item))
            throw StateError(QStringLiteral("Server return item or cost receipt differs"));
        // Leads from the server's line number back to the local line of this return. Entity and
        // parent bill are part of the condition, so a mapping that belongs to another document is
        // not taken.
        const Rows local = txn.rawQuery(
            QStringLiteral("SELECT l.source_item_id FROM document_return_lines l JOIN offline_document_items d "
                           "ON d.item_local_id = l.source_item_id WHERE l.return_id = ? AND d.entity = ? "
                           "AND d.parent_local_id = ? AND d.item_server_id = ?"),
            {returnId, returnRow.value(QStringLiteral("kind")), returnRow.value(QStringLiteral("source_id")),
             serverLine.get<qint64>()});
        if (local.size() != 1)
            throw StateError(QStringLiteral("Original cost item identity is missing"));
        const json cost = ReturnSyncJson::field(item, "cost_paise");
        // A null or empty cost is stored as NULL, so an unknown cost stays apart from a known cost
        // of 0.
        txn.rawInsert(QStringLiteral("INSERT INTO return_server_costs (return_id, source_item_id, server_return_id, "
                                     "receipt_version, cost_paise, cost_basis) VALUES (?, ?, ?, ?, ?, ?)"),
                      {returnId, local.first().value(QStringLiteral("source_item_id")),
                       receipt.at("server_return_id").get<qint64>(),
                       ReturnSyncJson::text(receipt.at("receipt_version")),
                       cost.is_number_integer() ? QVariant(cost.get<qint64>()) : QVariant(),
                       ReturnSyncJson::text(item.at("cost_basis"))});
    }
}

} // namespace

// _binding compares the endpoint and both users with the meta row but tests the device id for its
// form alone. A device id that changed after the request was frozen is therefore caught here.
bool ReturnSyncStore::frozenUnder(const Row &outbox, const Row &meta, const QString &address, qint64 localUserId,
                                  qint64 serverUserId)
{
    return RowValue::text(outbox, QStringLiteral("endpoint")) == address &&
           RowValue::integer(outbox, QStringLiteral("server_user_id")) == serverUserId &&
           RowValue::integer(outbox, QStringLiteral("local_user_id")) == localUserId &&
           RowValue::text(outbox, QStringLiteral("device_id")) == RowValue::text(meta, QStringLiteral("device_id"));
}

// A receipt without a queue row does not count as waiting. One with status 'synced' does as long
// as its inflight text is not empty.
bool ReturnSyncStore::receiptUploadPending(const SqlReader &db, qint64 billId)
{
    return db
        // From the bill's few receipts to their queue rows, never the other way round.
        .scalar(QStringLiteral("SELECT 1 FROM customer_payments p WHERE p.bill_id = ? AND EXISTS (SELECT 1 FROM "
                               "offline_sync_queue q WHERE q.entity = 'payment' AND q.local_id = p.id AND "
                               "(q.status <> 'synced' OR COALESCE(q.inflight, '') <> '')) LIMIT 1"),
                {billId})
        .isValid();
}

// Comes first in each operation, before the outbox is read.
Row ReturnSyncStore::_binding(Transaction &txn, const QString &address, qint64 serverUserId, qint64 localUserId)
{
    const Rows meta = txn.rawQuery(QStringLiteral(
        "SELECT endpoint, download_user, download_local_user, device_id FROM offline_sync_meta WHERE id = 1"));
    // Empty and non-positive arguments are refused before the comparison, so unset values in the
    // meta row cannot agree with unset arguments.
    if (meta.size() != 1 || address.isEmpty() || serverUserId <= 0 || localUserId <= 0)
        throw StateError(kBindingRefused);
    const Row &row = meta.first();
    if (RowValue::text(row, QStringLiteral("endpoint")) != address ||
        RowValue::integer(row, QStringLiteral("download_user")) != serverUserId ||
        RowValue::integer(row, QStringLiteral("download_local_user")) != localUserId ||
        !ReturnSyncJson::isDeviceId(RowValue::text(row, QStringLiteral("device_id")))) {
        throw StateError(kBindingRefused);
    }
    return row;
}

// One transaction spans the checks and the insert, so the request is built from the state that was
// checked.
json ReturnSyncStore::prepare(qint64 returnId, const QString &address, qint64 localUserId, qint64 serverUserId)
{
    return m_db.transaction(MoneyLedger::settledAfter(
        [&](Transaction &txn) { return prepare(txn, returnId, address, localUserId, serverUserId); }));
}

json ReturnSyncStore::prepare(Transaction &txn, qint64 returnId, const QString &address, qint64 localUserId,
                              qint64 serverUserId)
{
    const Row meta = _binding(txn, address, serverUserId, localUserId);
    // Looked up before the note is read: once a row exists, the checks and figures below are
    // skipped, and later changes to the note or its lines do not reach the request. A row already
    // synced gives back its request too.
    if (const std::optional<Row> frozen = outboxRow(txn, returnId)) {
        if (!frozenUnder(*frozen, meta, address, localUserId, serverUserId))
            throw StateError(QStringLiteral("Frozen return request belongs to another sync identity"));
        if (RowValue::text(*frozen, QStringLiteral("status")) == QStringLiteral("review"))
            throw StateError(QStringLiteral("Return needs review; retry cannot rebase it"));
        return ReturnSyncJson::parse(RowValue::text(*frozen, QStringLiteral("request_json")));
    }

    const std::optional<Row> note = RowValue::first(
        txn.rawQuery(QStringLiteral("SELECT * FROM document_returns WHERE id = ? AND state = 'posted'"), {returnId}));
    if (!note)
        throw StateError(QStringLiteral("Posted return was not found"));
    // The request goes out under the syncing account, so a note made by another local user is held
    // back.
    if (RowValue::integer(*note, QStringLiteral("actor_id")) != localUserId)
        throw StateError(QStringLiteral("Return creator account must be reviewed before upload"));
    const QString kind = RowValue::text(*note, QStringLiteral("kind"));
    if (kind != QStringLiteral("sale") && kind != QStringLiteral("purchase"))
        throw StateError(QStringLiteral("Unsupported return kind"));
    const qint64 sourceId = RowValue::integer(*note, QStringLiteral("source_id"));
    // Asked for sales alone, because receiptUploadPending looks in customer_payments, where the id
    // of a purchase would hit an unrelated bill.
    if (kind == QStringLiteral("sale") && receiptUploadPending(txn, sourceId)) {
        throw StateError(QStringLiteral("Original bill has an unresolved receipt upload"));
    }
    if (txn.scalar(QStringLiteral("SELECT 1 FROM return_credit_allocations WHERE kind = ? AND target_id = ? "
                                  "AND sync_status <> 'synced' LIMIT 1"),
                   {kind, sourceId})
            .isValid()) {
        throw StateError(QStringLiteral("Original bill has an unresolved credit allocation upload"));
    }
    // The order by id fixes the order of the items in the stored text. The test for no lines also
    // guarantees that source is set when the request reads it.
    const Rows lines =
        txn.rawQuery(QStringLiteral("SELECT * FROM document_return_lines WHERE return_id = ? ORDER BY id"), {returnId});
    if (lines.isEmpty())
        throw StateError(QStringLiteral("Return items were not found"));

    json items = json::array();
    std::optional<ResolvedItemIdentity> source;
    for (const Row &line : lines) {
        if (!serialFree(RowValue::text(line, QStringLiteral("serial_ids"))))
            throw StateError(QStringLiteral("Serialized return sync needs proven server serial identities"));
        const ResolvedItemIdentity identity = OfflineDocumentItemStore::resolve(
            txn, address, kind, RowValue::integer(line, QStringLiteral("source_item_id")), localUserId, sourceId,
            serverUserId);
        // The request names the original bill, its version and its proof once for all items. The
        // first line supplies them and the following lines have to agree.
        if (!source) {
            source = identity;
        } else if (source->sourceServerId != identity.sourceServerId ||
                   source->sourceVersion != identity.sourceVersion || source->downloadProof != identity.downloadProof) {
            throw StateError(QStringLiteral("Return items have inconsistent original bill proofs"));
        }
        items.push_back(json{{"item_server_id", identity.itemServerId},
                             {"quantity", paise(line, "quantity")},
                             {"expected_total_paise", paise(line, "total_paise")},
                             {"expected_taxable_paise", paise(line, "taxable_paise")},
                             {"expected_cgst_paise", paise(line, "cgst_paise")},
                             {"expected_sgst_paise", paise(line, "sgst_paise")},
                             {"expected_igst_paise", paise(line, "igst_paise")}});
    }

    // ordered_json keeps the order of insertion, so the order of these assignments is the order of
    // the keys in the stored text.
    json request = json::object();
    request["protocol"] = 1;
    request["device_id"] = RowValue::text(meta, QStringLiteral("device_id")).toStdString();
    request["request_key"] = stored(*note, "request_key");
    request["kind"] = kind.toStdString();
    request["source_server_id"] = source->sourceServerId;
    request["source_version"] = source->sourceVersion.toStdString();
    request["download_proof"] = source->downloadProof.toStdString();
    request["download_historical"] = source->downloadHistorical;
    request["return_date"] = stored(*note, "return_date");
    request["reason"] = stored(*note, "reason");
    request["settlement"] = stored(*note, "settlement");
    request["payment_mode"] = stored(*note, "payment_mode");
    request["reference"] = stored(*note, "reference");
    request["items"] = std::move(items);
    request["expected"] = json{{"total_paise", paise(*note, "total_paise")},
                               {"due_reduction_paise", paise(*note, "due_reduction_paise")},
                               {"credit_paise", paise(*note, "credit_paise")},
                               {"refund_paise", paise(*note, "refund_paise")}};
    const QString text = JsonWriter::text(request);
    txn.rawInsert(
        QStringLiteral("INSERT INTO return_sync_outbox (local_return_id, endpoint, server_user_id, "
                       "local_user_id, device_id, request_json) VALUES (?, ?, ?, ?, ?, ?)"),
        {returnId, address, serverUserId, localUserId, RowValue::text(meta, QStringLiteral("device_id")), text});
    // What the caller gets is what a retry will read back.
    return ReturnSyncJson::parse(text);
}

// Once the status is 'review', prepare refuses this return. A row already in review may come here
// again and takes the new message; a synced one may not.
void ReturnSyncStore::requireReview(qint64 returnId, const QString &message, const QString &address, qint64 localUserId,
                                    qint64 serverUserId)
{
    m_db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const Row meta = _binding(txn, address, serverUserId, localUserId);
        const std::optional<Row> frozen = outboxRow(txn, returnId);
        if (!frozen || RowValue::text(*frozen, QStringLiteral("status")) == QStringLiteral("synced"))
            throw StateError(QStringLiteral("Return is not awaiting sync"));
        if (!frozenUnder(*frozen, meta, address, localUserId, serverUserId))
            throw StateError(QStringLiteral("Return review belongs to another sync identity"));
        // Outbox and note change in the same transaction, so their states do not drift apart.
        txn.rawUpdate(QStringLiteral("UPDATE return_sync_outbox SET status = 'review', message = ? "
                                     "WHERE local_return_id = ?"),
                      {message, returnId});
        txn.rawUpdate(QStringLiteral("UPDATE document_returns SET sync_status = 'review' WHERE id = ?"), {returnId});
    }));
}

// The receipt has to match the frozen request even when the row is already synced, so a repeated
// call passes the same tests as the first.
void ReturnSyncStore::acknowledge(qint64 returnId, const json &receipt, const QString &address, qint64 localUserId,
                                  qint64 serverUserId)
{
    m_db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const Row meta = _binding(txn, address, serverUserId, localUserId);
        const std::optional<Row> frozen = outboxRow(txn, returnId);
        if (!frozen)
            throw StateError(QStringLiteral("Frozen return request was not found"));
        if (!frozenUnder(*frozen, meta, address, localUserId, serverUserId))
            throw StateError(QStringLiteral("Return receipt belongs to another sync identity"));
        const json request = ReturnSyncJson::parse(RowValue::text(*frozen, QStringLiteral("request_json")));
        if (!receiptMatches(receipt, request))
            throw StateError(QStringLiteral("Server return receipt does not match the frozen request"));
        const qint64 serverId = receipt.at("server_return_id").get<qint64>();
        const QString version = ReturnSyncJson::text(receipt.at("receipt_version"));
        // The same receipt may arrive twice. Equal id and version leave without a write, which
        // also keeps storeCosts from inserting its rows a second time; another id or version is
        // refused.
        if (RowValue::text(*frozen, QStringLiteral("status")) == QStringLiteral("synced")) {
            if (RowValue::integer(*frozen, QStringLiteral("server_return_id")) == serverId &&
                RowValue::text(*frozen, QStringLiteral("receipt_version")) == version) {
                return;
            }
            throw StateError(QStringLiteral("A different receipt is already bound to this return"));
        }
        storeCosts(txn, returnId, receipt, request);
        txn.rawUpdate(QStringLiteral("UPDATE return_sync_outbox SET status = 'synced', server_return_id = ?, "
                                     "receipt_version = ?, receipt_json = ?, message = '' WHERE local_return_id = ?"),
                      {serverId, version, JsonWriter::text(receipt), returnId});
        // The count of changed rows tells whether the note still exists as posted. It is known
        // only after the costs and the outbox row were written, so this refusal depends on the
        // transaction to undo them.
        if (txn.rawUpdate(QStringLiteral("UPDATE document_returns SET sync_status = 'synced' "
                                         "WHERE id = ? AND state = 'posted'"),
                          {returnId}) != 1) {
            throw StateError(QStringLiteral("Original posted return was not found"));
        }
        // The last upload message has no meaning once the return is synced.
        txn.rawUpdate(QStringLiteral("DELETE FROM return_sync_messages WHERE entity = 'document-return' AND "
                                     "local_id = ?"),
                      {returnId});
    }));
}

} // namespace erp
