/*
 * Posts a sales bill or a quotation with its lines and returns what was written. For a bill, a
 * SalePost object carries the state of one sale through one transaction: the customer and number
 * come first, then the bill row, then the lines with their stock, then the receipt and the
 * conversion of the quotation or lead. The order matters because lines, stock history, sold
 * serials and the receipt refer to the bill id and number made earlier. Stock and serials are
 * taken by guarded UPDATE statements whose returned rows tell whether the step succeeded. A
 * refusal is a thrown error, so the post relies on the transaction undoing the earlier steps. A
 * quotation follows a shorter path that touches neither stock nor receipts.
 */
#include "database/sales/customer_document_store.h"

#include "database/accounts/money_ledger.h"

#include "database/crm/crm_conversion_history_store.h"
#include "database/crm/crm_conversion_store.h"
#include "database/customers/customer_entry_store.h"
#include "database/numbers/document_numbers.h"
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
// Used in result lines, not in bill item rows: postLines strips it from the incoming line and adds
// it back after the row to be inserted has been copied.
const QString kSerialNumbers = QStringLiteral("serial_numbers");

// Line keys become column names of an INSERT: each must be a column of the
// table. An unknown key fails the post as the database itself would.
void requireColumns(const QSet<QString> &columns, const QString &table, const QVariantMap &row)
{
    // QVariantMap iterates in key order, so with several unknown keys the alphabetically first one
    // is named in the error.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (!columns.contains(it.key()))
            throw DatabaseError(QStringLiteral("table %1 has no column named %2").arg(table, it.key()), SQLITE_ERROR);
    }
}

void putCustomer(QVariantMap &row, const Customer &customer)
{
    // A customer without an id is stored as NULL, not 0. These inserts replace customer values
    // already in the row, so the document carries the snapshot of the resolved customer.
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
    // A missing, null or blank date gets its own message, apart from the one for text that does
    // not read as a date.
    if (!value.isValid() || value.isNull() || value.toString().trimmed().isEmpty())
        throw StateError(QStringLiteral("Enter the bill date."));
    // A year outside 1900-2199 has no four-and-two-digit financial year.
    const std::optional<QDate> date = IsoDate::parseDate(value);
    if (!date || !InputBounds::isDateInRange(*date))
        throw StateError(
            QStringLiteral("The bill date \"%1\" is not a valid date. Use the form yyyy-MM-dd.").arg(value.toString()));
    // The initial receipt takes the payment date when one is given.
    const QString paid = Lenient::toText(billValues.value(QStringLiteral("payment_date"))).trimmed();
    // A missing payment date passes, because prepareBill fills it from the bill date when money
    // was paid.
    if (!paid.isEmpty() && !InputBounds::dateOf(paid))
        throw StateError(
            QStringLiteral("The payment date \"%1\" is not a valid date. Use the form yyyy-MM-dd.").arg(paid));
}

// One sale in its transaction: the steps saveSale takes, in their order.
// The lines' rows, their stock history rows and the bill's payment columns
// are gathered as the steps go and written in as few statements as they
// allow; a refusal names the first line at fault as a line-by-line post
// would.
class SalePost {
public:
    // Both arguments are kept as references, so the transaction and the serial choices must
    // outlive this object. Use one object per sale: the gathered rows and the bill id are not
    // reset.
    SalePost(Transaction &txn, const CustomerDocumentStore::SerialChoices &serialChoices)
        : m_txn(txn), m_serialChoices(serialChoices)
    {}

    // The customer, the bill's number and the bill row as it is written:
    // the values given, the customer's snapshot, the financial year and the
    // payment columns of the money paid with it.
    void prepareBill(const Customer &customer, const QVariantMap &billValues);
    void insertBill();
    // Every line with its stock issue and chosen serials.
    void postLines(const QList<QVariantMap> &lines);
    void recordInitialReceipt();
    void completeConversions(std::optional<qint64> quotationId, std::optional<qint64> crmLeadId);

    // The last member, the skipped lines, is empty for a sale: a line that cannot be posted fails
    // the whole bill instead of being left out.
    CustomerDocumentResult result() const { return {m_customer, m_written, m_resultLines, {}}; }

private:
    // The product row whose stock is reduced, and the product ids whose serials may be sold
    // against that stock. Without merged products both are the line's own product.
    struct Owner {
        qint64 id = 0;
        QList<qint64> pool;
    };
    Owner ownerOf(qint64 productId) const;
    // Takes the line's units off its stock owner and answers the serial
    // numbers of the chosen serials it sold.
    QStringList issueStock(const QVariantMap &line, double quantityValue);
    // Called after the decrement matched no row. It must throw on every path, because issueStock
    // goes on to read the first returned row.
    [[noreturn]] void refuseIssue(const QVariantMap &line, const Owner &owner, qint64 quantity,
                                  const QList<qint64> &chosen) const;
    QStringList sellSerials(const Owner &owner, const QList<qint64> &chosen) const;
    bool anyMergedProduct(const QList<QVariantMap> &lines) const;

    Transaction &m_txn;
    // Chosen serial ids, looked up by the product id on the line, not by the id of the stock
    // owner.
    const CustomerDocumentStore::SerialChoices &m_serialChoices;
    Customer m_customer;
    QString m_billNumber;
    // The bill as prepared, before it is reduced to the row that is inserted. Later steps read
    // m_written instead.
    QVariantMap m_bill;
    QVariantMap m_written;
    // Stays 0 until insertBill has run; postLines and recordInitialReceipt write it as their link
    // to the bill.
    qint64 m_billId = 0;
    // Money received with the bill, set in prepareBill. Zero or less means no receipt is written
    // and the bill keeps the payment values it was given or defaulted to.
    double m_paid = 0.0;
    QString m_paymentDate;
    // Set once at the start of postLines; ownerOf depends on it, so it must not be called for a
    // line before that.
    bool m_merged = false;
    QList<QVariantMap> m_resultLines;
    QList<QVariantMap> m_itemRows;
    QList<QVariantMap> m_historyRows;
};

// Fills m_customer, m_billNumber, m_bill, m_paid and m_paymentDate but does not write the bill
// row. The number series depends on the bill type. Given values win over the defaults, except for
// the id, number, customer snapshot and, when money was paid, the payment columns.
void SalePost::prepareBill(const Customer &customer, const QVariantMap &billValues)
{
    m_customer = CustomerEntryStore::resolve(m_txn, customer);
    m_billNumber = DocumentNumbers::next(
        m_txn, DocumentSeriesRules::forBillType(Lenient::toText(billValues.value(QStringLiteral("bill_type")))));

    QVariantMap &bill = m_bill;
    bill = billValues;
    bill.remove(kId);
    bill.insert(QStringLiteral("bill_number"), m_billNumber);
    putCustomer(bill, m_customer);
    if (!RowValue::isPresent(bill, QStringLiteral("financial_year")))
        bill.insert(QStringLiteral("financial_year"),
                    DocumentNumberRules::financialYearFor(bill.value(QStringLiteral("bill_date"))));
    // This default must come before m_paid is worked out, since received_amount is the fallback
    // there.
    if (!RowValue::isPresent(bill, QStringLiteral("received_amount")))
        bill.insert(QStringLiteral("received_amount"), RowValue::isPresent(bill, QStringLiteral("advance_paid"))
                                                           ? bill.value(QStringLiteral("advance_paid"))
                                                           : QVariant(0.0));
    // The advance wins when it is above zero, otherwise the received amount counts. With
    // advance_paid 500 and received_amount 200, m_paid is 500 and both columns end as 500; with no
    // advance and received_amount 300, both end as 300.
    m_paid = Lenient::toDouble(bill.value(QStringLiteral("advance_paid")));
    if (!(m_paid > 0.0))
        m_paid = Lenient::toDouble(bill.value(QStringLiteral("received_amount")));
    const double grandTotal = Lenient::toDouble(bill.value(QStringLiteral("grand_total")));
    // A status given by the caller survives only on a bill without money paid; with money it is
    // worked out again below.
    if (!RowValue::isPresent(bill, QStringLiteral("payment_status")))
        bill.insert(QStringLiteral("payment_status"), SaleAmountRules::paymentStatus(m_paid, grandTotal));
    if (!RowValue::isPresent(bill, QStringLiteral("payment_date")) && m_paid > 0.0)
        bill.insert(QStringLiteral("payment_date"), bill.value(QStringLiteral("bill_date")));
    // Written as a negated comparison so that a NaN amount also counts as nothing paid.
    if (!(m_paid > 0.0))
        return;
    // The bill carries the receipt's money from its first row on.
    if (RowValue::isPresent(bill, QStringLiteral("payment_date")))
        m_paymentDate = RowValue::text(bill, QStringLiteral("payment_date"));
    else
        m_paymentDate = Timestamp::now();
    // Overwrites what the caller gave, so the bill's columns agree with the receipt that
    // recordInitialReceipt later writes from the same m_paid and m_paymentDate.
    bill.insert(QStringLiteral("advance_paid"), m_paid);
    bill.insert(QStringLiteral("received_amount"), m_paid);
    bill.insert(QStringLiteral("balance_amount"), SaleAmountRules::balance(m_paid, grandTotal));
    bill.insert(QStringLiteral("payment_status"), SaleAmountRules::paymentStatus(m_paid, grandTotal));
    bill.insert(QStringLiteral("payment_date"), m_paymentDate);
}

void SalePost::insertBill()
{
    // m_written holds the values handed to the insert. The id is added after it, so it reaches the
    // result without being part of the INSERT.
    m_written = m_txn.knownColumnsOnly(kBills, m_bill);
    m_billId = m_txn.insert(kBills, m_written, ConflictAlgorithm::Abort);
    m_written.insert(kId, m_billId);
}

// Whether a line's product is merged into another or has others merged into
// it: one look for the whole bill, and only then one per line.
bool SalePost::anyMergedProduct(const QList<QVariantMap> &lines) const
{
    // A database without the alias table has no merged products, so the lines can use their own
    // product ids directly.
    if (!m_txn.tableExists(QStringLiteral("product_identity_aliases")))
        return false;
    QList<qint64> products;
    for (const QVariantMap &line : lines) {
        if (RowValue::isPresent(line, QStringLiteral("product_id")))
            products << Lenient::toInt(line.value(QStringLiteral("product_id")));
    }
    if (products.isEmpty())
        return false;
    const QString in = SqlReader::placeholders(products.size());
    // Both IN lists come from the same placeholder text, so the ids are bound twice: three
    // products need six values.
    return !m_txn
                .rawQuery(QStringLiteral("SELECT 1 FROM product_identity_aliases WHERE source_product_id IN (%1) OR "
                                         "canonical_product_id IN (%1) LIMIT 1")
                              .arg(in),
                          SqlReader::boundIds(products) + SqlReader::boundIds(products))
                .isEmpty();
}

SalePost::Owner SalePost::ownerOf(qint64 productId) const
{
    // The usual case needs no query: product 7 is its own stock owner with the pool {7}. With a
    // merge anywhere on the bill, each product line is looked up, including those whose product is
    // not merged.
    if (!m_merged) {
        if (productId <= 0)
            throw StateError(QStringLiteral("Invalid product reference"));
        return {productId, {productId}};
    }
    const qint64 owner = ProductIdentityStore::stockOwner(m_txn, productId);
    return {owner, SerialStockSelection::serialPool(m_txn, owner)};
}

// Stock and serials change line by line, while item and history rows are collected and inserted
// after the loop. Two lines of one product therefore see each other: with stock 5 and two lines of
// 3, the first leaves 2 and the second is refused.
void SalePost::postLines(const QList<QVariantMap> &lines)
{
    m_merged = anyMergedProduct(lines);
    const QSet<QString> lineColumns = m_txn.columnSet(kBillItems);
    for (const QVariantMap &line : lines) {
        const double quantity = Lenient::toDouble(line.value(QStringLiteral("quantity")));
        // The finite check refuses infinity, and the negated comparison refuses NaN, zero and
        // negative quantities. Fractions pass here, because a line without a product may have
        // them.
        if (!std::isfinite(quantity) || !(quantity > 0.0))
            throw StateError(QStringLiteral("Item quantity must be greater than zero."));
        QVariantMap row = line;
        row.remove(kId);
        row.remove(kSerialNumbers);
        row.insert(QStringLiteral("bill_id"), m_billId);
        requireColumns(lineColumns, kBillItems, row);
        // The row is copied here, before the serial numbers are added below, because those are
        // meant for the result and must not become a column of the INSERT.
        m_itemRows.append(row);

        // A line without a product id, such as labour, is written to the bill but moves no stock
        // and leaves no history row.
        if (RowValue::isPresent(line, QStringLiteral("product_id"))) {
            const QStringList serialNumbers = issueStock(line, quantity);
            if (!serialNumbers.isEmpty())
                row.insert(kSerialNumbers, serialNumbers);
        }
        m_resultLines.append(row);
    }
    m_txn.insertAll(kBillItems, m_itemRows, ConflictAlgorithm::Abort);
    m_txn.insertAll(QStringLiteral("stock_history"), m_historyRows, ConflictAlgorithm::Abort);
}

// Returns an empty list when no serials were chosen. The stock is reduced at once, but the history
// row is only queued for postLines to insert.
QStringList SalePost::issueStock(const QVariantMap &line, double quantityValue)
{
    const qint64 productId = Lenient::toInt(line.value(QStringLiteral("product_id")));
    const QString name = RowValue::text(line, QStringLiteral("product_name"));
    // Stock is counted in whole units: a quantity of 1.5 is refused for a product, though a line
    // without one may carry it.
    if (quantityValue != std::floor(quantityValue))
        throw StateError(QStringLiteral("Product stock quantity must be a whole number for %1.").arg(name));
    const Owner owner = ownerOf(productId);
    const qint64 quantity = static_cast<qint64>(quantityValue);
    const QList<qint64> chosen = m_serialChoices.value(productId);

    // The guarded decrement is the check: enough stock and, for the units
    // without a chosen serial, no more free serials than the stock leaves
    // untracked. Only a refusal looks again to name what failed.
    const qint64 withoutSerial = quantity - chosen.size();
    QString sql = QStringLiteral("UPDATE products SET stock = stock - ? WHERE id = ? AND stock >= ?");
    QVariantList args{quantity, owner.id, quantity};
    // Suppose stock is 10, quantity 5 and 2 serials are chosen, so 3 units go without a serial. At
    // most 10 - 3 = 7 serials may be free, the chosen ones included; selling 2 then leaves 5 free
    // against a stock of 5. With 8 free, 6 would remain against 5, so the update matches nothing.
    if (withoutSerial > 0) {
        sql +=
            QStringLiteral(" AND (SELECT COUNT(*) FROM product_serials WHERE product_id IN (%1) AND %2) <= "
                           "stock - ?")
                .arg(SqlReader::placeholders(owner.pool.size()), QLatin1String(SerialStockSelection::kFreeCondition));
        // Values are bound by position: the pool ids and withoutSerial must follow the first
        // three, and the quantity for RETURNING must come last.
        args << SqlReader::boundIds(owner.pool) << withoutSerial;
    }
    // RETURNING sees the row after the update, so the quantity is added back to get the earlier
    // stock: 10 less 5 returns 5 + 5 = 10.
    sql += QStringLiteral(" RETURNING stock + ? AS stock_before, purchase_price");
    args << quantity;
    const Rows issued = m_txn.rawQuery(sql, args);
    if (issued.isEmpty())
        refuseIssue(line, owner, quantity, chosen);
    // More serials than units, or the same serial twice, cannot match the quantity. With quantity
    // 1 and 2 serials, withoutSerial is -1 and the serial clause above is left out, so this check
    // has to catch it. Coming after the decrement, it lets a stock shortage be reported first.
    if (chosen.size() > quantity || QSet<qint64>(chosen.cbegin(), chosen.cend()).size() != chosen.size())
        throw StateError(SerialStockSelection::kChanged);

    // The history row is built from the values the update returned, not from a separate read, so
    // before and after match the change made. A sale is recorded as a negative quantity_change
    // against the stock owner, which may differ from the line's product.
    const qint64 stockBefore = Lenient::toInt(issued.first().value(QStringLiteral("stock_before")));
    const QVariant billDate = m_written.value(QStringLiteral("bill_date"));
    m_historyRows.append(
        {{QStringLiteral("product_id"), owner.id},
         {QStringLiteral("entry_type"), QStringLiteral("SALE")},
         {QStringLiteral("quantity_change"), -quantity},
         {QStringLiteral("stock_before"), stockBefore},
         {QStringLiteral("stock_after"), stockBefore - quantity},
         {QStringLiteral("unit_cost"), Lenient::toDouble(issued.first().value(QStringLiteral("purchase_price")))},
         {QStringLiteral("reference_type"), QStringLiteral("SALES_BILL")},
         {QStringLiteral("reference_id"), m_billId},
         {QStringLiteral("reference_number"), m_billNumber},
         {QStringLiteral("entry_date"), billDate.isNull() ? Timestamp::now() : billDate.toString()},
         {QStringLiteral("notes"), QStringLiteral("Sales Bill stock issued")}});
    return chosen.isEmpty() ? QStringList() : sellSerials(owner, chosen);
}

// Why the guarded decrement took nothing, in the order a user fixes it.
void SalePost::refuseIssue(const QVariantMap &line, const Owner &owner, qint64 quantity,
                           const QList<qint64> &chosen) const
{
    const QString name = RowValue::text(line, QStringLiteral("product_name"));
    // Read again because the failed update returned no row, which does not tell a missing product
    // from too little stock or a serial conflict.
    const Rows ownerRows =
        m_txn.rawQuery(QStringLiteral("SELECT stock FROM products WHERE id = ? LIMIT 1"), {owner.id});
    if (ownerRows.isEmpty())
        throw StateError(QStringLiteral("The selected product no longer exists. Refresh Product / Item."));
    const qint64 stockBefore = Lenient::toInt(ownerRows.first().value(QStringLiteral("stock")));
    // The subtraction is done in double, so extreme values cannot overflow a signed integer. Stock
    // 3 and quantity 5 give -2 and are refused.
    if (static_cast<double>(stockBefore) - static_cast<double>(quantity) < 0.0)
        throw StateError(
            QStringLiteral("Not enough available stock for %1. Review the quantity and save again.").arg(name));
    if (!SerialStockSelection::acceptsIssue(m_txn, owner.pool, stockBefore, quantity, chosen))
        throw StateError(SerialStockSelection::kChanged);
    // Reached when the product exists, the stock suffices and the serials are accepted on this
    // second look, so none of the specific reasons applies.
    throw StateError(QStringLiteral("Stock changed while saving %1. Refresh the invoice and try again.").arg(name));
}

// The chosen serials sold to the bill in one statement; the guard on their
// state and product makes it the check that each is still free. Answers
// their numbers in the order chosen.
QStringList SalePost::sellSerials(const Owner &owner, const QList<qint64> &chosen) const
{
    const Rows sold = m_txn.rawQuery(
        QStringLiteral("UPDATE product_serials SET status = 'SOLD', sale_bill_id = ?, sale_bill_number = ?, "
                       "customer_id = ?, customer_name = ? WHERE id IN (%1) AND product_id IN (%2) AND %3 "
                       "RETURNING id, serial_number")
            .arg(SqlReader::placeholders(chosen.size()), SqlReader::placeholders(owner.pool.size()),
                 QLatin1String(SerialStockSelection::kFreeCondition)),
        QVariantList{m_billId, m_billNumber, m_customer.id ? QVariant(*m_customer.id) : QVariant(), m_customer.name} +
            SqlReader::boundIds(chosen) + SqlReader::boundIds(owner.pool));
    // A serial that is no longer free or lies outside the pool is not updated and returns no row:
    // 3 chosen and 2 returned refuses the sale.
    if (sold.size() != chosen.size())
        throw StateError(SerialStockSelection::kChanged);
    // SQLite does not promise an order for RETURNING rows, so the numbers are keyed by id and then
    // read out in the order chosen.
    QHash<qint64, QString> numbers;
    for (const Row &serial : sold)
        numbers.insert(Lenient::toInt(serial.value(kId)),
                       Lenient::toText(serial.value(QStringLiteral("serial_number"))));
    QStringList serialNumbers;
    for (const qint64 id : chosen)
        serialNumbers << numbers.value(id);
    return serialNumbers;
}

// The receipt of the money paid with the bill; the bill's payment columns
// were written with it.
void SalePost::recordInitialReceipt()
{
    // The same test as in prepareBill, so a receipt is written exactly when the bill's payment
    // columns were set from m_paid.
    if (!(m_paid > 0.0))
        return;
    // Branch, financial year and payment mode come from the bill as written. The year follows the
    // bill even when the payment date differs; the payment date decides it only if the written row
    // has none.
    const QVariantMap &bill = m_written;
    const QString receiptNumber = DocumentNumbers::next(m_txn, DocumentSeries::receipt);
    const qint64 receiptId = m_txn.insert(
        QStringLiteral("customer_payments"),
        {{QStringLiteral("receipt_number"), receiptNumber},
         {QStringLiteral("customer_id"), m_customer.id ? QVariant(*m_customer.id) : QVariant()},
         {QStringLiteral("bill_id"), m_billId},
         {QStringLiteral("payment_date"), m_paymentDate},
         {QStringLiteral("branch"),
          RowValue::text(bill, QStringLiteral("branch"), CustomerDocumentStore::kDefaultBranch)},
         {QStringLiteral("financial_year"), RowValue::isPresent(bill, QStringLiteral("financial_year"))
                                                ? RowValue::text(bill, QStringLiteral("financial_year"))
                                                : DocumentNumberRules::financialYearFor(m_paymentDate)},
         {QStringLiteral("amount"), m_paid},
         {QStringLiteral("payment_mode"), RowValue::text(bill, QStringLiteral("payment_mode"), QStringLiteral("Cash"))},
         {QStringLiteral("reference_number"), QStringLiteral("Invoice ") + m_billNumber},
         {QStringLiteral("notes"), QStringLiteral("Initial payment received with Sales Bill")}},
        ConflictAlgorithm::Abort);
    if (receiptId < 1)
        throw StateError(QStringLiteral("Payment receipt could not be saved."));
}

// Runs last, so the quotation or lead is marked with the bill's number after the bill, lines and
// receipt have gone through. Both may be given, and each is handled independently.
void SalePost::completeConversions(std::optional<qint64> quotationId, std::optional<qint64> crmLeadId)
{
    if (quotationId) {
        m_txn.rawUpdate(QStringLiteral("UPDATE quotations SET status = ?, conversion_type = ?, "
                                       "conversion_reference = ? WHERE id = ?"),
                        {QStringLiteral("Sales"), QStringLiteral("Invoice"), m_billNumber, *quotationId});
        CrmConversionStore::completeQuotation(m_txn, *quotationId, m_billNumber, CrmConversionStore::kSalesBill);
    }
    if (crmLeadId)
        CrmConversionStore::completeLead(m_txn, *crmLeadId, m_billNumber, CrmConversionStore::kSalesBill);
}

} // namespace

// Holds a reference to the database, which must outlive the store.
CustomerDocumentStore::CustomerDocumentStore(Database &database) : m_database(database) {}

// The GLOB pattern leaves out rows whose date does not start in the form yyyy-MM-dd. In that form
// text order is also date order, so the first row is the newest. The first ten characters drop a
// time part: 2024-05-01 10:30 reads as 2024-05-01.
std::optional<QDate> CustomerDocumentStore::newestBillDate(const SqlReader &db)
{
    const QVariant newest = db.scalar(QStringLiteral(
        "SELECT substr(bill_date, 1, 10) FROM bills WHERE bill_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' "
        "ORDER BY bill_date DESC LIMIT 1"));
    return InputBounds::dateOf(Lenient::toText(newest));
}

CustomerDocumentResult CustomerDocumentStore::saveSale(std::optional<qint64> crmLeadId, const Customer &customer,
                                                       const QList<QVariantMap> &lines,
                                                       std::optional<qint64> quotationId,
                                                       const SerialChoices &serialChoices,
                                                       const QVariantMap &billValues)
{
    // The checks that need no database run before the transaction, so a refused bill neither takes
    // the write lock nor draws a number.
    if (lines.isEmpty())
        throw StateError(QStringLiteral("Add at least one product or labour."));
    SaleAmountRules::requireValid(billValues, lines);
    GstInvoiceValidation::validate(Lenient::toText(billValues.value(QStringLiteral("bill_type"))), lines);
    requireBillDate(billValues);

    // Immediate mode takes SQLite's write lock at the start, so no other connection can write
    // between the reads and writes of this sale, such as drawing the number and inserting the
    // bill.
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
                                      // Checked before the sale begins, so an unavailable lead
                                      // stops the post before a customer, number or stock is
                                      // touched.
                                      if (crmLeadId)
                                          CrmConversionStore::requireAvailable(txn, *crmLeadId);
                                      SalePost sale(txn, serialChoices);
                                      sale.prepareBill(customer, billValues);
                                      sale.insertBill();
                                      sale.postLines(lines);
                                      sale.recordInitialReceipt();
                                      sale.completeConversions(quotationId, crmLeadId);
                                      return sale.result();
                                  }),
                                  Database::TransactionMode::Immediate);
}

// Needs at least one line, then writes the customer, the header and the lines in one transaction.
// The header goes first because the lines carry its id. Line quantities and products are not
// examined in this function.
CustomerDocumentResult CustomerDocumentStore::saveQuotation(const Customer &customer, const QList<QVariantMap> &lines,
                                                            const QVariantMap &quotationValues,
                                                            std::optional<qint64> crmLeadId)
{
    if (lines.isEmpty())
        throw StateError(QStringLiteral("Add at least one product or labour item."));

    return m_database.transaction(
        MoneyLedger::settledAfter([&](Transaction &txn) {
            const Customer stored = CustomerEntryStore::resolve(txn, customer);
            const QString number = DocumentNumbers::next(txn, DocumentSeries::quotation);

            QVariantMap row = quotationValues;
            row.remove(kId);
            // The table stamps the creation time itself.
            row.remove(QStringLiteral("created_at"));
            row.insert(QStringLiteral("quotation_number"), number);
            // Placed after the caller's values are copied, so the number and the stored customer's
            // snapshot replace those passed in.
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
                // A key the items table lacks refuses the quotation with the table and key named,
                // before that line's insert is attempted.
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
