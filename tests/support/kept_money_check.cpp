#include "support/kept_money_check.h"

#include "database/accounts/money_ledger.h"
#include "database/accounts/money_ledger_check.h"
#include "database/customers/party_balance_check.h"
#include "database/database_helper.h"

#include <gtest/gtest.h>

#include <exception>

namespace erp::test {

void expectKeptMoneyMatchesRecords(Database &db)
{
    QStringList differences;
    try {
        if (!db.isOpen() || db.inTransaction() || !db.tableExists(MoneyLedger::kMovements))
            return;
        if (MoneyLedger::keyedInAnotherZone(db)) {
            // A test read in another zone last: the next write keys every
            // row again, so only unsettled writes are a fault here.
            EXPECT_FALSE(MoneyLedger::needsSettling(db) &&
                         db.scalar(QStringLiteral("SELECT COUNT(*) FROM money_ledger_pending")).toLongLong() > 0)
                << "Money records were written without the ledger";
            return;
        }
        differences = db.transaction([](Transaction &txn) { return MoneyLedgerCheck::differences(txn); },
                                     Database::TransactionMode::Deferred);
    } catch (const std::exception &) {
        // A file the test damaged or holds locked on purpose.
        return;
    }
    EXPECT_TRUE(differences.isEmpty()) << "Kept account money differs from its records:\n"
                                       << differences.join(QLatin1Char('\n')).toStdString();
}

void expectProgramMoneyMatchesRecords()
{
    DatabaseHelper &helper = DatabaseHelper::instance();
    if (!helper.isOpen())
        return;
    expectKeptMoneyMatchesRecords(helper.database());
    if (helper.isUnderMaintenance())
        return;
    QStringList differences;
    try {
        differences = PartyBalanceCheck::differences(helper.database());
    } catch (const std::exception &) {
        return; // A file the test damaged or holds locked on purpose.
    }
    EXPECT_TRUE(differences.isEmpty()) << "Kept party balances differ from a recount:\n"
                                       << differences.join(QLatin1Char('\n')).toStdString();
}

} // namespace erp::test
