#pragma once

#include "models/customers/customer_cash_flow_row.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace erp {

// The money a branch (or the whole business) holds now, in cash and in digital
// form (bank accounts and UPI), recomputed from the opening balances and every
// money record. A record whose mode, trimmed and lower-cased, is "cash" moves
// cash; every other mode, an empty or missing one included, moves digital money.
class AccountMoneyBalance {
public:
    struct Result {
        double cash = 0.0;
        double digital = 0.0;
    };

    // `branch` "All Branches" selects every branch; otherwise a row's branch must
    // equal it exactly. `journal` takes account_journal rows as stored. Each
    // record's amount is taken in whole paise before it is added. Neither pool
    // is clamped: a pool can be negative.
    static Result calculate(const QList<QVariantMap> &staffAdvances, const QString &branch,
                            const QList<QVariantMap> &customerPayments, const QList<QVariantMap> &developerSales,
                            const QList<QVariantMap> &counterBills, const QList<QVariantMap> &expenses,
                            const QList<QVariantMap> &siteFunds, const QList<QVariantMap> &journal,
                            const QList<QVariantMap> &loanEntries, const QVariantMap &openingBalances,
                            const QList<QVariantMap> &staffPayrolls, const QList<QVariantMap> &supplierPayments,
                            const QList<QVariantMap> &esavaiExpenses = {});
    // The same over the customer cash flow as its store reads it, row by
    // row without maps: the largest list by far.
    static Result calculate(const QList<QVariantMap> &staffAdvances, const QString &branch,
                            const std::vector<CustomerCashFlowRow> &customerPayments,
                            const QList<QVariantMap> &developerSales, const QList<QVariantMap> &counterBills,
                            const QList<QVariantMap> &expenses, const QList<QVariantMap> &siteFunds,
                            const QList<QVariantMap> &journal, const QList<QVariantMap> &loanEntries,
                            const QVariantMap &openingBalances, const QList<QVariantMap> &staffPayrolls,
                            const QList<QVariantMap> &supplierPayments, const QList<QVariantMap> &esavaiExpenses = {});
};

} // namespace erp
