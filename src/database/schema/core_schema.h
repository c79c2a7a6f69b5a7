#pragma once

#include "database/sqlite/sql_executor.h"

#include <QStringList>

namespace erp {

class Database;
class Transaction;

// The table routines of the local database. Each creates its tables, indexes
// and triggers when missing (IF NOT EXISTS) and adds missing columns, so every
// routine is safe to repeat. They run on the executor they are given (the
// database or an open transaction) and never reach for DatabaseHelper.
class CoreSchema {
public:
    // --- column helpers -------------------------------------------------
    // Adds one column when the table lacks it (exact, case-sensitive name).
    static void addColumnIfMissing(SqlExecutor &db, const QString &table, const QString &column,
                                   const QString &declaration);
    // The same, but does nothing when the table itself does not exist.
    static void addColumnIfTableExists(SqlExecutor &db, const QString &table, const QString &column,
                                       const QString &declaration);

    // --- customers, products, sales bills, payments ---------------------
    // customers, products, bills, bill_items, bill_counters in their current
    // layout (plain CREATE: new files only), then the bill_counters seed row.
    static void createSalesCoreTables(SqlExecutor &db);
    // Older layouts used by the upgrade steps, each IF NOT EXISTS.
    static void createProductsTableV2IfMissing(SqlExecutor &db);
    static void createBillsTableV3IfMissing(SqlExecutor &db);
    static void createBillItemsTableV3IfMissing(SqlExecutor &db);
    static void createBillCountersTableIfMissing(SqlExecutor &db);
    // Inserts bill_counters row 1 (0, 0) when no row with id 1 exists.
    static void seedBillCounters(SqlExecutor &db);
    static void createPaymentSettingsTable(SqlExecutor &db);
    // Inserts the empty payment details row; with onlyWhenEmpty, only when
    // the table has no row at all.
    static void seedPaymentSettings(SqlExecutor &db, bool onlyWhenEmpty);
    static void createFinancialYearsTable(SqlExecutor &db);
    static void seedFinancialYears(SqlExecutor &db);
    static void createCustomerPaymentTable(SqlExecutor &db);
    static void createPaymentSettlementAuditTable(SqlExecutor &db);
    // idx_products_barcode_unique.
    static void createProductBarcodeIndex(SqlExecutor &db);

    // --- product serials --------------------------------------------------
    static void createProductSerialTable(SqlExecutor &db);
    // Rebuilds an older product_serials whose serial_number is NOT NULL.
    // Runs its own transaction; must not be called inside one. Serials that
    // differ only by surrounding blanks are all kept; their trimmed texts are
    // returned so the caller can report them.
    static QStringList ensureProductSerialAllowsBarcodeOnly(Database &db);
    // The same in the caller's transaction (the open's).
    static QStringList ensureProductSerialAllowsBarcodeOnly(Transaction &txn);

    // --- quotations -------------------------------------------------------
    static void createQuotationTables(SqlExecutor &db);

    // --- suppliers, purchases, stock history ------------------------------
    static void createPurchaseTables(SqlExecutor &db);
    static void createSupplierPaymentsTable(SqlExecutor &db, bool withIndexes);
    // idx_supplier_payments_bill, holding the amounts a purchase's payments
    // are summed by. Safe to repeat.
    static void ensureSupplierPaymentBillIndex(SqlExecutor &db);
    static void ensureSupplierCreditTerms(SqlExecutor &db);
    static void addPurchaseItemV7Columns(SqlExecutor &db);

    // --- service job cards --------------------------------------------------
    static void createServiceJobCardCoreTable(SqlExecutor &db);
    static void createServiceTables(SqlExecutor &db);
    // service_job_card_parts in its version-20 layout and service_job_card_labour
    // when missing, with their two job-card indexes.
    static void createServiceJobCardPartsV20AndLabour(SqlExecutor &db);
    // After-service tables and their repairs.
    static void ensureAfterServiceTables(SqlExecutor &db);

    // --- CRM ------------------------------------------------------------------
    // Every CRM table, late column and index in order.
    static void ensureCrmTables(SqlExecutor &db);
    static void createCrmLeadSiteVisitsTable(SqlExecutor &db);
    static void createCrmLeadConversionHistoryTable(SqlExecutor &db);

    // --- staff, accounts, loans, monthly requirement -----------------------
    static void createStaffTables(SqlExecutor &db);
    static void createAccountsTables(SqlExecutor &db);
    static void createLoanTables(SqlExecutor &db);
    static void createMonthlyRequirementTables(SqlExecutor &db);

    // --- users and company ----------------------------------------------------
    // Users, permissions, login history, security audit, then the first
    // administrator when app_users is empty.
    static void createUserSecurityTables(SqlExecutor &db);
    // Allows a module to every MD account (id 1 and above).
    static void grantModuleToMdUsers(SqlExecutor &db, const QString &moduleKey);
    static void createCompanyProfileTables(SqlExecutor &db);
    // The cash and bank journal (account_journal) when missing.
    static void createAccountJournalTable(SqlExecutor &db);
    // The index the expense figures read instead of the whole expense rows,
    // on a table that has every column of it (an older layout gets it once
    // its columns are there).
    static void ensureExpenseHistoryIndex(SqlExecutor &db);
    // The order tables, the unit and purchase_order_id columns where their
    // tables exist and lack them, and the one-bill-per-order index;
    // purchase_bills must already exist.
    static void createPurchaseOrderTables(SqlExecutor &db);
    // serial_inventory_state and serial_inventory_links when missing, the
    // movement_cursor of an older state table, and the index the movement
    // proof reads stock_history by.
    static void createSerialInventoryTables(SqlExecutor &db);
    // The after-service lists' indexes over leads and reminders.
    static void ensureAfterServiceIndexes(SqlExecutor &db);
    // The lead list's covering indexes (the figures read two small indexes
    // instead of every lead row) and the leads-by-customer index.
    static void ensureCrmLeadIndexes(SqlExecutor &db);
    // The date index the quotation list's period reads use.
    static void ensureQuotationDateIndex(SqlExecutor &db);
    // A job card's invoice, serials, parts and labour found by index.
    static void ensureJobCardLookupIndexes(SqlExecutor &db);
};

} // namespace erp
