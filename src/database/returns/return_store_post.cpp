/*
 * Posts a return against a sale or purchase bill in one database transaction. post() checks the
 * request without touching the database, sorts its lines and writes the request out as canonical
 * text, then hands all of it to a Posting. Its run() answers a repeated request first, then checks
 * the bill, values each line against the original row, splits the total between due, credit and
 * refund, and last writes the note, its lines, stock, history and serials. Amounts are worked in
 * integer paise. A refusal is an exception, so one bad line stops the whole return. value()
 * depends on the branch, bill lines and sale history that run() has loaded before calling it.
 */
#include "database/products/product_identity_store.h"

#include "database/accounts/money_ledger.h"
#include "database/numbers/document_numbers.h"
#include "database/returns/return_credit_store.h"
#include "database/returns/return_source_reads.h"
#include "database/returns/return_store.h"
#include "database/sales/customer_document_store.h"
#include "models/returns/return_cost_rules.h"
#include "models/returns/return_rules.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/iso_date.h"
#include "utils/json_writer.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

// One validated, valued line, in the columns of document_return_lines.
struct ValuedLine {
    // The request is kept beside the columns because write() still needs its quantity and serial
    // ids to move stock and serials.
    ReturnLineRequest request;
    // Holds no return_id yet: the lines are valued before the note exists, and write() adds the
    // id.
    QVariantMap values;
    // Zero or below means the bill line names no product; write() then leaves stock and stock
    // history alone, and the product_id column is null.
    qint64 productId = 0;
};

QString state(const char *message)
{
    return QString::fromUtf8(message);
}

// Catches what can be judged from the request alone, as ArgumentError, before a write lock is
// taken; refusals that depend on stored data come later as StateError. A reason of blanks counts
// as missing, and a 15-character key is refused.
void validateBeforeDatabase(const ReturnPostRequest &request)
{
    static const QRegularExpression keyPattern(QStringLiteral("^[a-zA-Z0-9-]{16,80}$"));
    // One bill item may appear on one line only. Each line is valued against the quantity returned
    // by stored notes, so a second line for the same item would not see the units of the first.
    QSet<qint64> items;
    bool uniqueItems = true;
    for (const ReturnLineRequest &line : request.lines) {
        if (items.contains(line.sourceItemId))
            uniqueItems = false;
        items.insert(line.sourceItemId);
    }
    if (!keyPattern.match(request.requestKey).hasMatch() || request.lines.isEmpty() || request.actor.userId <= 0 ||
        request.reason.trimmed().isEmpty() || !uniqueItems) {
        throw ArgumentError(state("Return needs a reason, unique items and request key"));
    }
    // The mode matters only when money goes back at once. The comparison is case-sensitive, so
    // "cash" is refused; with other settlements the mode is stored as it came.
    if (request.settlement == ReturnSettlement::immediateRefund &&
        !QStringList{QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank")}.contains(
            request.paymentMode)) {
        throw ArgumentError(state("Choose Cash, UPI or Bank for the refund"));
    }
}

// The canonical text that replay() compares with the stored one. Lines arrive sorted by item and
// serials are sorted here, so serials 9, 4 and 4, 9 give the same text and a retry in another
// order still matches. Changing the order, the fields or the trimming would make a retry of an
// already stored request look like a different return. The branch scope is not part of it, which
// is why replay() checks the branch itself.
QString requestBody(const ReturnPostRequest &request, const QList<ReturnLineRequest> &sorted, const QString &date)
{
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (const ReturnLineRequest &line : sorted) {
        QList<qint64> serials = line.serialIds;
        std::sort(serials.begin(), serials.end());
        nlohmann::ordered_json serialJson = nlohmann::ordered_json::array();
        for (const qint64 id : serials)
            serialJson.push_back(id);
        lines.push_back(nlohmann::ordered_json::array({line.sourceItemId, line.quantity, serialJson}));
    }
    nlohmann::ordered_json body = nlohmann::ordered_json::array();
    body.push_back(returnKindName(request.kind).toStdString());
    body.push_back(request.sourceId);
    body.push_back(date.toStdString());
    body.push_back(request.reason.trimmed().toStdString());
    body.push_back(request.actor.userId);
    body.push_back(returnSettlementName(request.settlement).toStdString());
    body.push_back(request.paymentMode.toStdString());
    body.push_back(request.reference.toStdString());
    body.push_back(lines);
    return JsonWriter::text(body);
}

// "2026-27" for a date in April 2026 to March 2027.
QString financialYear(const QDate &date)
{
    // January 2027 is before April, so it starts in 2026 and gives "2026-27". The end year is
    // padded to two digits: April 2099 gives "2099-00".
    const int start = date.month() >= 4 ? date.year() : date.year() - 1;
    return QStringLiteral("%1-%2").arg(start).arg((start + 1) % 100, 2, 10, QLatin1Char('0'));
}

QString serialIdsJson(const QList<qint64> &ids)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const qint64 id : ids)
        json.push_back(id);
    return JsonWriter::text(json);
}

// The work of one post() call inside its transaction. It keeps references to the transaction and
// the request, so both must outlive it, and it is meant for a single run().
class Posting {
public:
    Posting(Transaction &txn, const ReturnPostRequest &request, const QString &body, const QString &date)
        : m_txn(txn), m_request(request), m_body(body), m_date(date), m_reads(txn, request.kind, request.sourceId),
          m_sale(request.kind == ReturnKind::sale)
    {}

    qint64 run(const QList<ReturnLineRequest> &sorted);

private:
    bool everyBranch() const { return AllBranches::is(m_request.actor.branchScope); }
    std::optional<qint64> replay() const;
    Row checkedBill() const;
    ValuedLine value(const ReturnLineRequest &line, const Row &source, qint64 lastId, qint64 remainder,
                     QSet<qint64> &seenSerials) const;
    void write(qint64 noteId, const QString &noteNumber, const ValuedLine &line);

    Transaction &m_txn;
    const ReturnPostRequest &m_request;
    QString m_body;
    QString m_date;
    ReturnSourceReads m_reads;
    // Sets the direction of the whole posting: a sale return adds stock and frees sold serials, a
    // purchase return takes stock away and retires serials.
    bool m_sale;
    // The bill's branch, not the actor's scope, which may span all branches. Empty until run() has
    // checked the bill; serials are matched against it.
    QString m_branch;
    // All lines of the bill, not just those being returned: the sum check, the rounding remainder
    // and the original sale cost need the full set.
    Rows m_lines;
    // Filled for sales only; a purchase return takes its cost from the bill line's purchase_rate.
    Rows m_saleHistory;
};

// Looks the request key up. An unknown key gives nullopt and posting goes on; a known key with the
// same body gives the stored note's id; a known key with another body is an error, so a reused key
// cannot pass for a return that was never written.
std::optional<qint64> Posting::replay() const
{
    const Rows stored =
        m_txn.rawQuery(QStringLiteral("SELECT id, request_body, branch FROM document_returns WHERE request_key = ?"),
                       {m_request.requestKey});
    if (stored.isEmpty())
        return std::nullopt;
    const Row &note = stored.first();
    if (RowValue::text(note, QStringLiteral("request_body")) != m_body)
        throw StateError(state("This request key already belongs to another return"));
    // A matching body is not enough: an actor limited to one branch must not be given the id of
    // another branch's note.
    if (!everyBranch() && RowValue::text(note, QStringLiteral("branch")) != m_request.actor.branchScope)
        throw StateError(state("This return belongs to another branch"));
    return RowValue::integer(note, QStringLiteral("id"));
}

// Gives the bill row or throws the first reason it cannot be returned against. It runs after
// replay(), so a retry of a posted return still gets its id even if the bill has since been
// cancelled.
Row Posting::checkedBill() const
{
    const std::optional<Row> bill = m_reads.bill();
    if (!bill)
        throw StateError(state("Original bill was not found"));
    const QString branch = RowValue::text(*bill, QStringLiteral("branch"));
    if (!everyBranch() && branch != m_request.actor.branchScope)
        throw StateError(state("This bill belongs to another branch"));
    if (RowValue::text(*bill, QStringLiteral("bill_status")).toUpper() == QLatin1String("CANCELLED"))
        throw StateError(state("Cancelled bills cannot be returned"));
    if (m_sale && RowValue::integer(*bill, QStringLiteral("service_job_card_id")) > 0)
        throw StateError(state("Service invoices require a service credit workflow"));
    const std::optional<QDateTime> billDate = IsoDate::parseDateTime(bill->value(m_reads.tables().dateColumn));
    // The bill's time is dropped before comparing. For a bill made at 15:00, a return dated 10:00
    // the same day passes, while one dated the evening before is refused. A bill date that cannot
    // be parsed is refused too.
    if (!billDate || m_request.date < QDateTime(billDate->date(), QTime(0, 0)))
        throw StateError(state("Return date cannot precede the original bill"));
    if (RowValue::integer(*bill, m_reads.tables().partyColumn) < 1)
        throw StateError(state("Link a customer or supplier before returning"));
    return *bill;
}

// Checks one line's serials and works out its stored columns without writing anything.
// `seenSerials` is shared by all lines of the request and grows with each call, so a serial chosen
// on two lines is caught on the second.
ValuedLine Posting::value(const ReturnLineRequest &line, const Row &source, qint64 lastId, qint64 remainder,
                          QSet<qint64> &seenSerials) const
{
    const qint64 already = m_reads.returnedQuantity(line.sourceItemId);
    const qint64 lineQty = RowValue::integer(source, QStringLiteral("quantity"));
    const qint64 product = RowValue::integer(source, QStringLiteral("product_id"));
    const Rows billSerials = m_reads.lineSerials(line.sourceItemId, product);

    QSet<qint64> own;
    for (const qint64 id : line.serialIds) {
        if (own.contains(id) || seenSerials.contains(id))
            throw StateError(state("A serial can be returned only once"));
        own.insert(id);
    }
    seenSerials.unite(own);
    const QSet<qint64> earlier = m_reads.earlierSerials(product);
    // Either list marks the product as tracked by serial on this bill, so a quantity of 2 needs
    // exactly two ids. Counting earlier returns as well keeps the demand in place when no bill
    // serials are found any more; ids given in that case are then refused below.
    if ((!billSerials.isEmpty() || !earlier.isEmpty()) && line.serialIds.size() != line.quantity)
        throw StateError(state("Select one original serial for each returned unit"));
    for (const qint64 id : line.serialIds) {
        if (earlier.contains(id))
            throw StateError(state("This serial was already returned from this bill"));
    }
    if (billSerials.isEmpty() && !line.serialIds.isEmpty())
        throw StateError(state("Selected serial does not belong to this item"));
    for (const qint64 id : line.serialIds) {
        const auto match = std::find_if(billSerials.cbegin(), billSerials.cend(), [id](const Row &serial) {
            return RowValue::integer(serial, QStringLiteral("id")) == id;
        });
        // The serial must belong to this bill line and stand in the bill's branch. For a sale it
        // must still be SOLD; for a purchase it must be on hand and tied to no sale bill or
        // service job, since a unit already passed on cannot go back to the supplier.
        bool usable = match != billSerials.cend() && RowValue::text(*match, QStringLiteral("branch")) == m_branch;
        if (usable && m_sale) {
            usable = RowValue::text(*match, QStringLiteral("status")) == QLatin1String("SOLD");
        } else if (usable) {
            usable = RowValue::text(*match, QStringLiteral("status")) == QLatin1String("AVAILABLE") &&
                     RowValue::integer(*match, QStringLiteral("sale_bill_id")) < 1 &&
                     RowValue::integer(*match, QStringLiteral("service_job_card_id")) < 1;
        }
        if (!usable)
            throw StateError(state("Serial is unavailable for this return"));
    }

    // Last on the bill, not last in the request. That line carries the paisa by which the line
    // totals miss the grand total: three lines of 3333 on a bill of 10000 leave 1, so the third
    // counts as 3334. The amounts then add up to the bill exactly. Taxable and tax columns are not
    // adjusted.
    const bool last = line.sourceItemId == lastId;
    const auto paise = [&](const char *column) {
        return Money::toPaise(RowValue::real(source, QString::fromLatin1(column)));
    };
    const qint64 amount = paise("total") + (last ? remainder : 0);
    const qint64 total = ReturnRules::component(already, amount, lineQty, line.quantity);

    // Cost of the full original line, from which the returned share is taken below. Without one,
    // cost_paise stays null and the basis is "unknown", which keeps a missing cost apart from a
    // cost of zero.
    std::optional<qint64> lineCost;
    if (m_sale) {
        lineCost = ReturnCostRules::originalLineCost(m_request.sourceId, m_saleHistory, line.sourceItemId, m_lines);
    } else if (Lenient::isNumber(source.value(QStringLiteral("purchase_rate")))) {
        lineCost = lineQty * paise("purchase_rate");
    }
    QVariant cost;
    if (lineCost)
        cost = ReturnRules::component(already, *lineCost, lineQty, line.quantity);

    ValuedLine valued;
    valued.request = line;
    valued.productId = product;
    valued.values = {
        {QStringLiteral("source_item_id"), line.sourceItemId},
        {QStringLiteral("product_id"), product > 0 ? QVariant(product) : QVariant()},
        {QStringLiteral("quantity"), line.quantity},
        {QStringLiteral("snapshot"), JsonWriter::text(JsonWriter::value(source))},
        {QStringLiteral("taxable_paise"),
         ReturnRules::component(already, paise("taxable_amount"), lineQty, line.quantity)},
        {QStringLiteral("cgst_paise"), ReturnRules::component(already, paise("cgst"), lineQty, line.quantity)},
        {QStringLiteral("sgst_paise"), ReturnRules::component(already, paise("sgst"), lineQty, line.quantity)},
        {QStringLiteral("igst_paise"), ReturnRules::component(already, paise("igst"), lineQty, line.quantity)},
        {QStringLiteral("total_paise"), total},
        {QStringLiteral("serial_ids"), serialIdsJson(line.serialIds)},
        {QStringLiteral("cost_paise"), cost},
        {QStringLiteral("cost_basis"), !lineCost ? QStringLiteral("unknown")
                                       : m_sale  ? QStringLiteral("original_stock_history")
                                                 : QStringLiteral("original_purchase_item")},
    };
    return valued;
}

// Stores one line and applies its effects. The note must already be inserted, because the line and
// the stock history refer to its id.
void Posting::write(qint64 noteId, const QString &noteNumber, const ValuedLine &line)
{
    QVariantMap values = line.values;
    values.insert(QStringLiteral("return_id"), noteId);
    m_txn.insert(QStringLiteral("document_return_lines"), values);
    if (line.productId > 0) {
        // Stock may be held under another product id than the one billed, so the read, the update
        // and the history row all use the owner.
        const qint64 owner = ProductIdentityStore::stockOwner(m_txn, line.productId);
        const Rows products = m_txn.rawQuery(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {owner});
        if (products.size() != 1)
            throw StateError(state("Original product was not found"));
        // Read afresh for each line, so lines sharing an owner build on each other: from 10, sale
        // returns of 2 and 3 record 10 to 12 and then 12 to 15.
        const qint64 before = RowValue::integer(products.first(), QStringLiteral("stock"));
        const qint64 change = m_sale ? line.request.quantity : -line.request.quantity;
        const qint64 after = before + change;
        // Only a purchase return can lower stock, so only it is checked. The throw comes after
        // earlier writes and relies on the transaction to undo them.
        if (!m_sale && after < 0)
            throw StateError(state("Insufficient stock for purchase return"));
        m_txn.rawUpdate(QStringLiteral("UPDATE products SET stock = ? WHERE id = ?"), {after, owner});
        const QVariant cost = values.value(QStringLiteral("cost_paise"));
        // Paise for the whole line become rupees per unit: 25000 paise for 2 units give 125.0. An
        // unknown cost is written here as 0.0, while the return line itself keeps null.
        const double unitCost = Lenient::isPresent(cost) ? static_cast<double>(cost.toLongLong()) /
                                                               (static_cast<double>(line.request.quantity) * 100.0)
                                                         : 0.0;
        m_txn.insert(QStringLiteral("stock_history"),
                     m_txn.knownColumnsOnly(QStringLiteral("stock_history"),
                                            {{QStringLiteral("product_id"), owner},
                                             {QStringLiteral("entry_type"), m_sale ? QStringLiteral("SALES_RETURN")
                                                                                   : QStringLiteral("PURCHASE_RETURN")},
                                             {QStringLiteral("quantity_change"), change},
                                             {QStringLiteral("stock_before"), before},
                                             {QStringLiteral("stock_after"), after},
                                             {QStringLiteral("unit_cost"), unitCost},
                                             {QStringLiteral("reference_type"), QStringLiteral("RETURN")},
                                             {QStringLiteral("reference_id"), noteId},
                                             {QStringLiteral("reference_number"), noteNumber},
                                             {QStringLiteral("entry_date"), m_date},
                                             {QStringLiteral("notes"), m_request.reason.trimmed()}}));
    }
    for (const qint64 serialId : line.request.serialIds) {
        // A sold serial loses its customer, bill and warranty details and can be sold again. A
        // serial sent back to a supplier becomes RETURNED, a status value() accepts for neither
        // kind of return.
        if (m_sale) {
            m_txn.rawUpdate(QStringLiteral("UPDATE product_serials SET status = 'AVAILABLE', sale_bill_id = NULL, "
                                           "customer_id = NULL, sale_bill_number = '', customer_name = '', "
                                           "warranty_start_date = '', warranty_end_date = '' WHERE id = ?"),
                            {serialId});
        } else {
            m_txn.rawUpdate(QStringLiteral("UPDATE product_serials SET status = 'RETURNED' WHERE id = ?"), {serialId});
        }
    }
}

// Carries the posting through and answers the note's id. Every line is valued before the first
// write, so the totals and the settlement are settled before a note number is drawn.
qint64 Posting::run(const QList<ReturnLineRequest> &sorted)
{
    // Asked before the replay lookup, so a repeated request has to be authorized as well.
    if (m_request.authorize)
        m_request.authorize();
    if (const std::optional<qint64> stored = replay())
        return *stored;

    const Row bill = checkedBill();
    m_branch = RowValue::text(bill, QStringLiteral("branch"));
    const qint64 party = RowValue::integer(bill, m_reads.tables().partyColumn);
    const qint64 earlier = m_reads.earlierTotalPaise();
    const qint64 refunded = m_reads.refundedPaise();
    const qint64 paid = m_reads.paidPaise(bill);
    const qint64 grand = Money::toPaise(RowValue::real(bill, QStringLiteral("grand_total")));

    m_lines = m_reads.lines();
    qint64 sum = 0;
    for (const Row &line : m_lines)
        sum += Money::toPaise(RowValue::real(line, QStringLiteral("total")));
    // One paisa of rounding is tolerated; beyond that the line amounts cannot be trusted to share
    // out the bill. The remainder below is therefore -1, 0 or 1.
    if (std::abs(sum - grand) > 1) {
        throw StateError(state("Original item totals do not match the bill total. Review its discount/tax "
                               "calculation before returning items."));
    }
    const qint64 lastId = m_lines.isEmpty() ? 0 : RowValue::integer(m_lines.last(), QStringLiteral("id"));
    const qint64 remainder = grand - sum;
    if (m_sale) {
        m_saleHistory =
            m_txn.rawQuery(QStringLiteral("SELECT * FROM stock_history WHERE reference_id = ? AND entry_type = 'SALE'"),
                           {m_request.sourceId});
    }
    const qint64 applied = ReturnCreditStore(m_txn).appliedPaise(m_request.kind, m_request.sourceId);
    // What is still owed before this return. With a grand total of 100000, 20000 returned, 50000
    // paid and 10000 credit applied, 20000 is left; an overpaid bill gives 0. The inner max keeps
    // the upper bound from falling below the lower one, which std::clamp requires.
    const qint64 outstanding = std::clamp(grand - earlier - paid - applied, qint64(0), std::max(grand, qint64(0)));

    QList<ValuedLine> valued;
    QSet<qint64> seenSerials;
    qint64 total = 0;
    for (const ReturnLineRequest &line : sorted) {
        const auto source = std::find_if(m_lines.cbegin(), m_lines.cend(), [&](const Row &row) {
            return RowValue::integer(row, QStringLiteral("id")) == line.sourceItemId;
        });
        if (source == m_lines.cend())
            throw StateError(state("Return item is not in this bill"));
        valued.append(value(line, *source, lastId, remainder, seenSerials));
        total += valued.last().values.value(QStringLiteral("total_paise")).toLongLong();
    }
    // Refuses a return worth nothing and one that takes all returns past the bill: with 70000 of
    // 100000 already returned, 30000 passes and 30001 does not.
    if (total < 1 || earlier + total > grand)
        throw StateError(state("Return exceeds the original bill value"));
    // Money received and not yet handed back: 50000 paid and 20000 refunded leave 30000. Together
    // with the outstanding due it limits how the total is split.
    const qint64 refundable = std::clamp(paid - refunded, qint64(0), std::max(paid, qint64(0)));
    const ReturnSettlementAmounts split = ReturnRules::settle(m_request.settlement, outstanding, refundable, total);

    // Numbered now, in the same transaction, so the paper, the ledger and the
    // GST register show one number whether or not the server is reached.
    const QString noteNumber = DocumentNumbers::next(m_txn, DocumentNumbers::forReturn(m_request.kind));
    const qint64 noteId =
        m_txn.insert(QStringLiteral("document_returns"),
                     {{QStringLiteral("request_key"), m_request.requestKey},
                      {QStringLiteral("note_number"), noteNumber},
                      {QStringLiteral("request_body"), m_body},
                      {QStringLiteral("kind"), returnKindName(m_request.kind)},
                      {QStringLiteral("source_id"), m_request.sourceId},
                      {QStringLiteral("source_number"), RowValue::text(bill, m_reads.tables().numberColumn)},
                      {QStringLiteral("party_id"), party},
                      {QStringLiteral("branch"), m_branch},
                      {QStringLiteral("return_date"), m_date},
                      {QStringLiteral("financial_year"), financialYear(m_request.date.date())},
                      {QStringLiteral("reason"), m_request.reason.trimmed()},
                      {QStringLiteral("actor_id"), m_request.actor.userId},
                      {QStringLiteral("settlement"), returnSettlementName(m_request.settlement)},
                      {QStringLiteral("payment_mode"), m_request.paymentMode},
                      {QStringLiteral("reference"), m_request.reference},
                      {QStringLiteral("total_paise"), total},
                      {QStringLiteral("due_reduction_paise"), split.dueReductionPaise},
                      {QStringLiteral("credit_paise"), split.creditPaise},
                      {QStringLiteral("refund_paise"), split.refundPaise}});
    // The stored order follows the sorted item ids, not the order in which the caller listed the
    // lines.
    for (const ValuedLine &line : valued)
        write(noteId, noteNumber, line);
    // The insert above sets no state; the note is marked posted only once its lines, stock and
    // serials are in place.
    m_txn.rawUpdate(QStringLiteral("UPDATE document_returns SET state = 'posted' WHERE id = ?"), {noteId});
    // Asked again as the last step before the transaction ends, so permission lost during the work
    // still stops the return by throwing. The replay path has returned before this point.
    if (m_request.authorize)
        m_request.authorize();
    return noteId;
}

} // namespace

qint64 ReturnStore::post(Database &db, const ReturnPostRequest &request)
{
    // The posting needs a transaction of its own: inside a caller's, it could neither choose the
    // locking mode nor decide when its writes are committed.
    if (db.inTransaction())
        throw StateError(state("Posting a return requires a database transaction boundary"));
    validateBeforeDatabase(request);
    QList<ReturnLineRequest> sorted = request.lines;
    // Item ids are unique after the validation, so this order is unambiguous, and the request text
    // comes out the same for each retry.
    std::sort(sorted.begin(), sorted.end(),
              [](const ReturnLineRequest &a, const ReturnLineRequest &b) { return a.sourceItemId < b.sourceItemId; });
    const QString date = Timestamp::fromMicroseconds(request.date.toMSecsSinceEpoch() * 1000);
    const QString body = requestBody(request, sorted, date);
    // Immediate mode takes SQLite's write lock before the first read. Quantities already returned,
    // stock and the request key therefore cannot be changed by another connection between the
    // checks and the writes; two attempts to return the same last unit run one after the other.
    return db.transaction(
        MoneyLedger::settledAfter([&](Transaction &txn) { return Posting(txn, request, body, date).run(sorted); }),
        Database::TransactionMode::Immediate);
}

} // namespace erp
