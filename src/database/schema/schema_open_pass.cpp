#include "database/schema/schema_open_pass.h"
#include "database/schema/offline_sync_schema.h"

#include "database/accounts/money_ledger.h"
#include "database/customers/party_balance_ledger.h"
#include "database/sales/bill_search_index.h"
#include "database/sales/customer_document_store.h"
#include "database/schema/core_schema.h"
#include "database/schema/dashboard_indexes.h"
#include "database/schema/dashboard_totals_schema.h"
#include "database/schema/esavai_schema.h"
#include "database/schema/gst_figures_schema.h"
#include "database/schema/migration_steps.h"
#include "database/schema/party_balance_schema.h"
#include "database/schema/product_identity_indexes.h"
#include "database/schema/product_record_schema.h"
#include "database/schema/purchase_lookup_indexes.h"
#include "database/schema/report_bill_figures_schema.h"
#include "database/schema/report_customer_balances_schema.h"
#include "database/schema/report_indexes.h"
#include "database/schema/sales_lookup_indexes.h"
#include "database/schema/store_table_schema.h"
#include "database/schema/trigram_index_schema.h"
#include "database/service/service_job_card_search_index.h"
#include "database/sqlite/database.h"
#include "database/sync/offline_sync_store.h"
#include "utils/timestamp.h"

#include <QDebug>

namespace erp {

namespace {

QStringList g_serialRebuildConflicts;

const QString kReal0 = QStringLiteral("REAL NOT NULL DEFAULT 0");
const QString kText0 = QStringLiteral("TEXT NOT NULL DEFAULT ''");

void add(SqlExecutor &db, const char *table, const char *column, const QString &declaration)
{
    CoreSchema::addColumnIfMissing(db, QString::fromLatin1(table), QString::fromLatin1(column), declaration);
}

} // namespace

void SchemaOpenPass::ensureBaseTables(SqlExecutor &db)
{
    add(db, "bill_items", "item_type", QStringLiteral("TEXT NOT NULL DEFAULT 'Product'"));
    CoreSchema::createCompanyProfileTables(db);
    StoreTableSchema::ensureJobCardCredentials(db);
    CoreSchema::ensureCrmTables(db);
    CoreSchema::createPaymentSettingsTable(db);
    CoreSchema::createCustomerPaymentTable(db);
    CoreSchema::createPaymentSettlementAuditTable(db);
    add(db, "products", "barcode", kText0);
    CoreSchema::createProductBarcodeIndex(db);
    CoreSchema::createServiceJobCardCoreTable(db);
    CoreSchema::createServiceTables(db);
    add(db, "customer_payments", "bill_id", QStringLiteral("INTEGER"));
    add(db, "bills", "advance_paid", kReal0);
    add(db, "service_job_cards", "advance_amount", kReal0);
    add(db, "service_job_card_parts", "serial_number", kText0);
    add(db, "service_job_card_labour", "hsn_code", kText0);
    add(db, "service_job_card_labour", "gst_percentage", QStringLiteral("REAL"));
    add(db, "service_job_cards", "balance_amount", kReal0);
    add(db, "service_job_cards", "advance_payment_mode", QStringLiteral("TEXT NOT NULL DEFAULT 'Cash'"));
    add(db, "service_job_cards", "advance_payment_reference", kText0);
    add(db, "bills", "balance_amount", kReal0);
    add(db, "bills", "gst_type", QStringLiteral("TEXT NOT NULL DEFAULT 'CGST + SGST'"));
    for (const char *column : {"gst_percentage", "discount", "taxable_amount", "igst", "received_amount"})
        add(db, "bills", column, kReal0);
    add(db, "bills", "payment_status", QStringLiteral("TEXT NOT NULL DEFAULT 'Unpaid'"));
    add(db, "bills", "bill_status", QStringLiteral("TEXT NOT NULL DEFAULT 'ACTIVE'"));
    add(db, "bills", "service_job_card_id", QStringLiteral("INTEGER"));
    add(db, "bills", "payment_mode", QStringLiteral("TEXT NOT NULL DEFAULT 'Cash'"));
    add(db, "bills", "payment_date", QStringLiteral("TEXT"));
    add(db, "bills", "financial_year", QStringLiteral("TEXT NOT NULL DEFAULT '2026-27'"));
    add(db, "bill_items", "igst", kReal0);
    add(db, "service_job_cards", "job_type", QStringLiteral("TEXT NOT NULL DEFAULT 'Service / Repair'"));
    add(db, "service_job_cards", "customer_id", QStringLiteral("INTEGER"));
    CoreSchema::createPurchaseTables(db);
    CoreSchema::createPurchaseOrderTables(db);
    CoreSchema::createProductSerialTable(db);
}

namespace {

void ensureAfterSerialRebuild(SqlExecutor &db)
{
    add(db, "purchase_bills", "bill_status", QStringLiteral("TEXT NOT NULL DEFAULT 'ACTIVE'"));
    CoreSchema::createAccountsTables(db);
    CoreSchema::createLoanTables(db);
    CoreSchema::createStaffTables(db);
    CoreSchema::createMonthlyRequirementTables(db);
    CoreSchema::createUserSecurityTables(db);
    CoreSchema::ensureAfterServiceTables(db);
    StoreTableSchema::ensureCustomerIndexes(db);
    DashboardIndexes::ensureDashboardIndexes(db);
    StoreTableSchema::ensureNumberIndexes(db);
    SalesLookupIndexes::ensure(db);
    CoreSchema::ensureQuotationDateIndex(db);
    PurchaseLookupIndexes::ensure(db);
    ProductRecordSchema::ensureFreeSerialIndex(db);
    CoreSchema::ensureJobCardLookupIndexes(db);
    StoreTableSchema::ensureJobCardLinkIndexes(db);
    TrigramIndexSchema::ensure(db, ServiceJobCardSearchIndex::index());
    TrigramIndexSchema::ensure(db, BillSearchIndex::index());
    CoreSchema::ensureAfterServiceIndexes(db);
    CoreSchema::ensureCrmLeadIndexes(db);
    CoreSchema::ensureExpenseHistoryIndex(db);
    ReportIndexes::ensure(db);
    // The internal module tables, then the E-Sevai download map over them.
    EsavaiSchema::ensureDownloadMap(db);
    // The outbox triggers go on every entity table, so all exist by now.
    OfflineSyncSchema::ensure(db);
    ensureReturnStores(db);
    // After the serial rebuild, so the serial guards sit on the new table.
    ProductRecordSchema::ensureConsolidation(db);
    ProductIdentityIndexes::ensure(db);
    CoreSchema::createSerialInventoryTables(db);
    // The counter and developer-desk tables before the parties' figures,
    // which count their documents as customers' bills.
    EsavaiSchema::ensureTables(db);
    // Triggers for base tables made above.
    PartyBalanceSchema::ensure(db);
    DashboardTotalsSchema::ensure(db);
    // The kept account money over every money table, once all are made.
    MoneyLedger::ensureSchema(db);
    ReportBillFiguresSchema::ensure(db);
    ReportCustomerBalancesSchema::ensure(db);
    GstFiguresSchema::ensure(db);
}

// The rebuild runs once per file, so the log line alone would be gone by
// the time anyone looks: an audit row lets an MD find and fix the serials.
void recordSerialRebuildConflicts(Transaction &txn, const QStringList &serials)
{
    QStringList quoted;
    for (const QString &serial : serials)
        quoted.append(QLatin1Char('"') + serial + QLatin1Char('"'));
    txn.insert(QStringLiteral("app_security_audit"),
               {{QStringLiteral("action"), QStringLiteral("SERIAL_REBUILD_CONFLICT")},
                {QStringLiteral("details"),
                 QStringLiteral("Serial numbers kept with their surrounding blanks because they clash once trimmed: ") +
                     quoted.join(QStringLiteral(", "))},
                {QStringLiteral("created_at"), Timestamp::now()}});
}

} // namespace

QStringList SchemaOpenPass::lastSerialRebuildConflicts()
{
    return g_serialRebuildConflicts;
}

void SchemaOpenPass::ensureSchemaOnOpen(Database &db, const std::function<void(Transaction &)> &upgrade)
{
    // Every commit from here on settles the parties' kept figures.
    PartyBalanceLedger::attach(db);
    QStringList conflicts;
    // One transaction: a step that fails, of the upgrade or of the pass,
    // leaves the file as it was, not upgraded and half passed.
    db.transaction(
        [&](Transaction &txn) {
            if (upgrade)
                upgrade(txn);
            // The parties' kept figures first, so that the repairs below keep them too.
            PartyBalanceSchema::ensure(txn);
            ensureBaseTables(txn);
            conflicts = CoreSchema::ensureProductSerialAllowsBarcodeOnly(txn);
            ensureAfterSerialRebuild(txn);
            if (!conflicts.isEmpty())
                recordSerialRebuildConflicts(txn, conflicts);
            OfflineSyncStore::retireDeletedHistoricalLoans(txn);
            // Once per file, after the tables it reads.
            CustomerDocumentStore::repairLegacyJobAdvances(txn);
        },
        Database::TransactionMode::Exclusive);
    g_serialRebuildConflicts = conflicts;
    if (!conflicts.isEmpty()) {
        qWarning().noquote() << "Serial numbers that differ only by surrounding blanks were kept apart:"
                             << conflicts.join(QStringLiteral(", "));
    }
}

} // namespace erp
