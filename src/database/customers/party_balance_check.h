#pragma once

#include <QStringList>

namespace erp {

class SqlReader;

// The recount that keeps the parties' kept figures honest: every customer's
// and supplier's figures counted again from the base rows with the plain
// rules, compared with customer_balances and supplier_balances. Parties the
// triggers named but no commit counted again are differences too.
class PartyBalanceCheck {
public:
    // One line per party whose kept figures differ; empty when all agree
    // (and for a file without kept figures).
    static QStringList differences(const SqlReader &db);
};

} // namespace erp
