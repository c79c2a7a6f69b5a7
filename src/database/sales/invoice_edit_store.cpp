/*
 * Changes a saved invoice in place (its advance, its date, or one of its lines) and keeps stock,
 * Job Card rows, receipts and bill totals in step. Each public edit checks its plain arguments,
 * then hands a lambda to runEdit, which opens one transaction, checks access, loads the bill, runs
 * the lambda and stores the old and new details it returns as an audit row. The item edits move
 * stock first, then the lines, and finish in _recalculate, which rewrites the line and bill
 * amounts. A refused edit throws StateError from inside the transaction, before the audit row and
 * the announcement. The customer's ledger is announced only once the transaction call has
 * returned.
 */
#include "database/sales/invoice_edit_store.h"

#include "database/accounts/money_ledger.h"
#include "database/company/company_store.h"

#include "database/numbers/document_numbers.h"
#include "database/products/product_identity_store.h"
#include "database/returns/return_store.h"
#include "database/sales/customer_document_store.h"
#include "models/customers/customer_account_announcer.h"
#include "models/sales/document_number_rules.h"
#include "models/sales/gst_invoice_validation.h"
#include "models/sales/invoice_recalculation.h"
#include "models/sales/sale_tax_heads.h"
#include "utils/all_branches.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/json_writer.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <nlohmann/json.hpp>

#include <QTime>

#include <algorithm>
#include <cmath>
#include <utility>

namespace erp {

namespace {

using Json = nlohmann::ordered_json;
using Details = std::pair<Json, Json>;

// The note put on each stock_history row written here, so adding and removing a line carry it as
// well as a changed quantity.
const QString kItemEdited = QStringLiteral("Invoice product quantity edited with password");

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A row as a JSON object in the table's column order; absent values as null.
Json rowJson(const SqlReader &db, const QString &table, const Row &row)
{
    // The JSON type is the ordered one, so the keys stay in the order they are inserted; a plain
    // nlohmann::json would sort them by name.
    Json object = Json::object();
    for (const QString &column : db.tableColumns(table))
        object[column.toStdString()] = JsonWriter::value(row.value(column));
    return object;
}

// Takes just the named columns, for edits whose audit entry needs a few bill fields instead of the
// whole row. The keys appear in the order the caller lists them.
Json fieldsJson(const Row &row, std::initializer_list<const char *> keys)
{
    Json object = Json::object();
    for (const char *name : keys)
        object[name] = JsonWriter::value(row.value(key(name)));
    return object;
}

// Reads the lines in id order, which is the order _recalculate passes them on. Inside a
// transaction this sees rows already inserted by the same edit, which addItem relies on.
Rows billLines(const SqlReader &db, qint64 billId)
{
    return db.rawQuery(QStringLiteral("SELECT * FROM bill_items WHERE bill_id = ? ORDER BY id ASC"), {billId});
}

// Searches only the rows given. Since callers pass the lines of one bill, an id belonging to
// another invoice comes back as nullopt and is refused, not edited.
std::optional<Row> lineWithId(const Rows &lines, qint64 lineId)
{
    for (const Row &line : lines) {
        if (RowValue::integer(line, key("id")) == lineId)
            return line;
    }
    return std::nullopt;
}

// Updates one row by id, dropping values whose column the table lacks, so the same code works on
// tables with fewer columns. A dropped value raises no error, which means a misspelt column name
// here goes unnoticed.
void updateKnown(Transaction &txn, const QString &table, const QVariantMap &values, qint64 id)
{
    const QVariantMap known = txn.knownColumnsOnly(table, values);
    // With no known column left there is nothing to set, so the update is skipped altogether.
    if (!known.isEmpty())
        txn.update(table, known, QStringLiteral("id = ?"), {id});
}

// Shared by adding and editing a line. Quantity must be at least 1, a rate of 0 is allowed, and
// GST runs from 0 to 100 with both ends included. The isfinite test on the rate matters because
// infinity would pass rate >= 0.0.
bool validLineValues(const QString &name, qint64 quantity, double rate, double gstPercentage)
{
    return !name.trimmed().isEmpty() && quantity > 0 && std::isfinite(rate) && rate >= 0.0 &&
           std::isfinite(gstPercentage) && gstPercentage >= 0.0 && gstPercentage <= 100.0;
}

// Turns the validation message, if there is one, into a StateError. The rule depends on the bill's
// type, so this can run only after the bill is loaded, unlike validLineValues.
void requireGstItem(const Row &bill, const QString &hsnCode, double gstPercentage)
{
    const std::optional<QString> error =
        GstInvoiceValidation::itemError(RowValue::text(bill, key("bill_type")), hsnCode, gstPercentage);
    if (error)
        throw StateError(*error);
}

} // namespace

// The announcer may be null; edits are then saved without announcing anything. The actor is stored
// once and checked again on each edit.
InvoiceEditStore::InvoiceEditStore(Database &database, Actor actor, CustomerAccountAnnouncer *announcer)
    : m_database(database), m_actor(std::move(actor)), m_announcer(announcer)
{}

// The frame around every edit. The body receives the transaction, the bill as it stood before the
// edit, and a timestamp, and returns the old and new details as a pair, in that order. Being a
// template defined in this source file, it can be used only by code compiled here.
template <typename Body> void InvoiceEditStore::runEdit(qint64 billId, const QString &action, Body &&body)
{
    const qint64 customerId = m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // Access is tested before the bill is loaded for editing, and inside the transaction, so
        // the branch that is checked belongs to the same state that is then changed.
        requireAccess(txn, billId);
        const Row bill = _activeBill(txn, billId);
        // One timestamp serves the whole edit, so the stock history, Job Card and audit rows
        // written by it carry the same time.
        const QString now = Timestamp::now();
        const Details details = body(txn, bill, now);
        _audit(txn, billId, action, JsonWriter::write(details.first), JsonWriter::write(details.second), now);
        // The customer id is passed out of the transaction as its result, because the announcement
        // has to wait until the lambda and its wrapper have finished.
        return RowValue::integer(bill, key("customer_id"));
    }));
    // The edit is saved: whatever the announcement does, it is not a failure
    // of the edit, or a retry would apply the change twice.
    _notifyCustomerLedger(customerId);
}

// Passes when the actor is signed in, allowed access, holds the "invoice" right, and is scoped
// either to all branches or to the bill's own branch. Every refusal throws the same kAccessChanged
// message.
void InvoiceEditStore::requireAccess(Transaction &txn, qint64 billId) const
{
    if (!m_actor.isSignedIn() || !m_actor.accessAllowed || !m_actor.holds(key("invoice")))
        throw StateError(kAccessChanged);
    // An all-branches actor needs no branch comparison, so the bill is not read at all here.
    if (AllBranches::is(m_actor.branchScope))
        return;
    const std::optional<Row> bill =
        RowValue::first(txn.rawQuery(QStringLiteral("SELECT branch FROM bills WHERE id = ? LIMIT 1"), {billId}));
    if (!bill)
        return; // the editable-bill step names a missing bill
    // A bill with a blank branch counts as belonging to the default branch, so only actors scoped
    // to that branch, or to all branches, may edit it.
    QString branch = RowValue::trimmedText(*bill, key("branch"));
    if (branch.isEmpty())
        branch = CustomerDocumentStore::kDefaultBranch;
    // A blank scope is no scope at all: it must not open every branch.
    if (m_actor.branchScope.trimmed().isEmpty() || branch != m_actor.branchScope)
        throw StateError(kAccessChanged);
}

// Loads the bill and refuses it when it cannot be edited: the returns check comes first, then a
// missing row, then a cancelled status. The returned row is a snapshot, so the edits can still use
// it for old values after they have updated the table.
Row InvoiceEditStore::_activeBill(Transaction &txn, qint64 billId)
{
    ReturnStore::assertSourceEditable(txn, ReturnKind::sale, billId);
    const std::optional<Row> bill =
        RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM bills WHERE id = ? LIMIT 1"), {billId}));
    if (!bill)
        throw StateError(QStringLiteral("Invoice was not found."));
    // Trimmed and upper-cased first, so a stored " Cancelled " is refused just like "CANCELLED".
    if (RowValue::trimmedText(*bill, key("bill_status")).toUpper() == QLatin1String("CANCELLED"))
        throw StateError(QStringLiteral("Cancelled invoices cannot be edited."));
    return *bill;
}

// Finds the Job Card behind a bill: the id stored on the bill wins, and otherwise the card
// carrying this invoice number is looked up. nullopt means a plain sale, which makes the callers
// skip all Job Card work.
std::optional<qint64> InvoiceEditStore::jobCardOf(Transaction &txn, const Row &bill)
{
    const qint64 linked = RowValue::integer(bill, key("service_job_card_id"));
    if (linked >= 1)
        return linked;
    const QString number = RowValue::text(bill, key("bill_number"));
    // A blank number must not be searched for, or it would match any card whose invoice number is
    // also blank.
    if (number.isEmpty())
        return std::nullopt;
    // If several cards carry the number, the lowest id is taken, so repeated edits of the same
    // invoice reach the same card.
    const QVariant id = txn.scalar(
        QStringLiteral("SELECT id FROM service_job_cards WHERE invoice_number = ? ORDER BY id ASC LIMIT 1"), {number});
    if (!Lenient::isPresent(id))
        return std::nullopt;
    return Lenient::toInt(id);
}

// Moves stock by the difference between the old and new quantity of one line and records the
// movement. Adding a line passes an old quantity of 0 and removing one passes a new quantity of 0,
// so all three item edits share this path.
void InvoiceEditStore::_adjustStock(Transaction &txn, const StockChange &change, const QString &now)
{
    // An unchanged quantity leaves before every check below. That is what lets the rate or name of
    // a line with sold serial numbers still be edited.
    if (change.newQuantity == change.oldQuantity)
        return;
    // Serials are matched by bill and product, not by line. Adding or removing another line of the
    // same product on this invoice is therefore refused too once one of its serials is sold on it.
    if (Lenient::isPresent(txn.scalar(
            QStringLiteral("SELECT 1 FROM product_serials WHERE sale_bill_id = ? AND product_id = ? LIMIT 1"),
            {change.billId, change.productId})))
        throw StateError(QStringLiteral("This item has sold serial numbers. Its quantity cannot be edited."));

    // Adding and removing set skipJobPartSync because they insert or delete the part row
    // themselves; only a quantity edit brings the existing part along here.
    if (change.jobCardId && !change.skipJobPartSync) {
        const Rows parts = txn.rawQuery(QStringLiteral("SELECT id, quantity, rate FROM service_job_card_parts "
                                                       "WHERE job_card_id = ? AND product_id = ?"),
                                        {*change.jobCardId, change.productId});
        // The part must be the only one for this product and must still hold the old quantity.
        // With two parts, or a part of 3 against an invoice line of 2, there is no telling which
        // row to change, so the edit stops.
        if (parts.size() != 1 || RowValue::integer(parts.first(), key("quantity")) != change.oldQuantity)
            throw StateError(QStringLiteral("Service quantity does not match one Job Card part. Edit the invoice "
                                            "rate or details; quantity needs a matching Job Card part."));
        const Row &part = parts.first();
        // The amount uses the part's stored rate. When the edit also changes the rate, editItem
        // overwrites it afterwards: going from 2 to 3 at 100 gives 300 here, and a new rate of 120
        // then makes it 360.
        txn.update(QStringLiteral("service_job_card_parts"),
                   {{key("quantity"), change.newQuantity},
                    {key("amount"), static_cast<double>(change.newQuantity) * RowValue::real(part, key("rate"))}},
                   QStringLiteral("id = ?"), {RowValue::integer(part, key("id"))});
    }

    // Stock is read and written on the owner that ProductIdentityStore returns, which may differ
    // from the billed product. Serials and Job Card parts above are matched by the billed product
    // id, so the two ids must not be swapped.
    const qint64 owner = ProductIdentityStore::stockOwner(txn, change.productId);
    const std::optional<Row> product = RowValue::first(
        txn.rawQuery(QStringLiteral("SELECT stock, purchase_price FROM products WHERE id = ? LIMIT 1"), {owner}));
    if (!product)
        throw StateError(QStringLiteral("The linked product no longer exists."));
    // Positive when the invoice takes more goods. With 10 in stock, going from 2 to 5 gives a
    // delta of 3 and leaves 7; removing a line of 4 gives -4 and leaves 14.
    const qint64 delta = change.newQuantity - change.oldQuantity;
    const qint64 stock = RowValue::integer(*product, key("stock"));
    // Stock may reach exactly 0 but not fall below it. The test looks at the difference, not the
    // whole new quantity, because the old quantity has already left stock.
    if (stock - delta < 0)
        throw StateError(QStringLiteral("Insufficient stock. Available: %1; extra required: %2.")
                             .arg(QString::number(stock), QString::number(delta)));
    txn.rawUpdate(QStringLiteral("UPDATE products SET stock = ? WHERE id = ?"), {stock - delta, owner});
    const bool service = change.jobCardId.has_value();
    // The quantity change has the opposite sign to delta: selling 3 more is stored as -3, so
    // stock_before plus quantity_change equals stock_after. With a Job Card, the type and
    // reference point to the card instead of the bill, while the reference number stays the bill
    // number.
    txn.insert(QStringLiteral("stock_history"),
               {{key("product_id"), owner},
                {key("entry_type"), service ? key("SERVICE") : key("SALE")},
                {key("quantity_change"), change.oldQuantity - change.newQuantity},
                {key("stock_before"), stock},
                {key("stock_after"), stock - delta},
                {key("unit_cost"), RowValue::real(*product, key("purchase_price"))},
                {key("reference_type"), service ? key("SERVICE_JOB_CARD") : key("BILL")},
                {key("reference_id"), service ? *change.jobCardId : change.billId},
                {key("reference_number"), change.billNumber},
                {key("entry_date"), now},
                {key("notes"), kItemEdited}},
               ConflictAlgorithm::Abort);
}

// Stores the two JSON texts as given. It runs in the same transaction as the edit, after the body
// has returned, so a body that throws leaves no history row.
void InvoiceEditStore::_audit(Transaction &txn, qint64 billId, const QString &action, const QByteArray &oldDetails,
                              const QByteArray &newDetails, const QString &now)
{
    txn.insert(QStringLiteral("invoice_edit_history"),
               {{key("bill_id"), billId},
                {key("action"), action},
                {key("old_details"), QString::fromUtf8(oldDetails)},
                {key("new_details"), QString::fromUtf8(newDetails)},
                {key("changed_at"), now}},
               ConflictAlgorithm::Abort);
}

// Recomputes the invoice from the lines it is handed and writes both the lines and the bill. The
// rows come from the caller, so they may hold values not yet in the table; editItem depends on
// this to save its change. The bill row supplies type, branch, customer GST number, discount and
// earlier receipts.
void InvoiceEditStore::_recalculate(Transaction &txn, qint64 billId, const Row &bill, const Rows &lines,
                                    std::optional<qint64> jobCardId)
{
    QList<InvoiceRecalculation::Line> items;
    items.reserve(lines.size());
    for (const Row &row : lines) {
        InvoiceRecalculation::Line item;
        item.id = RowValue::integer(row, key("id"));
        item.productName = RowValue::text(row, key("product_name"));
        item.quantity = RowValue::integer(row, key("quantity"));
        item.rate = RowValue::real(row, key("rate"));
        item.hsnCode = RowValue::text(row, key("hsn_code"));
        item.gstPercentage = RowValue::real(row, key("gst_percentage"));
        items.append(item);
    }

    InvoiceRecalculation::Bill input;
    input.billType = RowValue::text(bill, key("bill_type"));
    // An edited bill is taxed again under the heads its place of supply gives.
    const SaleTaxHeads heads(CompanyStore::shopGstin(txn, RowValue::text(bill, key("branch"))),
                             RowValue::text(bill, key("customer_gst")));
    // The GST type is worked out from the shop's and the customer's GST numbers, not copied from
    // the bill, and is saved back with the totals below so it agrees with the tax heads used.
    input.gstType = heads.gstType();
    input.discount = RowValue::real(bill, key("discount"));
    input.hasJobCard = jobCardId.has_value();
    // COALESCE makes the sum 0 when the invoice has no receipts, where SUM alone would give null.
    const double receipts = Lenient::toDouble(txn.scalar(
        QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM customer_payments WHERE bill_id = ?"), {billId}));
    // The money received may be recorded in up to three places, and the largest figure is used.
    // They are not added, since they can describe the same payment: an advance of 500, a received
    // amount of 800 and receipts of 800 count as 800, not 2100.
    input.received =
        std::max({RowValue::real(bill, key("advance_paid")), RowValue::real(bill, key("received_amount")), receipts});

    // The line amounts are read from the items after this call and are set nowhere else here, so
    // it must run before the updates below. The list is passed as modifiable for that reason.
    const InvoiceRecalculation::Totals totals = InvoiceRecalculation::calculate(input, items);
    for (const InvoiceRecalculation::Line &item : std::as_const(items)) {
        // Writes the entered values along with the computed ones. For an edited line this is the
        // only place where its new name, quantity, rate, HSN code and GST percentage reach the
        // table.
        updateKnown(txn, QStringLiteral("bill_items"),
                    {{key("product_name"), item.productName},
                     {key("quantity"), item.quantity},
                     {key("rate"), item.rate},
                     {key("hsn_code"), item.hsnCode},
                     {key("gst_percentage"), item.gstPercentage},
                     {key("taxable_amount"), item.taxableAmount},
                     {key("cgst"), item.cgst},
                     {key("sgst"), item.sgst},
                     {key("igst"), item.igst},
                     {key("total"), item.total}},
                    item.id);
    }
    // The discount is written from the totals, not from the input. Advance and received amount are
    // left alone; only the balance and payment status follow the new grand total.
    updateKnown(txn, QStringLiteral("bills"),
                {{key("subtotal"), totals.subtotal},
                 {key("gst_type"), input.gstType},
                 {key("discount"), totals.discount},
                 {key("taxable_amount"), totals.taxableAmount},
                 {key("cgst"), totals.cgst},
                 {key("sgst"), totals.sgst},
                 {key("igst"), totals.igst},
                 {key("gst_total"), totals.gstTotal},
                 {key("grand_total"), totals.grandTotal},
                 {key("balance_amount"), totals.balanceAmount},
                 {key("payment_status"), totals.paymentStatus}},
                billId);
}

void InvoiceEditStore::_notifyCustomerLedger(qint64 customerId) const
{
    // An id below 1 means the bill has no linked customer, so there is no ledger to announce.
    if (customerId >= 1 && m_announcer)
        m_announcer->customerAccountChanged(customerId);
}

// --- the five edits ---------------------------------------------------------

void InvoiceEditStore::editAdvance(qint64 billId, double amount, const QString &paymentMode,
                                   const QString &referenceNumber)
{
    // Sets the money taken when the invoice was made, keeping the bill and its one receipt in
    // agreement. Later payments, several receipts or an applied customer advance all block it,
    // because a single amount could not stand for them. The payment mode is required even when the
    // amount is 0.
    const QString mode = paymentMode.trimmed();
    const QString reference = referenceNumber.trimmed();
    if (!std::isfinite(amount) || amount < 0.0 || mode.isEmpty())
        throw StateError(QStringLiteral("Enter a valid received amount and payment mode."));

    runEdit(billId, QStringLiteral("ADVANCE_EDIT"), [&](Transaction &txn, const Row &bill, const QString &now) {
        const double grandTotal = RowValue::real(bill, key("grand_total"));
        // The tolerance keeps a full payment from being refused over a tiny floating-point
        // difference. The balance below is clamped at 0 for the same case.
        if (amount > grandTotal + Money::kTolerance)
            throw StateError(QStringLiteral("Received amount cannot exceed the invoice total."));
        // The table and its bill_id column are both checked first, since querying either one when
        // it is absent would fail instead of meaning "no later payments".
        if (txn.tableExists(QStringLiteral("payment_history")) &&
            txn.columnSet(QStringLiteral("payment_history")).contains(key("bill_id")) &&
            Lenient::isPresent(
                txn.scalar(QStringLiteral("SELECT 1 FROM payment_history WHERE bill_id = ? LIMIT 1"), {billId})))
            throw StateError(QStringLiteral("This invoice has later payments. Edit those payment records before "
                                            "changing its initial advance."));
        const Rows receipts =
            txn.rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE bill_id = ? ORDER BY id ASC"), {billId});
        if (receipts.size() > 1)
            throw StateError(QStringLiteral("This invoice has multiple receipts. Its initial advance cannot be "
                                            "changed here."));
        if (receipts.size() == 1) {
            const Row &receipt = receipts.first();
            // An applied advance is recognised by wording in the receipt, so number, reference and
            // notes are joined and lower-cased before the search. The phrases compared must
            // therefore stay in lower case.
            const QString words =
                QStringList{RowValue::text(receipt, key("receipt_number")),
                            RowValue::text(receipt, key("reference_number")), RowValue::text(receipt, key("notes"))}
                    .join(QLatin1Char(' '))
                    .toLower();
            if (words.contains(QLatin1String("customer advance applied")) ||
                words.contains(QLatin1String("advance adjusted to")))
                throw StateError(QStringLiteral("This invoice uses Customer Advance. Adjust it from Customer Payment "
                                                "instead of editing the initial advance."));
        }

        // A date that does not read would date the receipt in an invented
        // financial year; the date edit corrects it first.
        const bool dated = RowValue::isPresent(bill, key("bill_date"));
        // A bill without a date uses the time of the edit. The same text goes to a new receipt and
        // to the bill's payment date.
        const QString receiptDate = dated ? RowValue::text(bill, key("bill_date")) : now;
        const std::optional<QDateTime> parsed = AppDate::parse(receiptDate);
        if (!parsed)
            throw StateError(QStringLiteral("The invoice date is not a valid date. Correct the invoice date before "
                                            "changing its initial advance."));

        // With no receipt yet, one is created only for a positive amount, so entering 0 uses up no
        // receipt number. An existing receipt is updated in the branch below even when the amount
        // becomes 0; it is never deleted here.
        if (receipts.isEmpty() && amount > 0.0) {
            const qint64 customerId = RowValue::integer(bill, key("customer_id"));
            if (customerId < 1)
                throw StateError(QStringLiteral("This invoice has no linked customer for an advance receipt."));
            QString branch = RowValue::text(bill, key("branch"));
            if (branch.isEmpty())
                branch = CustomerDocumentStore::kDefaultBranch;
            txn.insert(QStringLiteral("customer_payments"),
                       {{key("receipt_number"), DocumentNumbers::next(txn, DocumentSeries::receipt)},
                        {key("customer_id"), customerId},
                        {key("bill_id"), billId},
                        {key("payment_date"), receiptDate},
                        {key("branch"), branch},
                        {key("financial_year"), DocumentNumberRules::financialYearFor(parsed->date())},
                        {key("amount"), amount},
                        {key("payment_mode"), mode},
                        {key("reference_number"), reference},
                        {key("notes"), QStringLiteral("Initial advance entered with login password")}},
                       ConflictAlgorithm::Abort);
        } else if (receipts.size() == 1) {
            // Receipt number, date, branch and financial year are left as they were; only the
            // amount, mode, reference and notes change.
            txn.update(QStringLiteral("customer_payments"),
                       {{key("amount"), amount},
                        {key("payment_mode"), mode},
                        {key("reference_number"), reference},
                        {key("notes"), QStringLiteral("Initial advance edited with login password")}},
                       QStringLiteral("id = ?"), {RowValue::integer(receipts.first(), key("id"))});
        }

        // Advance and received amount are set to the same figure, as no other payment exists at
        // this point. For a total of 1000 and an amount of 400 the balance is 600. An amount of 0
        // clears the payment date to null.
        updateKnown(txn, QStringLiteral("bills"),
                    {{key("advance_paid"), amount},
                     {key("received_amount"), amount},
                     {key("balance_amount"), std::max(0.0, grandTotal - amount)},
                     {key("payment_status"), InvoiceRecalculation::paymentStatus(amount, grandTotal)},
                     {key("payment_mode"), mode},
                     {key("payment_date"), amount > 0.0 ? QVariant(receiptDate) : QVariant()}},
                    billId);

        Json before = fieldsJson(bill, {"advance_paid", "received_amount", "payment_mode"});
        // The receipts were read before the update, so this holds the old receipt. It is null when
        // there was none, which tells a created receipt from a changed one.
        before["receipt"] =
            receipts.isEmpty() ? Json() : rowJson(txn, QStringLiteral("customer_payments"), receipts.first());
        Json after = Json::object();
        after["advance_paid"] = amount;
        after["payment_mode"] = mode.toStdString();
        after["reference_number"] = reference.toStdString();
        return Details{before, after};
    });
}

void InvoiceEditStore::editDate(qint64 billId, const QDate &date)
{
    // Years 2020 and 2100 themselves are accepted.
    if (!date.isValid() || date.year() < 2020 || date.year() > 2100)
        throw StateError(QStringLiteral("Select a valid invoice date."));

    runEdit(billId, QStringLiteral("DATE_EDIT"), [&](Transaction &txn, const Row &bill, const QString &) {
        // Stored as midnight with milliseconds, so 1 April 2025 becomes 2025-04-01T00:00:00.000.
        // The financial year is derived from the same date and saved with it, so the two cannot
        // drift apart.
        const QString billDate = QDateTime(date, QTime(0, 0)).toString(Qt::ISODateWithMs);
        const QString financialYear = DocumentNumberRules::financialYearFor(date);
        updateKnown(txn, QStringLiteral("bills"),
                    {{key("bill_date"), billDate}, {key("financial_year"), financialYear}}, billId);
        Json after = Json::object();
        after["bill_date"] = billDate.toStdString();
        after["financial_year"] = financialYear.toStdString();
        return Details{fieldsJson(bill, {"bill_date", "financial_year"}), after};
    });
}

void InvoiceEditStore::addItem(qint64 billId, const QString &name, const QString &hsnCode, qint64 quantity, double rate,
                               double gstPercentage, std::optional<qint64> productId)
{
    if (!validLineValues(name, quantity, rate, gstPercentage))
        throw StateError(QStringLiteral("Enter a valid product or labour line."));
    const QString itemName = name.trimmed();
    const QString hsn = hsnCode.trimmed();
    // A missing product id, or one below 1, becomes 0 and marks the line as labour. From here on,
    // product > 0 is the only test between goods and labour.
    const qint64 product = productId.value_or(0) >= 1 ? *productId : 0;

    runEdit(billId, QStringLiteral("ITEM_ADD"), [&](Transaction &txn, const Row &bill, const QString &now) {
        requireGstItem(bill, hsnCode, gstPercentage);
        const std::optional<qint64> jobCard = jobCardOf(txn, bill);
        const double amount = static_cast<double>(quantity) * rate;
        if (product > 0) {
            const std::optional<Row> productRow = RowValue::first(
                txn.rawQuery(QStringLiteral("SELECT purchase_price FROM products WHERE id = ? LIMIT 1"), {product}));
            if (!productRow)
                throw StateError(QStringLiteral("Select an existing product."));
            // The fields run new quantity, then old quantity, so this is 0 growing to the full
            // quantity. The final true skips the part sync, as no part row exists yet for this
            // line; it is inserted just below.
            _adjustStock(txn, {billId, RowValue::text(bill, key("bill_number")), quantity, 0, product, jobCard, true},
                         now);
            if (jobCard) {
                txn.insert(QStringLiteral("service_job_card_parts"),
                           {{key("job_card_id"), *jobCard},
                            {key("product_id"), product},
                            {key("product_name"), itemName},
                            {key("quantity"), quantity},
                            {key("rate"), rate},
                            {key("amount"), amount},
                            {key("cost_price"), RowValue::real(*productRow, key("purchase_price"))},
                            {key("created_at"), now}},
                           ConflictAlgorithm::Abort);
            }
        } else if (jobCard) {
            // In this table the amount column takes the rate of one unit and total takes the
            // product: 2 units at 150 are stored as amount 150 and total 300.
            txn.insert(QStringLiteral("service_job_card_labour"),
                       {{key("job_card_id"), *jobCard},
                        {key("description"), itemName},
                        {key("quantity"), quantity},
                        {key("amount"), rate},
                        {key("total"), amount},
                        {key("hsn_code"), hsn},
                        {key("gst_percentage"), gstPercentage},
                        {key("created_at"), now}},
                       ConflictAlgorithm::Abort);
        }

        // Labour is a service line, as the billing page writes it, so the
        // product and service splits of the reports stay right.
        const QList<std::pair<QString, QVariant>> written = {
            {key("bill_id"), billId},
            {key("product_id"), product > 0 ? QVariant(product) : QVariant()},
            {key("product_name"), itemName},
            {key("item_type"), product > 0 ? key("Product") : key("Service")},
            {key("quantity"), quantity},
            {key("rate"), rate},
            {key("hsn_code"), hsn},
            {key("gst_percentage"), gstPercentage},
            {key("taxable_amount"), 0.0},
            {key("cgst"), 0.0},
            {key("sgst"), 0.0},
            {key("igst"), 0.0},
            {key("total"), 0.0}};
        QVariantMap values;
        for (const auto &[column, value] : written)
            values.insert(column, value);
        // Filters the insert by hand, since updateKnown covers updates only. The filtered map is
        // also used below to decide what the audit entry mentions.
        values = txn.knownColumnsOnly(QStringLiteral("bill_items"), values);
        const qint64 lineId = txn.insert(QStringLiteral("bill_items"), values, ConflictAlgorithm::Abort);

        // The line went in with zero amounts, so the lines are read again to include it, and this
        // call fills in its tax and total together with the bill's.
        _recalculate(txn, billId, bill, billLines(txn, billId), jobCard);

        Json after = Json::object();
        // Walks the original list instead of the map, because QVariantMap sorts by key and the
        // audit should keep the column order written above. Columns the table lacks are left out.
        for (const auto &[column, value] : written) {
            if (values.contains(column))
                after[column.toStdString()] = JsonWriter::value(value);
        }
        after["id"] = lineId;
        return Details{Json::object(), after};
    });
}

// Changes one line without changing its product. The new values are placed in an in-memory copy of
// the lines and _recalculate saves them; stock and the Job Card part are brought along first,
// while the old quantity is still at hand.
void InvoiceEditStore::editItem(qint64 billId, qint64 lineId, const QString &name, const QString &hsnCode,
                                qint64 quantity, double rate, double gstPercentage)
{
    if (!validLineValues(name, quantity, rate, gstPercentage))
        throw StateError(QStringLiteral("Enter a valid item, quantity, rate and GST percentage."));
    const QString itemName = name.trimmed();
    const QString hsn = hsnCode.trimmed();

    runEdit(billId, QStringLiteral("ITEM_EDIT"), [&](Transaction &txn, const Row &bill, const QString &now) {
        requireGstItem(bill, hsnCode, gstPercentage);
        Rows lines = billLines(txn, billId);
        if (lines.isEmpty())
            throw StateError(QStringLiteral("Invoice has no items."));
        const std::optional<Row> line = lineWithId(lines, lineId);
        if (!line)
            throw StateError(QStringLiteral("Invoice item was not found."));

        const std::optional<qint64> jobCard = jobCardOf(txn, bill);
        const qint64 product = RowValue::integer(*line, key("product_id"));
        if (product >= 1) {
            _adjustStock(txn,
                         {billId, RowValue::text(bill, key("bill_number")), quantity,
                          RowValue::integer(*line, key("quantity")), product, jobCard, false},
                         now);
            // A matching quantity shows that the part belongs to this line: either _adjustStock
            // has just set it, or the quantity did not change. Without exactly one such part, the
            // name and rate on the Job Card stay untouched and the edit still goes through.
            if (jobCard) {
                const Rows parts = txn.rawQuery(QStringLiteral("SELECT id, quantity FROM service_job_card_parts "
                                                               "WHERE job_card_id = ? AND product_id = ?"),
                                                {*jobCard, product});
                if (parts.size() == 1 && RowValue::integer(parts.first(), key("quantity")) == quantity)
                    txn.update(QStringLiteral("service_job_card_parts"),
                               {{key("product_name"), itemName},
                                {key("rate"), rate},
                                {key("amount"), static_cast<double>(quantity) * rate}},
                               QStringLiteral("id = ?"), {RowValue::integer(parts.first(), key("id"))});
            }
        }

        Row edited = *line;
        edited.insert(key("product_name"), itemName);
        edited.insert(key("quantity"), quantity);
        edited.insert(key("rate"), rate);
        edited.insert(key("hsn_code"), hsn);
        edited.insert(key("gst_percentage"), gstPercentage);
        // Swaps the edited row into the list so the totals are computed from the new values; the
        // table itself still holds the old ones at this point.
        for (Row &row : lines) {
            if (RowValue::integer(row, key("id")) == lineId)
                row = edited;
        }
        _recalculate(txn, billId, bill, lines, jobCard);
        return Details{rowJson(txn, QStringLiteral("bill_items"), *line),
                       rowJson(txn, QStringLiteral("bill_items"), edited)};
    });
}

// Deletes a line, returns its goods to stock and removes its Job Card entry. The last remaining
// line cannot be removed.
void InvoiceEditStore::removeItem(qint64 billId, qint64 lineId)
{
    runEdit(billId, QStringLiteral("ITEM_REMOVE"), [&](Transaction &txn, const Row &bill, const QString &now) {
        const Rows lines = billLines(txn, billId);
        if (lines.size() < 2)
            throw StateError(QStringLiteral("An invoice must keep at least one product or labour line."));
        const std::optional<Row> line = lineWithId(lines, lineId);
        if (!line)
            throw StateError(QStringLiteral("Invoice item was not found."));

        const std::optional<qint64> jobCard = jobCardOf(txn, bill);
        const qint64 product = RowValue::integer(*line, key("product_id"));
        const qint64 quantity = RowValue::integer(*line, key("quantity"));
        if (product >= 1) {
            if (jobCard) {
                const Rows parts = txn.rawQuery(QStringLiteral("SELECT id FROM service_job_card_parts WHERE "
                                                               "job_card_id = ? AND product_id = ? AND quantity = ?"),
                                                {*jobCard, product, quantity});
                // Exactly one part must match on product and quantity. None is refused as well as
                // several, unlike labour below, where a missing entry is accepted.
                if (parts.size() != 1)
                    throw StateError(QStringLiteral("The linked Job Card part is ambiguous. Edit the Job Card before "
                                                    "removing this invoice line."));
                txn.remove(QStringLiteral("service_job_card_parts"), QStringLiteral("id = ?"),
                           {RowValue::integer(parts.first(), key("id"))});
            }
            // The part row is already gone, so the sync must be skipped: it would look for one
            // matching part and throw. A new quantity of 0 puts the whole line back into stock.
            _adjustStock(txn, {billId, RowValue::text(bill, key("bill_number")), 0, quantity, product, jobCard, true},
                         now);
        } else if (jobCard) {
            // Labour has no product id to match on, so description and quantity identify the
            // entry. If the card has none that match, only the invoice line is removed.
            const Rows labour = txn.rawQuery(QStringLiteral("SELECT id FROM service_job_card_labour WHERE "
                                                            "job_card_id = ? AND description = ? AND quantity = ?"),
                                             {*jobCard, RowValue::text(*line, key("product_name")), quantity});
            if (labour.size() > 1)
                throw StateError(QStringLiteral("This labour line matches multiple Job Card entries. Edit the Job "
                                                "Card before removing it."));
            if (labour.size() == 1)
                txn.remove(QStringLiteral("service_job_card_labour"), QStringLiteral("id = ?"),
                           {RowValue::integer(labour.first(), key("id"))});
        }

        txn.remove(QStringLiteral("bill_items"), QStringLiteral("id = ? AND bill_id = ?"), {lineId, billId});
        Rows remaining;
        // Built from the rows read earlier, leaving out the removed line, so _recalculate neither
        // counts it in the totals nor tries to update a deleted row.
        for (const Row &row : lines) {
            if (RowValue::integer(row, key("id")) != lineId)
                remaining.append(row);
        }
        _recalculate(txn, billId, bill, remaining, jobCard);
        return Details{rowJson(txn, QStringLiteral("bill_items"), *line), Json::object()};
    });
}

} // namespace erp
