/*
 * Turns another device's return note or credit allocation into local rows, inside the transaction
 * the caller has opened. Server ids are first translated into local ids through the sync tables,
 * then the item is compared with the local bill and history, and rows are written only after those
 * comparisons pass. apply or applyCredit must have validated the server id, kind and receipt
 * version beforehand. A finished import leaves the document, a map row holding the receipt, and no
 * issue row for that item.
 */
#include "database/numbers/document_numbers.h"
#include "database/returns/return_credit_store.h"
#include "database/sales/customer_document_store.h"
#include "database/sqlite/database.h"
#include "database/sync/offline_document_item_store.h"
#include "database/sync/return_download_store.h"
#include "database/sync/return_sync_json.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"
#include "utils/row_value.h"

#include <QSet>

#include <cmath>
#include <nlohmann/json.hpp>

namespace erp {

using json = nlohmann::ordered_json;

namespace {

// Names that differ between the two kinds, so one import path can serve both. billTable and
// partyColumn address the local bill, while partyEntity is the name _local searches for in the
// sync queue.
struct KindTables {
    QString billTable;
    QString partyEntity;
    QString partyColumn;
};

KindTables tablesOf(const QString &kind)
{
    if (kind == QStringLiteral("sale"))
        return {QStringLiteral("bills"), QStringLiteral("customer"), QStringLiteral("customer_id")};
    // Whatever is not a sale is taken as a purchase, so kind must have passed validKind before.
    return {QStringLiteral("purchase_bills"), QStringLiteral("supplier"), QStringLiteral("supplier_id")};
}

// A value the local tables take as text; anything else is stored as null,
// so the table's NOT NULL rule refuses a note that lacks it.
QVariant textOrNull(const json &object, const char *key)
{
    const json value = ReturnSyncJson::field(object, key);
    return value.is_string() ? QVariant(ReturnSyncJson::text(value)) : QVariant();
}

// Where an object or a list is required, another shape is not a refusal
// of one item but a broken page.
const json &shaped(const json &object, const char *key, bool list)
{
    if (!object.is_object() || !object.contains(key))
        throw FormatError(QStringLiteral("Server return item has no %1").arg(QString::fromLatin1(key)));
    const json &value = object.at(key);
    if (list ? !value.is_array() : !value.is_object())
        throw FormatError(QStringLiteral("Server return item has a malformed %1").arg(QString::fromLatin1(key)));
    // The reference points into the argument, not to a copy as with ReturnSyncJson::field, so it
    // is valid only while that object lives.
    return value;
}

bool costValid(const json &line)
{
    const json cost = ReturnSyncJson::field(line, "cost_paise");
    // A cost may be unknown: null, an empty string and a missing key, which field reports as an
    // empty string, are all accepted. Otherwise it must be an integer of at least 0, so -1 and
    // 12.5 fail.
    return cost.is_null() || cost == json("") || ReturnSyncJson::isInteger(cost, 0);
}

// One checked line, held until the note header exists, since its row needs the new return id.
// original is the local bill line as read during the import and later becomes the snapshot.
struct ImportedLine {
    qint64 localLineId = 0;
    Row original;
    json item;
};

} // namespace

void ReturnDownloadStore::importNote(Transaction &txn, const json &item)
{
    const json &note = shaped(item, "note", false);
    const json &amounts = shaped(item, "amounts", false);
    const qint64 serverId = item.at("server_return_id").get<qint64>();
    const QString kind = ReturnSyncJson::text(item.at("kind"));
    // The item and the note inside it must name the same document. Two missing source ids would
    // compare equal here, as field gives an empty string for both, but the integer check on
    // source_server_id below then refuses them.
    if (ReturnSyncJson::field(note, "id") != item.at("server_return_id") ||
        !ReturnSyncJson::sameField(note, item, "kind") ||
        ReturnSyncJson::field(note, "source_id") != ReturnSyncJson::field(item, "source_server_id")) {
        throw StateError(QStringLiteral("Server note identity differs"));
    }
    const qint64 total = integer(ReturnSyncJson::field(amounts, "total_paise"), 1);
    const qint64 dueReduction = integer(ReturnSyncJson::field(amounts, "due_reduction_paise"));
    const qint64 credit = integer(ReturnSyncJson::field(amounts, "credit_paise"));
    const qint64 refund = integer(ReturnSyncJson::field(amounts, "refund_paise"));
    // The total must be the exact sum of the parts, for example 1000 = 600 + 300 + 100. The loop
    // then compares every key in amounts, not just these four, with the same key in the note, so
    // one differing value refuses it.
    bool balanced = total == dueReduction + credit + refund;
    for (const auto &[key, value] : amounts.items())
        balanced = balanced && ReturnSyncJson::field(note, key.c_str()) == value;
    if (!balanced)
        throw StateError(QStringLiteral("Server return does not balance"));

    const KindTables tables = tablesOf(kind);
    // Bill and party must both be synced here already, since _local throws otherwise; a note that
    // arrives ahead of its bill is refused instead of being stored half linked.
    const qint64 billId = _local(txn, kind, integer(ReturnSyncJson::field(item, "source_server_id"), 1));
    const qint64 partyId = _local(txn, tables.partyEntity, integer(ReturnSyncJson::field(note, "party_id"), 1));
    const std::optional<Row> bill = RowValue::first(txn.rawQuery(
        QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(SqlReader::quoteIdentifier(tables.billTable)), {billId}));
    if (!bill ||
        RowValue::text(*bill, QStringLiteral("branch")) !=
            ReturnSyncJson::text(ReturnSyncJson::field(note, "branch")) ||
        RowValue::integer(*bill, tables.partyColumn) != partyId) {
        throw StateError(QStringLiteral("Original bill party or branch differs"));
    }
    // A single unsynced return on this bill blocks the import, whichever lines it covers. Synced
    // returns do not block; they are counted per line further down.
    if (txn.scalar(QStringLiteral("SELECT 1 FROM document_returns WHERE kind = ? AND source_id = ? "
                                  "AND sync_status <> 'synced' LIMIT 1"),
                   {kind, billId})
            .isValid()) {
        throw StateError(QStringLiteral("Resolve local return upload before importing another device return"));
    }

    const QString lineTable = OfflineDocumentItemStore::lineTable(kind);
    const QString parentColumn = OfflineDocumentItemStore::parentColumn(kind);
    QList<ImportedLine> lines;
    QSet<qint64> seen;
    qint64 lineSum = 0;
    for (const json &line : shaped(note, "items", true)) {
        const qint64 serverLine = integer(ReturnSyncJson::field(line, "source_item_id"), 1);
        // A repeated line would pass the quantity check twice, because earlier returns are summed
        // from tables this loop has not written to. With 5 sold, two entries of 3 would each look
        // acceptable.
        if (seen.contains(serverLine))
            throw StateError(QStringLiteral("Duplicate server return item"));
        seen.insert(serverLine);
        // Only lines without serials go on, which is why the line insert can store a fixed empty
        // list.
        if (!shaped(line, "serial_ids", true).empty())
            throw StateError(QStringLiteral("Serial return needs explicit identity reconciliation"));
        const Rows pairs =
            txn.rawQuery(QStringLiteral("SELECT item_local_id FROM offline_document_items "
                                        "WHERE entity = ? AND parent_local_id = ? AND item_server_id = ?"),
                         {kind, billId, serverLine});
        if (pairs.size() != 1)
            throw StateError(QStringLiteral("Waiting for original item identity"));
        const QVariant localLine = pairs.first().value(QStringLiteral("item_local_id"));
        if (!JsonWriter::value(localLine).is_number_integer() || localLine.toLongLong() < 1)
            throw StateError(QStringLiteral("Invalid server return amount or identity"));
        // The parent column is part of the search, so a line id that was deleted or belongs to
        // another bill finds nothing.
        const std::optional<Row> original = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? AND %2 = ?")
                             .arg(SqlReader::quoteIdentifier(lineTable), SqlReader::quoteIdentifier(parentColumn)),
                         {localLine, billId}));
        if (!original)
            throw StateError(QStringLiteral("Original item was changed"));
        const qint64 quantity = integer(ReturnSyncJson::field(line, "quantity"), 1);
        const qint64 returned = txn.scalar(QStringLiteral("SELECT COALESCE(SUM(l.quantity), 0) FROM "
                                                          "document_return_lines l JOIN document_returns r "
                                                          "ON r.id = l.return_id WHERE r.kind = ? AND "
                                                          "r.source_id = ? AND l.source_item_id = ?"),
                                           {kind, billId, localLine})
                                    .toLongLong();
        // A fractional sold quantity is rounded down, since returns count whole units. With 5.5
        // sold and 2 already returned, 3 more pass (5 < 5 is false) and 4 are refused (5 < 6).
        const auto sold = static_cast<qint64>(std::floor(RowValue::real(*original, QStringLiteral("quantity"))));
        if (sold < quantity + returned)
            throw StateError(QStringLiteral("Return quantity conflicts with local history"));
        // Called only for its throw: a missing, negative or non-integer amount stops the import
        // here, so the later at() and get calls on these keys cannot fail.
        for (const char *key : {"total_paise", "taxable_paise", "cgst_paise", "sgst_paise", "igst_paise"})
            integer(ReturnSyncJson::field(line, key));
        if (!costValid(line))
            throw StateError(QStringLiteral("Invalid server return amount or identity"));
        lineSum += line.at("total_paise").get<qint64>();
        lines.append({localLine.toLongLong(), *original, line});
    }
    if (lines.isEmpty() || lineSum != total)
        throw StateError(QStringLiteral("Server return line total differs"));

    const QString version = ReturnSyncJson::text(item.at("receipt_version"));
    const QString itemText = JsonWriter::text(item);
    // The key is derived from the server id, so note 57 gets server-return-57. The header starts
    // as 'posting' because its lines do not exist yet, and its id is needed to insert them.
    const qint64 returnId = txn.rawInsert(
        QStringLiteral("INSERT INTO document_returns (request_key, request_body, kind, source_id, source_number, "
                       "party_id, branch, return_date, financial_year, reason, actor_id, settlement, payment_mode, "
                       "reference, total_paise, due_reduction_paise, credit_paise, refund_paise, state, sync_status, "
                       "note_number) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 'posting', 'synced', ?)"),
        {QStringLiteral("server-return-%1").arg(serverId), itemText, kind, billId, textOrNull(note, "source_number"),
         partyId, textOrNull(note, "branch"), textOrNull(note, "return_date"), textOrNull(note, "financial_year"),
         textOrNull(note, "reason"), textOrNull(note, "settlement"), textOrNull(note, "payment_mode"),
         textOrNull(note, "reference"), total, dueReduction, credit, refund,
         // This file's own series, so no number is shown twice; the server's
         // note number stays in the receipt kept with the note.
         DocumentNumbers::next(txn, kind == QLatin1String("sale") ? DocumentSeries::creditNote
                                                                  : DocumentSeries::debitNote)});
    for (const ImportedLine &line : lines) {
        const json cost = ReturnSyncJson::field(line.item, "cost_paise");
        const json basis = ReturnSyncJson::field(line.item, "cost_basis");
        // field also returns a string for a missing key, so is_string alone would let an absent
        // cost_basis through; contains catches that case.
        if (!basis.is_string() || !line.item.contains("cost_basis"))
            throw FormatError(QStringLiteral("Server return item has no cost basis"));
        // product_id and the snapshot come from the local bill line, the amounts from the server.
        // A cost that is not an integer is stored as NULL, which keeps an unknown cost apart from
        // a real 0.
        txn.rawInsert(
            QStringLiteral("INSERT INTO document_return_lines (return_id, source_item_id, product_id, quantity, "
                           "snapshot, taxable_paise, cgst_paise, sgst_paise, igst_paise, total_paise, serial_ids, "
                           "cost_paise, cost_basis) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '[]', ?, ?)"),
            {returnId, line.localLineId, line.original.value(QStringLiteral("product_id")),
             line.item.at("quantity").get<qint64>(), JsonWriter::text(JsonWriter::value(QVariant(line.original))),
             line.item.at("taxable_paise").get<qint64>(), line.item.at("cgst_paise").get<qint64>(),
             line.item.at("sgst_paise").get<qint64>(), line.item.at("igst_paise").get<qint64>(),
             line.item.at("total_paise").get<qint64>(),
             cost.is_number_integer() ? QVariant(cost.get<qint64>()) : QVariant(), ReturnSyncJson::text(basis)});
    }
    // Switched only after the last line is in, so a posted import has its full set of lines.
    txn.rawUpdate(QStringLiteral("UPDATE document_returns SET state = 'posted' WHERE id = ?"), {returnId});
    txn.rawInsert(QStringLiteral("INSERT INTO return_download_map (server_return_id, local_return_id, "
                                 "receipt_version, receipt_json) VALUES (?, ?, ?, ?)"),
                  {serverId, returnId, version, itemText});
    // Drops an earlier refusal of this note, so issueCount stops counting it once the import
    // succeeds.
    txn.rawUpdate(QStringLiteral("DELETE FROM return_download_issues WHERE kind = ? AND server_id = ?"),
                  {kind, serverId});
}

void ReturnDownloadStore::importCredit(Transaction &txn, const json &item)
{
    const qint64 serverId = item.at("server_allocation_id").get<qint64>();
    const QString kind = ReturnSyncJson::text(item.at("kind"));
    const json returnServerId = ReturnSyncJson::field(item, "return_server_id");
    const Rows notes = ReturnSyncJson::isInteger(returnServerId, 1)
                           ? txn.rawQuery(QStringLiteral("SELECT local_return_id FROM return_sync_outbox WHERE "
                                                         "status = 'synced' AND server_return_id = ? UNION ALL "
                                                         "SELECT local_return_id FROM return_download_map WHERE "
                                                         "server_return_id = ?"),
                                          {returnServerId.get<qint64>(), returnServerId.get<qint64>()})
                           : Rows();
    if (notes.size() != 1)
        throw StateError(QStringLiteral("Waiting for original return note"));
    const qint64 returnId = RowValue::integer(notes.first(), QStringLiteral("local_return_id"));

    const KindTables tables = tablesOf(kind);
    // For an allocation, source_server_id names the bill that receives the credit, and its local
    // id is stored as target_id.
    const qint64 billId = _local(txn, kind, integer(ReturnSyncJson::field(item, "source_server_id"), 1));
    const qint64 partyId = _local(txn, tables.partyEntity, integer(ReturnSyncJson::field(item, "party_id"), 1));
    const QString branch = ReturnSyncJson::text(ReturnSyncJson::field(item, "branch"));
    const std::optional<Row> bill = RowValue::first(txn.rawQuery(
        QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(SqlReader::quoteIdentifier(tables.billTable)), {billId}));
    const std::optional<Row> note = RowValue::first(
        txn.rawQuery(QStringLiteral("SELECT kind, party_id, branch FROM document_returns WHERE id = ?"), {returnId}));
    // Note and bill are each compared with the item, so credit cannot move to another party or
    // branch. The note's kind is compared as well, which keeps a sale credit off a purchase bill.
    if (!bill || !note || RowValue::text(*note, QStringLiteral("kind")) != kind ||
        RowValue::integer(*note, QStringLiteral("party_id")) != partyId ||
        RowValue::text(*note, QStringLiteral("branch")) != branch ||
        RowValue::text(*bill, QStringLiteral("branch")) != branch ||
        RowValue::integer(*bill, tables.partyColumn) != partyId) {
        throw StateError(QStringLiteral("Server credit party or branch differs"));
    }
    // An unsynced allocation blocks the import in two cases: it draws on the same note, or it goes
    // to the same bill.
    if (txn.scalar(QStringLiteral("SELECT 1 FROM return_credit_allocations WHERE sync_status <> 'synced' AND "
                                  "(return_id = ? OR (kind = ? AND target_id = ?)) LIMIT 1"),
                   {returnId, kind, billId})
            .isValid()) {
        throw StateError(QStringLiteral("Resolve local credit uploads before importing another device allocation"));
    }
    const qint64 amount = integer(ReturnSyncJson::field(item, "amount_paise"), 1);
    // The limit is what the note still has left: with 500 available, 500 is accepted and 501 is
    // refused.
    if (amount > ReturnCreditStore(txn).availablePaise(returnId))
        throw StateError(QStringLiteral("Server credit conflicts with local allocations"));

    const QString itemText = JsonWriter::text(item);
    const qint64 allocationId = txn.rawInsert(
        QStringLiteral("INSERT INTO return_credit_allocations (request_key, request_body, return_id, kind, target_id, "
                       "party_id, branch, amount_paise, allocation_date, actor_id, sync_status) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 'synced')"),
        {QStringLiteral("server-credit-%1").arg(serverId), itemText, returnId, kind, billId, partyId,
         textOrNull(item, "branch"), amount, textOrNull(item, "allocation_date")});
    txn.rawInsert(QStringLiteral("INSERT INTO return_credit_download_map (server_allocation_id, local_allocation_id, "
                                 "receipt_version, receipt_json) VALUES (?, ?, ?, ?)"),
                  {serverId, allocationId, ReturnSyncJson::text(item.at("receipt_version")), itemText});
    // Credit issues are filed under a prefixed kind, such as credit-sale, so an allocation and a
    // note with the same server id do not clear each other's issue.
    txn.rawUpdate(QStringLiteral("DELETE FROM return_download_issues WHERE kind = ? AND server_id = ?"),
                  {QStringLiteral("credit-") + kind, serverId});
}

} // namespace erp
