#include "database/sales/customer_document_store.h"

#include "database/accounts/money_ledger.h"

#include "database/crm/crm_conversion_history_store.h"
#include "database/crm/crm_conversion_store.h"
#include "database/customers/customer_entry_store.h"
#include "database/products/product_identity_store.h"
#include "database/products/serial_stock_selection.h"
#include "database/sqlite/database.h"
#include "models/sales/document_number_rules.h"
#include "models/sales/gst_invoice_validation.h"
#include "models/sales/sale_amount_rules.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

const QString kBills = QStringLiteral("bills");
const QString kBillItems = QStringLiteral("bill_items");
const QString kQuotations = QStringLiteral("quotations");
const QString kQuotationItems = QStringLiteral("quotation_items");
const QString kId = QStringLiteral("id");
const QString kSerialNumbers = QStringLiteral("serial_numbers");

// Line keys become column names of an INSERT: each must be a column of the
// table. An unknown key fails the post as the database itself would.
void requireColumns(const QSet<QString> &columns, const QString &table, const QVariantMap &row)
{
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (!columns.contains(it.key()))
            throw DatabaseError(QStringLiteral("table %1 has no column named %2").arg(table, it.key()), SQLITE_ERROR);
    }
}

void putCustomer(QVariantMap &row, const Customer &customer)
{
    row.insert(QStringLiteral("customer_id"), customer.id ? QVariant(*customer.id) : QVariant());
    row.insert(QStringLiteral("customer_name"), customer.name);
    row.insert(QStringLiteral("customer_mobile"), customer.mobile);
    row.insert(QStringLiteral("customer_address"), customer.address);
    row.insert(QStringLiteral("customer_gst"), customer.gst);
}

// A bill whose date does not read as a date would be filed under a made-up
// financial year and sort nowhere in the reports, so it is refused here, as
// every other refusal of a post: the bill as given cannot be posted.
void requireBillDate(const QVariantMap &billValues)
{
    const QVariant value = billValues.value(QStringLiteral("bill_date"));
    if (!value.isValid() || value.isNull() || value.toString().trimmed().isEmpty())
        throw StateError(QStringLiteral("Enter the bill date."));
    // A year outside 1900-2199 has no four-and-two-digit financial year.
    const std::optional<QDate> date = IsoDate::parseDate(value);
    if (!date || !InputBounds::isDateInRange(*date))
        throw StateError(
            QStringLiteral("The bill date \"%1\" is not a valid date. Use the form yyyy-MM-dd.").arg(value.toString()));
    // The initial receipt takes the payment date when one is given.
    const QString paid = Lenient::toText(billValues.value(QStringLiteral("payment_date"))).trimmed();
    if (!paid.isEmpty() && !InputBounds::dateOf(paid))
        throw StateError(
            QStringLiteral("The payment date \"%1\" is not a valid date. Use the form yyyy-MM-dd.").arg(paid));
}

struct SaleContext {
    Transaction &txn;
    const Customer &customer;
    qint64 billId;
    const QString &billNumber;
    const QVariantMap &bill;
};

// Stock issue of one product line: guarded decrement on the stock owner, its
// history row, and the chosen serials marked sold. Answers the serial numbers.
QStringList issueStock(const SaleContext &sale, const QVariantMap &line, double quantityValue,
                       const QList<qint64> &chosenSerials)
{
    Transaction &txn = sale.txn;
    const qint64 productId = Lenient::toInt(line.value(QStringLiteral("product_id")));
    const QString name = RowValue::text(line, QStringLiteral("product_name"));
    if (quantityValue != std::floor(quantityValue))
        throw StateError(QStringLiteral("Product stock quantity must be a whole number for %1.").arg(name));

    const qint64 owner = ProductIdentityStore::stockOwner(txn, productId);
    const Rows ownerRows =
        txn.rawQuery(QStringLiteral("SELECT id, stock, purchase_price FROM products WHERE id = ? LIMIT 1"), {owner});
    if (ownerRows.isEmpty())
        throw StateError(QStringLiteral("The selected product no longer exists. Refresh Product / Item."));
    const Row &ownerRow = ownerRows.first();
    const qint64 stockBefore = Lenient::toInt(ownerRow.value(QStringLiteral("stock")));
    if (static_cast<double>(stockBefore) - quantityValue < 0.0)
        throw StateError(
            QStringLiteral("Not enough available stock for %1. Review the quantity and save again.").arg(name));
    const qint64 quantity = static_cast<qint64>(quantityValue);

    const QList<qint64> pool = SerialStockSelection::serialPool(txn, owner);
    if (!SerialStockSelection::acceptsIssue(txn, pool, stockBefore, quantity, chosenSerials))
        throw StateError(SerialStockSelection::kChanged);

    const int changed =
        txn.rawUpdate(QStringLiteral("UPDATE products SET stock = stock - ? WHERE id = ? AND stock >= ?"),
                      {quantity, owner, quantity});
    if (changed != 1)
        throw StateError(QStringLiteral("Stock changed while saving %1. Refresh the invoice and try again.").arg(name));

    const QVariant billDate = sale.bill.value(QStringLiteral("bill_date"));
    txn.insert(QStringLiteral("stock_history"),
               {{QStringLiteral("product_id"), owner},
                {QStringLiteral("entry_type"), QStringLiteral("SALE")},
                {QStringLiteral("quantity_change"), -quantity},
                {QStringLiteral("stock_before"), stockBefore},
                {QStringLiteral("stock_after"), stockBefore - quantity},
                {QStringLiteral("unit_cost"), Lenient::toDouble(ownerRow.value(QStringLiteral("purchase_price")))},
                {QStringLiteral("reference_type"), QStringLiteral("SALES_BILL")},
                {QStringLiteral("reference_id"), sale.billId},
                {QStringLiteral("reference_number"), sale.billNumber},
                {QStringLiteral("entry_date"), billDate.isNull() ? Timestamp::now() : billDate.toString()},
                {QStringLiteral("notes"), QStringLiteral("Sales Bill stock issued")}},
               ConflictAlgorithm::Abort);

    QStringList serialNumbers;
    if (chosenSerials.isEmpty())
        return serialNumbers;
    QStringList marks;
    QVariantList poolArgs;
    for (const qint64 id : pool) {
        marks << QStringLiteral("?");
        poolArgs << id;
    }
    // The guard on status and product makes the update itself the check that
    // the serial is still free; RETURNING hands back its number.
    const QString sellSerial =
        QStringLiteral("UPDATE product_serials SET status = 'SOLD', sale_bill_id = ?, sale_bill_number = ?, "
                       "customer_id = ?, customer_name = ? WHERE id = ? AND status = 'AVAILABLE' AND product_id IN (") +
        marks.join(QStringLiteral(", ")) + QStringLiteral(") RETURNING serial_number");
    const QVariantList saleArgs{sale.billId, sale.billNumber,
                                sale.customer.id ? QVariant(*sale.customer.id) : QVariant(), sale.customer.name};
    for (const qint64 serialId : chosenSerials) {
        const Rows sold = txn.rawQuery(sellSerial, saleArgs + QVariantList{serialId} + poolArgs);
        if (sold.isEmpty())
            throw StateError(
                QStringLiteral("A selected serial is no longer available. Choose another serial and save again."));
        serialNumbers << Lenient::toText(sold.first().value(QStringLiteral("serial_number")));
    }
    return serialNumbers;
}

// The receipt of the money paid with the bill, and the bill's payment columns
// brought in line with it. Answers the columns written to the bill.
QVariantMap recordInitialReceipt(const SaleContext &sale, double paid)
{
    Transaction &txn = sale.txn;
    const QVariantMap &bill = sale.bill;
    QString paymentDate;
    if (RowValue::isPresent(bill, QStringLiteral("payment_date")))
        paymentDate = RowValue::text(bill, QStringLiteral("payment_date"));
    else if (RowValue::isPresent(bill, QStringLiteral("bill_date")))
        paymentDate = RowValue::text(bill, QStringLiteral("bill_date"));
    else
        paymentDate = Timestamp::now();

    const QString receiptNumber = CustomerDocumentStore::nextPaymentReceiptNumber(txn);
    const qint64 receiptId = txn.insert(
        QStringLiteral("customer_payments"),
        {{QStringLiteral("receipt_number"), receiptNumber},
         {QStringLiteral("customer_id"), sale.customer.id ? QVariant(*sale.customer.id) : QVariant()},
         {QStringLiteral("bill_id"), sale.billId},
         {QStringLiteral("payment_date"), paymentDate},
         {QStringLiteral("branch"),
          RowValue::text(bill, QStringLiteral("branch"), CustomerDocumentStore::kDefaultBranch)},
         {QStringLiteral("financial_year"), RowValue::isPresent(bill, QStringLiteral("financial_year"))
                                                ? RowValue::text(bill, QStringLiteral("financial_year"))
                                                : DocumentNumberRules::financialYearFor(paymentDate)},
         {QStringLiteral("amount"), paid},
         {QStringLiteral("payment_mode"), RowValue::text(bill, QStringLiteral("payment_mode"), QStringLiteral("Cash"))},
         {QStringLiteral("reference_number"), QStringLiteral("Invoice ") + sale.billNumber},
         {QStringLiteral("notes"), QStringLiteral("Initial payment received with Sales Bill")}},
        ConflictAlgorithm::Abort);
    if (receiptId < 1)
        throw StateError(QStringLiteral("Payment receipt could not be saved."));

    const double grandTotal = Lenient::toDouble(bill.value(QStringLiteral("grand_total")));
    const QVariantMap payment = txn.knownColumnsOnly(
        kBills, {{QStringLiteral("advance_paid"), paid},
                 {QStringLiteral("received_amount"), paid},
                 {QStringLiteral("balance_amount"), SaleAmountRules::balance(paid, grandTotal)},
                 {QStringLiteral("payment_status"), SaleAmountRules::paymentStatus(paid, grandTotal)},
                 {QStringLiteral("payment_date"), paymentDate}});
    if (!payment.isEmpty())
        txn.update(kBills, payment, QStringLiteral("id = ?"), {sale.billId});
    return payment;
}

} // namespace

CustomerDocumentStore::CustomerDocumentStore(Database &database) : m_database(database) {}

CustomerDocumentResult CustomerDocumentStore::saveSale(std::optional<qint64> crmLeadId, const Customer &customer,
                                                       const QList<QVariantMap> &lines,
                                                       std::optional<qint64> quotationId,
                                                       const SerialChoices &serialChoices,
                                                       const QVariantMap &billValues)
{
    if (lines.isEmpty())
        throw StateError(QStringLiteral("Add at least one product or labour."));
    SaleAmountRules::requireValid(billValues, lines);
    GstInvoiceValidation::validate(Lenient::toText(billValues.value(QStringLiteral("bill_type"))), lines);
    requireBillDate(billValues);

    return m_database.transaction(
        MoneyLedger::settledAfter([&](Transaction &txn) {
            if (crmLeadId)
                CrmConversionStore::requireAvailable(txn, *crmLeadId);
            const Customer stored = CustomerEntryStore::resolve(txn, customer);
            const QString billNumber =
                nextBillNumber(txn, Lenient::toText(billValues.value(QStringLiteral("bill_type"))));

            QVariantMap bill = billValues;
            bill.remove(kId);
            bill.insert(QStringLiteral("bill_number"), billNumber);
            putCustomer(bill, stored);
            if (!RowValue::isPresent(bill, QStringLiteral("financial_year")))
                bill.insert(QStringLiteral("financial_year"),
                            DocumentNumberRules::financialYearFor(bill.value(QStringLiteral("bill_date"))));
            if (!RowValue::isPresent(bill, QStringLiteral("received_amount")))
                bill.insert(QStringLiteral("received_amount"), RowValue::isPresent(bill, QStringLiteral("advance_paid"))
                                                                   ? bill.value(QStringLiteral("advance_paid"))
                                                                   : QVariant(0.0));
            double paid = Lenient::toDouble(bill.value(QStringLiteral("advance_paid")));
            if (!(paid > 0.0))
                paid = Lenient::toDouble(bill.value(QStringLiteral("received_amount")));
            const double grandTotal = Lenient::toDouble(bill.value(QStringLiteral("grand_total")));
            if (!RowValue::isPresent(bill, QStringLiteral("payment_status"))) {
                bill.insert(QStringLiteral("payment_status"), SaleAmountRules::paymentStatus(paid, grandTotal));
            }
            if (!RowValue::isPresent(bill, QStringLiteral("payment_date")) && paid > 0.0)
                bill.insert(QStringLiteral("payment_date"), bill.value(QStringLiteral("bill_date")));

            QVariantMap written = txn.knownColumnsOnly(kBills, bill);
            const qint64 billId = txn.insert(kBills, written, ConflictAlgorithm::Abort);
            written.insert(kId, billId);

            const SaleContext sale{txn, stored, billId, billNumber, written};
            const QSet<QString> lineColumns = txn.columnSet(kBillItems);
            QList<QVariantMap> resultLines;
            for (const QVariantMap &line : lines) {
                const double quantity = Lenient::toDouble(line.value(QStringLiteral("quantity")));
                if (!std::isfinite(quantity) || !(quantity > 0.0))
                    throw StateError(QStringLiteral("Item quantity must be greater than zero."));
                QVariantMap row = line;
                row.remove(kId);
                row.remove(kSerialNumbers);
                row.insert(QStringLiteral("bill_id"), billId);
                requireColumns(lineColumns, kBillItems, row);
                txn.insert(kBillItems, row, ConflictAlgorithm::Abort);

                if (RowValue::isPresent(line, QStringLiteral("product_id"))) {
                    const qint64 productId = Lenient::toInt(line.value(QStringLiteral("product_id")));
                    const QStringList serialNumbers = issueStock(sale, line, quantity, serialChoices.value(productId));
                    if (!serialNumbers.isEmpty())
                        row.insert(kSerialNumbers, serialNumbers);
                }
                resultLines.append(row);
            }

            if (paid > 0.0) {
                const QVariantMap payment = recordInitialReceipt(sale, paid);
                for (auto it = payment.cbegin(); it != payment.cend(); ++it)
                    written.insert(it.key(), it.value());
            }

            if (quotationId) {
                txn.rawUpdate(QStringLiteral("UPDATE quotations SET status = ?, conversion_type = ?, "
                                             "conversion_reference = ? WHERE id = ?"),
                              {QStringLiteral("Sales"), QStringLiteral("Invoice"), billNumber, *quotationId});
                CrmConversionStore::completeQuotation(txn, *quotationId, billNumber, CrmConversionStore::kSalesBill);
            }
            if (crmLeadId)
                CrmConversionStore::completeLead(txn, *crmLeadId, billNumber, CrmConversionStore::kSalesBill);

            return CustomerDocumentResult{stored, written, resultLines, {}};
        }),
        Database::TransactionMode::Immediate);
}

CustomerDocumentResult CustomerDocumentStore::saveQuotation(const Customer &customer, const QList<QVariantMap> &lines,
                                                            const QVariantMap &quotationValues,
                                                            std::optional<qint64> crmLeadId)
{
    if (lines.isEmpty())
        throw StateError(QStringLiteral("Add at least one product or labour item."));

    return m_database.transaction(
        MoneyLedger::settledAfter([&](Transaction &txn) {
            const Customer stored = CustomerEntryStore::resolve(txn, customer);
            const QString number = nextQuotationNumber(txn);

            QVariantMap row = quotationValues;
            row.remove(kId);
            // The table stamps the creation time itself.
            row.remove(QStringLiteral("created_at"));
            row.insert(QStringLiteral("quotation_number"), number);
            putCustomer(row, stored);
            QVariantMap written = txn.knownColumnsOnly(kQuotations, row);
            const qint64 quotationId = txn.insert(kQuotations, written, ConflictAlgorithm::Abort);
            written.insert(kId, quotationId);

            const QSet<QString> lineColumns = txn.columnSet(kQuotationItems);
            QList<QVariantMap> resultLines;
            for (const QVariantMap &line : lines) {
                QVariantMap item = line;
                item.remove(kId);
                item.insert(QStringLiteral("quotation_id"), quotationId);
                requireColumns(lineColumns, kQuotationItems, item);
                txn.insert(kQuotationItems, item, ConflictAlgorithm::Abort);
                resultLines.append(item);
            }
            // The lead's link and status are part of the save: a user who
            // leaves the quotation by any way finds the lead linked.
            if (crmLeadId)
                CrmConversionHistoryStore::recordQuotationConversion(txn, *crmLeadId, number, Timestamp::now());
            return CustomerDocumentResult{stored, written, resultLines, {}};
        }),
        Database::TransactionMode::Immediate);
}

} // namespace erp
