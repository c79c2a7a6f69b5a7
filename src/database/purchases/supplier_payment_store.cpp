/*
 * Records, lists and deletes supplier payments and moves advance money onto purchase bills,
 * keeping a bill's stored paid and balance amounts in step with its payment rows. The writing
 * methods share one order inside a transaction: billDue first splits the paid amount into legacy
 * and linked parts, then the payment rows change, then refreshBillPaid adds the untouched legacy
 * part to the newly summed linked rows. Taking the split after the rows change would give a wrong
 * legacy part. Rows without a bill form the advance, which applySupplierAdvanceToPurchase later
 * links to a bill, whole or in part.
 */
#include "database/purchases/supplier_payment_store.h"

#include "database/accounts/money_ledger.h"

#include "database/accounts/payment_settlement_store.h"
#include "database/numbers/document_numbers.h"
#include "database/purchases/purchase_payment_rows.h"
#include "database/returns/return_store.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

const QString kPayments = QStringLiteral("supplier_payments");

// Throws for an unknown id, so callers can use the map without testing it. deleteSupplierPayment
// does its own lookup instead, because there a missing bill is no error.
QVariantMap readBill(Transaction &txn, qint64 billId)
{
    const std::optional<QVariantMap> bill =
        RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM purchase_bills WHERE id = ? LIMIT 1"), {billId}));
    if (!bill)
        throw StateError(QStringLiteral("Purchase Bill not found."));
    return *bill;
}

// What the supplier holds on account: the unlinked rows, never below 0.
double advanceBalance(const SqlReader &reader, qint64 supplierId)
{
    // SUM over no rows gives NULL, which COALESCE turns into 0. Negative rows count as well:
    // unlinked rows of 500 and -200 leave 300.
    const double total = reader
                             .scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM supplier_payments "
                                                    "WHERE supplier_id = ? AND purchase_bill_id IS NULL"),
                                     {supplierId})
                             .toDouble();
    return std::max(0.0, Money::roundPaise(total));
}

// Case and outer spaces do not matter, so " cancelled " counts as cancelled.
bool cancelled(const QVariantMap &bill)
{
    return RowValue::trimmedText(bill, QStringLiteral("bill_status")).toUpper() == QLatin1String("CANCELLED");
}

// Recognises settlement rows by a negative amount or by wording in the receipt number, reference
// or notes. The rows applySupplierAdvanceToPurchase links to a bill are caught through their note
// "Supplier Advance applied to Purchase", so a change to that wording has to be matched here or
// those rows become deletable.
bool settlementRow(const QVariantMap &row)
{
    if (RowValue::real(row, QStringLiteral("amount")) < 0)
        return true;
    const QString text = (RowValue::text(row, QStringLiteral("receipt_number")) + QLatin1Char(' ') +
                          RowValue::text(row, QStringLiteral("reference_number")) + QLatin1Char(' ') +
                          RowValue::text(row, QStringLiteral("notes")))
                             .toLower();
    return text.contains(QLatin1String("supplier advance")) || text.contains(QLatin1String("supplier refund")) ||
           text.contains(QLatin1String("cancelled purchase"));
}

} // namespace

// With payable 1000, legacy 200 and linked 300 the due is 500. A bill paid beyond its payable
// gives 0, not a negative due.
double SupplierPaymentStore::BillDue::due() const
{
    return std::max(0.0, Money::roundPaise(payable - (legacy + linked)));
}

// Legacy is what is left of the stored paid_amount once the linked rows are taken off: paid 700
// with linked rows of 500 gives 200. Call it before changing payment rows; if a row of 100 were
// added first, linked would be 600 and legacy would wrongly shrink to 100. Legacy stops at 0 when
// the linked rows exceed the stored figure.
SupplierPaymentStore::BillDue SupplierPaymentStore::billDue(Transaction &txn, const QVariantMap &bill)
{
    BillDue due;
    const qint64 billId = RowValue::integer(bill, QStringLiteral("id"));
    due.linked = PurchasePaymentRows::linkedTotal(txn, billId);
    due.legacy = std::max(0.0, Money::roundPaise(RowValue::real(bill, QStringLiteral("paid_amount")) - due.linked));
    // The due is measured against the payable that ReturnStore answers for this bill, not against
    // the bare grand total.
    due.payable =
        ReturnStore(txn).payableTotal(ReturnKind::purchase, billId, bill.value(QStringLiteral("grand_total")));
    return due;
}

// Sums the linked rows afresh, so the caller must have written its payment changes already, while
// legacy and payable come from a billDue taken before them. Legacy 200, linked rows now 600 and
// payable 1000 store paid 800 and balance 200. When paid exceeds payable the balance is 0 but paid
// keeps its full amount.
void SupplierPaymentStore::refreshBillPaid(Transaction &txn, qint64 billId, double legacy, double payable)
{
    const double paid = Money::roundPaise(legacy + PurchasePaymentRows::linkedTotal(txn, billId));
    txn.rawUpdate(QStringLiteral("UPDATE purchase_bills SET paid_amount = ?, balance_amount = ? WHERE id = ?"),
                  {paid, std::max(0.0, Money::roundPaise(payable - paid)), billId});
}

Rows SupplierPaymentStore::getSupplierPayments(qint64 supplierId, const QString &branch,
                                               const QString &financialYear) const
{
    // Conditions and arguments grow together, as the placeholders are filled by position.
    QString where = QStringLiteral("supplier_id = ?");
    QVariantList args{supplierId};
    if (!branch.isEmpty()) {
        where += QStringLiteral(" AND branch = ?");
        args.append(branch);
    }
    if (!financialYear.isEmpty()) {
        where += QStringLiteral(" AND financial_year = ?");
        args.append(financialYear);
    }
    QueryOptions options;
    options.where = where;
    options.whereArgs = args;
    options.orderBy = QStringLiteral("payment_date ASC, id ASC");
    Rows rows = m_database.query(kPayments, options);
    // refundPayments is asked only for the kind of return, so the supplier, branch and year
    // conditions are tested again here. A filter added to the query above needs its counterpart in
    // this loop.
    for (const QVariantMap &refund : ReturnStore(m_database).refundPayments(ReturnKind::purchase)) {
        if (RowValue::integer(refund, QStringLiteral("supplier_id")) != supplierId)
            continue;
        if (!branch.isEmpty() && RowValue::text(refund, QStringLiteral("branch")) != branch)
            continue;
        if (!financialYear.isEmpty() && RowValue::text(refund, QStringLiteral("financial_year")) != financialYear)
            continue;
        rows.append(refund);
    }
    return rows;
}

// The number is not held for the caller: insertSupplierPayment looks it up again and draws another
// if it has been used.
QString SupplierPaymentStore::generateSupplierPaymentReceiptNumber() const
{
    return m_database.transaction(
        [](Transaction &txn) { return DocumentNumbers::next(txn, DocumentSeries::supplierPayment); },
        Database::TransactionMode::Deferred);
}

qint64 SupplierPaymentStore::insertSupplierPayment(const Payment &payment)
{
    // The finite test is needed beside the comparison, because NaN <= 0 is false and NaN would
    // otherwise get through.
    if (!std::isfinite(payment.amount) || payment.amount <= 0)
        throw StateError(QStringLiteral("Supplier payment amount must be greater than zero."));
    if (!InputBounds::isWithinAmountLimit(payment.amount))
        throw StateError(InputBounds::amountLimitSentence(QStringLiteral("Supplier payment amount")));
    const QString branch = payment.branch.trimmed();
    // The all-branches choice names no single branch the money could be booked to, so it is
    // refused like an empty one.
    if (branch.isEmpty() || AllBranches::is(branch))
        throw StateError(QStringLiteral("Select the actual branch for this Supplier Payment."));
    InputBounds::requireDate(payment.paymentDate, QStringLiteral("Supplier payment date"));

    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // No bill becomes 0, so billId >= 1 decides below whether the bill checks and the bill
        // update run.
        const qint64 billId = payment.purchaseBillId.value_or(0);
        QVariantMap bill;
        BillDue due;
        if (billId >= 1) {
            bill = readBill(txn, billId);
            if (cancelled(bill))
                throw StateError(QStringLiteral("Cancelled Purchase Bills cannot receive payments."));
            // A bill that names no supplier accepts the payment; only a known, different supplier
            // is refused. Applying an advance is stricter and needs the two ids to be equal.
            const qint64 billSupplier = RowValue::integer(bill, QStringLiteral("supplier_id"));
            if (billSupplier > 0 && billSupplier != payment.supplierId)
                throw StateError(QStringLiteral("This Purchase Bill belongs to a different supplier."));
            due = billDue(txn, bill);
            if (due.due() <= 0)
                throw StateError(QStringLiteral("Selected Purchase Bill has no outstanding balance."));
            // The small allowance absorbs floating-point noise: for a due of 500, an amount of
            // 500.0000001 passes and 500.01 is refused.
            if (payment.amount > due.due() + 0.000001)
                throw StateError(QStringLiteral("Supplier payment cannot be greater than Purchase Bill due %1.")
                                     .arg(MoneyText::screen(due.due())));
        }
        // The number shown on the form is a preview; another payment may have
        // taken it since.
        QString receipt = payment.receiptNumber.trimmed();
        if (receipt.isEmpty() ||
            !txn.rawQuery(QStringLiteral("SELECT id FROM supplier_payments WHERE receipt_number = ? LIMIT 1"),
                          {receipt})
                 .isEmpty())
            receipt = DocumentNumbers::next(txn, DocumentSeries::supplierPayment);
        QVariantMap row;
        row.insert(QStringLiteral("receipt_number"), receipt);
        row.insert(QStringLiteral("supplier_id"), payment.supplierId);
        // NULL marks a payment on account: advanceBalance and applySupplierAdvanceToPurchase find
        // advance rows by that test.
        row.insert(QStringLiteral("purchase_bill_id"),
                   payment.purchaseBillId ? QVariant(*payment.purchaseBillId) : QVariant());
        row.insert(QStringLiteral("payment_date"), payment.paymentDate);
        row.insert(QStringLiteral("branch"), payment.branch);
        row.insert(QStringLiteral("financial_year"), payment.financialYear);
        row.insert(QStringLiteral("amount"), payment.amount);
        row.insert(QStringLiteral("payment_mode"), payment.paymentMode);
        row.insert(QStringLiteral("reference_number"), payment.referenceNumber);
        row.insert(QStringLiteral("notes"), payment.notes);
        const qint64 id = txn.insert(kPayments, row);
        if (billId >= 1) {
            // The split dates from before the insert. A bill with 200 of legacy money and no rows
            // that now receives 300 ends at paid 500.
            refreshBillPaid(txn, billId, due.legacy, due.payable);
            // The bill takes on the mode of the payment just entered, replacing that of an earlier
            // one.
            txn.rawUpdate(QStringLiteral("UPDATE purchase_bills SET payment_mode = ? WHERE id = ?"),
                          {payment.paymentMode, billId});
        }
        return id;
    }));
}

int SupplierPaymentStore::deleteSupplierPayment(qint64 paymentId)
{
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const std::optional<QVariantMap> row = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT * FROM supplier_payments WHERE id = ? LIMIT 1"), {paymentId}));
        // An unknown id is not an error; it answers 0 rows deleted.
        if (!row)
            return 0;
        if (settlementRow(*row))
            throw StateError(QStringLiteral("Settlement-generated Supplier Advance/Refund records cannot be deleted. "
                                            "Use the related cancellation/audit history instead."));
        const qint64 billId = RowValue::integer(*row, QStringLiteral("purchase_bill_id"));
        // Removing the payment changes the bill's paid and balance amounts, so ReturnStore is
        // consulted about the bill before anything is written.
        if (billId >= 1)
            ReturnStore::assertSourceEditable(txn, ReturnKind::purchase, billId);
        // The LEFT JOIN keeps an active expense whose fund row is missing. It then arrives with an
        // empty fund_id and is refused below; an inner join would find no entry and let the
        // payment go while its expense stayed active.
        const std::optional<QVariantMap> entry = RowValue::first(txn.rawQuery(
            QStringLiteral("SELECT e.id, f.fund_status, f.id AS fund_id FROM staff_site_fund_expenses e "
                           "LEFT JOIN staff_site_funds f ON f.id = e.site_fund_id WHERE e.supplier_payment_id = ? "
                           "AND e.entry_type = 'PURCHASE' AND e.entry_status = 'ACTIVE' LIMIT 1"),
            {paymentId}));
        if (entry) {
            if (!RowValue::isPresent(*entry, QStringLiteral("fund_id")) ||
                RowValue::text(*entry, QStringLiteral("fund_status")).toUpper() != QLatin1String("OPEN"))
                throw StateError(QStringLiteral("This Supplier Payment belongs to a closed/settled Site Fund and "
                                                "cannot be reversed here."));
            // The expense row stays with a reversal time and reason instead of being removed. Once
            // REVERSED it no longer matches the ACTIVE test above.
            txn.rawUpdate(QStringLiteral("UPDATE staff_site_fund_expenses SET entry_status = 'REVERSED', "
                                         "reversed_at = ?, reversal_reason = 'Supplier Payment deleted' WHERE id = ?"),
                          {Timestamp::now(), RowValue::integer(*entry, QStringLiteral("id"))});
        }
        // The bill named by the payment may no longer exist. The payment can still be deleted
        // then, and there is no bill to refresh.
        std::optional<QVariantMap> bill;
        BillDue due;
        if (billId >= 1) {
            bill = RowValue::first(
                txn.rawQuery(QStringLiteral("SELECT * FROM purchase_bills WHERE id = ? LIMIT 1"), {billId}));
            // Taken while the payment row still exists, since its amount belongs to the linked
            // part; after the removal it would be counted as legacy and the bill would stay paid.
            if (bill)
                due = billDue(txn, *bill);
        }
        const int deleted = txn.remove(kPayments, QStringLiteral("id = ?"), {paymentId});
        if (deleted > 0 && bill)
            refreshBillPaid(txn, billId, due.legacy, due.payable);
        return deleted;
    }));
}

double SupplierPaymentStore::getSupplierAdvanceBalance(qint64 supplierId) const
{
    return advanceBalance(m_database, supplierId);
}

double SupplierPaymentStore::applySupplierAdvanceToPurchase(qint64 purchaseBillId, qint64 supplierId, double amount)
{
    // Amounts up to 0.01 are treated as nothing, and the same threshold is used for the due, the
    // applied amount and the rows below.
    if (!std::isfinite(amount) || amount <= 0.01)
        throw StateError(QStringLiteral("Advance adjustment amount must be greater than zero."));
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const QVariantMap bill = readBill(txn, purchaseBillId);
        if (RowValue::integer(bill, QStringLiteral("supplier_id")) != supplierId)
            throw StateError(QStringLiteral("This Purchase Bill belongs to a different supplier."));
        if (cancelled(bill))
            throw StateError(QStringLiteral("Cancelled Purchase Bills cannot use Supplier Advance."));
        const BillDue due = billDue(txn, bill);
        if (due.due() <= 0.01)
            throw StateError(QStringLiteral("Selected Purchase Bill has no outstanding balance."));
        const double available = advanceBalance(txn, supplierId);
        // The smallest of the three wins: 800 asked, 500 due and 300 on account apply 300. Asking
        // for too much is therefore cut down, not refused.
        const double applied = Money::roundPaise(std::min({amount, due.due(), available}));
        if (applied <= 0.01)
            throw StateError(QStringLiteral("No Supplier Advance is available."));

        const QString number = RowValue::text(bill, QStringLiteral("purchase_number"));
        const QString reference = QStringLiteral("Advance adjusted to ") + number;
        const QString appliedNote = QStringLiteral("Supplier Advance applied to Purchase ") + number + QLatin1Char('.');
        // Only positive rows can be spent, though negative ones have already lowered the available
        // balance. With rows of 500 and -200, 300 is available; taking it from the 500 leaves 200
        // and -200, a balance of 0.
        const Rows advances = txn.rawQuery(
            QStringLiteral("SELECT * FROM supplier_payments WHERE supplier_id = ? AND purchase_bill_id IS NULL "
                           "AND amount > 0 ORDER BY payment_date ASC, id ASC"),
            {supplierId});
        double remaining = applied;
        // Applying 300 to advances of 100 and 400, oldest first, links the 100 whole and splits
        // the 400: 200 stays as advance and a new row of 200 goes to the bill.
        for (const QVariantMap &advance : advances) {
            if (remaining <= 0.01)
                break;
            const qint64 id = RowValue::integer(advance, QStringLiteral("id"));
            const double rowAmount = RowValue::real(advance, QStringLiteral("amount"));
            const double take = Money::roundPaise(std::min(remaining, rowAmount));
            if (take <= 0.01 || id <= 0)
                continue;
            const double left = Money::roundPaise(rowAmount - take);
            if (left > 0.01) {
                // The advance shrinks by exactly what the new row carries, so the supplier's rows
                // still add up to the money paid. Both writes must stay together.
                txn.rawUpdate(QStringLiteral("UPDATE supplier_payments SET amount = ? WHERE id = ?"), {left, id});
                QVariantMap split;
                split.insert(QStringLiteral("receipt_number"),
                             DocumentNumbers::next(txn, DocumentSeries::supplierAdjustment));
                split.insert(QStringLiteral("supplier_id"), supplierId);
                split.insert(QStringLiteral("purchase_bill_id"), purchaseBillId);
                // The split keeps the date, branch, year and mode of the advance, because it is
                // the same money paid at that time and not a new payment.
                for (const QString &key : {QStringLiteral("payment_date"), QStringLiteral("branch"),
                                           QStringLiteral("financial_year"), QStringLiteral("payment_mode")})
                    split.insert(key, advance.value(key));
                split.insert(QStringLiteral("amount"), take);
                split.insert(QStringLiteral("reference_number"), reference);
                split.insert(QStringLiteral("notes"), appliedNote);
                txn.insert(kPayments, split);
            } else {
                // An advance used up whole is linked in place and keeps its receipt number, amount
                // and date; the note is added after its old text.
                txn.rawUpdate(QStringLiteral("UPDATE supplier_payments SET purchase_bill_id = ?, reference_number = ?, "
                                             "notes = ? WHERE id = ?"),
                              {purchaseBillId, reference,
                               RowValue::text(advance, QStringLiteral("notes")) + QStringLiteral(" | ") + appliedNote,
                               id});
            }
            remaining = Money::roundPaise(remaining - take);
        }
        // Runs after the loop so that the rows just linked are summed, with the legacy part from
        // before it.
        refreshBillPaid(txn, purchaseBillId, due.legacy, due.payable);

        // The settlement record is written in the same transaction as the rows. It carries the
        // present time and the bill's branch, whereas the payment rows keep those of the advance.
        PaymentSettlementStore::Settlement audit;
        audit.partyType = QStringLiteral("SUPPLIER");
        audit.partyId = supplierId;
        audit.sourceType = QStringLiteral("SUPPLIER_ADVANCE");
        audit.sourceId = purchaseBillId;
        audit.sourceNumber = number;
        audit.settlementType = QStringLiteral("SUPPLIER_ADVANCE_APPLIED");
        audit.amount = applied;
        audit.settlementDate = Timestamp::now();
        audit.branch = PurchasePaymentRows::branchOf(bill);
        audit.notes = QStringLiteral("Supplier Advance adjusted to active Purchase Bill.");
        audit.relatedDocumentId = purchaseBillId;
        PaymentSettlementStore::recordPaymentSettlement(txn, audit);
        return applied;
    }));
}

} // namespace erp
