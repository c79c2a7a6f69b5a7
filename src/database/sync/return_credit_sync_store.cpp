/*
 * Freezes a local credit allocation into a JSON upload request and later binds the server's
 * receipt to it. Preparing checks the installation's server and account, waits for the credit note
 * and target bill to be known to the server, then stores the request text in return_credit_outbox.
 * Acknowledging needs that stored text: it compares the receipt with it before marking the outbox
 * row and the allocation as synced. Amounts are compared as whole paise, and both steps repeat the
 * account check inside their transaction.
 */
#include "database/sync/return_credit_sync_store.h"

#include "database/accounts/money_ledger.h"

#include "database/returns/return_credit_store.h"
#include "database/returns/return_source_tables.h"
#include "database/returns/return_store.h"
#include "database/sqlite/database.h"
#include "database/sync/return_sync_json.h"
#include "database/sync/return_sync_store.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace erp {

using json = nlohmann::ordered_json;

namespace {

const QString kRefused = QStringLiteral("Credit receipt differs from frozen request");

// Empty until the allocation has been prepared for the first time.
std::optional<Row> outboxRow(const SqlReader &db, qint64 allocationId)
{
    return RowValue::first(db.rawQuery(
        QStringLiteral("SELECT * FROM return_credit_outbox WHERE local_allocation_id = ?"), {allocationId}));
}

// Each payment taken to paise on its own, so a long list of small receipts
// cannot drift by a paisa through a sum of doubles.
qint64 paidSoFarPaise(const SqlReader &db, const ReturnSourceTables &tables, qint64 billId, const Row &bill)
{
    qint64 payments = 0;
    for (const Row &row : db.rawQuery(QStringLiteral("SELECT amount FROM %1 WHERE %2 = ?")
                                          .arg(SqlReader::quoteIdentifier(tables.paymentTable),
                                               SqlReader::quoteIdentifier(tables.paymentBillColumn)),
                                      {billId})) {
        payments += Money::toPaise(RowValue::real(row, QStringLiteral("amount")));
    }
    // The payment rows and the bill's own columns are treated as overlapping records of the same
    // money, so the largest wins instead of their sum. Payments of 30000, a paid column of 50000
    // and an advance of 20000 give 50000.
    qint64 paid = std::max(payments, Money::toPaise(RowValue::real(bill, tables.paidColumn)));
    // An empty column name means this kind of bill keeps no advance.
    if (!tables.advanceColumn.isEmpty())
        paid = std::max(paid, Money::toPaise(RowValue::real(bill, tables.advanceColumn)));
    return paid;
}

// The due the server holds for the bill before this allocation. Later
// allocations of the bill still waiting here are unknown to the server,
// so they are left out of the credit already applied.
qint64 expectedDuePaise(const SqlReader &db, ReturnKind kind, qint64 billId, const Row &bill, const Row &allocation)
{
    const ReturnSourceTables tables = ReturnSourceTables::of(kind);
    const qint64 allocationId = RowValue::integer(allocation, QStringLiteral("id"));
    // Only higher ids are summed, because prepare refuses an allocation while an earlier one of
    // the same bill is unsynced.
    const qint64 later = db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_paise), 0) FROM "
                                                  "return_credit_allocations WHERE kind = ? AND target_id = ? "
                                                  "AND id > ? AND sync_status <> 'synced'"),
                                   {returnKindName(kind), billId, allocationId})
                             .toLongLong();
    qint64 payable =
        Money::toPaise(ReturnStore(db).payableTotal(kind, billId, bill.value(QStringLiteral("grand_total"))));
    if (later > 0) {
        const qint64 net =
            Money::toPaise(ReturnStore(db).netTotal(kind, billId, bill.value(QStringLiteral("grand_total"))));
        // Adds the later credit back to what is payable. With a net of 100000 and 30000 applied,
        // 10000 of it later, payable is 100000 - 20000 = 80000. The floor of 0 also keeps the
        // upper bound of the clamp below from falling under its lower bound.
        payable = std::max<qint64>(0, net - (ReturnCreditStore(db).appliedPaise(kind, billId) - later));
    }
    // An overpaid bill has a due of 0, not a negative one.
    const qint64 due = std::clamp<qint64>(payable - paidSoFarPaise(db, tables, billId, bill), 0, payable);
    // The local due already has this allocation taken off, so its amount is added back. Payable
    // 80000 with 50000 paid leaves 30000, and an allocation of 20000 makes the expected due 50000.
    return due + RowValue::integer(allocation, QStringLiteral("amount_paise"));
}

bool receiptMatches(const json &receipt, const json &request)
{
    // Acknowledge reads both of these fields straight from the receipt, so they must be checked
    // here first.
    if (!ReturnSyncJson::isInteger(ReturnSyncJson::field(receipt, "server_allocation_id"), 1) ||
        !ReturnSyncJson::isVersion(ReturnSyncJson::field(receipt, "receipt_version"))) {
        return false;
    }
    // The receipt has to repeat what identifies the request, so an answer to another allocation,
    // device or amount cannot be bound to this one.
    for (const char *key : {"device_id", "request_key", "kind", "return_server_id", "source_server_id", "amount_paise",
                            "allocation_date"}) {
        if (!ReturnSyncJson::sameField(receipt, request, key))
            return false;
    }
    const json expected = ReturnSyncJson::field(request, "expected_due_paise");
    const json amount = ReturnSyncJson::field(request, "amount_paise");
    // Checking the types first turns a malformed request into a mismatch; get would throw on a
    // value that is not a number.
    if (!expected.is_number_integer() || !amount.is_number_integer())
        return false;
    const json remaining = ReturnSyncJson::field(receipt, "remaining_due_paise");
    // An expected due of 50000 less an allocation of 20000 must leave exactly 30000. The JSON
    // library compares numbers across types, so 30000.0 is accepted as well.
    return remaining.is_number() && remaining == json(expected.get<qint64>() - amount.get<qint64>());
}

} // namespace

// Returns the meta row only when it names this server address, server user and local user, so a
// request is never frozen or acknowledged under another account. The callers take the device id
// from the same row.
Row ReturnCreditSyncStore::_binding(Transaction &txn, const QString &address, qint64 serverUserId, qint64 localUserId)
{
    const Rows meta = txn.rawQuery(QStringLiteral(
        "SELECT endpoint, download_user, download_local_user, device_id FROM offline_sync_meta WHERE id = 1"));
    // Unset arguments are refused outright, so they cannot pass by equalling an unset column.
    if (meta.size() != 1 || address.isEmpty() || serverUserId <= 0 || localUserId <= 0 ||
        RowValue::text(meta.first(), QStringLiteral("endpoint")) != address ||
        RowValue::integer(meta.first(), QStringLiteral("download_user")) != serverUserId ||
        RowValue::integer(meta.first(), QStringLiteral("download_local_user")) != localUserId) {
        throw StateError(QStringLiteral("Credit sync belongs to another server or account"));
    }
    return meta.first();
}

// Runs the overload below in a transaction of its own; a caller that already holds one passes it
// to that overload directly.
json ReturnCreditSyncStore::prepare(qint64 allocationId, const QString &address, qint64 localUserId,
                                    qint64 serverUserId)
{
    return m_db.transaction(MoneyLedger::settledAfter(
        [&](Transaction &txn) { return prepare(txn, allocationId, address, localUserId, serverUserId); }));
}

// Returns the stored request if there is one, and otherwise builds it from the current rows and
// stores it. Each unmet condition throws before the insert, so a waiting allocation leaves no
// outbox row and can be tried again later.
json ReturnCreditSyncStore::prepare(Transaction &txn, qint64 allocationId, const QString &address, qint64 localUserId,
                                    qint64 serverUserId)
{
    const Row meta = _binding(txn, address, serverUserId, localUserId);
    // The stored text comes back before the dependency checks and is not rebuilt. A payment
    // entered since then would change expected_due_paise, and the receipt is checked against the
    // stored figure.
    if (const std::optional<Row> frozen = outboxRow(txn, allocationId)) {
        if (!ReturnSyncStore::frozenUnder(*frozen, meta, address, localUserId, serverUserId) ||
            RowValue::text(*frozen, QStringLiteral("status")) == QStringLiteral("review")) {
            throw StateError(QStringLiteral("Frozen credit request requires review"));
        }
        return ReturnSyncJson::parse(RowValue::text(*frozen, QStringLiteral("request_json")));
    }

    // An allocation made by another local user, or no longer pending, is reported as not found.
    const std::optional<Row> allocation = RowValue::first(
        txn.rawQuery(QStringLiteral("SELECT * FROM return_credit_allocations WHERE id = ? AND actor_id = ? "
                                    "AND sync_status = 'pending'"),
                     {allocationId, localUserId}));
    if (!allocation)
        throw StateError(QStringLiteral("Local credit allocation was not found"));
    const qint64 returnId = RowValue::integer(*allocation, QStringLiteral("return_id"));
    // The credit note may have been uploaded from here or downloaded. UNION drops duplicates, so
    // the same server id in both tables counts once, while two different ids give two rows and are
    // refused below.
    const Rows returnServerIds =
        txn.rawQuery(QStringLiteral("SELECT server_return_id FROM return_sync_outbox WHERE local_return_id = ? "
                                    "AND status = 'synced' AND server_return_id IS NOT NULL "
                                    "UNION SELECT server_return_id FROM return_download_map WHERE local_return_id = ?"),
                     {returnId, returnId});
    if (returnServerIds.size() != 1)
        throw StateError(QStringLiteral("Waiting for original credit note upload"));

    const QString kindName = RowValue::text(*allocation, QStringLiteral("kind"));
    // Any kind other than "purchase" is handled as a sale.
    const ReturnKind kind = kindName == QStringLiteral("purchase") ? ReturnKind::purchase : ReturnKind::sale;
    const qint64 targetId = RowValue::integer(*allocation, QStringLiteral("target_id"));
    const Rows target = txn.rawQuery(
        QStringLiteral("SELECT * FROM offline_sync_queue WHERE entity = ? AND local_id = ?"), {kindName, targetId});
    // The request copies the bill's server id, version and download proof from this queue row, so
    // the row must be synced, with no upload in flight and a proof present.
    if (target.size() != 1 || RowValue::text(target.first(), QStringLiteral("status")) != QStringLiteral("synced") ||
        !RowValue::text(target.first(), QStringLiteral("inflight")).isEmpty() ||
        target.first().value(QStringLiteral("download_proof")).isNull()) {
        throw StateError(QStringLiteral("Waiting for target bill identity"));
    }
    // The earliest waiting allocation of a bill goes first; the next one
    // follows once the server knows it.
    if (txn.scalar(QStringLiteral("SELECT 1 FROM return_credit_allocations WHERE kind = ? AND target_id = ? "
                                  "AND id < ? AND sync_status <> 'synced' LIMIT 1"),
                   {kindName, targetId, allocationId})
            .isValid()) {
        throw StateError(QStringLiteral("Resolve earlier target credit allocation first"));
    }
    // The expected due subtracts local payments, so a receipt the server has not yet received
    // would make the figure lower than the server's own.
    if (kind == ReturnKind::sale && ReturnSyncStore::receiptUploadPending(txn, targetId))
        throw StateError(QStringLiteral("Waiting for target bill receipt upload"));
    const ReturnSourceTables tables = ReturnSourceTables::of(kind);
    const std::optional<Row> bill = RowValue::first(txn.rawQuery(
        QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(SqlReader::quoteIdentifier(tables.billTable)), {targetId}));
    if (!bill)
        throw StateError(QStringLiteral("Credit target was not found"));

    const Row &queue = target.first();
    // The ordered JSON type keeps keys in the order they are added, so the order of these lines is
    // the order in the stored text.
    json request = json::object();
    request["protocol"] = 1;
    request["device_id"] = RowValue::text(meta, QStringLiteral("device_id")).toStdString();
    request["request_key"] = JsonWriter::value(allocation->value(QStringLiteral("request_key")));
    request["kind"] = kindName.toStdString();
    request["return_server_id"] = RowValue::integer(returnServerIds.first(), QStringLiteral("server_return_id"));
    request["source_server_id"] = JsonWriter::value(queue.value(QStringLiteral("server_id")));
    request["source_version"] = JsonWriter::value(queue.value(QStringLiteral("server_version")));
    request["download_proof"] = JsonWriter::value(queue.value(QStringLiteral("download_proof")));
    request["download_historical"] = RowValue::integer(queue, QStringLiteral("download_historical")) == 1;
    request["amount_paise"] = RowValue::integer(*allocation, QStringLiteral("amount_paise"));
    request["allocation_date"] = JsonWriter::value(allocation->value(QStringLiteral("allocation_date")));
    // Computed in the transaction that stores the request, so the figure and the frozen text
    // belong to the same state of the bill.
    request["expected_due_paise"] = expectedDuePaise(txn, kind, targetId, *bill, *allocation);
    const QString text = JsonWriter::text(request);
    txn.rawInsert(
        QStringLiteral("INSERT INTO return_credit_outbox (local_allocation_id, endpoint, server_user_id, "
                       "local_user_id, device_id, request_json) VALUES (?, ?, ?, ?, ?, ?)"),
        {allocationId, address, serverUserId, localUserId, RowValue::text(meta, QStringLiteral("device_id")), text});
    // Parsing the stored text, instead of returning the object just built, gives the first call
    // the same result as later ones.
    return ReturnSyncJson::parse(text);
}

// Binds a server receipt to the frozen request. The checks all come before the first write, and
// the outbox row, the allocation and its message change in one transaction.
void ReturnCreditSyncStore::acknowledge(qint64 allocationId, const json &receipt, const QString &address,
                                        qint64 localUserId, qint64 serverUserId)
{
    m_db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const Row meta = _binding(txn, address, serverUserId, localUserId);
        const std::optional<Row> frozen = outboxRow(txn, allocationId);
        // Prepare must have run for this allocation; without its stored request there is nothing
        // to check the receipt against.
        if (!frozen)
            throw StateError(QStringLiteral("Frozen credit request was not found"));
        const json request = ReturnSyncJson::parse(RowValue::text(*frozen, QStringLiteral("request_json")));
        if (!ReturnSyncStore::frozenUnder(*frozen, meta, address, localUserId, serverUserId) ||
            !receiptMatches(receipt, request))
            throw StateError(kRefused);
        const qint64 serverId = receipt.at("server_allocation_id").get<qint64>();
        const QString version = ReturnSyncJson::text(receipt.at("receipt_version"));
        // The same receipt arriving twice changes nothing. A different id or version is refused,
        // so the first receipt bound stays.
        if (RowValue::text(*frozen, QStringLiteral("status")) == QStringLiteral("synced")) {
            if (RowValue::integer(*frozen, QStringLiteral("server_allocation_id")) == serverId &&
                RowValue::text(*frozen, QStringLiteral("receipt_version")) == version) {
                return;
            }
            throw StateError(QStringLiteral("Another server credit receipt is already bound"));
        }
        txn.rawUpdate(QStringLiteral("UPDATE return_credit_outbox SET status = 'synced', server_allocation_id = ?, "
                                     "receipt_version = ?, receipt_json = ?, message = '' "
                                     "WHERE local_allocation_id = ?"),
                      {serverId, version, JsonWriter::text(receipt), allocationId});
        // This also lets the next allocation of the same bill go, which prepare refuses while an
        // earlier one is not synced.
        txn.rawUpdate(QStringLiteral("UPDATE return_credit_allocations SET sync_status = 'synced' WHERE id = ?"),
                      {allocationId});
        // A message left by an earlier attempt no longer applies once the allocation is accepted.
        txn.rawUpdate(QStringLiteral("DELETE FROM return_sync_messages WHERE entity = 'return-credit' AND "
                                     "local_id = ?"),
                      {allocationId});
    }));
}

} // namespace erp
