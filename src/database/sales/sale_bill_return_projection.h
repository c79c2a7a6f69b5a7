#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

class Transaction;

// Gives sales bill rows the figures of their posted returns and applied
// return credit (returned amount, net total, credit applied, balance net of
// them). Bills without either pass through unchanged.
class SaleBillReturnProjection {
public:
    static Rows project(const SqlReader &db, const Rows &bills);

    // What the customer still has to pay for in rupees: the grand total less
    // posted returns and applied return credit, never below 0.
    static double payableTotal(const SqlReader &db, qint64 billId, const QVariant &grandTotal);

    // Throws StateError when posted returns or applied return credit fix the
    // bill's items and money.
    static void assertSourceEditable(Transaction &txn, qint64 billId);
};

} // namespace erp
