#pragma once

#include "models/customers/customer_due_total.h"

#include <QHash>
#include <QtGlobal>

#include <optional>

namespace erp {

class Database;
class SqlReader;

// The closing balance of every customer over all branches and dates, read
// from the figures the file keeps (customer_balances, written by
// PartyBalanceLedger in each writer's transaction), so a dashboard reload
// reads a few thousand kept rows and never the bills themselves. Customers
// whose rows a connection without the ledger changed, not counted again yet,
// are counted here from their own rows. The balance rules are
// CustomerBalanceCount's.
class CustomerDueTally {
public:
    // The program's one tally, shared by every screen that shows dues.
    static CustomerDueTally &shared();

    // Reads the balances and answers the totals. The row budget of the
    // former stepped count is kept for callers; the answer is always there.
    std::optional<CustomerDueTotal> update(Database &db, qint64 rowBudget = 0);
    // Forgets the balances read.
    void reset();
    bool isCounting() const { return false; }

    // The balance in paise of each customer whose balance is not 0.
    const QHash<qint64, qint64> &balances() const { return m_balances; }

    // The totals alone, without every balance (the dashboard).
    static CustomerDueTotal totals(const SqlReader &db);

private:
    QHash<qint64, qint64> m_balances;
};

} // namespace erp
