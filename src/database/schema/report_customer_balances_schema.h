#pragma once

namespace erp {

class SqlExecutor;

// The table of each customer's kept balance parts (ReportCustomerBalances),
// the marks of the customers a write names and the triggers that leave them
// on bills, receipts and return notes; fills the table when it is new and
// hands its settling to MoneyLedger. Needs the kept bill figures; cheap once
// all is there.
class ReportCustomerBalancesSchema {
public:
    static void ensure(SqlExecutor &db);
    // The kept tails and the marks naming bills on a file that keeps the
    // parts without them, its triggers made again; nothing read or settled
    // (the open's ensure after does that).
    static void ensureTails(SqlExecutor &db);
};

} // namespace erp
