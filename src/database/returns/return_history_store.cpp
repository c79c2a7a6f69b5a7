/*
 * Reads what is needed to list returns, pick a bill to return against and print a note. The two
 * note listings run their queries inside one deferred transaction, so notes, allocations and
 * messages come from the same state of the database. A table that the file may not have yet is
 * tested before it is named in a query, and its share of the answer is then left out or replaced.
 * To page through notes, a caller turns the last row it got into a position and hands that back
 * for the next page.
 */
#include "database/returns/return_history_store.h"

#include "database/returns/return_store.h"
#include "database/sales/bill_search_index.h"
#include "database/sqlite/like_pattern.h"
#include "utils/all_branches.h"
#include "utils/row_value.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace erp {

// Reads the notes once and both side tables once into maps keyed by note id, then joins them in
// memory, so the number of queries stays the same however many notes there are.
Rows ReturnHistoryStore::notes(ReturnKind kind) const
{
    return m_database.transaction(
        [&](Transaction &txn) {
            Rows rows = ReturnStore(txn).notes(kind);
            QHash<qint64, qint64> allocated;
            // Without this table the map stays empty and a lookup gives 0, so a note shows its
            // full credit as available.
            if (txn.tableExists(QStringLiteral("return_credit_allocations"))) {
                for (const Row &row : txn.rawQuery(QStringLiteral("SELECT return_id, SUM(amount_paise) AS used "
                                                                  "FROM return_credit_allocations GROUP BY return_id")))
                    allocated.insert(RowValue::integer(row, QStringLiteral("return_id")),
                                     RowValue::integer(row, QStringLiteral("used")));
            }
            QHash<qint64, QString> messages;
            // The entity test matters because local_id alone could match the id of another kind of
            // record.
            if (txn.tableExists(QStringLiteral("return_sync_messages"))) {
                for (const Row &row : txn.rawQuery(QStringLiteral("SELECT local_id, message FROM return_sync_messages "
                                                                  "WHERE entity = 'document-return'")))
                    messages.insert(RowValue::integer(row, QStringLiteral("local_id")),
                                    RowValue::text(row, QStringLiteral("message")));
            }
            for (Row &row : rows) {
                const qint64 id = RowValue::integer(row, QStringLiteral("id"));
                // A note with 50000 paise of credit and allocations of 20000 and 5000 gets 25000
                // here; a note missing from the map loses nothing.
                row.insert(QStringLiteral("available_credit_paise"),
                           RowValue::integer(row, QStringLiteral("credit_paise")) - allocated.value(id));
                // The key is added just for notes that have a message, so readers can test for its
                // presence.
                if (messages.contains(id))
                    row.insert(QStringLiteral("sync_message"), messages.value(id));
            }
            return rows;
        },
        Database::TransactionMode::Deferred);
}

// Pages by position rather than by offset, so notes posted between two page loads neither repeat
// nor skip rows further down. The conditions and their bound values grow side by side and must
// stay in the same order.
Rows ReturnHistoryStore::notesPage(ReturnKind kind, const QString &branchScope,
                                   const std::optional<NotePosition> &after, int limit) const
{
    return m_database.transaction(
        [&](Transaction &txn) {
            if (!txn.tableExists(QStringLiteral("document_returns")))
                return Rows();
            // Each note of the page looks up its own allocations and message
            // through their keys.
            const QString available = txn.tableExists(QStringLiteral("return_credit_allocations"))
                                          ? QStringLiteral("r.credit_paise - COALESCE((SELECT SUM(a.amount_paise) FROM "
                                                           "return_credit_allocations a WHERE a.return_id = r.id), 0)")
                                          : QStringLiteral("r.credit_paise");
            const QString message = txn.tableExists(QStringLiteral("return_sync_messages"))
                                        ? QStringLiteral("(SELECT m.message FROM return_sync_messages m WHERE "
                                                         "m.entity = 'document-return' AND m.local_id = r.id)")
                                        : QStringLiteral("NULL");
            // The two subquery texts above stand earlier in the statement but hold no
            // placeholders, so the kind is the first bound value.
            QStringList where{QStringLiteral("r.state = 'posted'"), QStringLiteral("r.kind = ?")};
            QVariantList args{returnKindName(kind)};
            if (!AllBranches::is(branchScope)) {
                where << QStringLiteral("r.branch = ?");
                args << branchScope;
            }
            if (after) {
                where << QStringLiteral("(r.return_date < ? OR (r.return_date = ? AND r.id < ?))");
                // The date is bound twice because the condition names it twice. After a note dated
                // 2024-03-05 with id 40, the page takes earlier dates, and on that same date ids
                // below 40.
                args << after->returnDate << after->returnDate << after->id;
            }
            // Bound last because LIMIT is the last placeholder of the statement.
            args << limit;
            Rows rows = txn.rawQuery(QStringLiteral("SELECT r.*, %1 AS available_credit_paise, %2 AS sync_message_ "
                                                    "FROM document_returns r WHERE %3 "
                                                    "ORDER BY r.return_date DESC, r.id DESC LIMIT ?")
                                         .arg(available, message, where.join(QStringLiteral(" AND "))),
                                     args);
            // The message arrives under a temporary name and moves to sync_message when it is not
            // null, which gives rows the same shape as those of notes().
            for (Row &row : rows) {
                const QVariant text = row.take(QStringLiteral("sync_message_"));
                if (!text.isNull())
                    row.insert(QStringLiteral("sync_message"), text.toString());
            }
            return rows;
        },
        Database::TransactionMode::Deferred);
}

// Takes the two columns notesPage sorts by, so the note must be a row that still carries both.
ReturnHistoryStore::NotePosition ReturnHistoryStore::positionOf(const Row &note)
{
    return NotePosition{RowValue::text(note, QStringLiteral("return_date")),
                        RowValue::integer(note, QStringLiteral("id"))};
}

// Builds one statement for both kinds. Table and column names come from the fixed pairs below and
// entered values are bound, so a new condition has to add its text and its values at the same
// point.
Rows ReturnHistoryStore::eligibleBills(ReturnKind kind, const BillChoice &choice, std::optional<qint64> beforeId,
                                       int limit) const
{
    const bool sale = kind == ReturnKind::sale;
    const QString table = sale ? QStringLiteral("bills") : QStringLiteral("purchase_bills");
    const QString number = sale ? QStringLiteral("bill_number") : QStringLiteral("purchase_number");
    const QString partyName = sale ? QStringLiteral("customer_name") : QStringLiteral("supplier_name");
    const QString partyId = sale ? QStringLiteral("customer_id") : QStringLiteral("supplier_id");
    // COALESCE keeps bills with no status: a null compared with <> gives null, and WHERE would
    // drop the row.
    QStringList where{QStringLiteral("UPPER(COALESCE(bill_status, '')) <> 'CANCELLED'")};
    QVariantList args;
    // A null or zero job card id passes; a nonzero one marks the bill as excluded.
    if (sale)
        where << QStringLiteral("COALESCE(CAST(service_job_card_id AS INTEGER), 0) = 0");
    if (!AllBranches::is(choice.branchScope)) {
        where << QStringLiteral("branch = ?");
        args << choice.branchScope;
    }
    if (choice.partyId) {
        where << partyId + QStringLiteral(" = ?");
        args << *choice.partyId;
    }
    // Added on top of the branch scope, not instead of it, so a branch outside the scope finds
    // nothing.
    if (choice.branch) {
        where << QStringLiteral("branch = ?");
        args << *choice.branch;
    }
    const QString search = LikePattern::searchText(choice.search.trimmed());
    if (!search.isEmpty()) {
        const QString pattern = LikePattern::contains(search);
        where << QStringLiteral("(%1 LIKE ? ESCAPE '\\' OR %2 LIKE ? ESCAPE '\\')").arg(number, partyName);
        // One pattern serves both LIKE tests, the number and the party name, so it is bound twice.
        args << pattern << pattern;
        // The search index only narrows the bills the search above runs on.
        if (sale) {
            // This call receives args, so it stands after the pattern values and before beforeId,
            // matching the place its text takes in WHERE. An empty answer leaves the LIKE tests to
            // work alone.
            const QString candidates =
                BillSearchIndex::candidatesOf(m_database, QStringLiteral("id"), search.toLower(), args);
            if (!candidates.isEmpty())
                where << candidates;
        }
    }
    // The bound is exclusive, so passing the last id of one page does not show that bill again.
    if (beforeId) {
        where << QStringLiteral("id < ?");
        args << *beforeId;
    }
    args << limit;
    return m_database.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY id DESC LIMIT ?")
                                   .arg(table, where.join(QStringLiteral(" AND "))),
                               args);
}

Rows ReturnHistoryStore::noteLines(qint64 noteId) const
{
    return m_database.rawQuery(QStringLiteral("SELECT * FROM document_return_lines WHERE return_id = ? ORDER BY id"),
                               {noteId});
}

// An id without a row gives no value, so callers have to handle a bill that is gone.
std::optional<Row> ReturnHistoryStore::sourceBill(ReturnKind kind, qint64 billId) const
{
    const Rows rows =
        m_database.rawQuery(kind == ReturnKind::sale ? QStringLiteral("SELECT * FROM bills WHERE id = ?")
                                                     : QStringLiteral("SELECT * FROM purchase_bills WHERE id = ?"),
                            {billId});
    if (rows.size() != 1)
        return std::nullopt;
    return rows.first();
}

// value(0) on an empty list answers a default row, where first() would need at least one element.
Row ReturnHistoryStore::party(ReturnKind kind, qint64 partyId) const
{
    return m_database
        .rawQuery(kind == ReturnKind::sale ? QStringLiteral("SELECT * FROM customers WHERE id = ?")
                                           : QStringLiteral("SELECT * FROM suppliers WHERE id = ?"),
                  {partyId})
        .value(0);
}

// Joins the receipts of whichever of the two tables exist into one query and takes the number out
// of the stored JSON.
std::optional<QString> ReturnHistoryStore::serverNoteNumber(qint64 noteId) const
{
    QStringList parts;
    QVariantList args;
    // A row of this table counts once its status is synced. Its two values go in before the
    // download table's id, in the order of the joined parts.
    if (m_database.tableExists(QStringLiteral("return_sync_outbox"))) {
        parts << QStringLiteral("SELECT receipt_json FROM return_sync_outbox WHERE local_return_id = ? AND status = ?");
        args << noteId << QStringLiteral("synced");
    }
    if (m_database.tableExists(QStringLiteral("return_download_map"))) {
        parts << QStringLiteral("SELECT receipt_json FROM return_download_map WHERE local_return_id = ?");
        args << noteId;
    }
    if (parts.isEmpty())
        return std::nullopt;
    const QVariant receipt = m_database.scalar(parts.join(QStringLiteral(" UNION ")), args);
    if (receipt.isNull())
        return std::nullopt;
    // Text that does not parse, or has no note object, ends as an empty object here and so as no
    // number below.
    const QJsonObject note =
        QJsonDocument::fromJson(receipt.toString().toUtf8()).object().value(QStringLiteral("note")).toObject();
    if (!note.contains(QStringLiteral("note_number")))
        return std::nullopt;
    // Going through QVariant accepts a number as well as a string; QJsonValue::toString alone
    // would answer an empty text for a number.
    return note.value(QStringLiteral("note_number")).toVariant().toString();
}

} // namespace erp
