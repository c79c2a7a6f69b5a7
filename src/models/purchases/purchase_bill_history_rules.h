#pragma once

#include <QString>
#include <QVariantMap>

namespace erp {

// How the purchase bill history reads a bill row of the list.
class PurchaseBillHistoryRules {
public:
    // bill_status, trimmed and upper-cased, is "CANCELLED"; a missing status
    // is active.
    static bool isCancelled(const QVariantMap &bill);
    // "Given": linked_paid_amount, else paid_amount; missing is 0.
    static double paid(const QVariantMap &bill);
    // linked_balance_amount, else balance_amount; missing is 0.
    static double balance(const QVariantMap &bill);
    // "₹" and the amount with two decimals, no grouping ("₹2000.50").
    static QString rupees(double amount);
};

} // namespace erp
