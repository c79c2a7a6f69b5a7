/*
 * Records and cancels loan payments and keeps the loan's status and next EMI date in step with
 * them. The outstanding principal is not read from a stored balance but worked out each time from
 * the loan row and its active payments. Adding and cancelling each run in one transaction that
 * changes the payment first and the loan after it, the loan through OfflineSyncStore. Cancelling
 * keeps the payment row and only marks it, which takes it out of the sums. The remaining methods
 * read payments for display and reports.
 */
#include "database/loans/loan_payment_store.h"

#include "database/sqlite/statement.h"
#include "database/sync/offline_sync_store.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/month_shift.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

// These texts are stored in payment_type and compared with the upper-cased type. The SQL in
// cancelLoanPayment spells out the EMI text itself, so the two must stay the same.
const QString kEmi = QStringLiteral("EMI PAYMENT");
const QString kPart = QStringLiteral("PART PAYMENT");
const QString kFull = QStringLiteral("FULL SETTLEMENT");

// total_principal - opening_principal_paid - active payments' principal.
double outstandingOf(const SqlReader &reader, const QVariantMap &loan)
{
    // COALESCE turns the sum of no payments into 0. A loan of 100000 with 20000 paid before it was
    // entered and 30000 in active payments leaves 50000. Given a transaction as the reader, the
    // sum includes that transaction's own changes, which cancelLoanPayment relies on.
    const double paid = reader
                            .scalar(QStringLiteral("SELECT COALESCE(SUM(principal_amount), 0) FROM loan_payments "
                                                   "WHERE loan_id = ? AND UPPER(payment_status) = 'ACTIVE'"),
                                    {loan.value(QStringLiteral("id"))})
                            .toDouble();
    return RowValue::real(loan, QStringLiteral("total_principal")) -
           RowValue::real(loan, QStringLiteral("opening_principal_paid")) - paid;
}

// A remainder within the tolerance counts as paid off, so rounding in the sums can't keep a
// settled loan active. A negative remainder closes the loan too.
QString closingStatus(double outstanding)
{
    return outstanding > Money::kTolerance ? QStringLiteral("ACTIVE") : QStringLiteral("CLOSED");
}

} // namespace

// Used in both directions: one month forward when an EMI is recorded, one month back when the
// latest EMI is cancelled.
QDate LoanPaymentStore::shiftLoanEmiMonth(const QDate &date, int months)
{
    return MonthShift::shift(date, months);
}

QString LoanPaymentStore::loanDateOnly(const QDate &date)
{
    return MonthShift::dateOnly(date);
}

// Cancelled payments are included; the id settles the order of payments made on the same day.
Rows LoanPaymentStore::getLoanPayments(qint64 loanId) const
{
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM loan_payments WHERE loan_id = ? ORDER BY payment_date DESC, id DESC"), {loanId});
}

QList<LoanReport::Payment> LoanPaymentStore::getLoanReportPayments() const
{
    QList<LoanReport::Payment> payments;
    // The join leaves out payments whose loan row no longer exists.
    Statement rows(m_database,
                   QStringLiteral("SELECT lp.loan_id, lp.payment_date, lp.payment_type, lp.principal_amount, "
                                  "lp.interest_amount, lp.total_amount FROM loan_payments lp "
                                  "JOIN loans l ON l.id = lp.loan_id WHERE UPPER(lp.payment_status) = 'ACTIVE'"));
    while (rows.next()) {
        // A disbursement is money paid out to the borrower's side of the loan, not a repayment, so
        // it is kept out of the report whatever its case or surrounding spaces.
        const QString type = rows.text(2);
        if (type.trimmed().toUpper() == QStringLiteral("LOAN DISBURSEMENT"))
            continue;
        const auto amount = [&rows](int column) { return Lenient::toDouble(rows.value(column)); };
        payments.append(
            LoanReport::paymentOf(Lenient::toInt(rows.value(0)), rows.text(1), type, amount(3), amount(4), amount(5)));
    }
    return payments;
}

qint64 LoanPaymentStore::addLoanPayment(qint64 loanId, const QString &paymentDate, const QString &paymentType,
                                        double principal, double interest, const QString &paymentMode,
                                        const QString &referenceNumber, const QString &notes)
{
    const QString type = paymentType.trimmed().toUpper();
    // Compared after trimming and upper-casing, so " emi payment " is accepted and stored as EMI
    // PAYMENT.
    if (type != kEmi && type != kPart && type != kFull)
        throw StateError(QStringLiteral("Select a valid Loan Payment Type."));
    // isfinite is needed because NaN would pass a plain test for a negative amount.
    if (!std::isfinite(principal) || principal < 0)
        throw StateError(QStringLiteral("Enter a valid Principal amount."));
    if (!std::isfinite(interest) || interest < 0)
        throw StateError(QStringLiteral("Enter a valid Interest amount."));
    if (!InputBounds::isWithinAmountLimit(principal))
        throw StateError(InputBounds::amountLimitSentence(QStringLiteral("Principal amount")));
    if (!InputBounds::isWithinAmountLimit(interest))
        throw StateError(InputBounds::amountLimitSentence(QStringLiteral("Interest amount")));
    // Either part may be zero but not both: interest of 500 with no principal is a valid payment,
    // and it leaves the outstanding principal as it was.
    const double total = principal + interest;
    if (!(total > 0))
        throw StateError(QStringLiteral("Payment amount must be greater than zero."));
    if (paymentMode.trimmed().isEmpty())
        throw StateError(QStringLiteral("Select a Payment Mode."));
    // The parsed date serves as the check and as the fallback for the next EMI date; the row
    // stores the text as it was given.
    const std::optional<QDate> paidOn = InputBounds::dateOf(paymentDate);
    if (!paidOn)
        throw StateError(QStringLiteral("Enter a valid Payment Date."));

    // The loan is read and judged in the same transaction that writes the payment, and every check
    // stands before the first write, so a refused payment has changed nothing.
    return m_database.transaction([&](Transaction &txn) -> qint64 {
        const std::optional<QVariantMap> loan =
            RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM loans WHERE id = ?"), {loanId}));
        if (!loan)
            throw StateError(QStringLiteral("Loan record was not found."));
        if (RowValue::text(*loan, QStringLiteral("loan_status")).toUpper() != QStringLiteral("ACTIVE"))
            throw StateError(QStringLiteral("Only an active loan can receive a payment."));
        // A loan paid beyond its principal counts as having nothing outstanding, not a negative
        // amount.
        const double outstanding = std::max(0.0, outstandingOf(txn, *loan));
        if (outstanding <= Money::kTolerance)
            throw StateError(QStringLiteral("This loan has no outstanding principal."));
        // The tolerance lets a rounded figure settle the loan even when it lies a trace above the
        // computed remainder.
        if (principal > outstanding + Money::kTolerance)
            throw StateError(QStringLiteral("Principal payment cannot exceed outstanding principal."));
        // Principal above the remainder is already refused, so this mainly stops a settlement that
        // pays too little.
        if (type == kFull && std::fabs(principal - outstanding) > Money::kTolerance)
            throw StateError(QStringLiteral("Full Settlement principal must equal the outstanding principal."));
        // Either figure is enough for an EMI plan: no tenure but an EMI of 5000 is accepted, while
        // no tenure and no EMI amount is refused.
        if (type == kEmi && RowValue::integer(*loan, QStringLiteral("tenure_months")) < 1 &&
            RowValue::real(*loan, QStringLiteral("emi_amount")) <= 0)
            throw StateError(QStringLiteral("EMI Payment is not available because this loan has no EMI plan."));

        const QString now = Timestamp::now();
        const qint64 paymentId = txn.insert(QStringLiteral("loan_payments"),
                                            {{QStringLiteral("loan_id"), loanId},
                                             {QStringLiteral("payment_date"), paymentDate},
                                             {QStringLiteral("payment_type"), type},
                                             {QStringLiteral("principal_amount"), principal},
                                             {QStringLiteral("interest_amount"), interest},
                                             {QStringLiteral("total_amount"), total},
                                             {QStringLiteral("payment_mode"), paymentMode.trimmed()},
                                             {QStringLiteral("reference_number"), referenceNumber.trimmed()},
                                             {QStringLiteral("notes"), notes.trimmed()},
                                             {QStringLiteral("payment_status"), QStringLiteral("ACTIVE")},
                                             {QStringLiteral("created_at"), now}});

        // `outstanding` was summed before the insert, so the new principal is taken off here. With
        // 50000 outstanding, a payment of 50000 leaves 0 and closes the loan, and one of 20000
        // leaves it active.
        QVariantMap changes{{QStringLiteral("loan_status"), closingStatus(outstanding - principal)},
                            {QStringLiteral("updated_at"), now}};
        if (type == kEmi) {
            // The due date moves on from the planned date, not from the day of payment: an EMI due
            // on 10 May and paid on 14 May makes 10 June the next one. Only a loan without a
            // readable next date counts from the payment date.
            const QDate base =
                IsoDate::parseDate(RowValue::trimmedText(*loan, QStringLiteral("next_emi_date"))).value_or(*paidOn);
            changes.insert(QStringLiteral("next_emi_date"), loanDateOnly(shiftLoanEmiMonth(base, 1)));
        }
        OfflineSyncStore::updateLoanAfterPayment(txn, loanId, changes);
        return paymentId;
    });
}

// Returns the number of payment rows changed; 0 means the payment was not active and the loan was
// left alone.
int LoanPaymentStore::cancelLoanPayment(qint64 paymentId)
{
    return m_database.transaction([&](Transaction &txn) -> int {
        const std::optional<QVariantMap> payment =
            RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM loan_payments WHERE id = ?"), {paymentId}));
        if (!payment)
            throw StateError(QStringLiteral("Loan payment was not found."));
        if (RowValue::text(*payment, QStringLiteral("payment_status")).toUpper() == QStringLiteral("CANCELLED"))
            return 0;
        const QString now = Timestamp::now();
        // The condition tests the status again, so a payment that is neither active nor cancelled
        // isn't touched either and ends in the return of 0 below.
        const int changed =
            txn.update(QStringLiteral("loan_payments"),
                       {{QStringLiteral("payment_status"), QStringLiteral("CANCELLED")},
                        {QStringLiteral("cancelled_at"), now},
                        {QStringLiteral("cancellation_reason"), QStringLiteral("Cancelled from Loan Management")}},
                       QStringLiteral("id = ? AND UPPER(payment_status) = ?"), {paymentId, QStringLiteral("ACTIVE")});
        if (changed == 0)
            return 0;

        const qint64 loanId = RowValue::integer(*payment, QStringLiteral("loan_id"));
        const std::optional<QVariantMap> loan =
            RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM loans WHERE id = ?"), {loanId}));
        // With no loan row left to adjust, the payment still stays cancelled.
        if (!loan)
            return changed;
        // Summed after the update above, so the cancelled payment no longer counts. Cancelling the
        // 50000 that closed a loan brings 50000 back as outstanding and makes the loan active
        // again.
        QVariantMap changes{{QStringLiteral("loan_status"), closingStatus(outstandingOf(txn, *loan))},
                            {QStringLiteral("updated_at"), now}};
        if (RowValue::trimmedText(*payment, QStringLiteral("payment_type")).toUpper() == kEmi) {
            const QString paidOn = RowValue::trimmedText(*payment, QStringLiteral("payment_date"));
            // Looks for an active EMI after this one, by date and then by id: of payments 12 and
            // 15 on the same day, 15 is the later. The dates are compared as text, which for ISO
            // dates is calendar order.
            const bool laterEmi =
                txn.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM loan_payments WHERE loan_id = ? "
                                          "AND UPPER(payment_status) = 'ACTIVE' "
                                          "AND UPPER(TRIM(payment_type)) = 'EMI PAYMENT' "
                                          "AND (payment_date > ? OR (payment_date = ? AND id > ?)))"),
                           {loanId, paidOn, paidOn, paymentId})
                    .toBool();
            // Only cancelling the latest EMI moves the due date back, from 10 June to 10 May for
            // example. With a later one still active, the date stays where that payment left it.
            if (!laterEmi) {
                // Without a readable next date the cancelled payment's own date becomes the due
                // date; when neither can be read, the column is left out of the changes and keeps
                // its value.
                if (const std::optional<QDate> next =
                        IsoDate::parseDate(RowValue::trimmedText(*loan, QStringLiteral("next_emi_date"))))
                    changes.insert(QStringLiteral("next_emi_date"), loanDateOnly(shiftLoanEmiMonth(*next, -1)));
                else if (const std::optional<QDate> paid = IsoDate::parseDate(paidOn))
                    changes.insert(QStringLiteral("next_emi_date"), loanDateOnly(*paid));
            }
        }
        OfflineSyncStore::updateLoanAfterPayment(txn, loanId, changes);
        return changed;
    });
}

} // namespace erp
