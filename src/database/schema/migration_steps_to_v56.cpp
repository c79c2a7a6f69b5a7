/*
 * Upgrades a file through versions 44 to 56 by calling the schema classes that own each layout,
 * with no SQL of its own. The loan and user security tables are ensured by more than one step, so
 * those calls must stay repeatable.
 */
#include "database/schema/migration_steps.h"
#include "database/schema/offline_sync_schema.h"

#include "database/schema/core_schema.h"
#include "database/schema/product_record_schema.h"

namespace erp {

void migrateToV44(SqlExecutor &db)
{
    CoreSchema::createAccountJournalTable(db);
}

void migrateToV45(SqlExecutor &db)
{
    CoreSchema::createCompanyProfileTables(db);
}

void migrateToV46(SqlExecutor &db)
{
    CoreSchema::createLoanTables(db);
    // The grant below needs the security tables, so they are ensured first, as in migrateToV41.
    CoreSchema::createUserSecurityTables(db);
    CoreSchema::grantModuleToMdUsers(db, QStringLiteral("loan"));
}

void migrateToLoanVersion(SqlExecutor &db)
{
    // Unlike version 46, this leaves the users' module grants alone.
    CoreSchema::createLoanTables(db);
}

void migrateToV49(SqlExecutor &db)
{
    CoreSchema::createMonthlyRequirementTables(db);
}

void migrateToV52(SqlExecutor &db)
{
    CoreSchema::ensureSupplierCreditTerms(db);
}

void migrateToV56(SqlExecutor &db)
{
    CoreSchema::createPurchaseOrderTables(db);
}

void migrateSyncOutbox(SqlExecutor &db)
{
    OfflineSyncSchema::ensure(db);
}

void migrateProductConsolidation(SqlExecutor &db)
{
    ProductRecordSchema::ensureConsolidation(db);
}

} // namespace erp
