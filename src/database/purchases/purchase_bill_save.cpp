/*
 * Saves a new purchase bill with its items, serials, stock, history and first payment in one
 * transaction, and builds the item, serial and product rows that editing a bill uses as well. The
 * header is inserted first because everything else refers to its id. Each line then resolves its
 * product, adds its item and serials, and raises the stock of the product that owns it. The
 * payment follows after the lines, and the new bill id is the answer.
 */
#include "database/purchases/purchase_bill_save.h"

#include "database/accounts/money_ledger.h"
#include "database/numbers/document_numbers.h"

#include "database/products/product_identity_store.h"
#include "database/purchases/purchase_bill_store.h"
#include "database/purchases/purchase_order_store.h"
#include "database/purchases/purchase_payment_rows.h"
#include "database/purchases/purchase_product_store.h"
#include "database/purchases/supplier_store.h"
#include "models/products/product_unit.h"
#include "models/purchases/purchase_bill_input.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <QRegularExpression>
#include <QSet>

namespace erp {

namespace {

// The whole text must match: PUR-12 counts as generated, while PUR-12A or pur-12 count as typed by
// hand. The pattern is built once and shared by the choice of number and the update of the series.
const QRegularExpression &generatedNumber()
{
    static const QRegularExpression pattern(QStringLiteral("^PUR-(\\d+)$"));
    return pattern;
}

// Returns the number the bill is really stored under, which can differ from the one passed in: a
// previewed PUR-41 may come back as PUR-42. Callers must use the result from here on.
QString purchaseNumberFor(Transaction &txn, const QVariantMap &bill)
{
    const QVariant given = bill.value(QStringLiteral("purchase_number"));
    const QString number = Lenient::isPresent(given) ? given.toString() : QString();
    if (number.isEmpty())
        throw GeneralError(QStringLiteral("Purchase number is required."));
    // A generated number is only what the screen previewed; two screens that
    // previewed the same one both save, each under the next free number.
    if (generatedNumber().match(number).hasMatch())
        return DocumentNumbers::next(txn, DocumentSeries::purchase);
    // Only a number typed by hand is looked up. It is kept exactly as given, so one that is taken
    // is refused instead of replaced.
    if (!txn.rawQuery(QStringLiteral("SELECT id FROM purchase_bills WHERE purchase_number = ? LIMIT 1"), {number})
             .isEmpty())
        throw GeneralError(QStringLiteral("Purchase number %1 is already in use.").arg(number));
    return number;
}

// Checks and inserts the entries one after another, each on top of the same base row. Entries
// before a faulty one are already inserted when it throws, so this has to run inside the
// transaction.
void insertSerials(Transaction &txn, const QVariantList &entries, const QVariantMap &serialBase,
                   const QString &ownerName, qint64 quantity)
{
    // Tracking is all or nothing for a line: a quantity of 3 needs exactly three entries.
    if (entries.size() != quantity)
        throw GeneralError(
            QStringLiteral("Serial/Barcode count for %1 must match quantity (%2).").arg(ownerName).arg(quantity));
    // These sets cover one line and tell a repeat within it from a number stored earlier. A repeat
    // on another line of the same bill is caught by the database lookup, because that line's rows
    // are already inserted.
    QSet<QString> serials;
    QSet<QString> barcodes;
    for (const QVariant &value : entries) {
        if (value.metaType().id() != QMetaType::QVariantMap)
            throw GeneralError(QStringLiteral("Invalid serial/barcode entry."));
        const QVariantMap entry = value.toMap();
        const QString serial = RowValue::trimmedText(entry, QStringLiteral("serial_number"));
        const QString barcode = RowValue::trimmedText(entry, QStringLiteral("barcode"));
        // Either of the two is enough to identify a unit, but an entry with neither is an error
        // here, whereas editing a bill passes over it.
        if (serial.isEmpty() && barcode.isEmpty())
            throw GeneralError(QStringLiteral("Every serial tracking row must contain a serial number or barcode."));
        if (!serial.isEmpty() && serials.contains(serial))
            throw GeneralError(QStringLiteral("Duplicate serial number in this purchase: ") + serial);
        if (!barcode.isEmpty() && barcodes.contains(barcode))
            throw GeneralError(QStringLiteral("Duplicate barcode in this purchase: ") + barcode);
        if (!serial.isEmpty()) {
            serials.insert(serial);
            if (!txn.rawQuery(QStringLiteral("SELECT id FROM product_serials WHERE serial_number = ? LIMIT 1"),
                              {serial})
                     .isEmpty())
                throw GeneralError(QStringLiteral("Serial number already exists: ") + serial);
        }
        if (!barcode.isEmpty()) {
            barcodes.insert(barcode);
            if (!txn.rawQuery(QStringLiteral("SELECT id FROM product_serials WHERE barcode = ? LIMIT 1"), {barcode})
                     .isEmpty())
                throw GeneralError(QStringLiteral("Barcode already exists: ") + barcode);
        }
        QVariantMap row = serialBase;
        // A unit known only by its barcode gets a null serial number, not an empty one.
        row.insert(QStringLiteral("serial_number"), serial.isEmpty() ? QVariant() : QVariant(serial));
        row.insert(QStringLiteral("barcode"), barcode);
        txn.insert(QStringLiteral("product_serials"), row);
    }
}

} // namespace

// The columns a purchase updates on its product. Stock is left out on purpose: saving adds it to
// this row, while editing leaves it to its stock plan.
QVariantMap PurchaseBillSave::productRefresh(const QVariantMap &line, const QVariantMap &bill, double rate)
{
    QVariantMap values;
    values.insert(QStringLiteral("purchase_price"), rate);
    values.insert(QStringLiteral("supplier"), bill.value(QStringLiteral("supplier_name")));
    for (const QString &key : {QStringLiteral("sale_price"), QStringLiteral("gst_percentage")})
        if (Lenient::isNumber(line.value(key)))
            values.insert(key, Lenient::toDouble(line.value(key)));
    const QString hsn = RowValue::trimmedText(line, QStringLiteral("hsn_code"));
    // A blank HSN code does not wipe out the one the product already has.
    if (!hsn.isEmpty())
        values.insert(QStringLiteral("hsn_code"), hsn);
    return values;
}

QVariantMap PurchaseBillSave::itemRow(const QVariantMap &line, qint64 billId, qint64 productId,
                                      const QString &productName, qint64 quantity, double rate)
{
    QVariantMap row;
    row.insert(QStringLiteral("purchase_bill_id"), billId);
    row.insert(QStringLiteral("product_id"), productId);
    const QString lineName = RowValue::text(line, QStringLiteral("product_name"));
    // The name on the line wins, so the bill keeps the wording it was entered with; the product's
    // name fills in only when the line has none.
    row.insert(QStringLiteral("product_name"), lineName.isEmpty() ? productName : lineName);
    row.insert(QStringLiteral("hsn_code"), line.value(QStringLiteral("hsn_code")));
    row.insert(QStringLiteral("unit"), ProductUnit::normalize(line.value(QStringLiteral("unit"))));
    row.insert(QStringLiteral("quantity"), quantity);
    row.insert(QStringLiteral("purchase_rate"), rate);
    row.insert(QStringLiteral("serial_number"), line.value(QStringLiteral("serial_number")));
    row.insert(QStringLiteral("sale_price"), line.value(QStringLiteral("sale_price")));
    row.insert(QStringLiteral("sale_markup_percentage"), line.value(QStringLiteral("sale_markup_percentage")));
    // These amounts are stored as the line states them. Nothing is recalculated here from quantity
    // and rate.
    for (const QString &key :
         {QStringLiteral("taxable_amount"), QStringLiteral("gst_percentage"), QStringLiteral("cgst"),
          QStringLiteral("sgst"), QStringLiteral("igst"), QStringLiteral("total")})
        row.insert(key, RowValue::real(line, key));
    return row;
}

// A base row for one free unit of the item, with the sale, customer and service fields emptied. It
// has no serial number or barcode; the callers add those for each unit.
QVariantMap PurchaseBillSave::serialRow(const SqlReader &reader, qint64 productId, qint64 billId, qint64 itemId,
                                        const QString &purchaseNumber, const QString &branch,
                                        const QString &purchaseDate)
{
    QVariantMap row;
    row.insert(QStringLiteral("product_id"), productId);
    row.insert(QStringLiteral("purchase_bill_id"), billId);
    row.insert(QStringLiteral("purchase_item_id"), itemId);
    row.insert(QStringLiteral("purchase_number"), purchaseNumber);
    row.insert(QStringLiteral("branch"), branch);
    row.insert(QStringLiteral("purchase_date"), purchaseDate);
    row.insert(QStringLiteral("status"), QStringLiteral("AVAILABLE"));
    row.insert(QStringLiteral("sale_bill_id"), QVariant());
    row.insert(QStringLiteral("sale_bill_number"), QString());
    row.insert(QStringLiteral("customer_id"), QVariant());
    row.insert(QStringLiteral("customer_name"), QString());
    row.insert(QStringLiteral("service_job_card_id"), QVariant());
    row.insert(QStringLiteral("service_job_card_number"), QString());
    // The row is matched against the columns of product_serials here, which is the only reason a
    // reader is passed in. The serial number and barcode are added after this step and do not go
    // through it.
    return reader.knownColumnsOnly(QStringLiteral("product_serials"), row);
}

qint64 PurchaseBillSave::savePurchaseBill(const QVariantMap &bill, const Rows &items)
{
    if (items.isEmpty())
        throw GeneralError(QStringLiteral("At least one purchase item is required."));
    PurchaseBillInput::requireValid(bill, items);
    // Worked out before the transaction opens, like the validation above, since it needs only the
    // input.
    const PurchasePaymentRows::Initial payment = PurchasePaymentRows::initialPayment(bill);

    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const qint64 orderId = RowValue::integer(bill, QStringLiteral("purchase_order_id"));
        const bool fromOrder = RowValue::isPresent(bill, QStringLiteral("purchase_order_id"));
        // The order is checked before a number is drawn or a row written, so a bill for an order
        // that is no longer open stops here.
        if (fromOrder)
            PurchaseOrderStore::requireOpen(txn, orderId);
        const QString number = purchaseNumberFor(txn, bill);
        const QString date = RowValue::isPresent(bill, QStringLiteral("purchase_date"))
                                 ? RowValue::text(bill, QStringLiteral("purchase_date"))
                                 : Timestamp::now();
        const QString branch = PurchasePaymentRows::branchOf(bill);
        const qint64 supplierId = RowValue::integer(bill, QStringLiteral("supplier_id"));
        // The supplier's credit days are copied onto the bill, so later changes to the supplier's
        // terms do not alter it. A supplier without terms gives null.
        const std::optional<qint64> creditDays = SupplierStore::supplierCreditDays(txn, supplierId);

        QVariantMap header;
        header.insert(QStringLiteral("credit_days"), creditDays ? QVariant(*creditDays) : QVariant());
        header.insert(QStringLiteral("purchase_order_id"), fromOrder ? QVariant(orderId) : QVariant());
        header.insert(QStringLiteral("purchase_number"), number);
        header.insert(QStringLiteral("purchase_date"), date);
        header.insert(QStringLiteral("branch"), branch);
        for (const QString &key :
             {QStringLiteral("supplier_id"), QStringLiteral("supplier_name"), QStringLiteral("supplier_gstin"),
              QStringLiteral("supplier_invoice_number"), QStringLiteral("payment_mode"), QStringLiteral("site_fund_id"),
              QStringLiteral("notes")})
            header.insert(key, bill.value(key));
        for (const QString &key : {QStringLiteral("subtotal"), QStringLiteral("cgst"), QStringLiteral("sgst"),
                                   QStringLiteral("igst"), QStringLiteral("gst_total"), QStringLiteral("grand_total")})
            header.insert(key, RowValue::real(bill, key));
        header.insert(QStringLiteral("paid_amount"), PurchasePaymentRows::paidAmount(bill));
        header.insert(QStringLiteral("balance_amount"), PurchasePaymentRows::balanceAmount(bill));
        header.insert(QStringLiteral("bill_status"), QStringLiteral("ACTIVE"));
        // The id is needed by the items, serials, history and payment that follow.
        const qint64 billId = txn.insert(QStringLiteral("purchase_bills"), header);

        // The order is marked only after the bill that fulfils it has been inserted.
        if (fromOrder)
            PurchaseOrderStore::markReceived(txn, orderId);
        // Only a number in the generated form is reported back to the series; one typed by hand
        // leaves the series alone.
        if (generatedNumber().match(number).hasMatch())
            DocumentNumbers::stored(txn, DocumentSeries::purchase, number);

        for (const QVariantMap &line : items) {
            const qint64 productId = PurchaseProductStore::resolveProductId(txn, line, bill);
            const qint64 quantity = RowValue::integer(line, QStringLiteral("quantity"));
            if (quantity < 1)
                throw GeneralError(QStringLiteral("Purchase quantity must be greater than zero."));
            const double rate = RowValue::real(line, QStringLiteral("purchase_rate"));
            // The product bought and the product that holds its stock can differ. Item and serial
            // rows keep the bought product's id, while stock, prices and history go to the owner.
            const qint64 owner = ProductIdentityStore::stockOwner(txn, productId);
            const std::optional<QVariantMap> product = RowValue::first(
                txn.rawQuery(QStringLiteral("SELECT id, name, stock FROM products WHERE id = ? LIMIT 1"), {owner}));
            if (!product)
                throw GeneralError(QStringLiteral("Selected product was not found."));
            const QString ownerName = RowValue::text(*product, QStringLiteral("name"));
            // Read anew for each line, after earlier lines were written. From a stock of 10, two
            // lines of 5 and 2 for the same owner go from 10 to 15 and then from 15 to 17.
            const qint64 stockBefore = RowValue::integer(*product, QStringLiteral("stock"));
            const qint64 itemId = txn.insert(QStringLiteral("purchase_items"),
                                             itemRow(line, billId, productId, ownerName, quantity, rate));

            const QVariantList entries = line.value(QStringLiteral("serial_entries")).toList();
            // Serials are optional; a line without entries still adds its full quantity to stock.
            if (!entries.isEmpty()) {
                insertSerials(txn, entries, serialRow(txn, productId, billId, itemId, number, branch, date), ownerName,
                              quantity);
            }

            QVariantMap refresh = productRefresh(line, bill, rate);
            // Stock and prices go out in a single update of the owner's row.
            refresh.insert(QStringLiteral("stock"), stockBefore + quantity);
            txn.update(QStringLiteral("products"), refresh, QStringLiteral("id = ?"), {owner});
            QVariantMap history;
            history.insert(QStringLiteral("product_id"), owner);
            history.insert(QStringLiteral("entry_type"), QStringLiteral("PURCHASE"));
            // The quantity is positive and the before and after values match the stock just
            // written. A later cancellation adds a row with the same type and reference and a
            // negative quantity.
            history.insert(QStringLiteral("quantity_change"), quantity);
            history.insert(QStringLiteral("stock_before"), stockBefore);
            history.insert(QStringLiteral("stock_after"), stockBefore + quantity);
            history.insert(QStringLiteral("unit_cost"), rate);
            history.insert(QStringLiteral("reference_type"), QStringLiteral("PURCHASE_BILL"));
            history.insert(QStringLiteral("reference_id"), billId);
            history.insert(QStringLiteral("reference_number"), number);
            // The history carries the purchase date, so a bill entered late appears under the day
            // of the purchase and not the day of entry.
            history.insert(QStringLiteral("entry_date"), date);
            history.insert(QStringLiteral("notes"), bill.value(QStringLiteral("notes")));
            txn.insert(QStringLiteral("stock_history"), history);
        }

        // A bill with nothing paid gets no payment row and no fund entry; what is owed shows only
        // in its balance.
        if (payment.paid > 0) {
            // The payment row comes first because the site-fund record refers to its id.
            const qint64 paymentId = PurchasePaymentRows::insertInitialRow(
                txn, PurchasePaymentRows::initialRow(bill, payment, number, date), billId, date);
            PurchasePaymentRows::recordSiteFundPayment(txn, bill, payment, billId, number, date, paymentId);
        }
        return billId;
    }));
}

} // namespace erp
