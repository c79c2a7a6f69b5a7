// Job card advance receipts of CustomerDocumentStore.

#include "database/sales/customer_document_store.h"

#include "database/accounts/money_ledger.h"

#include "database/sqlite/database.h"
#include "models/sales/document_number_rules.h"
#include "utils/erp_error.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

// Keeps the advance money of a job card as rows of customer_payments and moves it onto an invoice.
// An unapplied advance is known by its customer, an empty bill_id, the job card reference and the
// start of its note. syncJobCardAdvance writes rows of that shape; applyJobCardAdvanceToBill finds
// them by the same condition and fills in bill_id, which takes them out of reach of both. The
// repair feeds older cards through syncJobCardAdvance. Everything runs inside one transaction, so
// receipts and bill totals change together.
const QString kPayments = QStringLiteral("customer_payments");
// This text is part of the lookup as well as a label: with a changed wording, receipts already
// stored would no longer be found as advances.
const QString kAdvanceNote = QStringLiteral("Service Job Card Advance");
// The placeholders take customer id, reference and note pattern in that order. The pattern ends in
// "%" so that notes with a payment reference behind the fixed text match too.
const QString kUnapplied =
    QStringLiteral("customer_id = ? AND bill_id IS NULL AND reference_number = ? AND notes LIKE ?");
// Key of the marker row that stops the repair from running twice; under another name the repair
// would run again on files already done.
const QString kRepairName = QStringLiteral("ostrel_job_advance_receipts_v1");

QString reference(const QString &jobCardNumber)
{
    return QStringLiteral("Job Card ") + jobCardNumber;
}

// Sums every receipt linked to the bill, advance or not, and gives 0 when there is none. The sum
// is in floating point, so callers round what they derive from it.
double receiptsOfBill(const SqlReader &db, qint64 billId)
{
    return Lenient::toDouble(db.scalar(
        QStringLiteral("SELECT COALESCE(SUM(amount), 0) AS total FROM customer_payments WHERE bill_id = ?"), {billId}));
}

} // namespace

// Sets the receipt to the amount given and does not add to it: an advance edited from 500 to 800
// leaves one receipt of 800. The oldest matching row is updated, further ones are deleted, and a
// row is inserted when none exists.
void CustomerDocumentStore::syncJobCardAdvance(Transaction &txn, const QString &branch, qint64 customerId,
                                               const QString &jobCardNumber, const QString &paymentDate,
                                               const QString &paymentMode, double amount,
                                               const QString &paymentReference)
{
    const QString ref = reference(jobCardNumber);
    const QVariantList args{customerId, ref, kAdvanceNote + QLatin1Char('%')};
    // Written as a negated comparison so that a NaN, which compares false with everything, also
    // takes this branch.
    if (!(amount > Money::kTolerance)) {
        txn.remove(kPayments, kUnapplied, args);
        return;
    }
    const Rows existing = txn.rawQuery(QStringLiteral("SELECT id, branch, payment_date FROM customer_payments WHERE ") +
                                           kUnapplied + QStringLiteral(" ORDER BY id ASC"),
                                       args);
    const QString trimmedBranch = branch.trimmed();
    const QString mode = paymentMode.trimmed();
    // With the reference "42" the note reads "Service Job Card Advance • Ref: 42". The fixed text
    // has to stay in front, or the next save would not find the receipt and would add a second
    // one.
    const QString note = paymentReference.trimmed().isEmpty()
                             ? kAdvanceNote
                             : kAdvanceNote + QStringLiteral(" \u2022 Ref: ") + paymentReference.trimmed();
    QVariantMap values{{QStringLiteral("customer_id"), customerId},
                       {QStringLiteral("bill_id"), QVariant()},
                       {QStringLiteral("branch"), trimmedBranch.isEmpty() ? kDefaultBranch : trimmedBranch},
                       {QStringLiteral("amount"), amount},
                       {QStringLiteral("payment_mode"), mode.isEmpty() ? QStringLiteral("Cash") : mode},
                       {QStringLiteral("reference_number"), ref},
                       {QStringLiteral("notes"), note}};

    if (!existing.isEmpty()) {
        const Row &first = existing.first();
        // A branch already on the receipt is kept; the caller's branch fills in a blank one.
        if (!RowValue::text(first, QStringLiteral("branch")).isEmpty())
            values.remove(QStringLiteral("branch"));
        // An update leaves receipt_number and payment_date alone, so the financial year is taken
        // from the stored date. Using the date of the edit could put an old receipt into a later
        // year.
        values.insert(QStringLiteral("financial_year"),
                      DocumentNumberRules::financialYearFor(RowValue::isPresent(first, QStringLiteral("payment_date"))
                                                                ? first.value(QStringLiteral("payment_date"))
                                                                : QVariant(paymentDate)));
        const qint64 keep = RowValue::integer(first, QStringLiteral("id"));
        txn.update(kPayments, values, QStringLiteral("id = ?"), {keep});
        // The first row now carries the whole advance, so leaving the others would count the money
        // more than once.
        for (qsizetype i = 1; i < existing.size(); ++i)
            txn.remove(kPayments, QStringLiteral("id = ?"), {existing.at(i).value(QStringLiteral("id"))});
        return;
    }
    // The number is read from the receipts in the table and reserved nowhere, so no other receipt
    // may be inserted between this call and the insert below.
    values.insert(QStringLiteral("receipt_number"), nextPaymentReceiptNumber(txn));
    values.insert(QStringLiteral("payment_date"), paymentDate);
    values.insert(QStringLiteral("financial_year"), DocumentNumberRules::financialYearFor(QVariant(paymentDate)));
    txn.insert(kPayments, values, ConflictAlgorithm::Abort);
}

// With receipts of 400 and 700, an amount of 1000 and 900 due, 900 is applied: the first receipt
// moves whole, the second is split into 500 on the bill and 200 still held.
double CustomerDocumentStore::applyJobCardAdvanceToBill(Transaction &txn, qint64 billId, qint64 customerId,
                                                        const QString &jobCardNumber, double amount)
{
    // Nothing to apply is an ordinary case and answers 0, whereas an invoice that cannot take the
    // advance throws.
    if (customerId <= 0 || billId <= 0 || !(amount > Money::kTolerance))
        return 0.0;
    const QString ref = reference(jobCardNumber.trimmed());
    const std::optional<Row> bill = RowValue::first(txn.rawQuery(
        QStringLiteral("SELECT id, customer_id, bill_status, grand_total, bill_number FROM bills WHERE id = ? LIMIT 1"),
        {billId}));
    if (!bill)
        throw StateError(QStringLiteral("Invoice not found."));
    // The receipts are chosen by customerId, so without this check one customer's advance could
    // pay another's invoice.
    if (RowValue::integer(*bill, QStringLiteral("customer_id")) != customerId)
        throw StateError(QStringLiteral("This invoice belongs to a different customer."));
    if (RowValue::trimmedText(*bill, QStringLiteral("bill_status")).toUpper() == QLatin1String("CANCELLED"))
        throw StateError(QStringLiteral("Cancelled invoices cannot use Job Card Advance."));

    const Rows receipts = txn.rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE ") + kUnapplied +
                                           QStringLiteral(" ORDER BY payment_date ASC, id ASC"),
                                       {customerId, ref, kAdvanceNote + QLatin1Char('%')});
    // Sums in paise, so that many small receipts add up exactly.
    qint64 heldPaise = 0;
    for (const Row &receipt : receipts)
        heldPaise += Money::toPaise(RowValue::real(receipt, QStringLiteral("amount")));
    const double held = Money::fromPaise(heldPaise);
    if (!(held > Money::kTolerance))
        return 0.0;

    const double grandTotal = RowValue::real(*bill, QStringLiteral("grand_total"));
    // The due comes from the receipts themselves, not from the stored balance_amount. An overpaid
    // bill counts as 0 due.
    const double open = std::max(0.0, Money::roundPaise(grandTotal - receiptsOfBill(txn, billId)));
    const double toApply = std::min({amount, held, open});
    if (!(toApply > Money::kTolerance))
        return 0.0;

    const QString billNumber = RowValue::text(*bill, QStringLiteral("bill_number"));
    const QString applied = QStringLiteral(" | Applied to Invoice ") + billNumber + QLatin1Char('.');
    double remaining = toApply;
    for (const Row &receipt : receipts) {
        if (!(remaining > Money::kTolerance))
            break;
        const qint64 id = RowValue::integer(receipt, QStringLiteral("id"));
        const double receiptAmount = RowValue::real(receipt, QStringLiteral("amount"));
        if (id <= 0 || !(receiptAmount > Money::kTolerance))
            continue;
        const double part = std::min(remaining, receiptAmount);
        const double left = Money::roundPaise(receiptAmount - part);
        // On a split the old row keeps its receipt number and the remainder, still unapplied,
        // while the applied part becomes a new row with the old date, branch and financial year.
        // Each number is asked for after the previous insert, so two splits cannot share one.
        if (std::fabs(left) > Money::kTolerance) {
            txn.update(kPayments, {{QStringLiteral("amount"), left}}, QStringLiteral("id = ?"), {id});
            txn.insert(kPayments,
                       {{QStringLiteral("receipt_number"), nextPaymentReceiptNumber(txn)},
                        {QStringLiteral("customer_id"), customerId},
                        {QStringLiteral("bill_id"), billId},
                        {QStringLiteral("payment_date"), receipt.value(QStringLiteral("payment_date"))},
                        {QStringLiteral("branch"), receipt.value(QStringLiteral("branch"))},
                        {QStringLiteral("financial_year"), receipt.value(QStringLiteral("financial_year"))},
                        {QStringLiteral("payment_mode"), receipt.value(QStringLiteral("payment_mode"))},
                        {QStringLiteral("amount"), Money::roundPaise(part)},
                        {QStringLiteral("reference_number"), ref},
                        {QStringLiteral("notes"), kAdvanceNote + applied}},
                       ConflictAlgorithm::Abort);
        } else {
            // A receipt used up in full is linked as it stands, keeping its number and date. The
            // invoice text goes behind the existing note, so a payment reference in it survives.
            txn.update(
                kPayments,
                {{QStringLiteral("bill_id"), billId},
                 {QStringLiteral("reference_number"), ref},
                 {QStringLiteral("notes"), RowValue::text(receipt, QStringLiteral("notes"), kAdvanceNote) + applied}},
                QStringLiteral("id = ?"), {id});
        }
        remaining = Money::roundPaise(remaining - part);
    }

    // Read again after the moves, so earlier receipts count too. With a total of 1000, 100
    // received before and 500 moved now, paid is 600, the balance 400 and the status PARTIAL.
    const double paid = Money::roundPaise(receiptsOfBill(txn, billId));
    const double balance = std::max(0.0, Money::roundPaise(grandTotal - paid));
    const QString status = !(balance > Money::kTolerance) ? QStringLiteral("PAID")
                           : paid > Money::kTolerance     ? QStringLiteral("PARTIAL")
                                                          : QStringLiteral("DUE");
    txn.update(QStringLiteral("bills"),
               {{QStringLiteral("advance_paid"), paid},
                {QStringLiteral("received_amount"), paid},
                {QStringLiteral("balance_amount"), balance},
                {QStringLiteral("payment_status"), status}},
               QStringLiteral("id = ?"), {billId});
    // Receipts skipped in the loop leave part of toApply in remaining, so the answer is what was
    // really moved.
    return Money::roundPaise(toApply - remaining);
}

// Immediate mode takes SQLite's write lock at the start, so two connections cannot both find the
// marker missing and both run the repair.
int CustomerDocumentStore::repairLegacyJobAdvances(Database &database)
{
    return database.transaction([](Transaction &txn) { return repairLegacyJobAdvances(txn); },
                                Database::TransactionMode::Immediate);
}

int CustomerDocumentStore::repairLegacyJobAdvances(Transaction &caller)
{
    return MoneyLedger::settledAfter([](Transaction &txn) {
        if (!txn.rawQuery(QStringLiteral("SELECT 1 FROM brivane_data_repairs WHERE name = ?"), {kRepairName}).isEmpty())
            return 0;
        // A card is left out as soon as its status, invoice status, invoice number or a linked
        // bill shows that it was closed or invoiced, since its advance may already be settled
        // there.
        const Rows cards = txn.rawQuery(
            QStringLiteral("SELECT j.* FROM service_job_cards j JOIN customers c ON c.id = j.customer_id "
                           "WHERE j.advance_amount > 0.01 "
                           "AND UPPER(COALESCE(j.job_status, '')) NOT IN ('CANCELLED', 'INVOICED') "
                           "AND UPPER(COALESCE(j.invoice_status, '')) != 'INVOICED' "
                           "AND TRIM(COALESCE(j.invoice_number, '')) = '' "
                           "AND NOT EXISTS (SELECT 1 FROM bills b WHERE b.service_job_card_id = j.id) ORDER BY j.id"));
        int count = 0;
        for (const Row &card : cards) {
            const QString number = RowValue::text(card, QStringLiteral("job_card_number"));
            const qint64 customerId = RowValue::integer(card, QStringLiteral("customer_id"));
            // Wider than kUnapplied on purpose: a receipt already moved to a bill also counts,
            // otherwise the same advance would be recorded twice.
            if (!txn.rawQuery(QStringLiteral("SELECT 1 FROM customer_payments WHERE customer_id = ? "
                                             "AND reference_number = ? LIMIT 1"),
                              {customerId, reference(number)})
                     .isEmpty())
                continue;
            const QString created = RowValue::text(card, QStringLiteral("created_at"));
            // The creation time becomes the receipt's payment date and decides its financial year,
            // so a card without a readable one gets no receipt and is not counted.
            if (!IsoDate::parseDateTime(created))
                continue;
            syncJobCardAdvance(txn, RowValue::text(card, QStringLiteral("branch"), kDefaultBranch), customerId, number,
                               created,
                               RowValue::text(card, QStringLiteral("advance_payment_mode"), QStringLiteral("Cash")),
                               RowValue::real(card, QStringLiteral("advance_amount")),
                               RowValue::text(card, QStringLiteral("advance_payment_reference")));
            ++count;
        }
        // Written even when no card needed a receipt, so later runs stop at the first query. A
        // failure before the commit undoes the marker with the receipts, and the repair starts
        // afresh.
        txn.insert(QStringLiteral("brivane_data_repairs"),
                   {{QStringLiteral("name"), kRepairName}, {QStringLiteral("completed_at"), Timestamp::now()}});
        return count;
    })(caller);
}

} // namespace erp
