/*
 * Undoes a posted sales bill within one transaction. The static cancelSalesBill does the work on
 * the caller's Transaction and answers the change count with the customers concerned; the public
 * one adds the transaction and, once that has returned, the announcement. Refusals and the
 * already-cancelled case come before the first write. That order matters, because restoreStock
 * adds quantities without asking whether they were added before.
 */
#include "database/sales/sales_bill_cancellation_store.h"

#include "database/accounts/money_ledger.h"

#include "database/crm/crm_conversion_store.h"
#include "database/customers/customer_payment_store.h"
#include "database/products/product_identity_store.h"
#include "database/sales/customer_cancellation_settlement.h"
#include "database/sales/sale_bill_return_projection.h"
#include "models/customers/customer_account_announcer.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <algorithm>

namespace erp {

namespace {

// Puts each product line's whole quantity back on its stock owner, with one
// stock_history row per line.
void restoreStock(Transaction &txn, qint64 billId, const QString &billNumber, const QString &now)
{
    // Stock is read afresh for each line, so two lines of one product chain correctly: from stock
    // 5, quantities 2 and 3 are recorded as 5 to 7 and 7 to 10.
    const Rows lines = txn.rawQuery(
        QStringLiteral("SELECT product_id, quantity FROM bill_items WHERE bill_id = ? ORDER BY id ASC"), {billId});
    for (const Row &line : lines) {
        // Lines without a product, such as labour, hold no stock.
        if (!RowValue::isPresent(line, QStringLiteral("product_id")))
            continue;
        const qint64 productId = RowValue::integer(line, QStringLiteral("product_id"));
        const qint64 quantity = RowValue::integer(line, QStringLiteral("quantity"));
        if (productId < 1 || quantity < 1)
            continue;
        // The stock may be kept on another product than the one sold, so the read, the update and
        // the history row all use the owner's id.
        const qint64 owner = ProductIdentityStore::stockOwner(txn, productId);
        const std::optional<Row> product = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT stock, purchase_price FROM products WHERE id = ? LIMIT 1"), {owner}));
        // When the owner's row is gone, the line is passed over without a history row and the
        // cancellation goes on.
        if (!product)
            continue;
        const qint64 before = RowValue::integer(*product, QStringLiteral("stock"));
        txn.rawUpdate(QStringLiteral("UPDATE products SET stock = ? WHERE id = ?"), {before + quantity, owner});
        // The entry type stays SALE; the positive change and the note show that goods came back.
        // The unit cost is the product's purchase price now, not a cost kept with the bill line.
        txn.insert(QStringLiteral("stock_history"),
                   {{QStringLiteral("product_id"), owner},
                    {QStringLiteral("entry_type"), QStringLiteral("SALE")},
                    {QStringLiteral("quantity_change"), quantity},
                    {QStringLiteral("stock_before"), before},
                    {QStringLiteral("stock_after"), before + quantity},
                    {QStringLiteral("unit_cost"), RowValue::real(*product, QStringLiteral("purchase_price"))},
                    {QStringLiteral("reference_type"), QStringLiteral("SALES_BILL")},
                    {QStringLiteral("reference_id"), billId},
                    {QStringLiteral("reference_number"), billNumber},
                    {QStringLiteral("entry_date"), now},
                    {QStringLiteral("notes"), QStringLiteral("Sales Bill cancelled; stock restored")}},
                   ConflictAlgorithm::Abort);
    }
}

} // namespace

// The three figures are compared, not added: receipts of 300, an advance of 500 and 800 received
// give 800, not 1600.
double SalesBillCancellationStore::getBillCancellationPaymentTotal(qint64 billId)
{
    const std::optional<Row> bill = RowValue::first(m_database.rawQuery(
        QStringLiteral("SELECT advance_paid, received_amount FROM bills WHERE id = ? LIMIT 1"), {billId}));
    if (!bill)
        return 0.0;
    const double receipts = CustomerPaymentStore::receiptTotal(m_database, billId);
    return std::max({receipts, RowValue::real(*bill, QStringLiteral("advance_paid")),
                     RowValue::real(*bill, QStringLiteral("received_amount"))});
}

int SalesBillCancellationStore::cancelSalesBill(qint64 billId, const CancelledPaymentSettlement &settlement)
{
    const Result result = m_database.transaction(
        MoneyLedger::settledAfter([&](Transaction &txn) { return cancelSalesBill(txn, billId, settlement); }));
    // Runs after the transaction call has returned, so listeners that reload find the cancelled
    // bill. A bill that was already cancelled announces nobody.
    if (result.changed > 0 && m_announcer)
        m_announcer->customerAccountsChanged(result.customerIds);
    return result.changed;
}

SalesBillCancellationStore::Result
SalesBillCancellationStore::cancelSalesBill(Transaction &txn, qint64 billId,
                                            const CancelledPaymentSettlement &settlement)
{
    const std::optional<Row> bill =
        RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM bills WHERE id = ? LIMIT 1"), {billId}));
    if (!bill)
        throw GeneralError(QStringLiteral("Sales Bill not found."));
    // Comes before the status test, so a bill fixed by returns throws even when it is already
    // cancelled.
    SaleBillReturnProjection::assertSourceEditable(txn, billId);
    // Answers 0 changed and no customers. This stops a repeated call from settling the money and
    // adding the stock a second time.
    if (RowValue::trimmedText(*bill, QStringLiteral("bill_status")).toUpper() == QLatin1String("CANCELLED"))
        return {};
    // Tested after the status, so a service invoice that is already cancelled answers 0 instead of
    // throwing.
    if (RowValue::integer(*bill, QStringLiteral("service_job_card_id")) >= 1)
        throw StateError(QStringLiteral("This is a Service Invoice. Use Service Invoice cancellation so the linked "
                                        "Job Card remains synchronized."));

    const QString now = Timestamp::now();
    const QString billNumber = RowValue::text(*bill, QStringLiteral("bill_number"));
    Result result;
    // Settles from the bill row as read above, before the update below changes the bill's payment
    // columns.
    result.customerIds = CustomerCancellationSettlement::settle(
        txn, *bill, CustomerCancellationSettlement::DocumentKind::SalesBill, settlement, now);
    restoreStock(txn, billId, billNumber, now);
    // Serials are found by the bill id that the same statement clears, so the link and the
    // customer go together with the status change.
    txn.rawUpdate(QStringLiteral("UPDATE product_serials SET status = 'AVAILABLE', sale_bill_id = NULL, "
                                 "sale_bill_number = '', customer_id = NULL, customer_name = '' "
                                 "WHERE sale_bill_id = ?"),
                  {billId});
    // The count of updated rows becomes the result, and the public overload announces only when it
    // is above 0.
    result.changed =
        txn.update(QStringLiteral("bills"), CustomerCancellationSettlement::cancelledBillPaymentUpdate(txn),
                   QStringLiteral("id = ?"), {billId});
    // The CRM conversion is looked up by bill number, not id, so a bill without a number has
    // nothing to look up.
    if (!billNumber.isEmpty())
        CrmConversionStore::cancelSalesBillConversions(txn, billNumber);
    return result;
}

} // namespace erp
