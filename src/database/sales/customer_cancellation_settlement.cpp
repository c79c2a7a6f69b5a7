/*
 * Settles the money of a bill that is being cancelled. settle first makes the customer_payments
 * rows add up to what the bill says was received, then detaches them from the bill as customer
 * credit, pays that credit out with a negative row if a refund was chosen, and last records the
 * settlement. The writes go through the caller's transaction, so they stand or fall together. The
 * bill row itself is not updated here: cancelledBillPaymentUpdate only supplies the values, and
 * settle must get the row as it was before they were applied.
 */
#include "database/sales/customer_cancellation_settlement.h"

#include "database/accounts/payment_settlement_store.h"
#include "database/customers/customer_payment_store.h"
#include "database/numbers/document_numbers.h"
#include "database/sqlite/transaction.h"
#include "utils/money.h"
#include "utils/row_value.h"

namespace erp {

namespace {

const QString kCustomerPayments = QStringLiteral("customer_payments");
const QString kHeadOffice = QStringLiteral("Head Office");

// A bill's text column, when it is not blank.
QString nonBlank(const Row &row, const QString &column)
{
    const QString value = RowValue::text(row, column);
    return value.trimmed().isEmpty() ? QString() : value;
}

} // namespace

qint64 CustomerCancellationSettlement::resolvedCancellationCustomerId(const SqlReader &db, const Row &bill)
{
    const qint64 customerId = RowValue::integer(bill, QStringLiteral("customer_id"));
    if (customerId > 0)
        return customerId;
    // A bill without its own customer borrows the one on its lowest-id receipt. That works only
    // while the receipts are still linked to the bill.
    const qint64 billId = RowValue::integer(bill, QStringLiteral("id"));
    if (billId < 1)
        return 0;
    return Lenient::toInt(
        db.scalar(QStringLiteral("SELECT customer_id FROM customer_payments WHERE bill_id = ? ORDER BY id ASC LIMIT 1"),
                  {billId}));
}

const QSet<QString> &CustomerCancellationSettlement::paymentTableColumns(const SqlReader &db)
{
    return db.columnSet(kCustomerPayments);
}

// Returns the money received in rupees, whether or not a row had to be added, and 0 when the bill
// or customer is unknown. It has to run before the receipts are moved: with 300 in receipts and
// 800 on the bill it adds 500, but after the move it would no longer see the 300 and would add
// 800, leaving 1100.
double CustomerCancellationSettlement::ensureCustomerCancellationPaymentRows(Transaction &txn, const Row &bill,
                                                                             const QString &now)
{
    const qint64 billId = RowValue::integer(bill, QStringLiteral("id"));
    const qint64 customerId = resolvedCancellationCustomerId(txn, bill);
    if (billId < 1 || customerId < 1)
        return 0.0;
    const QSet<QString> &columns = paymentTableColumns(txn);
    const bool hasAmount = columns.contains(QStringLiteral("amount"));
    const double receipts = hasAmount ? CustomerPaymentStore::receiptTotal(txn, billId) : 0.0;
    // The largest figure counts as received, so when the receipts exceed the bill's own columns
    // they stand and no row is added.
    const double received = std::max({RowValue::real(bill, QStringLiteral("advance_paid")),
                                      RowValue::real(bill, QStringLiteral("received_amount")), receipts});
    // Without an amount column no row is written, and a gap within the tolerance is treated as
    // rounding.
    if (hasAmount && received - receipts > Money::kTolerance) {
        QString paymentDate = nonBlank(bill, QStringLiteral("payment_date"));
        if (paymentDate.isEmpty())
            paymentDate = nonBlank(bill, QStringLiteral("bill_date"));
        if (paymentDate.isEmpty())
            paymentDate = now;
        // The year is derived from the payment's date, which is the day of cancellation only when
        // the bill holds no date.
        QString financialYear = nonBlank(bill, QStringLiteral("financial_year"));
        if (financialYear.isEmpty())
            financialYear = PaymentSettlementStore::financialYearForSettlement(paymentDate);
        const QVariantMap row{{QStringLiteral("receipt_number"), DocumentNumbers::next(txn, DocumentSeries::receipt)},
                              {QStringLiteral("customer_id"), customerId},
                              {QStringLiteral("bill_id"), billId},
                              {QStringLiteral("payment_date"), paymentDate},
                              {QStringLiteral("branch"), RowValue::text(bill, QStringLiteral("branch"), kHeadOffice)},
                              {QStringLiteral("financial_year"), financialYear},
                              {QStringLiteral("amount"), Money::roundPaise(received - receipts)},
                              {QStringLiteral("payment_mode"),
                               RowValue::text(bill, QStringLiteral("payment_mode"), QStringLiteral("Cash"))},
                              {QStringLiteral("reference_number"), RowValue::text(bill, QStringLiteral("bill_number"))},
                              {QStringLiteral("notes"),
                               QStringLiteral("Legacy invoice payment normalized before cancellation settlement.")}};
        txn.insert(kCustomerPayments, txn.knownColumnsOnly(kCustomerPayments, row), ConflictAlgorithm::Abort);
    }
    return received;
}

// The returned customers come from the receipts, so they can include others than the bill's own.
QSet<qint64> CustomerCancellationSettlement::moveLinkedCustomerPaymentsToOnAccount(Transaction &txn, qint64 billId,
                                                                                   const QString &billNumber)
{
    QSet<qint64> customers;
    const Rows receipts =
        txn.rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE bill_id = ? ORDER BY id ASC"), {billId});
    const QSet<QString> &columns = paymentTableColumns(txn);
    const bool hasReference = columns.contains(QStringLiteral("reference_number"));
    const bool hasNotes = columns.contains(QStringLiteral("notes"));
    const QString moved =
        QStringLiteral("Moved to customer on-account credit because Invoice %1 was cancelled.").arg(billNumber);
    for (const Row &receipt : receipts) {
        const qint64 customerId = RowValue::integer(receipt, QStringLiteral("customer_id"));
        if (customerId > 0)
            customers.insert(customerId);
        const qint64 id = RowValue::integer(receipt, QStringLiteral("id"));
        if (id < 1)
            continue;
        // An empty QVariant is stored as NULL, which is what cuts the receipt loose from the bill;
        // its amount and date stay as they were.
        QVariantMap values{{QStringLiteral("bill_id"), QVariant()}};
        if (hasReference)
            values.insert(QStringLiteral("reference_number"),
                          QStringLiteral("Customer credit from cancelled Invoice ") + billNumber);
        // Earlier notes are kept in front, as in "Paid by card | Moved to ...", whereas the old
        // reference number is replaced.
        if (hasNotes) {
            const QString oldNotes = RowValue::trimmedText(receipt, QStringLiteral("notes"));
            values.insert(QStringLiteral("notes"),
                          oldNotes.isEmpty() ? moved : oldNotes + QStringLiteral(" | ") + moved);
        }
        txn.update(kCustomerPayments, values, QStringLiteral("id = ?"), {id});
    }
    return customers;
}

void CustomerCancellationSettlement::insertCustomerRefund(Transaction &txn, const QString &billNumber,
                                                          const QString &branch, qint64 customerId, const QString &date,
                                                          double amount, const QString &financialYear,
                                                          const QString &notes, const QString &paymentMode,
                                                          const QString &reference)
{
    // The negated comparison turns away a NaN amount as well as zero, negative and tiny ones.
    if (!(amount > Money::kTolerance))
        return;
    // The refund is a payment with a negative amount and no bill: 800 moved on account and a
    // refund of -800 leave the customer with no credit from this bill. An empty reference or note
    // gets a text naming the invoice.
    txn.insert(
        kCustomerPayments,
        {{QStringLiteral("receipt_number"), DocumentNumbers::next(txn, DocumentSeries::customerRefund)},
         {QStringLiteral("customer_id"), customerId},
         {QStringLiteral("bill_id"), QVariant()},
         {QStringLiteral("payment_date"), date},
         {QStringLiteral("branch"), branch},
         {QStringLiteral("financial_year"), financialYear},
         {QStringLiteral("amount"), -Money::roundPaise(amount)},
         {QStringLiteral("payment_mode"), paymentMode},
         {QStringLiteral("reference_number"),
          reference.isEmpty() ? QStringLiteral("Refund for ") + billNumber : reference},
         {QStringLiteral("notes"),
          notes.isEmpty() ? QStringLiteral("Customer Refund for cancelled Invoice %1.").arg(billNumber) : notes}},
        ConflictAlgorithm::Abort);
}

QVariantMap CustomerCancellationSettlement::cancelledBillPaymentUpdate(const SqlReader &db)
{
    return db.knownColumnsOnly(QStringLiteral("bills"),
                               {{QStringLiteral("bill_status"), QStringLiteral("CANCELLED")},
                                {QStringLiteral("payment_status"), QStringLiteral("CANCELLED")},
                                {QStringLiteral("advance_paid"), 0},
                                {QStringLiteral("received_amount"), 0},
                                {QStringLiteral("balance_amount"), 0},
                                {QStringLiteral("payment_date"), QVariant()}});
}

QSet<qint64> CustomerCancellationSettlement::settle(Transaction &txn, const Row &bill, DocumentKind kind,
                                                    const CancelledPaymentSettlement &settlement, const QString &now)
{
    const qint64 billId = RowValue::integer(bill, QStringLiteral("id"));
    const QString billNumber = RowValue::text(bill, QStringLiteral("bill_number"));
    // Resolved before the receipts are moved, since a bill without a customer of its own finds one
    // through them.
    const qint64 customerId = resolvedCancellationCustomerId(txn, bill);
    const double amount = ensureCustomerCancellationPaymentRows(txn, bill, now);
    QSet<qint64> customers = moveLinkedCustomerPaymentsToOnAccount(txn, billId, billNumber);
    // Added even when there were no receipts, so the bill's customer is in the result too.
    if (customerId > 0)
        customers.insert(customerId);
    // With no money or no known customer there is nothing to refund or record. The receipts have
    // been detached by then, and their customers are still returned.
    if (!(amount > Money::kTolerance) || customerId < 1)
        return customers;

    const bool refund = settlement.isRefund();
    const QString branch = RowValue::text(bill, QStringLiteral("branch"), kHeadOffice);
    QString financialYear = nonBlank(bill, QStringLiteral("financial_year"));
    // Here the year falls back to the day of settlement, because the refund and the record are
    // dated `now`, unlike the receipt added above.
    if (financialYear.isEmpty())
        financialYear = PaymentSettlementStore::financialYearForSettlement(now);
    // Without a refund nothing more is written to the payments: the detached receipts are the
    // advance.
    if (refund)
        insertCustomerRefund(txn, billNumber, branch, customerId, now, amount, financialYear, settlement.refundNotes,
                             settlement.refundPaymentMode, settlement.refundReference);

    // Every kind other than SalesBill is recorded as a service invoice.
    const bool salesBill = kind == DocumentKind::SalesBill;
    PaymentSettlementStore::Settlement audit;
    audit.branch = branch;
    audit.financialYear = financialYear;
    if (salesBill)
        audit.notes = refund ? QStringLiteral("Cancelled Sales Bill payment refunded to Customer.")
                             : QStringLiteral("Cancelled Sales Bill payment converted to Customer Advance.");
    else
        audit.notes = refund ? QStringLiteral("Cancelled Service Invoice payment refunded to Customer.")
                             : QStringLiteral("Cancelled Service Invoice payment converted to Customer Advance.");
    audit.partyId = customerId;
    audit.amount = Money::roundPaise(amount);
    audit.partyType = QStringLiteral("CUSTOMER");
    audit.settlementDate = now;
    audit.settlementType = refund ? QStringLiteral("CUSTOMER_REFUND") : QStringLiteral("CUSTOMER_ADVANCE");
    audit.sourceId = billId;
    audit.sourceNumber = billNumber;
    audit.sourceType = salesBill ? QStringLiteral("SALES_BILL") : QStringLiteral("SERVICE_INVOICE");
    audit.partyName = RowValue::text(bill, QStringLiteral("customer_name"));
    // The mode is left empty for an advance, since no money is paid out.
    audit.paymentMode = refund ? settlement.refundPaymentMode : QString();
    audit.referenceNumber = settlement.refundReference;
    PaymentSettlementStore::recordPaymentSettlement(txn, audit);
    return customers;
}

} // namespace erp
