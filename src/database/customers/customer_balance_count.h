#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QtGlobal>

#include <optional>

namespace erp {

class SqlReader;

// What a customer owes over all branches and dates, as the dashboard, the
// customer list and the customer's account show it.
struct CustomerBalanceFigures {
    // The closing balance in paise (negative when the customer has paid ahead).
    qint64 balancePaise = 0;
    // The earliest due date (else bill date) of a bill still owing more than
    // the tolerance; none when no owing bill has a readable date.
    std::optional<QDate> oldestDue;
    // Bills still owing more than the tolerance.
    int unpaidBills = 0;

    bool operator==(const CustomerBalanceFigures &other) const = default;
};

// Counts customers' figures from the bills, receipts, customers and return
// notes themselves; the counter bills and developer-desk sales a customer's
// ledger lists (OtherDocuments) count as its bills.
//
// The balance: opening balance (negative when PAYABLE) plus, for every bill
// that is not cancelled and has a positive grand total, the grand total less
// the larger of advance_paid, received_amount and the bill's own receipts;
// less the customer's on-account receipts. Receipts within 0.0001 of zero, and
// receipts naming a bill that is not one of the customer's counted bills, do
// not count. Every amount is taken in whole paise before it is added; posted
// sales returns of a customer's bills lower the balance by their value and
// raise it by their refund; a customer with an amount that is not a finite
// number has a balance of 0.
//
// A bill owes what the due rule gives once its return figures are applied
// (CustomerDueRules::dueAmount), its receipts summed in payment order.
class CustomerBalanceCount {
public:
    // Every customer row's figures.
    static QHash<qint64, CustomerBalanceFigures> all(const SqlReader &db);
    // The figures of these customers; an id without a customer row has none.
    static QHash<qint64, CustomerBalanceFigures> of(const SqlReader &db, const QList<qint64> &customerIds);
};

} // namespace erp
