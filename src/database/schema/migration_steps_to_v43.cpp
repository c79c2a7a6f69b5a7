/*
 * Upgrades a file from version 23 to 43 with the same means as the earlier steps: CoreSchema
 * creates tables, and addIfMissing adds columns where the table exists. Statements that would fail
 * on a missing table, such as an index or an UPDATE, are guarded by tableExists or come after the
 * step has created it. Where a step creates a table and then adds a column, the order serves both
 * a new table and one of an older layout.
 */
#include "database/schema/migration_steps.h"

#include "database/schema/core_schema.h"
#include "database/schema/serial_backfill.h"

namespace erp {

namespace {

const QString kReal0 = QStringLiteral("REAL NOT NULL DEFAULT 0");
// An empty string in place of NULL, so existing rows compare equal to '' and need no null test.
const QString kText0 = QStringLiteral("TEXT NOT NULL DEFAULT ''");

void addIfMissing(SqlExecutor &db, const QString &table, const QString &column, const QString &declaration)
{
    CoreSchema::addColumnIfTableExists(db, table, column, declaration);
}

} // namespace

void migrateToV23(SqlExecutor &db)
{
    CoreSchema::createProductSerialTable(db);
    // Runs after the table is created, since the backfill needs somewhere to put the serials.
    SerialBackfill::run(db);
}

void migrateToV24(SqlExecutor &db)
{
    addIfMissing(db, QStringLiteral("service_job_card_parts"), QStringLiteral("serial_number"), kText0);
}

void migrateToV25(SqlExecutor &db)
{
    // Existing serials start with 0 months and empty dates, which is how a unit with no recorded
    // warranty looks here.
    addIfMissing(db, QStringLiteral("product_serials"), QStringLiteral("warranty_months"),
                 QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    addIfMissing(db, QStringLiteral("product_serials"), QStringLiteral("warranty_start_date"), kText0);
    addIfMissing(db, QStringLiteral("product_serials"), QStringLiteral("warranty_end_date"), kText0);
}

void migrateToV26(SqlExecutor &db)
{
    CoreSchema::createQuotationTables(db);
}

void migrateToV27(SqlExecutor &db)
{
    const QString followups = QStringLiteral("crm_lead_followups");
    addIfMissing(db, followups, QStringLiteral("status"), QStringLiteral("TEXT NOT NULL DEFAULT 'Pending'"));
    addIfMissing(db, followups, QStringLiteral("completed_at"), QStringLiteral("TEXT"));
    addIfMissing(db, followups, QStringLiteral("completion_note"), kText0);
    // addIfMissing passes over a missing table, but CREATE INDEX would fail on it. The index also
    // names status, so it follows the column added above.
    if (db.tableExists(followups)) {
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_crm_lead_followups_status "
                                  "ON crm_lead_followups(lead_id, status)"));
    }
}

void migrateToV28(SqlExecutor &db)
{
    CoreSchema::createCrmLeadSiteVisitsTable(db);
}

void migrateToV29(SqlExecutor &db)
{
    CoreSchema::createCrmLeadConversionHistoryTable(db);
}

void migrateToV30(SqlExecutor &db)
{
    addIfMissing(db, QStringLiteral("crm_leads"), QStringLiteral("temperature"),
                 QStringLiteral("TEXT NOT NULL DEFAULT 'WARM'"));
    addIfMissing(db, QStringLiteral("crm_leads"), QStringLiteral("next_action"), kText0);
}

void migrateToV31(SqlExecutor &db)
{
    CoreSchema::createSupplierPaymentsTable(db, false);
    // Both amounts are 0 on existing purchase bills; this step computes neither from the payments.
    addIfMissing(db, QStringLiteral("purchase_bills"), QStringLiteral("paid_amount"), kReal0);
    addIfMissing(db, QStringLiteral("purchase_bills"), QStringLiteral("balance_amount"), kReal0);
}

void migrateToV32(SqlExecutor &db)
{
    // The UPDATE below would fail without the table, so the whole step ends here.
    if (!db.tableExists(QStringLiteral("service_job_card_parts")))
        return;
    addIfMissing(db, QStringLiteral("service_job_card_parts"), QStringLiteral("reserved_quantity"),
                 QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    // A part with quantity 3 and nothing reserved becomes 3 reserved, while one with 2 already
    // reserved keeps 2. Running it again therefore leaves reservations that are set as they are.
    db.execute(QStringLiteral("UPDATE service_job_card_parts SET reserved_quantity = quantity "
                              "WHERE reserved_quantity = 0"));
}

void migrateToV33(SqlExecutor &db)
{
    // No later step creates the quotation tables, so a file that lacks them
    // gets them here in their current layout instead of failing the ALTER.
    CoreSchema::createQuotationTables(db);
    // Still needed after the call above, for quotation tables that existed before in an older
    // layout.
    addIfMissing(db, QStringLiteral("quotations"), QStringLiteral("conversion_type"), kText0);
    addIfMissing(db, QStringLiteral("quotations"), QStringLiteral("conversion_reference"), kText0);
}

void migrateToAfterServiceVersion(SqlExecutor &db)
{
    // These versions add columns to the job card table, which an old file
    // may not have yet: create it in its current layout first.
    CoreSchema::createServiceJobCardCoreTable(db);
    CoreSchema::ensureAfterServiceTables(db);
}

void migrateToV37(SqlExecutor &db)
{
    CoreSchema::createPurchaseTables(db);
    // Purchase bills already in the file count as 'ACTIVE' from here on.
    addIfMissing(db, QStringLiteral("purchase_bills"), QStringLiteral("bill_status"),
                 QStringLiteral("TEXT NOT NULL DEFAULT 'ACTIVE'"));
}

void migrateToV38(SqlExecutor &db)
{
    CoreSchema::createAccountsTables(db);
}

void migrateToV39(SqlExecutor &db)
{
    CoreSchema::createStaffTables(db);
}

void migrateToV40(SqlExecutor &db)
{
    CoreSchema::createUserSecurityTables(db);
}

void migrateToV41(SqlExecutor &db)
{
    // Called again from version 40, so the tables are there before the grant writes to them.
    CoreSchema::createUserSecurityTables(db);
    CoreSchema::grantModuleToMdUsers(db, QStringLiteral("data_management"));
}

void migrateToV42(SqlExecutor &db)
{
    addIfMissing(db, QStringLiteral("products"), QStringLiteral("barcode"), kText0);
    // After the column, which the index needs.
    CoreSchema::createProductBarcodeIndex(db);
}

void migrateToV43(SqlExecutor &db)
{
    CoreSchema::createPaymentSettlementAuditTable(db);
}

// Not tied to a version, so it may meet files where these columns already exist; addIfMissing then
// leaves them.
void addDocumentStatusColumns(SqlExecutor &db)
{
    addIfMissing(db, QStringLiteral("bills"), QStringLiteral("bill_status"),
                 QStringLiteral("TEXT NOT NULL DEFAULT 'ACTIVE'"));
    // Nullable, so existing bills start without a job card.
    addIfMissing(db, QStringLiteral("bills"), QStringLiteral("service_job_card_id"), QStringLiteral("INTEGER"));
    addIfMissing(db, QStringLiteral("crm_lead_conversion_history"), QStringLiteral("conversion_status"),
                 QStringLiteral("TEXT NOT NULL DEFAULT 'ACTIVE'"));
}

} // namespace erp
