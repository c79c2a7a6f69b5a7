/*
 * Turns the money fields of a purchase bill map into one checked payment and the rows that record
 * it. The steps feed each other: the bill is read and checked first, the payment columns are built
 * from the result, the row is inserted with its number, bill and date, and the id of that row then
 * goes into the site fund entry. Nothing is held between calls, so the caller passes the bill and
 * payment along and supplies the transaction for the writes.
 */
#include "database/purchases/purchase_payment_rows.h"

#include "database/accounts/payment_settlement_store.h"
#include "database/numbers/document_numbers.h"
#include "database/purchases/purchase_site_fund_entries.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"

#include <algorithm>

namespace erp {

PurchasePaymentRows::Initial PurchasePaymentRows::initialPayment(const QVariantMap &bill)
{
    Initial payment;
    payment.paid = RowValue::real(bill, QStringLiteral("paid_amount"));
    payment.mode = RowValue::trimmedText(bill, QStringLiteral("payment_mode"));
    if (payment.mode.isEmpty())
        payment.mode = QStringLiteral("Cash");
    payment.fundId = RowValue::integer(bill, QStringLiteral("site_fund_id"));
    // A fund payment has to be more than 0.01: exactly 0.01 is refused, 0.02 passes this test.
    // Other modes may carry 0.
    if (payment.fromSiteFund() && payment.paid <= 0.01)
        throw StateError(QStringLiteral("Enter the amount to pay from the selected Site Fund."));
    // A paid amount above the total would leave the supplier owing money the
    // books never record as an advance.
    const double total = RowValue::real(bill, QStringLiteral("grand_total"));
    if (payment.paid > total + Money::kTolerance)
        throw StateError(QStringLiteral("Paid amount cannot be greater than the Purchase Bill total %1.")
                             .arg(MoneyText::screen(total)));
    return payment;
}

// Counts each payment row that names the bill, not just the initial one; COALESCE turns the NULL
// sum of a bill without rows into 0.
double PurchasePaymentRows::linkedTotal(const SqlReader &reader, qint64 billId)
{
    return reader
        .scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM supplier_payments WHERE purchase_bill_id = ?"),
                {billId})
        .toDouble();
}

QString PurchasePaymentRows::branchOf(const QVariantMap &bill)
{
    return RowValue::isPresent(bill, QStringLiteral("branch")) ? RowValue::text(bill, QStringLiteral("branch"))
                                                               : QStringLiteral("Head Office");
}

double PurchasePaymentRows::paidAmount(const QVariantMap &bill)
{
    return Money::roundPaise(RowValue::real(bill, QStringLiteral("paid_amount")));
}

// A balance present in the bill is only rounded, never compared with total and paid. The floor of
// 0 applies to the derived balance alone: total 1000 with 1200 paid gives -200, answered as 0.
double PurchasePaymentRows::balanceAmount(const QVariantMap &bill)
{
    if (RowValue::isPresent(bill, QStringLiteral("balance_amount")))
        return Money::roundPaise(RowValue::real(bill, QStringLiteral("balance_amount")));
    return std::max(0.0, Money::roundPaise(RowValue::real(bill, QStringLiteral("grand_total")) - paidAmount(bill)));
}

QString PurchasePaymentRows::initialNotes(const QString &purchaseNumber)
{
    return QStringLiteral("Initial payment for ") + purchaseNumber;
}

QVariantMap PurchasePaymentRows::initialRow(const QVariantMap &bill, const Initial &payment,
                                            const QString &purchaseNumber, const QString &purchaseDate)
{
    QVariantMap row;
    row.insert(QStringLiteral("supplier_id"), bill.value(QStringLiteral("supplier_id")));
    row.insert(QStringLiteral("branch"), branchOf(bill));
    // The year is worked out from the part before the "T", so "2025-04-01T10:30" is passed on as
    // "2025-04-01"; a date without a time stays whole.
    row.insert(QStringLiteral("financial_year"),
               PaymentSettlementStore::financialYearForSettlement(purchaseDate.section(QLatin1Char('T'), 0, 0)));
    row.insert(QStringLiteral("amount"), Money::roundPaise(payment.paid));
    row.insert(QStringLiteral("payment_mode"), payment.mode);
    row.insert(QStringLiteral("reference_number"),
               payment.fromSiteFund() ? QStringLiteral("SITE-FUND-%1").arg(payment.fundId) : QString());
    row.insert(QStringLiteral("notes"), initialNotes(purchaseNumber));
    return row;
}

// The row is taken by value, so the number, bill and date go into a copy and the caller's map
// stays unchanged.
qint64 PurchasePaymentRows::insertInitialRow(Transaction &txn, QVariantMap row, qint64 billId,
                                             const QString &purchaseDate)
{
    row.insert(QStringLiteral("receipt_number"), DocumentNumbers::next(txn, DocumentSeries::supplierPayment));
    row.insert(QStringLiteral("purchase_bill_id"), billId);
    row.insert(QStringLiteral("payment_date"), purchaseDate);
    return txn.insert(QStringLiteral("supplier_payments"), row);
}

// Has to run after insertInitialRow, whose returned id is the paymentId that ties the fund entry
// to the supplier payment. For any other payment mode it does nothing.
void PurchasePaymentRows::recordSiteFundPayment(Transaction &txn, const QVariantMap &bill, const Initial &payment,
                                                qint64 billId, const QString &purchaseNumber,
                                                const QString &purchaseDate, qint64 paymentId)
{
    if (!payment.fromSiteFund())
        return;
    PurchaseSiteFundEntries::Payment fundPayment;
    fundPayment.billBranch = branchOf(bill);
    fundPayment.purchaseBillId = billId;
    fundPayment.purchaseDate = purchaseDate;
    fundPayment.purchaseNumber = purchaseNumber;
    fundPayment.amount = payment.paid;
    fundPayment.fundId = payment.fundId;
    fundPayment.supplierName = RowValue::text(bill, QStringLiteral("supplier_name"));
    fundPayment.supplierPaymentId = paymentId;
    PurchaseSiteFundEntries::insertPurchaseSiteFundEntry(txn, fundPayment);
}

} // namespace erp
