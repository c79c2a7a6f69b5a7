#pragma once

#include "database/sqlite/transaction.h"

#include <QVariantMap>

namespace erp {

// The one place where a payment or its cancellation changes its loan
// (status, next EMI date, updated_at), on the payment's own transaction.
// Until the sync outbox lands this is a plain UPDATE; the outbox replaces it
// with its own write that keeps these derived changes out of the upload
// queue while the payment rows are queued as usual.
class LoanAfterPayment {
public:
    static void updateLoanAfterPayment(Transaction &txn, qint64 loanId, const QVariantMap &changes);
};

} // namespace erp
