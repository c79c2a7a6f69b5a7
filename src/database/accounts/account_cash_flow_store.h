#pragma once

#include "database/sqlite/database.h"

#include <QString>
#include <QVariantMap>

namespace erp {

// Opening cash and digital balances per branch, and the three reads that
// gather money movements kept by other record families into one shape for
// the accounts: loans, suppliers and customers.
class AccountCashFlowStore {
public:
    explicit AccountCashFlowStore(Database &database) : m_database(database) {}

    // {cash, digital}; "All Branches" sums every branch row.
    QVariantMap getAccountOpeningBalances(const QString &branch) const;
    void saveAccountOpeningBalances(const QString &branch, double cash, double digital);

    // Active loan payments ("PAYMENT") and money received on new loans
    // ("DISBURSEMENT", id = -loan id), newest first.
    Rows getLoanPaymentsForAccounts() const;
    // Supplier payments, then purchase-return refunds (negative amounts).
    Rows getSupplierCashFlowPayments() const;
    // Customer receipts with the read-only rows for money older bills show
    // as received without a receipt, then sale-return refunds.
    Rows getCustomerCashFlowPayments() const;

private:
    Database &m_database;
};

} // namespace erp
