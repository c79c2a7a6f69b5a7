#pragma once

#include "database/sqlite/database.h"

#include <QVariantMap>

#include <optional>

namespace erp {

// The business's borrowings with their repayment figures. Payments, closing
// and the next EMI date belong to LoanPaymentStore.
class LoanStore {
public:
    explicit LoanStore(Database &database) : m_database(database) {}

    // Every loan with paid_after_opening, principal_paid,
    // outstanding_principal, paid_emi_count, remaining_emi_count and
    // total_interest_paid over its active payments (one grouped pass);
    // active loans first, then newest.
    Rows getLoans() const;
    // branch_name of the active branches, head office first; "Head Office"
    // alone when there are none.
    Rows getLoanBranches() const;
    // No id (or one below 1) inserts and answers the new id; otherwise
    // updates and answers the rows changed. The checks against the loan's
    // payments and the update share one transaction.
    qint64 saveLoan(const QVariantMap &values, std::optional<qint64> loanId = std::nullopt);
    // Only a loan that never had a payment can go.
    int deleteLoan(qint64 loanId);

private:
    Database &m_database;
};

} // namespace erp
