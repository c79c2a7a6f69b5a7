#include "database/schema/migration_steps.h"

#include "database/schema/party_balance_schema.h"

namespace erp {

void migratePartyBalances(SqlExecutor &db)
{
    PartyBalanceSchema::ensure(db);
}

void migrateSupplierBillDues(SqlExecutor &db)
{
    PartyBalanceSchema::ensure(db);
}

} // namespace erp
