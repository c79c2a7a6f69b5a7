/*
 * Splits the customer balance work over two versions: the balances first, and their tails in a
 * later step.
 */
#include "database/schema/migration_steps.h"
#include "database/schema/report_customer_balances_schema.h"

namespace erp {

void migrateReportCustomerBalances(SqlExecutor &db)
{
    ReportCustomerBalancesSchema::ensure(db);
}

void migrateReportCustomerTails(SqlExecutor &db)
{
    ReportCustomerBalancesSchema::ensureTails(db);
}

} // namespace erp
