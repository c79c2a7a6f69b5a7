/*
 * Works out what posted returns and spent credit do to bills, payments and reports, without
 * changing the stored bills. Notes and allocations are summed per bill in paise, and those sums
 * lower a bill's total and balance when it is read. Refunds are shown as payment rows made up from
 * the notes, and return lines are read for reports with the server's cost in place of the local
 * one where there is a receipt. A separate check stops edits to bills that have a posted return or
 * use credit.
 */
#include "database/returns/return_store.h"

#include "database/numbers/document_numbers.h"
#include "database/returns/return_credit_store.h"
#include "database/returns/return_line_order.h"
#include "models/returns/return_rules.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <QHash>

#include <algorithm>

namespace erp {

namespace {

const QString kReturns = QStringLiteral("document_returns");
// Bill lists up to kFilteredBills * kFilteredChunks are projected from their
// own notes only, this many bills a query.
constexpr qsizetype kFilteredBills = 500;
// With 500 bills a query this allows 5000 bills; a list of 5001 reads the whole kind instead.
constexpr qsizetype kFilteredChunks = 10;

// Shapes a note's refund like a customer or supplier payment row, so it can stand in a list of
// payments. Nothing is stored.
QVariantMap derivedRefund(ReturnKind kind, const Row &note)
{
    const qint64 id = RowValue::integer(note, QStringLiteral("id"));
    const bool sale = kind == ReturnKind::sale;
    const QString noteId = QString::number(id);
    QVariantMap row;
    // Note 12 gets id -12, which keeps it apart from payment rows with positive ids, while
    // return_id holds 12 to reach the note.
    row.insert(QStringLiteral("id"), -id);
    row.insert(QStringLiteral("return_id"), id);
    row.insert(QStringLiteral("_derived_source"), QStringLiteral("return:") + noteId);
    row.insert(QStringLiteral("receipt_number"), DocumentNumbers::ofRow(DocumentNumbers::refundOfReturn(kind), id));
    row.insert(sale ? QStringLiteral("customer_id") : QStringLiteral("supplier_id"),
               note.value(QStringLiteral("party_id")));
    // The bill key is present but null, so a sum of payments by bill does not take the refund off
    // the source bill. The bill's number appears in the notes text instead.
    row.insert(sale ? QStringLiteral("bill_id") : QStringLiteral("purchase_bill_id"), QVariant());
    row.insert(QStringLiteral("payment_date"), note.value(QStringLiteral("return_date")));
    row.insert(QStringLiteral("branch"), note.value(QStringLiteral("branch")));
    row.insert(QStringLiteral("financial_year"), note.value(QStringLiteral("financial_year")));
    // Negative because the money flows back: 15000 paise refunded becomes -150.00, and a plain sum
    // over payments comes out net.
    row.insert(QStringLiteral("amount"), Money::fromPaise(-RowValue::integer(note, QStringLiteral("refund_paise"))));
    row.insert(QStringLiteral("payment_mode"), note.value(QStringLiteral("payment_mode")));
    row.insert(QStringLiteral("reference_number"), note.value(QStringLiteral("reference")));
    row.insert(QStringLiteral("notes"), QStringLiteral("Refund for return %1 (%2)")
                                            .arg(ReturnRules::noteNumber(note.value(QStringLiteral("note_number")), id),
                                                 RowValue::text(note, QStringLiteral("source_number"))));
    return row;
}

} // namespace

// No list means the notes of every bill, an empty list means none, and otherwise the listed bills
// count. The columns text goes into the statement as it is, so it must come from code and not from
// input.
Rows ReturnStore::postedNotesOf(ReturnKind kind, const std::optional<QVariantList> &sourceIds,
                                const QString &columns) const
{
    if (!sourceIds) {
        if (columns == QLatin1String("*"))
            return notes(kind);
        if (!m_db.tableExists(kReturns))
            return {};
        return m_db.rawQuery(QStringLiteral("SELECT %1 FROM document_returns WHERE state = 'posted' AND kind = ? "
                                            "ORDER BY return_date, id")
                                 .arg(columns),
                             {returnKindName(kind)});
    }
    if (sourceIds->isEmpty() || !m_db.tableExists(kReturns))
        return {};
    // The kind is bound before the ids, in the order of the placeholders. The number of ids must
    // stay within SQLite's limit on bound values, which is why returnsOf cuts long lists into
    // chunks.
    QVariantList args{returnKindName(kind)};
    args << *sourceIds;
    // "+state": the notes are found by their bill (kind, source_id), not by
    // walking every posted note of the kind in date order.
    return m_db.rawQuery(
        QStringLiteral("SELECT %1 FROM document_returns WHERE +state = 'posted' AND kind = ? AND "
                       "source_id IN (%2) ORDER BY return_date, id")
            .arg(columns, QStringList(sourceIds->size(), QStringLiteral("?")).join(QStringLiteral(", "))),
        args);
}

// Follows the same three cases as postedNotesOf. The filtered query answers just target_id and
// amount_paise, so callers should rely on those two columns whichever path is taken.
Rows ReturnStore::allocationsOf(ReturnKind kind, const std::optional<QVariantList> &targetIds) const
{
    if (!targetIds)
        return ReturnCreditStore(m_db).allocations(kind);
    if (targetIds->isEmpty() || !m_db.tableExists(QStringLiteral("return_credit_allocations")))
        return {};
    QVariantList args{returnKindName(kind)};
    args << *targetIds;
    return m_db.rawQuery(QStringLiteral("SELECT target_id, amount_paise FROM return_credit_allocations WHERE kind = ? "
                                        "AND target_id IN (%1)")
                             .arg(QStringList(targetIds->size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                         args);
}

Rows ReturnStore::notes(ReturnKind kind, std::optional<qint64> sourceId) const
{
    if (!m_db.tableExists(kReturns))
        return {};
    QString sql = QStringLiteral("SELECT * FROM document_returns WHERE state = 'posted' AND kind = ?");
    QVariantList args{returnKindName(kind)};
    if (sourceId) {
        sql += QStringLiteral(" AND source_id = ?");
        args << *sourceId;
    }
    return m_db.rawQuery(sql + QStringLiteral(" ORDER BY return_date, id"), args);
}

qint64 ReturnStore::returnedPaise(ReturnKind kind, qint64 sourceId) const
{
    if (!m_db.tableExists(kReturns))
        return 0;
    return m_db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(total_paise), 0) FROM document_returns "
                               "WHERE state = 'posted' AND kind = ? AND source_id = ?"),
                {returnKindName(kind), sourceId})
        .toLongLong();
}

// The result is not held at zero here; payableTotal does that.
double ReturnStore::netTotal(ReturnKind kind, qint64 sourceId, const QVariant &grandTotal) const
{
    const qint64 returned = returnedPaise(kind, sourceId);
    // With nothing returned the total goes back without a trip through paise, so its value is not
    // rounded.
    if (returned == 0)
        return Lenient::toDouble(grandTotal);
    return Money::fromPaise(Money::toPaise(Lenient::toDouble(grandTotal)) - returned);
}

double ReturnStore::payableTotal(ReturnKind kind, qint64 sourceId, const QVariant &grandTotal) const
{
    const double net = netTotal(kind, sourceId, grandTotal);
    const qint64 applied = ReturnCreditStore(m_db).appliedPaise(kind, sourceId);
    if (applied == 0)
        return std::max(0.0, net);
    // Taken to paise, so 1000.00 less 200.00 of credit is exactly 800.00.
    return Money::fromPaise(std::max<qint64>(0, Money::toPaise(net) - applied));
}

// Call this in the transaction that changes the bill, before the change; otherwise a return could
// be posted between the check and the write. It answers by throwing StateError and returns quietly
// when the bill may be edited.
void ReturnStore::assertSourceEditable(Transaction &txn, ReturnKind kind, qint64 sourceId)
{
    if (!txn.tableExists(kReturns))
        return;
    // Tested first, so a bill that both uses credit and has a return reports the credit.
    if (!ReturnCreditStore(txn).allocations(kind, std::nullopt, sourceId).isEmpty())
        throw StateError(
            QStringLiteral("This bill uses return credit. Review its allocation before changing or cancelling it."));
    const QVariant posted = txn.scalar(QStringLiteral("SELECT 1 FROM document_returns WHERE kind = ? AND source_id = ? "
                                                      "AND state = 'posted' LIMIT 1"),
                                       {returnKindName(kind), sourceId});
    // No matching row leaves the value invalid or null, which means there is no posted return.
    if (posted.isValid() && !posted.isNull()) {
        throw StateError(
            QStringLiteral("This bill has a posted return. Its original items and amounts must remain unchanged."));
    }
}

// Gathers sums per bill id. Without withNotes just two columns are read and the notes map stays
// empty. The ids should be distinct: one repeated in a later chunk would have its notes and credit
// added again.
ReturnStore::BillReturns ReturnStore::returnsOf(ReturnKind kind, const QList<qint64> &ids, bool withNotes) const
{
    // A list of up to some thousands of bills (one customer's, one bill)
    // reads only its own notes and allocations, kFilteredBills ids a query;
    // a longer one reads all of the kind once. A bill's notes all come from
    // the one query that names it, in its order.
    QList<std::optional<QVariantList>> idChunks;
    if (ids.size() <= kFilteredBills * kFilteredChunks) {
        // 1200 ids become chunks of 500, 500 and 200. The test for zero lets an empty list through
        // once, giving one empty chunk, for which both reads answer nothing.
        for (qsizetype from = 0; from < ids.size() || from == 0; from += kFilteredBills) {
            QVariantList chunk;
            for (qsizetype i = from; i < std::min(ids.size(), from + kFilteredBills); ++i)
                chunk.append(ids.at(i));
            idChunks.append(chunk);
        }
    } else {
        // Reading the whole kind also fills the maps with bills nobody asked for; callers look up
        // by id, so those entries do no harm.
        idChunks.append(std::nullopt);
    }
    BillReturns returns;
    for (const std::optional<QVariantList> &chunk : idChunks) {
        for (const Row &note :
             postedNotesOf(kind, chunk, withNotes ? QStringLiteral("*") : QStringLiteral("source_id, total_paise"))) {
            const qint64 source = RowValue::integer(note, QStringLiteral("source_id"));
            returns.returned[source] += RowValue::integer(note, QStringLiteral("total_paise"));
            if (withNotes)
                returns.notes[source].append(note);
        }
        for (const Row &allocation : allocationsOf(kind, chunk))
            returns.credited[RowValue::integer(allocation, QStringLiteral("target_id"))] +=
                RowValue::integer(allocation, QStringLiteral("amount_paise"));
    }
    return returns;
}

// Answers the bills in the order given. Bills without returns or credit come back as they were,
// without the added keys, so readers must allow for missing ones.
Rows ReturnStore::projectBills(ReturnKind kind, const Rows &bills) const
{
    QList<qint64> ids;
    ids.reserve(bills.size());
    for (const Row &bill : bills)
        ids.append(RowValue::integer(bill, QStringLiteral("id")));
    const BillReturns returns = returnsOf(kind, ids, true);
    const QHash<qint64, qint64> &returned = returns.returned;
    const QHash<qint64, QVariantList> &notesOf = returns.notes;
    const QHash<qint64, qint64> &credited = returns.credited;
    if (returned.isEmpty() && credited.isEmpty())
        return bills;

    const bool sale = kind == ReturnKind::sale;
    Rows projected;
    projected.reserve(bills.size());
    for (const Row &bill : bills) {
        const qint64 id = RowValue::integer(bill, QStringLiteral("id"));
        const qint64 r = returned.value(id);
        const qint64 c = credited.value(id);
        if (r == 0 && c == 0) {
            projected.append(bill);
            continue;
        }
        // The paid columns differ by kind: a sale passes received_amount and advance_paid, a
        // purchase linked_paid_amount and paid_amount.
        const ProjectedFigures figures = projectBill(
            kind, id, RowValue::real(bill, QStringLiteral("grand_total")),
            RowValue::real(bill, sale ? QStringLiteral("received_amount") : QStringLiteral("linked_paid_amount")),
            RowValue::real(bill, sale ? QStringLiteral("advance_paid") : QStringLiteral("paid_amount")), r, c);
        Row row = bill;
        row.insert(QStringLiteral("returned_amount"), figures.returned);
        row.insert(QStringLiteral("net_total"), figures.net);
        row.insert(QStringLiteral("return_credit_applied"), figures.credited);
        // A bill that spent credit but has no return of its own gets a null value here, not an
        // empty list.
        row.insert(QStringLiteral("_returns"), notesOf.contains(id) ? QVariant(notesOf.value(id)) : QVariant());
        row.insert(QStringLiteral("balance_amount"), figures.balance);
        // Purchase rows also carry a linked pair of figures, which has to agree with the new
        // balance.
        if (!sale) {
            row.insert(QStringLiteral("linked_paid_amount"), figures.paid);
            row.insert(QStringLiteral("linked_balance_amount"), figures.balance);
        }
        projected.append(row);
    }
    return projected;
}

// Example in paise: a total of 100000, 20000 returned, 10000 of credit, and paid figures of 50000,
// 45000 and 50000 give a net of 80000 and a balance of 20000. Credit lowers the balance but not
// the net.
ReturnStore::ProjectedFigures ReturnStore::projectBill(ReturnKind kind, qint64 id, double grandTotal,
                                                       double recordedPaid, double otherPaid, qint64 returned,
                                                       qint64 credited) const
{
    const bool sale = kind == ReturnKind::sale;
    // Only bills with returns or credit need their payments; one indexed sum
    // each instead of grouping every payment of the file.
    const QString paymentSql =
        sale ? QStringLiteral("SELECT SUM(amount) FROM customer_payments WHERE bill_id = ?")
             : QStringLiteral("SELECT SUM(amount) FROM supplier_payments WHERE purchase_bill_id = ?");
    // A row without a positive id cannot have payments looked up, so it relies on the paid figures
    // passed in.
    const bool hasPayments =
        id > 0 && m_db.tableExists(sale ? QStringLiteral("customer_payments") : QStringLiteral("supplier_payments"));
    const qint64 grand = Money::toPaise(grandTotal);
    const qint64 payments = hasPayments ? Money::toPaise(Lenient::toDouble(m_db.scalar(paymentSql, {id}))) : 0;
    // Takes the largest, as ReturnSourceReads::paidPaise does, because adding them would count a
    // payment twice when it is recorded in more than one place.
    const qint64 paid = std::max({Money::toPaise(recordedPaid), Money::toPaise(otherPaid), payments});
    ProjectedFigures figures;
    figures.returned = Money::fromPaise(returned);
    figures.net = Money::fromPaise(grand - returned);
    figures.credited = Money::fromPaise(credited);
    figures.paid = Money::fromPaise(paid);
    // In paise, so a settled bill shows exactly 0.
    figures.balance = Money::fromPaise(std::max<qint64>(0, grand - returned - paid - credited));
    return figures;
}

Rows ReturnStore::refundPayments(ReturnKind kind) const
{
    if (!m_db.tableExists(kReturns))
        return {};
    // Most notes refund nothing, and a busy file holds thousands: only the
    // ones that may are read whole (the test below still decides).
    const Rows refunding = m_db.rawQuery(
        QStringLiteral("SELECT * FROM document_returns WHERE state = 'posted' AND kind = ? AND "
                       "(typeof(refund_paise) <> 'integer' OR refund_paise > 0) ORDER BY return_date, id"),
        {returnKindName(kind)});
    Rows rows;
    for (const Row &note : refunding) {
        // The query also lets through amounts not stored as integers, null included; reading the
        // value as an integer here settles whether there was a refund.
        if (RowValue::integer(note, QStringLiteral("refund_paise")) > 0)
            rows.append(derivedRefund(kind, note));
    }
    return rows;
}

Rows ReturnStore::reportLines(const QString &noteCondition, const QVariantList &args) const
{
    return reportLinesOf(LineColumns::whole, noteCondition, args);
}

// costShare is an SQL expression worked out for each line. It stands in the SELECT list, so values
// for its placeholders must come before those of noteCondition in args.
Rows ReturnStore::reportTableLines(const QString &noteCondition, const QVariantList &args,
                                   const QString &costShare) const
{
    return reportLinesOf(LineColumns::shown, noteCondition, args, costShare);
}

Rows ReturnStore::reportLineFigures(const QString &noteCondition, const QVariantList &args,
                                    const QString &costShare) const
{
    // A few keys a row: the whole line (its snapshot above all) costs more
    // to make into a row than the sums that read it.
    return reportLinesOf(LineColumns::figures, noteCondition, args, costShare);
}

// Shared by the three report reads, which differ in the columns they ask for. Both SQL texts are
// placed in the statement unchanged and can use the aliases l, r and c.
Rows ReturnStore::reportLinesOf(LineColumns columns, const QString &noteCondition, const QVariantList &args,
                                const QString &costShare) const
{
    if (!m_db.tableExists(kReturns))
        return {};
    const bool whole = columns == LineColumns::whole;
    // The brackets keep an OR inside the condition from getting round the test for posted notes.
    const QString condition = noteCondition.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(noteCondition);
    const QString figures = QStringLiteral("l.cgst_paise, l.sgst_paise, l.igst_paise, l.total_paise, l.cost_paise");
    const QString lineColumns =
        whole ? QStringLiteral("l.*, r.source_id, r.source_number, r.note_number, c.cost_basis AS server_cost_basis")
        : columns == LineColumns::shown
            ? figures + QStringLiteral(", l.return_id, l.quantity, l.snapshot, r.source_number, r.note_number")
            : figures;
    // Read in the file's order and sorted here on small keys: an ORDER BY
    // would copy every whole line, snapshot and all, through a temporary
    // B-tree first. The whole line carries both ids already.
    const QString noteKey = whole ? QStringLiteral("return_id") : QStringLiteral("_order_note");
    const QString lineKey = whole ? QStringLiteral("id") : QStringLiteral("_order_line");
    // The left join keeps lines that have no server cost; their cost_receipt is then null. The
    // four pieces go in with one arg call, so a percent sign and digit inside a condition are not
    // taken for a marker.
    Rows lines = m_db.rawQuery(
        QStringLiteral("SELECT %1, r.kind, r.branch, r.return_date, r.party_id, c.server_return_id AS cost_receipt, "
                       "c.cost_paise AS server_cost_paise%3%4 FROM document_return_lines l "
                       "JOIN document_returns r ON r.id = l.return_id LEFT JOIN return_server_costs c ON "
                       "c.return_id = l.return_id AND c.source_item_id = l.source_item_id WHERE r.state = 'posted'%2")
            .arg(lineColumns, condition,
                 whole ? QString() : QStringLiteral(", r.id AS %1, l.id AS %2").arg(noteKey, lineKey),
                 costShare.isEmpty() ? QString() : QStringLiteral(", (%1) AS _cost_share").arg(costShare)),
        args);
    std::vector<ReturnLineOrder> order;
    order.reserve(static_cast<std::size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Row &line = lines[i];
        // In the smaller shapes the two ids were selected just for sorting, so they are taken out
        // of the row; in the whole shape they are real columns and stay.
        const auto id = [&](const QString &key) { return whole ? line.value(key) : line.take(key); };
        order.push_back(ReturnLineOrder::of(line.value(QStringLiteral("return_date")), id(noteKey).toLongLong(),
                                            id(lineKey).toLongLong(), i));
        // A server receipt overrides the line's own cost. This has to happen before the share is
        // applied, so that the share is taken of the cost that counts.
        if (RowValue::isPresent(line, QStringLiteral("cost_receipt"))) {
            line.insert(QStringLiteral("cost_paise"), line.value(QStringLiteral("server_cost_paise")));
            if (whole)
                line.insert(QStringLiteral("cost_basis"), line.value(QStringLiteral("server_cost_basis")));
        }
        const QVariant share = line.take(QStringLiteral("_cost_share"));
        const QVariant cost = line.value(QStringLiteral("cost_paise"));
        // Without a numeric share the cost stays whole. A cost of 12000 paise with a share of 0.25
        // becomes 120.00 times 0.25, stored as 3000 paise.
        if (Lenient::isNumber(share) && Lenient::isPresent(cost))
            line.insert(QStringLiteral("cost_paise"),
                        Money::toPaise(Money::fromPaise(Lenient::toInt(cost)) * Lenient::toDouble(share)));
    }
    std::sort(order.begin(), order.end());
    Rows sorted;
    sorted.reserve(lines.size());
    // Each index occurs once among the keys, so a row is moved out once; lines must not be read
    // after this loop.
    for (const ReturnLineOrder &key : order)
        sorted.append(std::move(lines[key.index]));
    return sorted;
}

} // namespace erp
