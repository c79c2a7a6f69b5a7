/*
 * Keeps the loans table: lists loans with figures worked out from their payments, checks and saves
 * a loan's form, and deletes loans without payments. A save runs in one direction: the form's map
 * becomes a LoanEntry, the entry passes the field checks, loanRow turns it into columns, and
 * saveLoan inserts or updates them. Checks that need only the form run before the transaction
 * opens, while those that read loans or loan_payments run inside it. Paid and outstanding amounts
 * are not stored here but computed on each read, so a cancelled payment drops out of them by its
 * status alone.
 */
#include "database/loans/loan_store.h"

#include "database/accounts/money_ledger.h"

#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <cmath>

namespace erp {

namespace {

const QString kLoans = QStringLiteral("loans");
// A yearly rate; anything above it is a slip of the keyboard.
constexpr double kMaximumInterestPercent = 100.0;

// The finite test matters because NaN compares false with everything: a check written as "value <
// 0" would let it through.
bool finiteAtLeastZero(double value)
{
    return std::isfinite(value) && value >= 0;
}

} // namespace

Rows LoanStore::getLoans() const
{
    // Payments are summed per loan before the join, so a loan stays one row however many payments
    // it has, and COALESCE gives 0 to a loan with none. With a total of 100000, 20000 paid at
    // opening and active payments of 30000, principal_paid is 50000 and outstanding_principal
    // 50000. The two-argument MAX is SQLite's scalar form and stops the remainders at 0. A tenure
    // of 0 answers 0 remaining EMIs.
    return m_database.rawQuery(QStringLiteral(
        "SELECT l.*, COALESCE(p.principal, 0) AS paid_after_opening, "
        "l.opening_principal_paid + COALESCE(p.principal, 0) AS principal_paid, "
        "MAX(l.total_principal - l.opening_principal_paid - COALESCE(p.principal, 0), 0) AS outstanding_principal, "
        "l.opening_paid_emi_count + COALESCE(p.emis, 0) AS paid_emi_count, "
        "CASE WHEN l.tenure_months <= 0 THEN 0 "
        "ELSE MAX(l.tenure_months - l.opening_paid_emi_count - COALESCE(p.emis, 0), 0) END AS remaining_emi_count, "
        "COALESCE(p.interest, 0) AS total_interest_paid "
        "FROM loans l LEFT JOIN (SELECT lp.loan_id, SUM(lp.principal_amount) AS principal, "
        "SUM(lp.interest_amount) AS interest, "
        "SUM(CASE WHEN UPPER(lp.payment_type) = 'EMI PAYMENT' THEN 1 ELSE 0 END) AS emis "
        "FROM loan_payments lp WHERE UPPER(lp.payment_status) = 'ACTIVE' GROUP BY lp.loan_id) p "
        "ON p.loan_id = l.id "
        "ORDER BY CASE WHEN UPPER(l.loan_status) = 'ACTIVE' THEN 0 ELSE 1 END, l.loan_date DESC, l.id DESC"));
}

Rows LoanStore::getLoanBranches() const
{
    Rows branches = m_database.rawQuery(QStringLiteral("SELECT branch_name FROM company_branches WHERE is_active = 1 "
                                                       "ORDER BY is_head_office DESC, branch_name COLLATE NOCASE"));
    // The fallback exists only in the answer; no branch row is written, so a loan may carry a
    // branch name that company_branches does not hold.
    if (branches.isEmpty())
        branches.append({{QStringLiteral("branch_name"), QStringLiteral("Head Office")}});
    return branches;
}

namespace {

// A loan as its form gives it.
struct LoanEntry {
    QString name;
    QString lender;
    QString branch;
    QString loanDate;
    QString accountNumber;
    double total = 0.0;
    double openingPaid = 0.0;
    double rate = 0.0;
    double emi = 0.0;
    // EMIs paid outside loan_payments. Wherever paid EMIs are counted, this is added to the active
    // EMI payments, so the two must not cover the same instalment.
    qint64 openingEmis = 0;
    qint64 tenure = 0;
    // May be empty; loanRow then stores NULL instead of an empty text.
    QString nextEmi;
    // EXISTING, or NEW_RECEIVED with the amount received and where.
    QString disbursementType;
    double disbursement = 0.0;
    QString disbursementMode;
};

// Only trims and converts, without refusing anything; requireValidLoan must see the entry before
// it is stored.
LoanEntry loanEntryOf(const QVariantMap &values)
{
    LoanEntry loan;
    loan.name = RowValue::trimmedText(values, QStringLiteral("loan_name"));
    loan.lender = RowValue::trimmedText(values, QStringLiteral("lender_name"));
    loan.branch = RowValue::trimmedText(values, QStringLiteral("branch"));
    loan.loanDate = RowValue::trimmedText(values, QStringLiteral("loan_date"));
    loan.accountNumber = RowValue::trimmedText(values, QStringLiteral("account_number"));
    loan.total = InputBounds::realOf(values, QStringLiteral("total_principal"));
    loan.openingPaid = InputBounds::realOf(values, QStringLiteral("opening_principal_paid"));
    loan.rate = InputBounds::realOf(values, QStringLiteral("interest_rate"));
    loan.emi = InputBounds::realOf(values, QStringLiteral("emi_amount"));
    loan.openingEmis = RowValue::integer(values, QStringLiteral("opening_paid_emi_count"));
    loan.tenure = RowValue::integer(values, QStringLiteral("tenure_months"));
    loan.nextEmi = RowValue::trimmedText(values, QStringLiteral("next_emi_date"));
    loan.disbursementType = RowValue::trimmedText(values, QStringLiteral("disbursement_type")).toUpper();
    // Any other text, an empty one included, becomes EXISTING. requireValidDisbursement then skips
    // the loan, though its disbursement amount and mode are still stored as given.
    if (loan.disbursementType != QStringLiteral("NEW_RECEIVED"))
        loan.disbursementType = QStringLiteral("EXISTING");
    loan.disbursement = InputBounds::realOf(values, QStringLiteral("disbursement_amount"));
    loan.disbursementMode = RowValue::trimmedText(values, QStringLiteral("disbursement_mode"));
    return loan;
}

// The form's own checks, in the order its fields are read.
void requireValidLoan(const LoanEntry &loan)
{
    if (loan.name.isEmpty() || loan.lender.isEmpty() || loan.branch.isEmpty() || loan.loanDate.isEmpty())
        throw StateError(QStringLiteral("Loan Name, Lender Name, Branch and Loan Date are required."));
    if (!std::isfinite(loan.total) || loan.total <= 0)
        throw StateError(QStringLiteral("Total Loan Amount must be greater than zero."));
    if (!InputBounds::isWithinAmountLimit(loan.total))
        throw StateError(InputBounds::amountLimitSentence(QStringLiteral("Total Loan Amount")));
    // Equal to the total is allowed: such a loan is entered as fully repaid, with nothing
    // outstanding.
    if (!finiteAtLeastZero(loan.openingPaid) || loan.openingPaid > loan.total)
        throw StateError(QStringLiteral("Enter a valid Already Paid amount."));
    if (!finiteAtLeastZero(loan.rate) || loan.rate > kMaximumInterestPercent)
        throw StateError(QStringLiteral("Enter a valid Interest percentage."));
    if (loan.tenure < 0)
        throw StateError(QStringLiteral("Enter a valid Loan Tenure."));
    if (loan.tenure > InputBounds::kMaximumTenureMonths)
        throw StateError(QStringLiteral("Loan Tenure cannot be more than 1,200 months."));
    if (loan.openingEmis < 0)
        throw StateError(QStringLiteral("Already Paid EMI Count cannot be negative."));
    // A tenure of 0 means none was given, so there is nothing to hold the paid count against. With
    // a tenure of 12, the next check accepts 12 paid EMIs and refuses 13.
    if (loan.tenure == 0 && loan.openingEmis >= 1)
        throw StateError(QStringLiteral("Enter Total EMI Tenure before entering Already Paid EMI Count."));
    if (loan.tenure > 0 && loan.tenure < loan.openingEmis)
        throw StateError(QStringLiteral("Already Paid EMI Count cannot exceed Total EMI Tenure."));
    if (!finiteAtLeastZero(loan.emi))
        throw StateError(QStringLiteral("Enter a valid EMI amount."));
    if (!InputBounds::isWithinAmountLimit(loan.emi))
        throw StateError(InputBounds::amountLimitSentence(QStringLiteral("EMI amount")));
    // The parsed date only serves as a test; the row keeps the trimmed text, which is also what
    // getLoans sorts by.
    if (!InputBounds::dateOf(loan.loanDate))
        throw StateError(QStringLiteral("Enter a valid Loan Date."));
    if (!loan.nextEmi.isEmpty() && !InputBounds::dateOf(loan.nextEmi))
        throw StateError(QStringLiteral("Enter a valid Next EMI Date."));
}

// A new loan's received amount, within its total, and where it went.
void requireValidDisbursement(const LoanEntry &loan)
{
    if (loan.disbursementType != QStringLiteral("NEW_RECEIVED"))
        return;
    if (!std::isfinite(loan.disbursement) || loan.disbursement <= 0)
        throw StateError(QStringLiteral("Received Loan Amount must be greater than zero."));
    // The tolerance keeps a rounding difference between two doubles from refusing a loan received
    // in full.
    if (loan.disbursement > loan.total + Money::kTolerance)
        throw StateError(QStringLiteral("Received Loan Amount cannot be greater than Total Loan Amount."));
    if (loan.disbursementMode.isEmpty())
        throw StateError(QStringLiteral("Select where the New Loan Amount was received."));
}

// Leaves out loan_status and created_at on purpose: the same map serves an update, which must not
// reopen a closed loan or change when it was created. saveLoan adds both for an insert. The
// interest type and notes come straight from the form's values, as no check depends on them.
QVariantMap loanRow(const LoanEntry &loan, const QVariantMap &values, const QString &now)
{
    return {
        {QStringLiteral("loan_name"), loan.name},
        {QStringLiteral("lender_name"), loan.lender},
        {QStringLiteral("account_number"), loan.accountNumber},
        {QStringLiteral("branch"), loan.branch},
        {QStringLiteral("loan_date"), loan.loanDate},
        {QStringLiteral("total_principal"), loan.total},
        {QStringLiteral("opening_principal_paid"), loan.openingPaid},
        {QStringLiteral("opening_paid_emi_count"), loan.openingEmis},
        {QStringLiteral("disbursement_type"), loan.disbursementType},
        {QStringLiteral("disbursement_amount"), loan.disbursement},
        {QStringLiteral("disbursement_mode"), loan.disbursementMode},
        {QStringLiteral("interest_rate"), loan.rate},
        {QStringLiteral("interest_type"), RowValue::trimmedText(values, QStringLiteral("interest_type"))},
        {QStringLiteral("tenure_months"), loan.tenure},
        {QStringLiteral("emi_amount"), loan.emi},
        {QStringLiteral("next_emi_date"), loan.nextEmi.isEmpty() ? QVariant() : QVariant(loan.nextEmi)},
        {QStringLiteral("notes"), RowValue::trimmedText(values, QStringLiteral("notes"))},
        {QStringLiteral("updated_at"), now},
    };
}

// An edited loan still holds the principal and EMIs its active payments
// paid.
void requireRoomForPayments(Transaction &txn, const LoanEntry &loan, qint64 loanId)
{
    // An aggregate without GROUP BY answers one row even when no payment matches, so first() has a
    // row to read, and COALESCE turns its NULL sums into 0.
    const QString sql = QStringLiteral("SELECT COALESCE(SUM(principal_amount), 0) AS principal, "
                                       "COALESCE(SUM(CASE WHEN UPPER(payment_type) = 'EMI PAYMENT' THEN 1 ELSE 0 "
                                       "END), 0) AS emis FROM loan_payments WHERE loan_id = ? "
                                       "AND UPPER(payment_status) = 'ACTIVE'");
    const QVariantMap paid = txn.rawQuery(sql, {loanId}).first();
    // With 20000 paid at opening and active payments of 30000, the total may be lowered to 50000
    // but not to 49000. Otherwise getLoans would show more principal paid than was borrowed.
    if (loan.openingPaid + RowValue::real(paid, QStringLiteral("principal")) > loan.total + Money::kTolerance)
        throw StateError(QStringLiteral("Total Loan Amount cannot be less than principal already paid."));
    if (loan.tenure > 0 && loan.tenure < loan.openingEmis + RowValue::integer(paid, QStringLiteral("emis")))
        throw StateError(QStringLiteral("Paid EMI Count cannot exceed Total EMI Tenure."));
}

} // namespace

// The field checks throw before a transaction is opened, so a rejected form touches nothing in the
// database.
qint64 LoanStore::saveLoan(const QVariantMap &values, std::optional<qint64> loanId)
{
    const LoanEntry loan = loanEntryOf(values);
    requireValidLoan(loan);
    const QString now = Timestamp::now();
    QVariantMap row = loanRow(loan, values, now);

    if (!loanId || *loanId < 1) {
        requireValidDisbursement(loan);
        row.insert(QStringLiteral("loan_status"), QStringLiteral("ACTIVE"));
        row.insert(QStringLiteral("created_at"), now);
        return m_database.transaction(
            MoneyLedger::settledAfter([&](Transaction &txn) { return txn.insert(kLoans, row); }));
    }

    // One transaction: a payment recorded meanwhile cannot slip past the
    // checks against the payments already made.
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) -> qint64 {
        // For an unknown id without payments the sums are 0 and this check passes, as
        // requireValidLoan already compared the opening figures; the existence test below then
        // reports the loan.
        requireRoomForPayments(txn, loan, *loanId);
        requireValidDisbursement(loan);
        // An update of a missing id would change 0 rows without an error, so the absence is turned
        // into one here.
        if (!txn.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM loans WHERE id = ?)"), {*loanId}).toBool())
            throw StateError(QStringLiteral("Loan record was not found."));
        return txn.update(kLoans, row, QStringLiteral("id = ?"), {*loanId});
    }));
}

int LoanStore::deleteLoan(qint64 loanId)
{
    // Both tests and the removal share one transaction, so no payment can be added between the
    // look at the history and the delete.
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) -> int {
        if (!txn.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM loans WHERE id = ?)"), {loanId}).toBool())
            throw StateError(QStringLiteral("Loan record was not found."));
        // The status is not looked at: a loan whose payments are all cancelled still has history
        // and stays.
        if (txn.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM loan_payments WHERE loan_id = ?)"), {loanId})
                .toBool())
            throw StateError(QStringLiteral("This loan has payment history and cannot be deleted. "
                                            "Keep the loan for Accounts and audit history."));
        return txn.remove(kLoans, QStringLiteral("id = ?"), {loanId});
    }));
}

} // namespace erp
