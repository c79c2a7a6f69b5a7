/*
 * Works out, takes in and spends the money customers hold on account. Both writes check their
 * input first, then run in one transaction that changes customer_payments and records a
 * settlement, and they refuse by throwing StateError. The public balance query and the apply path
 * share onAccountBalance, so what is shown and what can be spent follow the same rule. Applying an
 * advance runs in a fixed order: measure the bill, cap the amount, move the rows, then read the
 * receipts again for the bill's new totals.
 */
#include "database/customers/customer_advance_store.h"

#include "database/accounts/money_ledger.h"

#include "database/accounts/payment_settlement_store.h"
#include "database/customers/customer_payment_store.h"
#include "database/sales/sale_bill_return_projection.h"
#include "models/customers/customer.h"
#include "models/customers/customer_account_announcer.h"
#include "models/customers/customer_account_summary.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

const QString kCustomerPayments = QStringLiteral("customer_payments");
const QString kHeadOffice = QStringLiteral("Head Office");

// Money taken on account first pays what the customer owes without a bill,
// its receivable opening balance: that money already lowered the due, and
// offering it again as credit for a bill would count the same rupee twice.
// Only what is left beyond the opening due is advance.
double onAccountBalance(const SqlReader &db, qint64 customerId)
{
    // Sums rows of either sign, so 500 and -100 on account give 400. COALESCE turns the NULL that
    // SUM gives for no rows into 0.
    const double total = Lenient::toDouble(db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) AS total "
                                                                    "FROM customer_payments "
                                                                    "WHERE customer_id = ? AND bill_id IS NULL"),
                                                     {customerId}));
    // Stays 0 when the customer row is not found. A signed opening balance below 0 also counts as
    // 0, so an opening credit is not added to the advance: 1000 on account gives 700 with 300
    // receivable, but 1000 with an opening credit of 300.
    double openingDue = 0.0;
    if (const std::optional<Row> row = RowValue::first(
            db.rawQuery(QStringLiteral("SELECT * FROM customers WHERE id = ? LIMIT 1"), {customerId}))) {
        const Customer customer = Customer::fromMap(*row);
        openingDue = std::max(
            0.0, CustomerAccountSummary::signedOpeningBalance(customer.openingBalance, customer.openingBalanceType));
    }
    // Money that does not even cover the opening due leaves no advance: 200 on account against 300
    // owed gives 0, not -100.
    return std::max(0.0, Money::roundPaise(total - openingDue));
}

// Money recorded on the bill without a receipt row.
double uncoveredOn(const Row &bill, double receipts)
{
    // The two columns can describe the same money, as applyCustomerAdvanceToBill writes one total
    // into both, so the larger is taken and not their sum. With 300 and 500 recorded and 200 in
    // receipts, 300 is uncovered. Receipts above the recorded figure give 0.
    const double recorded = std::max(RowValue::real(bill, QStringLiteral("advance_paid")),
                                     RowValue::real(bill, QStringLiteral("received_amount")));
    return std::max(0.0, recorded - receipts);
}

QString voucherNotes(const QString &purpose, const QString &notes)
{
    // Empty parts are left out, so no stray separators appear. Purpose "Booking" with notes
    // "urgent" gives "Customer Advance Voucher | Purpose: Booking | urgent". The caller trims both
    // texts beforehand.
    QStringList parts{QStringLiteral("Customer Advance Voucher")};
    if (!purpose.isEmpty())
        parts << QStringLiteral("Purpose: ") + purpose;
    if (!notes.isEmpty())
        parts << notes;
    return parts.join(QStringLiteral(" | "));
}

// Moves `remaining` of the customer's positive on-account rows to the bill,
// oldest first: a row used whole is re-linked, a row used in part keeps the
// rest and an "ADJ-" row carries the part used.
void moveAdvanceRows(Transaction &txn, qint64 customerId, qint64 billId, const QString &billNumber, double remaining)
{
    const QString reference = QStringLiteral("Advance adjusted to ") + billNumber;
    const QString applied = QStringLiteral("Customer Advance applied to Invoice ") + billNumber + QLatin1Char('.');
    // The rows are all fetched before the loop starts, so the updates and inserts below do not
    // disturb the walk. Negative rows stay on account; they have already lowered the balance that
    // caps `remaining`. The id settles the order of rows with the same date.
    const Rows rows = txn.rawQuery(QStringLiteral("SELECT * FROM customer_payments "
                                                  "WHERE customer_id = ? AND bill_id IS NULL AND amount > 0 "
                                                  "ORDER BY payment_date ASC, id ASC"),
                                   {customerId});
    for (const Row &row : rows) {
        if (remaining <= Money::kTolerance)
            break;
        const qint64 rowId = RowValue::integer(row, QStringLiteral("id"));
        const double rowAmount = RowValue::real(row, QStringLiteral("amount"));
        // With 500 to move and rows of 300 and 400, the first row is used whole, leaving 200 to
        // find. The second is then split into 200 that stays on account and 200 for the bill.
        const double take = std::min(remaining, rowAmount);
        // A row without a usable id cannot be addressed by the updates below, so it is passed over
        // and `remaining` is left for later rows.
        if (take <= Money::kTolerance || rowId < 1)
            continue;
        const double rest = rowAmount - take;
        if (std::fabs(rest) > Money::kTolerance) {
            // The part is rounded first and the rest is taken from the rounded part, so the two
            // rows still add up to the original. Taking 33.333 from 100 stores 33.33 and 66.67.
            const double part = Money::roundPaise(take);
            txn.update(kCustomerPayments, {{QStringLiteral("amount"), Money::roundPaise(rowAmount - part)}},
                       QStringLiteral("id = ?"), {rowId});
            // Date, branch, financial year and payment mode are copied from the source row, so the
            // split does not change when or how the money was received. The bill_id takes this
            // part out of the on-account sum.
            txn.insert(kCustomerPayments,
                       {{QStringLiteral("receipt_number"),
                         PaymentSettlementStore::nextSettlementReceipt(txn, kCustomerPayments, QStringLiteral("ADJ"))},
                        {QStringLiteral("customer_id"), customerId},
                        {QStringLiteral("bill_id"), billId},
                        {QStringLiteral("payment_date"), row.value(QStringLiteral("payment_date"))},
                        {QStringLiteral("branch"), row.value(QStringLiteral("branch"))},
                        {QStringLiteral("financial_year"), row.value(QStringLiteral("financial_year"))},
                        {QStringLiteral("amount"), part},
                        {QStringLiteral("payment_mode"), row.value(QStringLiteral("payment_mode"))},
                        {QStringLiteral("reference_number"), reference},
                        {QStringLiteral("notes"), applied}},
                       ConflictAlgorithm::Abort);
        } else {
            // Setting bill_id is what turns the advance into a receipt of the bill. Amount and
            // receipt number stay as they were, and the earlier notes are kept in front of the new
            // one.
            txn.update(kCustomerPayments,
                       {{QStringLiteral("bill_id"), billId},
                        {QStringLiteral("reference_number"), reference},
                        {QStringLiteral("notes"),
                         RowValue::text(row, QStringLiteral("notes")) + QStringLiteral(" | ") + applied}},
                       QStringLiteral("id = ?"), {rowId});
        }
        remaining -= take;
    }
}

} // namespace

double CustomerAdvanceStore::getCustomerAdvanceBalance(qint64 customerId)
{
    // Read outside any write, so the figure can be out of date by the time it is used.
    // applyCustomerAdvanceToBill therefore works it out again in its own transaction.
    return onAccountBalance(m_database, customerId);
}

QVariantMap CustomerAdvanceStore::createCustomerAdvanceVoucher(const Voucher &voucher)
{
    // These checks need nothing from the database and come before the transaction, so a voucher
    // with bad input fails without opening one.
    if (voucher.customerId < 1)
        throw StateError(QStringLiteral("Customer is required for an Advance Voucher."));
    // isfinite turns away NaN and infinity; the second test turns away zero, negative amounts and
    // anything within the money tolerance.
    if (!std::isfinite(voucher.amount) || !(voucher.amount > Money::kTolerance))
        throw StateError(QStringLiteral("Advance amount must be greater than zero."));
    if (!InputBounds::isWithinAmountLimit(voucher.amount))
        throw StateError(InputBounds::amountLimitSentence(QStringLiteral("Advance amount")));
    const QString branch = voucher.branch.trimmed();
    if (branch.isEmpty() || AllBranches::is(branch))
        throw StateError(QStringLiteral("Select the actual branch for this Advance Voucher."));
    InputBounds::requireDate(voucher.paymentDate, QStringLiteral("Advance Voucher date"));
    const QString paymentMode =
        voucher.paymentMode.trimmed().isEmpty() ? QStringLiteral("Cash") : voucher.paymentMode.trimmed();
    const QString purpose = voucher.purpose.trimmed();
    const QString reference = voucher.referenceNumber.trimmed();
    const QString notes = voucherNotes(purpose, voucher.notes.trimmed());

    const QVariantMap result = m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // Looked up in the same transaction as the insert, so the customer cannot disappear in
        // between. The name serves the settlement record when the voucher brings none.
        const std::optional<Row> customer = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT id, name FROM customers WHERE id = ? LIMIT 1"), {voucher.customerId}));
        if (!customer)
            throw StateError(QStringLiteral("Customer not found."));
        // Drawn in the transaction that stores it, so that two vouchers saved at about the same
        // time do not both settle on one number.
        const QString number =
            PaymentSettlementStore::nextSettlementReceipt(txn, kCustomerPayments, QStringLiteral("ADV"));
        const QString financialYear = voucher.financialYear.trimmed().isEmpty()
                                          ? PaymentSettlementStore::financialYearForSettlement(voucher.paymentDate)
                                          : voucher.financialYear.trimmed();
        // The NULL bill_id makes this row an advance: onAccountBalance and moveAdvanceRows both
        // find it by that. With Abort, a constraint conflict fails the insert and does not replace
        // an existing row.
        const qint64 id = txn.insert(kCustomerPayments,
                                     {{QStringLiteral("receipt_number"), number},
                                      {QStringLiteral("customer_id"), voucher.customerId},
                                      {QStringLiteral("bill_id"), QVariant()},
                                      {QStringLiteral("payment_date"), voucher.paymentDate},
                                      {QStringLiteral("branch"), branch},
                                      {QStringLiteral("financial_year"), financialYear},
                                      {QStringLiteral("amount"), voucher.amount},
                                      {QStringLiteral("payment_mode"), paymentMode},
                                      {QStringLiteral("reference_number"), reference},
                                      {QStringLiteral("notes"), notes}},
                                     ConflictAlgorithm::Abort);

        // The payment row is both the source and the related document here, as no invoice is
        // involved yet.
        PaymentSettlementStore::Settlement audit;
        audit.branch = branch;
        audit.financialYear = financialYear;
        audit.notes = notes;
        audit.partyId = voucher.customerId;
        audit.amount = voucher.amount;
        audit.partyType = QStringLiteral("CUSTOMER");
        audit.settlementDate = voucher.paymentDate;
        audit.settlementType = QStringLiteral("CUSTOMER_ADVANCE_RECEIVED");
        audit.sourceId = id;
        audit.sourceNumber = number;
        audit.sourceType = QStringLiteral("CUSTOMER_ADVANCE_VOUCHER");
        audit.partyName = voucher.customerName.trimmed().isEmpty() ? RowValue::text(*customer, QStringLiteral("name"))
                                                                   : voucher.customerName.trimmed();
        audit.paymentMode = paymentMode;
        audit.referenceNumber = reference;
        audit.relatedDocumentId = id;
        PaymentSettlementStore::recordPaymentSettlement(txn, audit);

        return QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("voucher_number"), number},
                           {QStringLiteral("amount"), voucher.amount},
                           {QStringLiteral("customer_id"), voucher.customerId},
                           {QStringLiteral("branch"), branch},
                           {QStringLiteral("financial_year"), financialYear},
                           {QStringLiteral("payment_mode"), paymentMode}};
    }));
    // Reached only when the transaction has returned; a throw above skips it, so listeners do not
    // hear of a voucher that was not saved. The announcer is optional and may be null.
    if (m_announcer)
        m_announcer->customerAccountChanged(voucher.customerId);
    return result;
}

double CustomerAdvanceStore::applyCustomerAdvanceToBill(qint64 billId, qint64 customerId, double amount)
{
    if (!std::isfinite(amount) || !(amount > Money::kTolerance))
        throw StateError(QStringLiteral("Advance adjustment amount must be greater than zero."));

    const double applied = m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const std::optional<Row> bill =
            RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM bills WHERE id = ? LIMIT 1"), {billId}));
        if (!bill)
            throw StateError(QStringLiteral("Invoice not found."));
        if (RowValue::integer(*bill, QStringLiteral("customer_id")) != customerId)
            throw StateError(QStringLiteral("This invoice belongs to a different customer."));
        // Trimmed and upper-cased before comparing, so "cancelled" in another case or with spaces
        // around it is refused too.
        if (RowValue::trimmedText(*bill, QStringLiteral("bill_status")).toUpper() == QLatin1String("CANCELLED"))
            throw StateError(QStringLiteral("Cancelled invoices cannot use Customer Advance."));

        const QVariant grandTotal = bill->value(QStringLiteral("grand_total"));
        // Both figures must be taken before any row moves. Say 500 is recorded and 300 has
        // receipts, so 200 is uncovered. Measured after 400 of advance was linked, receipts would
        // be 700, the uncovered part would come out as 0, and that 200 would vanish from the bill.
        const double receipts = CustomerPaymentStore::receiptTotal(txn, billId);
        const double uncovered = uncoveredOn(*bill, receipts);
        const double payable = SaleBillReturnProjection::payableTotal(txn, billId, grandTotal);
        // Continuing those numbers with a payable total of 1000, the due is 1000 - 200 - 300 =
        // 500.
        const double due = std::max(0.0, Money::roundPaise(payable - uncovered - receipts));
        if (due <= Money::kTolerance)
            throw StateError(QStringLiteral("Selected invoice has no outstanding balance."));
        // The smallest of the request, the due and the advance wins: asking for 800 on a due of
        // 500 with 400 available applies 400. The bill is thus not overpaid and the advance not
        // overdrawn.
        const double toApply = std::min({amount, due, onAccountBalance(txn, customerId)});
        // The request and the due have both passed the tolerance test already, so ending up here
        // means the advance balance is what ran short.
        if (toApply <= Money::kTolerance)
            throw StateError(QStringLiteral("No Customer Advance is available."));

        const QString billNumber = RowValue::text(*bill, QStringLiteral("bill_number"));
        moveAdvanceRows(txn, customerId, billId, billNumber, toApply);

        // Receipts are summed again from the stored rows, not raised by toApply, so the bill
        // agrees with the amounts as rounded in the split. In the example this is 200 + 700 = 900,
        // which leaves a balance of 100.
        const double received = Money::roundPaise(uncovered + CustomerPaymentStore::receiptTotal(txn, billId));
        const double balance = std::max(
            0.0, Money::roundPaise(SaleBillReturnProjection::payableTotal(txn, billId, grandTotal) - received));
        // Both money columns get the full total, uncovered part included. A later call then finds
        // 900 - 700 = 200 uncovered again, so repeated applications do not lose or double it.
        // There is no unpaid status to choose, since some money has just been applied.
        txn.update(QStringLiteral("bills"),
                   {{QStringLiteral("advance_paid"), received},
                    {QStringLiteral("received_amount"), received},
                    {QStringLiteral("balance_amount"), balance},
                    {QStringLiteral("payment_status"),
                     balance > Money::kTolerance ? QStringLiteral("PARTIAL") : QStringLiteral("PAID")}},
                   QStringLiteral("id = ?"), {billId});

        // Dated now, unlike the moved receipt rows, which keep their own payment dates. No payment
        // mode is set, as no new money comes in.
        PaymentSettlementStore::Settlement audit;
        audit.branch = RowValue::text(*bill, QStringLiteral("branch"), kHeadOffice);
        audit.financialYear = RowValue::text(*bill, QStringLiteral("financial_year"));
        audit.notes = QStringLiteral("Customer Advance adjusted to active Invoice.");
        audit.partyId = customerId;
        audit.amount = toApply;
        audit.partyType = QStringLiteral("CUSTOMER");
        audit.settlementDate = Timestamp::now();
        audit.settlementType = QStringLiteral("CUSTOMER_ADVANCE_APPLIED");
        audit.sourceId = billId;
        audit.sourceNumber = billNumber;
        audit.sourceType = QStringLiteral("CUSTOMER_ADVANCE");
        audit.relatedDocumentId = billId;
        PaymentSettlementStore::recordPaymentSettlement(txn, audit);
        // Can be less than the amount asked for, so callers should go by this figure.
        return toApply;
    }));
    if (m_announcer)
        m_announcer->customerAccountChanged(customerId);
    return applied;
}

} // namespace erp
