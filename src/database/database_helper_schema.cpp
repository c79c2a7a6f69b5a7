// Creation of a new file, the step-by-step upgrade of an older one and the
// pass that brings every file to the current layout on each open.
#include "database/accounts/account_journal_store.h"
#include "database/schema/core_schema.h"
#include "database/sales/customer_document_store.h"
#include "database/customers/customer_entry_store.h"
#include "database/database_helper.h"
#include "database/purchases/purchase_order_store.h"
#include "database/service/service_job_card_credential_store.h"
#include "utils/timestamp.h"

#include <QDebug>

namespace erp {

namespace {

// Shared by the whole process and overwritten by each ensureSchemaOnOpen, so it describes only the
// latest file opened, not a running total.
QStringList g_serialRebuildConflicts;

// Column additions of the upgrade steps. A step may name a table that an old
// file never had (the open-time pass creates it later in its current layout),
// or a column an earlier step already added; neither may stop the upgrade.
void addIfMissing(SqlExecutor &db, const QString &table, const QString &column, const QString &declaration)
{
    // Goes through the variant that tolerates an absent table. ensureSchemaOnOpen uses
    // addColumnIfMissing instead, because by then its tables are expected to exist.
    CoreSchema::addColumnIfTableExists(db, table, column, declaration);
}

// Gives every user whose role is MD, in any letter case, access to one module. Both user tables
// must exist, which is why the callers run createUserSecurityTables first.
void grantModuleToMdUsers(SqlExecutor &db, const QString &moduleKey)
{
    const QString now = Timestamp::now();
    const Rows users = db.rawQuery(QStringLiteral("SELECT id FROM app_users WHERE UPPER(role) = 'MD' AND id >= 1"));
    for (const Row &user : users) {
        // Replace lets the grant win over a row that conflicts with it: the old row is dropped and
        // a new one with allowed = 1 and fresh timestamps takes its place.
        db.insert(QStringLiteral("app_user_permissions"),
                  {{QStringLiteral("user_id"), user.value(QStringLiteral("id"))},
                   {QStringLiteral("module_key"), moduleKey},
                   {QStringLiteral("allowed"), 1},
                   {QStringLiteral("created_at"), now},
                   {QStringLiteral("updated_at"), now}},
                  ConflictAlgorithm::Replace);
    }
}

// Existing bills take the defaults given here. SQLite refuses to add a NOT NULL column without a
// non-null default, so each NOT NULL declaration carries one. ensureSchemaOnOpen repeats the same
// columns and declarations; change both together, or the layout will depend on which one reached
// the file first.
void addBillsV22Columns(SqlExecutor &db)
{
    const QString bills = QStringLiteral("bills");
    addIfMissing(db, bills, QStringLiteral("gst_type"), QStringLiteral("TEXT NOT NULL DEFAULT 'CGST + SGST'"));
    for (const char *column : {"gst_percentage", "discount", "taxable_amount", "igst", "received_amount"})
        addIfMissing(db, bills, QString::fromLatin1(column), QStringLiteral("REAL NOT NULL DEFAULT 0"));
    addIfMissing(db, bills, QStringLiteral("payment_status"), QStringLiteral("TEXT NOT NULL DEFAULT 'Unpaid'"));
    addIfMissing(db, bills, QStringLiteral("payment_date"), QStringLiteral("TEXT"));
    addIfMissing(db, bills, QStringLiteral("financial_year"), QStringLiteral("TEXT NOT NULL DEFAULT '2026-27'"));
}

// Stores of subsystems that are not in this build yet; their schema steps
// join the sequences here as they arrive.
void ensurePendingStoreSchemas(SqlExecutor &) {}

} // namespace

// Returns a copy of the list left by the latest ensureSchemaOnOpen. It is empty before the first
// open and after an open that found no conflicts.
QStringList DatabaseHelper::lastSerialRebuildConflicts()
{
    return g_serialRebuildConflicts;
}

// Builds the base tables of a new file and ignores the version argument. It is not the whole
// layout: the CRM, purchase order and job card credential calls, for instance, are made only in
// ensureSchemaOnOpen, so a new file needs that pass as well. Tables come before the calls that add
// columns to them or seed them.
void DatabaseHelper::createDB(SqlExecutor &db, int)
{
    db.execute(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId));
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
    // Has to follow createPurchaseTables, because it extends the purchase item table. Upgrade step
    // 7 uses the same call, so new and upgraded files get these columns from one place.
    CoreSchema::addPurchaseItemV7Columns(db);
    CoreSchema::createProductSerialTable(db);
    CoreSchema::createServiceJobCardCoreTable(db);
    CoreSchema::createServiceTables(db);
    CoreSchema::createPaymentSettingsTable(db);
    CoreSchema::seedPaymentSettings(db, false);
    CoreSchema::createFinancialYearsTable(db);
    CoreSchema::seedFinancialYears(db);
    CoreSchema::createQuotationTables(db);
}

// Ignores the requested version and aims at kSchemaVersion; only runUpgradeSteps takes a lower
// target.
void DatabaseHelper::upgradeDB(SqlExecutor &db, int oldVersion, int)
{
    runUpgradeSteps(db, oldVersion, kSchemaVersion);
}

// Steps run from top to bottom, not in numeric order: 44 to 49 come first, then 2 onward. A table
// may therefore already exist, in a later layout, when its own low-numbered step is reached, so
// every step must cope with work already done. Lines outside a below() check run on every call.
// With oldVersion 48 and target 56, the numbered steps that run are 49 and 51 to 56; there is no
// step 50.
void DatabaseHelper::runUpgradeSteps(SqlExecutor &db, int oldVersion, int targetVersion)
{
    // A step "older than n" runs when the file is below n and the target
    // reaches n; the target is below the current version only when tests
    // build files of older layouts from these very steps.
    const int v = oldVersion;
    // Excludes the file's own version and includes the target. With v = 20 and targetVersion = 22,
    // below(20) is false, below(21) and below(22) are true, and below(23) is false.
    auto below = [&](int n) { return v < n && n <= targetVersion; };
    const QString real0 = QStringLiteral("REAL NOT NULL DEFAULT 0");
    const QString text0 = QStringLiteral("TEXT NOT NULL DEFAULT ''");

    if (below(44))
        AccountJournalStore::ensureSchema(db);
    if (below(45))
        CoreSchema::createCompanyProfileTables(db);
    // A file older than 40 has not reached the step that brings in the user tables, so they are
    // created here before the grant writes to them.
    if (below(46)) {
        CoreSchema::createLoanTables(db);
        CoreSchema::createUserSecurityTables(db);
        grantModuleToMdUsers(db, QStringLiteral("loan"));
    }
    // Steps 46, 47 and 48 share one call, so a file at 46 still gets the loan tables brought up to
    // date twice. createLoanTables must stay repeatable for that reason.
    if (below(47))
        CoreSchema::createLoanTables(db);
    if (below(48))
        CoreSchema::createLoanTables(db);
    if (below(49))
        CoreSchema::createMonthlyRequirementTables(db);
    if (below(2))
        CoreSchema::createProductsTableV2IfMissing(db);
    // Bills start in their version 3 layout here, and later steps add the newer columns one by
    // one. The counter table has to exist before it is seeded.
    if (below(3)) {
        addIfMissing(db, QStringLiteral("products"), QStringLiteral("hsn_code"), QStringLiteral("TEXT DEFAULT ''"));
        addIfMissing(db, QStringLiteral("products"), QStringLiteral("gst_percentage"), real0);
        CoreSchema::createBillsTableV3IfMissing(db);
        CoreSchema::createBillItemsTableV3IfMissing(db);
        CoreSchema::createBillCountersTableIfMissing(db);
        CoreSchema::seedBillCounters(db);
    }
    if (below(4)) {
        addIfMissing(db, QStringLiteral("bills"), QStringLiteral("branch"),
                     QStringLiteral("TEXT NOT NULL DEFAULT 'Head Office'"));
    }
    if (below(5))
        CoreSchema::createPurchaseTables(db);
    if (below(6))
        CoreSchema::createServiceTables(db);
    if (below(7)) {
        CoreSchema::addPurchaseItemV7Columns(db);
        // Steps 8 to 12 are nested in step 7, so they run only for a file below 7. Their columns
        // overlap: going from 6 to 12, step 8 adds advance_paid and balance_amount, step 9 finds
        // both and adds only discount, and step 10 adds nothing. ensureSchemaOnOpen covers the
        // same bill columns and the payment settings table for files of any version.
        if (below(8)) {
            addIfMissing(db, QStringLiteral("bills"), QStringLiteral("advance_paid"), real0);
            addIfMissing(db, QStringLiteral("bills"), QStringLiteral("balance_amount"), real0);
        }
        if (below(9)) {
            for (const char *column : {"advance_paid", "balance_amount", "discount"})
                addIfMissing(db, QStringLiteral("bills"), QString::fromLatin1(column), real0);
        }
        if (below(10)) {
            addIfMissing(db, QStringLiteral("bills"), QStringLiteral("advance_paid"), real0);
            addIfMissing(db, QStringLiteral("bills"), QStringLiteral("balance_amount"), real0);
        }
        if (below(11)) {
            CoreSchema::createPaymentSettingsTable(db);
            CoreSchema::seedPaymentSettings(db, true);
        }
        if (below(12)) {
            CoreSchema::createPaymentSettingsTable(db);
            CoreSchema::seedPaymentSettings(db, true);
        }
    }
    if (below(13)) {
        CoreSchema::createFinancialYearsTable(db);
        CoreSchema::seedFinancialYears(db);
    }
    // Existing customers become 'Regular' with a receivable opening balance of 0 and a credit
    // limit of 0, while city, whatsapp and notes stay NULL.
    if (below(15)) {
        const QString customers = QStringLiteral("customers");
        addIfMissing(db, customers, QStringLiteral("city"), QStringLiteral("TEXT"));
        addIfMissing(db, customers, QStringLiteral("whatsapp"), QStringLiteral("TEXT"));
        addIfMissing(db, customers, QStringLiteral("customer_type"), QStringLiteral("TEXT NOT NULL DEFAULT 'Regular'"));
        addIfMissing(db, customers, QStringLiteral("opening_balance"), real0);
        addIfMissing(db, customers, QStringLiteral("opening_balance_type"),
                     QStringLiteral("TEXT NOT NULL DEFAULT 'RECEIVABLE'"));
        addIfMissing(db, customers, QStringLiteral("credit_limit"), real0);
        addIfMissing(db, customers, QStringLiteral("notes"), QStringLiteral("TEXT"));
    }
    if (below(16))
        CoreSchema::createCustomerPaymentTable(db);
    // Comes after step 16 so that customer_payments exists. If that step already created the table
    // with bill_id, nothing is added.
    if (below(17))
        addIfMissing(db, QStringLiteral("customer_payments"), QStringLiteral("bill_id"), QStringLiteral("INTEGER"));
    if (below(18)) {
        addIfMissing(db, QStringLiteral("bills"), QStringLiteral("payment_mode"),
                     QStringLiteral("TEXT NOT NULL DEFAULT 'Cash'"));
    }
    if (below(19))
        CoreSchema::createSupplierPaymentsTable(db, true);
    if (below(20))
        CoreSchema::createServiceJobCardPartsV20AndLabour(db);
    if (below(21)) {
        addIfMissing(db, QStringLiteral("service_job_cards"), QStringLiteral("job_type"),
                     QStringLiteral("TEXT NOT NULL DEFAULT 'Service / Repair'"));
    }
    // Under no version check, so it runs on every upgrade, and again for bill_items.igst just
    // below. It also applies when a test asks for a low target: a file built only to version 5
    // still gets igst on its bill_items.
    addIfMissing(db, QStringLiteral("service_job_cards"), QStringLiteral("customer_id"), QStringLiteral("INTEGER"));
    if (below(22))
        addBillsV22Columns(db);
    addIfMissing(db, QStringLiteral("bill_items"), QStringLiteral("igst"), real0);
    // The table must exist before the backfill fills it. The version check makes the backfill a
    // one-time step, so later opens do not read the purchase lines again.
    if (below(23)) {
        CoreSchema::createProductSerialTable(db);
        serialBackfill(db);
    }
    if (below(24))
        addIfMissing(db, QStringLiteral("service_job_card_parts"), QStringLiteral("serial_number"), text0);
    if (below(25)) {
        addIfMissing(db, QStringLiteral("product_serials"), QStringLiteral("warranty_months"),
                     QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
        addIfMissing(db, QStringLiteral("product_serials"), QStringLiteral("warranty_start_date"), text0);
        addIfMissing(db, QStringLiteral("product_serials"), QStringLiteral("warranty_end_date"), text0);
    }
    if (below(26))
        CoreSchema::createQuotationTables(db);
    if (below(27)) {
        const QString followups = QStringLiteral("crm_lead_followups");
        addIfMissing(db, followups, QStringLiteral("status"), QStringLiteral("TEXT NOT NULL DEFAULT 'Pending'"));
        addIfMissing(db, followups, QStringLiteral("completed_at"), QStringLiteral("TEXT"));
        addIfMissing(db, followups, QStringLiteral("completion_note"), text0);
        // addIfMissing skips an absent table, but CREATE INDEX would fail on one and stop the
        // upgrade, hence the explicit check. The index also needs the status column added above.
        if (db.tableExists(followups)) {
            db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_crm_lead_followups_status "
                                      "ON crm_lead_followups(lead_id, status)"));
        }
    }
    if (below(28))
        CoreSchema::createCrmLeadSiteVisitsTable(db);
    if (below(29))
        CoreSchema::createCrmLeadConversionHistoryTable(db);
    if (below(30)) {
        addIfMissing(db, QStringLiteral("crm_leads"), QStringLiteral("temperature"),
                     QStringLiteral("TEXT NOT NULL DEFAULT 'WARM'"));
        addIfMissing(db, QStringLiteral("crm_leads"), QStringLiteral("next_action"), text0);
    }
    if (below(31)) {
        CoreSchema::createSupplierPaymentsTable(db, false);
        addIfMissing(db, QStringLiteral("purchase_bills"), QStringLiteral("paid_amount"), real0);
        addIfMissing(db, QStringLiteral("purchase_bills"), QStringLiteral("balance_amount"), real0);
    }
    // The table check belongs to the condition because the UPDATE would fail without the table.
    if (below(32) && db.tableExists(QStringLiteral("service_job_card_parts"))) {
        addIfMissing(db, QStringLiteral("service_job_card_parts"), QStringLiteral("reserved_quantity"),
                     QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
        // Parts already on job cards count as fully reserved: a line with quantity 3 and the new
        // default of 0 becomes 3, and a line with another reserved value keeps it. Running this
        // again later would refill lines whose reservation had since dropped to 0, so it must stay
        // behind the version check.
        db.execute(QStringLiteral("UPDATE service_job_card_parts SET reserved_quantity = quantity "
                                  "WHERE reserved_quantity = 0"));
    }
    if (below(33)) {
        addIfMissing(db, QStringLiteral("quotations"), QStringLiteral("conversion_type"), text0);
        addIfMissing(db, QStringLiteral("quotations"), QStringLiteral("conversion_reference"), text0);
    }
    if (below(34) || below(35) || below(36)) {
        // These steps add columns to the job card table, which an old file
        // may not have yet: create it in its current layout first.
        CoreSchema::createServiceJobCardCoreTable(db);
    }
    if (below(34))
        CoreSchema::ensureAfterServiceTables(db);
    if (below(35))
        CoreSchema::ensureAfterServiceTables(db);
    if (below(36))
        CoreSchema::ensureAfterServiceTables(db);
    // The purchase tables are ensured first so that bill_status has a table to go to; bills
    // already entered become 'ACTIVE'.
    if (below(37)) {
        CoreSchema::createPurchaseTables(db);
        addIfMissing(db, QStringLiteral("purchase_bills"), QStringLiteral("bill_status"),
                     QStringLiteral("TEXT NOT NULL DEFAULT 'ACTIVE'"));
    }
    if (below(38))
        CoreSchema::createAccountsTables(db);
    if (below(39))
        CoreSchema::createStaffTables(db);
    if (below(40))
        CoreSchema::createUserSecurityTables(db);
    // createUserSecurityTables is repeated from step 40 because a file already at 40 skips that
    // step, and the grant relies on both user tables.
    if (below(41)) {
        CoreSchema::createUserSecurityTables(db);
        grantModuleToMdUsers(db, QStringLiteral("data_management"));
    }
    if (below(42)) {
        // The column has to be there before the barcode index is built on it.
        addIfMissing(db, QStringLiteral("products"), QStringLiteral("barcode"), text0);
        CoreSchema::createProductBarcodeIndex(db);
    }
    if (below(43))
        CoreSchema::createPaymentSettlementAuditTable(db);
    // These three also run on every upgrade. They stand this low so that the steps that create
    // their tables have already run, such as step 29 for crm_lead_conversion_history.
    addIfMissing(db, QStringLiteral("bills"), QStringLiteral("bill_status"), QStringLiteral("TEXT NOT NULL DEFAULT 'ACTIVE'"));
    addIfMissing(db, QStringLiteral("bills"), QStringLiteral("service_job_card_id"), QStringLiteral("INTEGER"));
    addIfMissing(db, QStringLiteral("crm_lead_conversion_history"), QStringLiteral("conversion_status"),
                 QStringLiteral("TEXT NOT NULL DEFAULT 'ACTIVE'"));
    if (below(51))
        ensurePendingStoreSchemas(db); // the sync outbox
    if (below(52))
        CoreSchema::ensureSupplierCreditTerms(db);
    if (below(53))
        ensurePendingStoreSchemas(db); // return notes and their outboxes
    if (below(54))
        ensurePendingStoreSchemas(db); // the sync outbox again
    if (below(55))
        ensurePendingStoreSchemas(db); // product consolidation
    // ensureSchemaOnOpen makes the same call on each open, so the store's ensureSchema must accept
    // a file that already has its tables.
    if (below(56))
        PurchaseOrderStore::ensureSchema(db);
}

// Turns serial numbers typed on purchase lines into product_serials rows, one per line, so that
// stock bought before that table existed can be tracked. The inner join leaves out lines whose
// bill is gone. Warranty columns are not named in the insert, so they take their defaults.
void DatabaseHelper::serialBackfill(SqlExecutor &db)
{
    const Rows items = db.rawQuery(QStringLiteral(
        "SELECT purchase_items.id AS purchase_item_id, purchase_items.purchase_bill_id AS purchase_bill_id, "
        "purchase_items.product_id AS product_id, purchase_items.serial_number AS serial_number, "
        "purchase_bills.purchase_number AS purchase_number, purchase_bills.branch AS branch, "
        "purchase_bills.purchase_date AS purchase_date "
        "FROM purchase_items JOIN purchase_bills ON purchase_bills.id = purchase_items.purchase_bill_id "
        "WHERE purchase_items.serial_number IS NOT NULL AND TRIM(purchase_items.serial_number) != ''"));
    for (const Row &item : items) {
        const QString serial = item.value(QStringLiteral("serial_number")).toString().trimmed();
        // SQLite's TRIM strips only spaces, while trimmed() also strips tabs and line breaks. A
        // serial holding just a tab passes the query and is dropped here.
        if (serial.isEmpty())
            continue;
        // Only NULL or a missing value gives the fallback; an empty string is kept. A NULL branch
        // becomes "Head Office", an empty one stays empty.
        auto textOr = [&](const char *key, const QString &fallback) {
            const QVariant value = item.value(QString::fromLatin1(key));
            return value.isValid() && !value.isNull() ? value.toString() : fallback;
        };
        // Ignore skips a row that breaks a uniqueness rule, so a repeated serial cannot stop the
        // upgrade and the row already there stays. Each serial starts as AVAILABLE with no sale,
        // customer or job card, and created_at is the time of the upgrade, not of the purchase.
        db.insert(QStringLiteral("product_serials"),
                  {{QStringLiteral("product_id"), item.value(QStringLiteral("product_id"))},
                   {QStringLiteral("serial_number"), serial},
                   {QStringLiteral("barcode"), QString()},
                   {QStringLiteral("purchase_bill_id"), item.value(QStringLiteral("purchase_bill_id"))},
                   {QStringLiteral("purchase_item_id"), item.value(QStringLiteral("purchase_item_id"))},
                   {QStringLiteral("purchase_number"), textOr("purchase_number", QString())},
                   {QStringLiteral("branch"), textOr("branch", QStringLiteral("Head Office"))},
                   {QStringLiteral("purchase_date"), textOr("purchase_date", QString())},
                   {QStringLiteral("status"), QStringLiteral("AVAILABLE")},
                   {QStringLiteral("sale_bill_id"), QVariant()},
                   {QStringLiteral("sale_bill_number"), QString()},
                   {QStringLiteral("customer_id"), QVariant()},
                   {QStringLiteral("customer_name"), QString()},
                   {QStringLiteral("service_job_card_id"), QVariant()},
                   {QStringLiteral("service_job_card_number"), QString()},
                   {QStringLiteral("created_at"), Timestamp::now()}},
                  ConflictAlgorithm::Ignore);
    }
}

// Runs whatever the file's version, so every call must do nothing harmful on a file that is
// already current. Order matters: a table comes before its added columns, and a column before any
// index that uses it.
void DatabaseHelper::ensureSchemaOnOpen(Database &db)
{
    const QString real0 = QStringLiteral("REAL NOT NULL DEFAULT 0");
    const QString text0 = QStringLiteral("TEXT NOT NULL DEFAULT ''");
    // Unlike the upgrade helper, this does not use the variant that skips absent tables. Put the
    // columns of a new table below the call that creates it.
    auto add = [&](const char *table, const char *column, const QString &declaration) {
        CoreSchema::addColumnIfMissing(db, QString::fromLatin1(table), QString::fromLatin1(column), declaration);
    };

    // runUpgradeSteps has no step for item_type, so older files get it here, and their existing
    // bill lines all read as 'Product'.
    add("bill_items", "item_type", QStringLiteral("TEXT NOT NULL DEFAULT 'Product'"));
    CoreSchema::createCompanyProfileTables(db);
    ServiceJobCardCredentialStore::ensureSchemaFor(db);
    CoreSchema::ensureCrmTables(db);
    CoreSchema::createPaymentSettingsTable(db);
    CoreSchema::createCustomerPaymentTable(db);
    CoreSchema::createPaymentSettlementAuditTable(db);
    // An older file may lack the column, and the index built next depends on it.
    add("products", "barcode", text0);
    CoreSchema::createProductBarcodeIndex(db);
    CoreSchema::createServiceJobCardCoreTable(db);
    CoreSchema::createServiceTables(db);
    add("customer_payments", "bill_id", QStringLiteral("INTEGER"));
    add("bills", "advance_paid", real0);
    // The advance columns of job cards have no upgrade step either. They must stay below
    // createServiceJobCardCoreTable, which makes sure the table is there.
    add("service_job_cards", "advance_amount", real0);
    add("service_job_card_parts", "serial_number", text0);
    add("service_job_card_labour", "hsn_code", text0);
    // Nullable, unlike the other rates: labour lines entered before the column existed read as
    // NULL, which stays distinct from a real rate of 0.
    add("service_job_card_labour", "gst_percentage", QStringLiteral("REAL"));
    add("service_job_cards", "balance_amount", real0);
    add("service_job_cards", "advance_payment_mode", QStringLiteral("TEXT NOT NULL DEFAULT 'Cash'"));
    add("service_job_cards", "advance_payment_reference", text0);
    add("bills", "balance_amount", real0);
    add("bills", "gst_type", QStringLiteral("TEXT NOT NULL DEFAULT 'CGST + SGST'"));
    // The same list as in addBillsV22Columns. Files that already have these columns are left as
    // they are.
    for (const char *column : {"gst_percentage", "discount", "taxable_amount", "igst", "received_amount"})
        add("bills", column, real0);
    add("bills", "payment_status", QStringLiteral("TEXT NOT NULL DEFAULT 'Unpaid'"));
    add("bills", "bill_status", QStringLiteral("TEXT NOT NULL DEFAULT 'ACTIVE'"));
    add("bills", "service_job_card_id", QStringLiteral("INTEGER"));
    add("bills", "payment_mode", QStringLiteral("TEXT NOT NULL DEFAULT 'Cash'"));
    add("bills", "payment_date", QStringLiteral("TEXT"));
    add("bills", "financial_year", QStringLiteral("TEXT NOT NULL DEFAULT '2026-27'"));
    add("bill_items", "igst", real0);
    add("service_job_cards", "job_type", QStringLiteral("TEXT NOT NULL DEFAULT 'Service / Repair'"));
    add("service_job_cards", "customer_id", QStringLiteral("INTEGER"));
    CoreSchema::createPurchaseTables(db);
    PurchaseOrderStore::ensureSchema(db);
    CoreSchema::createProductSerialTable(db);
    // Needs the serial table from the call above. The result replaces the list of the previous
    // open, so an open without conflicts clears it.
    g_serialRebuildConflicts = CoreSchema::ensureProductSerialAllowsBarcodeOnly(db);
    // Conflicts are logged and kept for lastSerialRebuildConflicts, but they do not stop the open.
    // Serials such as "SN7" and "SN7 " remain two entries for someone to sort out.
    if (!g_serialRebuildConflicts.isEmpty()) {
        qWarning().noquote() << "Serial numbers that differ only by surrounding blanks were kept apart:"
                             << g_serialRebuildConflicts.join(QStringLiteral(", "));
    }
    // Stays below createPurchaseTables, which provides purchase_bills. Upgrade step 37 adds the
    // same column with the same default.
    add("purchase_bills", "bill_status", QStringLiteral("TEXT NOT NULL DEFAULT 'ACTIVE'"));
    CoreSchema::createAccountsTables(db);
    CoreSchema::createLoanTables(db);
    CoreSchema::createStaffTables(db);
    CoreSchema::createMonthlyRequirementTables(db);
    CoreSchema::createUserSecurityTables(db);
    CoreSchema::ensureAfterServiceTables(db);
    // The index calls come last so that they can use any table or column added above. A new column
    // that one of them indexes has to be added before this point.
    CustomerEntryStore::ensureMasterIndexes(db);
    ensureDashboardIndexes(db);
    CustomerDocumentStore::ensureNumberIndexes(db);
    // Still to join as their stores arrive: the one-time job advance receipt
    // repair, the sync outbox with its triggers, the return stores, product
    // consolidation and the retirement of deleted historical loans.
    ensurePendingStoreSchemas(db);
}

} // namespace erp
