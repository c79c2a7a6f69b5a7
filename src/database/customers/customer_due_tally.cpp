/*
 * Sums what customers owe from the balances kept in customer_balances, with a fresh count standing
 * in for each customer still pending in the ledger. One path loads every balance other than 0 into
 * m_balances and adds them up here; the other lets SQL do the sum and leaves m_balances alone.
 * Both treat only balances above 1 paise as due, so that limit has to change in both places
 * together.
 */
#include "database/customers/customer_due_tally.h"

#include "database/customers/customer_balance_count.h"
#include "database/customers/party_balance_ledger.h"
#include "database/sqlite/database.h"
#include "database/sqlite/statement.h"
#include "utils/money.h"

namespace erp {

namespace {

// Each kept balance, with the pending customers counted afresh.
QHash<qint64, qint64> readBalances(const SqlReader &db)
{
    QHash<qint64, qint64> balances;
    if (!db.tableExists(QStringLiteral("customer_balances")))
        return balances;
    {
        Statement row(db, QStringLiteral("SELECT customer_id, balance_paise FROM customer_balances "
                                         "WHERE balance_paise <> 0"));
        while (row.next())
            balances.insert(row.integer(0).value_or(0), row.integer(1).value_or(0));
    }
    const QList<qint64> pending = PartyBalanceLedger::pendingCustomers(db);
    if (pending.isEmpty())
        return balances;
    const QHash<qint64, CustomerBalanceFigures> fresh = CustomerBalanceCount::of(db, pending);
    for (qint64 id : pending) {
        const qint64 paise = fresh.value(id).balancePaise;
        // A pending customer who now stands at 0 must leave the map, since the kept row read above
        // may still have put an old amount there.
        if (paise == 0)
            balances.remove(id);
        else
            balances.insert(id, paise);
    }
    return balances;
}

} // namespace

CustomerDueTally &CustomerDueTally::shared()
{
    static CustomerDueTally tally;
    return tally;
}

std::optional<CustomerDueTotal> CustomerDueTally::update(Database &db, qint64)
{
    // One transaction covers the kept rows, the pending list and the fresh counts, so all three
    // describe the same state of the file.
    db.transaction([this](Transaction &txn) { m_balances = readBalances(txn); }, Database::TransactionMode::Deferred);
    CustomerDueTotal total;
    qint64 duePaise = 0;
    for (auto it = m_balances.cbegin(); it != m_balances.cend(); ++it) {
        // Balances of 250, 1 and -500 paise give a total of 250 and a count of 1, though all three
        // stay in m_balances.
        if (it.value() > 1) {
            duePaise += it.value();
            ++total.count;
        }
    }
    total.total = Money::fromPaise(duePaise);
    return total;
}

void CustomerDueTally::reset()
{
    m_balances.clear();
}

CustomerDueTotal CustomerDueTally::totals(const SqlReader &db)
{
    CustomerDueTotal total;
    if (!db.tableExists(QStringLiteral("customer_balances")))
        return total;
    const QList<qint64> pending = PartyBalanceLedger::pendingCustomers(db);
    QString sql = QStringLiteral(
        "SELECT COALESCE(SUM(balance_paise), 0), COUNT(*) FROM customer_balances WHERE balance_paise > 1");
    // Pending customers are left out of the SQL sum because their fresh figures are added below:
    // one kept at 500 and now at 300 adds 300, not 800.
    if (!pending.isEmpty())
        sql += QStringLiteral(" AND customer_id NOT IN (SELECT party_id FROM party_balance_changes WHERE kind = %1)")
                   .arg(PartyBalanceLedger::kCustomer);
    Statement row(db, sql);
    qint64 duePaise = 0;
    if (row.next()) {
        duePaise = row.integer(0).value_or(0);
        total.count = static_cast<int>(row.integer(1).value_or(0));
    }
    if (!pending.isEmpty()) {
        const QHash<qint64, CustomerBalanceFigures> fresh = CustomerBalanceCount::of(db, pending);
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
            if (it.value().balancePaise > 1) {
                duePaise += it.value().balancePaise;
                ++total.count;
            }
        }
    }
    total.total = Money::fromPaise(duePaise);
    return total;
}

} // namespace erp
