/*
 * Creates the tables of a new database file by calling the schema classes one after another,
 * seeding the payment settings and financial years on the way.
 */
#include "database/schema/schema_creation.h"

#include "database/database_helper.h"
#include "database/schema/core_schema.h"
#include "database/schema/store_table_schema.h"

namespace erp {

// The version number passed in is not read, so the calls made are the same for any value.
void SchemaCreation::createDB(SqlExecutor &db, int)
{
    // SQLite stores this number in the file's header, where it marks which application the file
    // belongs to.
    db.execute(QStringLiteral("PRAGMA application_id = %1").arg(DatabaseHelper::kApplicationId));
    CoreSchema::createCompanyProfileTables(db);
    CoreSchema::createSalesCoreTables(db);
    CoreSchema::createCustomerPaymentTable(db);
    CoreSchema::createPaymentSettlementAuditTable(db);
    CoreSchema::createPurchaseTables(db);
    CoreSchema::createAccountsTables(db);
    CoreSchema::createLoanTables(db);
    CoreSchema::createStaffTables(db);
    CoreSchema::createMonthlyRequirementTables(db);
    CoreSchema::createUserSecurityTables(db);
    CoreSchema::createSupplierPaymentsTable(db, false);
    CoreSchema::addPurchaseItemV7Columns(db);
    CoreSchema::createProductSerialTable(db);
    CoreSchema::createServiceJobCardCoreTable(db);
    CoreSchema::createServiceTables(db);
    CoreSchema::createPaymentSettingsTable(db);
    // Seeding comes after the call that creates the settings table; keep the two in this order.
    CoreSchema::seedPaymentSettings(db, false);
    CoreSchema::createFinancialYearsTable(db);
    CoreSchema::seedFinancialYears(db);
    CoreSchema::createQuotationTables(db);
    StoreTableSchema::createHistoryTables(db);
}

} // namespace erp
