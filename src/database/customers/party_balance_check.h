#pragma once

#include <QStringList>

namespace erp {

class Database;
class SqlReader;

// The recount that keeps the parties' kept figures honest: every customer's
// and supplier's figures counted again from the base rows with the plain
// rules, compared with customer_balances and supplier_balances (and each
// purchase bill's supplier_bill_dues); the dashboard's kept month totals are
// counted again with them (DashboardMonthTotals). Parties
// written on a connection that keeps no figures, not counted again yet, are
// left out: every reader counts those from their rows.
class PartyBalanceCheck {
public:
    // One line per party whose kept figures differ; empty when all agree
    // (and for a file without kept figures).
    static QStringList differences(const SqlReader &db);
    // Compares in one transaction and, when anything differs, counts every
    // party's figures again from the base rows; answers what differed.
    static QStringList checkAndRepair(Database &database);
};

} // namespace erp
