#pragma once

namespace erp {

class SqlExecutor;

// The parties' kept figures (customer_balances, supplier_balances, each
// purchase bill's supplier_bill_dues), the list
// of parties whose rows changed (party_balance_changes) and the triggers that
// fill it. PartyBalanceLedger writes the figures.
class PartyBalanceSchema {
public:
    // Creates what is missing; trigger by trigger, since a base table may
    // come later than the figures. Tables made here are filled from the
    // base rows at once.
    static void ensure(SqlExecutor &db);
};

} // namespace erp
