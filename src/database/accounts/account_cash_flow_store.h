#pragma once

#include "database/sqlite/column_reader.h"
#include "database/sqlite/database.h"
#include "database/sqlite/statement.h"
#include "models/customers/customer_cash_flow_row.h"
#include "models/customers/customer_receipt_view.h"

#include <QString>
#include <QVariantMap>

#include <array>
#include <vector>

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
    // The SELECT behind it, unordered, for reads that filter or sum it in SQL.
    static QString loanEntriesSql();

    // The select of `bills` that `receiptViewBill` reads, by column.
    static QString receiptViewBillsSql(const SqlReader &reader);
    // The bill on the statement's row of that select, with its id and received
    // amount already read; repeated texts are shared through `texts`.
    static CustomerReceiptView::Bill receiptViewBill(const Statement &row, qint64 id, double received,
                                                     std::array<ColumnReader::SharedTexts, 11> &texts);
    // Every bill's payment history, as the receipt view takes it.
    static CustomerReceiptView::HistoryByBill receiptViewHistory(const SqlReader &reader);
    // Supplier payments, then purchase-return refunds (negative amounts).
    Rows getSupplierCashFlowPayments() const;
    // Customer receipts with the read-only rows for money older bills show
    // as received without a receipt, then sale-return refunds. Read by
    // column into plain rows: a busy file holds half a million of them.
    std::vector<CustomerCashFlowRow> getCustomerCashFlowPayments() const;

private:
    Database &m_database;
};

} // namespace erp
