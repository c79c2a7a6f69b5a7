/*
 * Serves two schema versions with the party balance schema's ensure, the later one adding the
 * dashboard totals after it.
 */
#include "database/schema/migration_steps.h"

#include "database/schema/dashboard_totals_schema.h"
#include "database/schema/party_balance_schema.h"

namespace erp {

void migratePartyBalances(SqlExecutor &db)
{
    PartyBalanceSchema::ensure(db);
}

void migrateKeptDuesAndMonthTotals(SqlExecutor &db)
{
    PartyBalanceSchema::ensure(db);
    DashboardTotalsSchema::ensure(db);
}

} // namespace erp
