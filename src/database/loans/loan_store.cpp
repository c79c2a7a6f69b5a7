#include "database/loans/loan_store.h"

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

bool finiteAtLeastZero(double value)
{
    return std::isfinite(value) && value >= 0;
}

} // namespace

Rows LoanStore::getLoans() const
{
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
    if (branches.isEmpty())
        branches.append({{QStringLiteral("branch_name"), QStringLiteral("Head Office")}});
    return branches;
}

qint64 LoanStore::saveLoan(const QVariantMap &values, std::optional<qint64> loanId)
{
    const QString name = RowValue::trimmedText(values, QStringLiteral("loan_name"));
    const QString lender = RowValue::trimmedText(values, QStringLiteral("lender_name"));
    const QString branch = RowValue::trimmedText(values, QStringLiteral("branch"));
    const QString loanDate = RowValue::trimmedText(values, QStringLiteral("loan_date"));
    const QString accountNumber = RowValue::trimmedText(values, QStringLiteral("account_number"));
    const double total = InputBounds::realOf(values, QStringLiteral("total_principal"));
    const double openingPaid = InputBounds::realOf(values, QStringLiteral("opening_principal_paid"));
    const double rate = InputBounds::realOf(values, QStringLiteral("interest_rate"));
    const double emi = InputBounds::realOf(values, QStringLiteral("emi_amount"));
    const qint64 openingEmis = RowValue::integer(values, QStringLiteral("opening_paid_emi_count"));
    const qint64 tenure = RowValue::integer(values, QStringLiteral("tenure_months"));

    if (name.isEmpty() || lender.isEmpty() || branch.isEmpty() || loanDate.isEmpty())
        throw StateError(QStringLiteral("Loan Name, Lender Name, Branch and Loan Date are required."));
    if (!std::isfinite(total) || total <= 0)
        throw StateError(QStringLiteral("Total Loan Amount must be greater than zero."));
    if (!InputBounds::isWithinAmountLimit(total))
        throw StateError(InputBounds::amountLimitSentence(QStringLiteral("Total Loan Amount")));
    if (!finiteAtLeastZero(openingPaid) || openingPaid > total)
        throw StateError(QStringLiteral("Enter a valid Already Paid amount."));
    if (!finiteAtLeastZero(rate) || rate > kMaximumInterestPercent)
        throw StateError(QStringLiteral("Enter a valid Interest percentage."));
    if (tenure < 0)
        throw StateError(QStringLiteral("Enter a valid Loan Tenure."));
    if (tenure > InputBounds::kMaximumTenureMonths)
        throw StateError(QStringLiteral("Loan Tenure cannot be more than 1,200 months."));
    if (openingEmis < 0)
        throw StateError(QStringLiteral("Already Paid EMI Count cannot be negative."));
    if (tenure == 0 && openingEmis >= 1)
        throw StateError(QStringLiteral("Enter Total EMI Tenure before entering Already Paid EMI Count."));
    if (tenure > 0 && tenure < openingEmis)
        throw StateError(QStringLiteral("Already Paid EMI Count cannot exceed Total EMI Tenure."));
    if (!finiteAtLeastZero(emi))
        throw StateError(QStringLiteral("Enter a valid EMI amount."));
    if (!InputBounds::isWithinAmountLimit(emi))
        throw StateError(InputBounds::amountLimitSentence(QStringLiteral("EMI amount")));
    if (!InputBounds::dateOf(loanDate))
        throw StateError(QStringLiteral("Enter a valid Loan Date."));
    const QString nextEmi = RowValue::trimmedText(values, QStringLiteral("next_emi_date"));
    if (!nextEmi.isEmpty() && !InputBounds::dateOf(nextEmi))
        throw StateError(QStringLiteral("Enter a valid Next EMI Date."));

    QString disbursementType = RowValue::trimmedText(values, QStringLiteral("disbursement_type")).toUpper();
    if (disbursementType != QStringLiteral("NEW_RECEIVED"))
        disbursementType = QStringLiteral("EXISTING");
    const double disbursement = InputBounds::realOf(values, QStringLiteral("disbursement_amount"));
    const QString disbursementMode = RowValue::trimmedText(values, QStringLiteral("disbursement_mode"));
    const auto checkDisbursement = [&] {
        if (disbursementType != QStringLiteral("NEW_RECEIVED"))
            return;
        if (!std::isfinite(disbursement) || disbursement <= 0)
            throw StateError(QStringLiteral("Received Loan Amount must be greater than zero."));
        if (disbursement > total + Money::kTolerance)
            throw StateError(QStringLiteral("Received Loan Amount cannot be greater than Total Loan Amount."));
        if (disbursementMode.isEmpty())
            throw StateError(QStringLiteral("Select where the New Loan Amount was received."));
    };

    const QString now = Timestamp::now();
    QVariantMap row{
        {QStringLiteral("loan_name"), name},
        {QStringLiteral("lender_name"), lender},
        {QStringLiteral("account_number"), accountNumber},
        {QStringLiteral("branch"), branch},
        {QStringLiteral("loan_date"), loanDate},
        {QStringLiteral("total_principal"), total},
        {QStringLiteral("opening_principal_paid"), openingPaid},
        {QStringLiteral("opening_paid_emi_count"), openingEmis},
        {QStringLiteral("disbursement_type"), disbursementType},
        {QStringLiteral("disbursement_amount"), disbursement},
        {QStringLiteral("disbursement_mode"), disbursementMode},
        {QStringLiteral("interest_rate"), rate},
        {QStringLiteral("interest_type"), RowValue::trimmedText(values, QStringLiteral("interest_type"))},
        {QStringLiteral("tenure_months"), tenure},
        {QStringLiteral("emi_amount"), emi},
        {QStringLiteral("next_emi_date"), nextEmi.isEmpty() ? QVariant() : QVariant(nextEmi)},
        {QStringLiteral("notes"), RowValue::trimmedText(values, QStringLiteral("notes"))},
        {QStringLiteral("updated_at"), now},
    };

    if (!loanId || *loanId < 1) {
        checkDisbursement();
        row.insert(QStringLiteral("loan_status"), QStringLiteral("ACTIVE"));
        row.insert(QStringLiteral("created_at"), now);
        return m_database.transaction([&](Transaction &txn) { return txn.insert(kLoans, row); });
    }

    // One transaction: a payment recorded meanwhile cannot slip past the
    // checks against the payments already made.
    return m_database.transaction([&](Transaction &txn) -> qint64 {
        const QVariantMap paid =
            txn.rawQuery(
                   QStringLiteral("SELECT COALESCE(SUM(principal_amount), 0) AS principal, "
                                  "COALESCE(SUM(CASE WHEN UPPER(payment_type) = 'EMI PAYMENT' THEN 1 ELSE 0 END), "
                                  "0) AS emis FROM loan_payments WHERE loan_id = ? "
                                  "AND UPPER(payment_status) = 'ACTIVE'"),
                   {*loanId})
                .first();
        if (openingPaid + RowValue::real(paid, QStringLiteral("principal")) > total + Money::kTolerance)
            throw StateError(QStringLiteral("Total Loan Amount cannot be less than principal already paid."));
        if (tenure > 0 && tenure < openingEmis + RowValue::integer(paid, QStringLiteral("emis")))
            throw StateError(QStringLiteral("Paid EMI Count cannot exceed Total EMI Tenure."));
        checkDisbursement();
        if (!txn.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM loans WHERE id = ?)"), {*loanId}).toBool())
            throw StateError(QStringLiteral("Loan record was not found."));
        return txn.update(kLoans, row, QStringLiteral("id = ?"), {*loanId});
    });
}

int LoanStore::deleteLoan(qint64 loanId)
{
    return m_database.transaction([&](Transaction &txn) -> int {
        if (!txn.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM loans WHERE id = ?)"), {loanId}).toBool())
            throw StateError(QStringLiteral("Loan record was not found."));
        if (txn.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM loan_payments WHERE loan_id = ?)"), {loanId})
                .toBool())
            throw StateError(QStringLiteral("This loan has payment history and cannot be deleted. "
                                            "Keep the loan for Accounts and audit history."));
        return txn.remove(kLoans, QStringLiteral("id = ?"), {loanId});
    });
}

} // namespace erp
