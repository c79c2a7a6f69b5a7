/*
 * Rewrites a saved purchase bill from new header values and lines in one transaction. The old
 * items and serials are read first and handed to a stock plan, then the old items are deleted, the
 * header is updated and the new lines are inserted. Each line passes its serials through the plan,
 * which is applied once all the lines are in. The initial payment comes last and records the site
 * fund's share afresh, which is why the earlier fund entries are reversed near the start.
 */
#include "database/purchases/purchase_bill_edit.h"

#include "database/accounts/money_ledger.h"

#include "database/purchases/purchase_bill_save.h"
#include "database/purchases/purchase_edit_stock.h"
#include "database/purchases/purchase_payment_rows.h"
#include "database/purchases/purchase_product_store.h"
#include "database/purchases/purchase_site_fund_entries.h"
#include "database/purchases/supplier_store.h"
#include "database/returns/return_store.h"
#include "models/purchases/purchase_bill_input.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <optional>

namespace erp {

namespace {

const QString kPayments = QStringLiteral("supplier_payments");

// The initial payment row of the bill, refusing any other payment row.
std::optional<QVariantMap> initialPaymentRow(Transaction &txn, qint64 billId, const QString &number)
{
    const Rows rows = txn.rawQuery(
        QStringLiteral("SELECT * FROM supplier_payments WHERE purchase_bill_id = ? ORDER BY id"), {billId});
    // The initial payment is recognised only by its notes, which must equal the text built from
    // the purchase number. A payment with any other notes counts as an additional one.
    const QString initialNotes = PurchasePaymentRows::initialNotes(number);
    std::optional<QVariantMap> initial;
    for (const QVariantMap &row : rows) {
        const QVariant notes = row.value(QStringLiteral("notes"));
        if (Lenient::isPresent(notes) && notes.toString() == initialNotes) {
            // Two rows with the initial notes leave no way to tell which one the edit should
            // rewrite, so the edit stops.
            if (initial)
                throw StateError(QStringLiteral("This purchase has multiple initial receipts. Review its Supplier "
                                                "Ledger before editing."));
            initial = row;
        }
    }
    // No rows at all, or the initial row alone, may go on. The initial row plus one more is
    // refused, and so is a single row with other notes.
    if (initial ? rows.size() > 1 : !rows.isEmpty())
        throw StateError(QStringLiteral("Remove additional Supplier Payments before editing this Purchase Bill."));
    return initial;
}

// The stored bill, refused when it is missing, has returns that hold it,
// or is cancelled.
QVariantMap editableBill(Transaction &txn, qint64 purchaseBillId)
{
    // Loads the bill and runs the checks before the caller writes anything. The returned row also
    // supplies the number, branch and credit days that the edit may keep.
    const std::optional<QVariantMap> stored = RowValue::first(
        txn.rawQuery(QStringLiteral("SELECT * FROM purchase_bills WHERE id = ? LIMIT 1"), {purchaseBillId}));
    if (!stored)
        throw GeneralError(QStringLiteral("Purchase bill was not found."));
    ReturnStore::assertSourceEditable(txn, ReturnKind::purchase, purchaseBillId);
    if (RowValue::trimmedText(*stored, QStringLiteral("bill_status")).toUpper() == QLatin1String("CANCELLED"))
        throw StateError(QStringLiteral("Cancelled Purchase Bills cannot be edited."));
    return *stored;
}

// The new lines, each with the product it buys (made when new).
Rows resolvedLines(Transaction &txn, const Rows &items, const QVariantMap &bill)
{
    Rows lines;
    lines.reserve(items.size());
    // Each line is copied on purpose: the resolved product id is written into the copy and the
    // caller's rows stay untouched. The stock plan and the saved items then both use that same id.
    for (QVariantMap line : items) {
        line.insert(QStringLiteral("product_id"), PurchaseProductStore::resolveProductId(txn, line, bill));
        lines.append(line);
    }
    return lines;
}

// The bill's new header; its credit days stay unless the supplier changes.
QVariantMap headerRow(Transaction &txn, const QVariantMap &stored, const QVariantMap &bill, const QString &date,
                      const QString &branch)
{
    const qint64 supplierId = RowValue::integer(bill, QStringLiteral("supplier_id"));
    QVariantMap header;
    // With the same supplier, a bill stored with 30 credit days keeps 30 even if the supplier's
    // terms now say 45. A new supplier brings its current terms, or null when it has none.
    if (RowValue::integer(stored, QStringLiteral("supplier_id")) == supplierId) {
        header.insert(QStringLiteral("credit_days"), stored.value(QStringLiteral("credit_days")));
    } else {
        const std::optional<qint64> days = SupplierStore::supplierCreditDays(txn, supplierId);
        header.insert(QStringLiteral("credit_days"), days ? QVariant(*days) : QVariant());
    }
    // These values are copied as they come, so a key missing from the input overwrites the stored
    // column with null.
    for (const QString &key : {QStringLiteral("supplier_id"), QStringLiteral("supplier_name"),
                               QStringLiteral("supplier_gstin"), QStringLiteral("supplier_invoice_number"),
                               QStringLiteral("payment_mode"), QStringLiteral("site_fund_id"), QStringLiteral("notes")})
        header.insert(key, bill.value(key));
    header.insert(QStringLiteral("purchase_date"), date);
    header.insert(QStringLiteral("branch"), branch);
    for (const QString &key : {QStringLiteral("subtotal"), QStringLiteral("cgst"), QStringLiteral("sgst"),
                               QStringLiteral("igst"), QStringLiteral("gst_total"), QStringLiteral("grand_total")})
        header.insert(key, RowValue::real(bill, key));
    // A missing balance is derived as on save: stored as 0 an unpaid bill
    // would read as settled.
    header.insert(QStringLiteral("paid_amount"), PurchasePaymentRows::paidAmount(bill));
    header.insert(QStringLiteral("balance_amount"), PurchasePaymentRows::balanceAmount(bill));
    // The purchase number and bill status are not part of this row, so an edit changes neither of
    // them.
    return header;
}

// The edited bill's id, number and date, and the branch its serials take.
struct EditedBill {
    qint64 id = 0;
    // Taken from the stored bill, not from the edited input, because the initial payment is found
    // by this number.
    QString number;
    QString date;
    QString serialBranch;
};

// A line's serial entries, as many as its quantity; an entry with neither
// a serial nor a barcode is passed over.
void saveSerials(Transaction &txn, const PurchaseEditStock &plan, const EditedBill &edited, const QVariantMap &line,
                 qint64 productId, const QString &productName, qint64 quantity, qint64 itemId)
{
    const QVariantList entries = line.value(QStringLiteral("serial_entries")).toList();
    // A line without serial entries is fine and simply gets no serial rows.
    if (entries.isEmpty())
        return;
    // The count includes blank entries. A quantity of 3 with three entries, one of them blank,
    // passes here and saves two serial rows.
    if (entries.size() != quantity)
        throw GeneralError(
            QStringLiteral("Serial/Barcode count for %1 must match quantity (%2).").arg(productName).arg(quantity));
    for (const QVariant &value : entries) {
        if (value.metaType().id() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = value.toMap();
        const QString serial = RowValue::trimmedText(entry, QStringLiteral("serial_number"));
        const QString barcode = RowValue::trimmedText(entry, QStringLiteral("barcode"));
        if (serial.isEmpty() && barcode.isEmpty())
            continue;
        // The base row describes a free unit of the new item. The plan, not a direct insert,
        // stores it, because the plan was prepared with the serials the bill had before.
        QVariantMap row = PurchaseBillSave::serialRow(txn, productId, edited.id, itemId, edited.number,
                                                      edited.serialBranch, edited.date);
        // A missing serial number is stored as null, a missing barcode as empty text.
        row.insert(QStringLiteral("serial_number"), serial.isEmpty() ? QVariant() : QVariant(serial));
        row.insert(QStringLiteral("barcode"), barcode);
        plan.saveSerial(txn, row);
    }
}

// Each new line saved with its serials, and its product's prices refreshed.
void saveLines(Transaction &txn, const PurchaseEditStock &plan, const EditedBill &edited, const Rows &lines,
               const QVariantMap &bill)
{
    // Works line by line with ids that were already resolved. A throw on a later line undoes the
    // earlier ones too, as they share the transaction.
    for (const QVariantMap &line : lines) {
        const qint64 productId = RowValue::integer(line, QStringLiteral("product_id"));
        const qint64 quantity = RowValue::integer(line, QStringLiteral("quantity"));
        if (quantity < 1)
            throw GeneralError(QStringLiteral("Purchase quantity must be greater than zero."));
        const double rate = RowValue::real(line, QStringLiteral("purchase_rate"));
        const std::optional<QVariantMap> product = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT id, name, stock FROM products WHERE id = ? LIMIT 1"), {productId}));
        if (!product)
            throw GeneralError(QStringLiteral("Selected product was not found."));
        const QString productName = RowValue::text(*product, QStringLiteral("name"));
        // The item goes in first because its serial rows need the new item id.
        const qint64 itemId =
            txn.insert(QStringLiteral("purchase_items"),
                       PurchaseBillSave::itemRow(line, edited.id, productId, productName, quantity, rate));
        saveSerials(txn, plan, edited, line, productId, productName, quantity, itemId);
        // Only prices, supplier, tax rate and HSN code are refreshed here. Stock is left out
        // because the plan moves it; adding the quantity here would count the goods twice.
        txn.update(QStringLiteral("products"), PurchaseBillSave::productRefresh(line, bill, rate),
                   QStringLiteral("id = ?"), {productId});
    }
}

// The initial payment as the edited bill has it: zeroed when it pays
// nothing now, else updated or made, with its site fund's share.
void saveInitialPayment(Transaction &txn, const EditedBill &edited, const QVariantMap &bill,
                        const PurchasePaymentRows::Initial &payment, const std::optional<QVariantMap> &initial)
{
    // When nothing is paid any more, the row stays with an amount of 0, so a later edit still
    // finds it as the initial payment. If there was no such row, nothing is written.
    if (payment.paid <= 0 && initial) {
        txn.rawUpdate(QStringLiteral("UPDATE supplier_payments SET amount = 0 WHERE id = ?"),
                      {RowValue::integer(*initial, QStringLiteral("id"))});
    } else if (payment.paid > 0) {
        QVariantMap row = PurchasePaymentRows::initialRow(bill, payment, edited.number, edited.date);
        qint64 paymentId = 0;
        // An existing row is updated under its own id instead of being replaced, so the bill keeps
        // a single initial payment.
        if (initial) {
            paymentId = RowValue::integer(*initial, QStringLiteral("id"));
            txn.update(kPayments, row, QStringLiteral("id = ?"), {paymentId});
        } else {
            paymentId = PurchasePaymentRows::insertInitialRow(txn, row, edited.id, edited.date);
        }
        // The old fund entries were reversed earlier in the transaction, so this records the share
        // once for the edited amount. It needs the payment id and therefore follows the update or
        // insert.
        PurchasePaymentRows::recordSiteFundPayment(txn, bill, payment, edited.id, edited.number, edited.date,
                                                   paymentId);
    }
}

} // namespace

// Input is validated and the payment worked out before the transaction opens, so bad input is
// refused without touching the database.
int PurchaseBillEdit::updatePurchaseBill(qint64 purchaseBillId, const QVariantMap &bill, const Rows &items)
{
    if (items.isEmpty())
        throw GeneralError(QStringLiteral("At least one purchase item is required."));
    PurchaseBillInput::requireValid(bill, items);
    const PurchasePaymentRows::Initial payment = PurchasePaymentRows::initialPayment(bill);

    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const QVariantMap stored = editableBill(txn, purchaseBillId);
        const QString number = RowValue::text(stored, QStringLiteral("purchase_number"));
        const std::optional<QVariantMap> initial = initialPaymentRow(txn, purchaseBillId, number);
        // The returned amount is not needed here, unlike in a cancellation: the new paid amount
        // comes from the edited bill.
        PurchaseSiteFundEntries::reversePurchaseSiteFundEntries(txn, purchaseBillId,
                                                                QStringLiteral("Purchase Bill edited"));

        // The old serials and items must be read before the items are removed below, since the
        // plan compares them with the new lines.
        const Rows oldSerials = txn.rawQuery(
            QStringLiteral("SELECT * FROM product_serials WHERE purchase_bill_id = ? ORDER BY id"), {purchaseBillId});
        const Rows oldItems = txn.rawQuery(
            QStringLiteral("SELECT * FROM purchase_items WHERE purchase_bill_id = ? ORDER BY id"), {purchaseBillId});
        // The product ids have to be settled before the plan is prepared, as a new line may still
        // be without one.
        const Rows lines = resolvedLines(txn, items, bill);
        const QString oldBranch = PurchasePaymentRows::branchOf(stored);
        QString newBranch = RowValue::text(bill, QStringLiteral("branch"));
        // An edit that leaves the branch empty keeps the bill in the branch it had.
        if (newBranch.isEmpty())
            newBranch = oldBranch;
        const PurchaseEditStock plan =
            PurchaseEditStock::prepare(txn, lines, newBranch, oldBranch, oldItems, oldSerials);
        txn.remove(QStringLiteral("purchase_items"), QStringLiteral("purchase_bill_id = ?"), {purchaseBillId});

        const QString date = RowValue::isPresent(bill, QStringLiteral("purchase_date"))
                                 ? RowValue::text(bill, QStringLiteral("purchase_date"))
                                 : Timestamp::now();
        txn.update(QStringLiteral("purchase_bills"), headerRow(txn, stored, bill, date, newBranch),
                   QStringLiteral("id = ?"), {purchaseBillId});
        const EditedBill edited{purchaseBillId, number, date, PurchasePaymentRows::branchOf(bill)};
        saveLines(txn, plan, edited, lines, bill);
        // Stock moves once, by the difference: a product that goes from 10 to 7 on the bill loses
        // 3, not 10 out and 7 in.
        plan.apply(txn, purchaseBillId, number);
        saveInitialPayment(txn, edited, bill, payment, initial);
        return 1;
    }));
}

} // namespace erp
