/*
 * Writes the given changes to one loan row inside the caller's transaction.
 */
#include "database/loans/loan_after_payment.h"

namespace erp {

void LoanAfterPayment::updateLoanAfterPayment(Transaction &txn, qint64 loanId, const QVariantMap &changes)
{
    txn.update(QStringLiteral("loans"), changes, QStringLiteral("id = ?"), {loanId});
}

} // namespace erp
