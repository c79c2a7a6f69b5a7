/*
 * Upgrades an old file up to version 22, one function per version, by creating tables through
 * CoreSchema and adding columns that are missing. Columns go through addIfMissing, which passes
 * over a missing table, so a step can meet a file of uneven layout. Several steps repeat columns
 * or tables of earlier ones; the repeats change nothing where the earlier step has run. The last
 * two functions belong to no version.
 */
#include "database/schema/migration_steps.h"

#include "database/schema/core_schema.h"

namespace erp {

namespace {

// SQLite accepts a NOT NULL column in ALTER TABLE only with a default that isn't null; rows
// already in the table then read 0.
const QString kReal0 = QStringLiteral("REAL NOT NULL DEFAULT 0");

// Lets a step name a column without asking first whether its table exists or an earlier step added
// it.
void addIfMissing(SqlExecutor &db, const QString &table, const QString &column, const QString &declaration)
{
    CoreSchema::addColumnIfTableExists(db, table, column, declaration);
}

// Shared by versions 8 and 10; version 9 names the same two columns beside discount.
void addBillAdvanceColumns(SqlExecutor &db)
{
    addIfMissing(db, QStringLiteral("bills"), QStringLiteral("advance_paid"), kReal0);
    addIfMissing(db, QStringLiteral("bills"), QStringLiteral("balance_amount"), kReal0);
}

void addPaymentSettings(SqlExecutor &db)
{
    // The seed writes into this table, so it has to exist first.
    CoreSchema::createPaymentSettingsTable(db);
    CoreSchema::seedPaymentSettings(db, true);
}

} // namespace

void migrateToV2(SqlExecutor &db)
{
    CoreSchema::createProductsTableV2IfMissing(db);
}

void migrateToV3(SqlExecutor &db)
{
    addIfMissing(db, QStringLiteral("products"), QStringLiteral("hsn_code"), QStringLiteral("TEXT DEFAULT ''"));
    addIfMissing(db, QStringLiteral("products"), QStringLiteral("gst_percentage"), kReal0);
    // Unlike the two columns above, which need a products table to be there, these calls create
    // what is missing. The counters are seeded last, once the bills and counter tables both exist.
    CoreSchema::createBillsTableV3IfMissing(db);
    CoreSchema::createBillItemsTableV3IfMissing(db);
    CoreSchema::createBillCountersTableIfMissing(db);
    CoreSchema::seedBillCounters(db);
}

void migrateToV4(SqlExecutor &db)
{
    // Bills saved before this column existed read 'Head Office' from the default.
    addIfMissing(db, QStringLiteral("bills"), QStringLiteral("branch"),
                 QStringLiteral("TEXT NOT NULL DEFAULT 'Head Office'"));
}

void migrateToV5(SqlExecutor &db)
{
    CoreSchema::createPurchaseTables(db);
}

void migrateToV6(SqlExecutor &db)
{
    CoreSchema::createServiceTables(db);
}

void migrateToV7(SqlExecutor &db)
{
    CoreSchema::addPurchaseItemV7Columns(db);
}

void migrateToV8(SqlExecutor &db)
{
    addBillAdvanceColumns(db);
}

void migrateToV9(SqlExecutor &db)
{
    // On a file that went through version 8 only discount is new here.
    for (const char *column : {"advance_paid", "balance_amount", "discount"})
        addIfMissing(db, QStringLiteral("bills"), QString::fromLatin1(column), kReal0);
}

void migrateToV10(SqlExecutor &db)
{
    addBillAdvanceColumns(db);
}

void migrateToV11(SqlExecutor &db)
{
    addPaymentSettings(db);
}

void migrateToV12(SqlExecutor &db)
{
    // The same work as version 11, so a file that has been through that step goes through it
    // twice.
    addPaymentSettings(db);
}

void migrateToV13(SqlExecutor &db)
{
    // Created before it is seeded, as with the payment settings.
    CoreSchema::createFinancialYearsTable(db);
    CoreSchema::seedFinancialYears(db);
}

void migrateToV15(SqlExecutor &db)
{
    const QString customers = QStringLiteral("customers");
    // Columns declared as plain TEXT are NULL on existing customers, so readers must expect NULL
    // in city, whatsapp and notes; the others take their defaults.
    addIfMissing(db, customers, QStringLiteral("city"), QStringLiteral("TEXT"));
    addIfMissing(db, customers, QStringLiteral("whatsapp"), QStringLiteral("TEXT"));
    addIfMissing(db, customers, QStringLiteral("customer_type"), QStringLiteral("TEXT NOT NULL DEFAULT 'Regular'"));
    // An existing customer gets an opening balance of 0 on the 'RECEIVABLE' side, which adds
    // nothing to what is owed.
    addIfMissing(db, customers, QStringLiteral("opening_balance"), kReal0);
    addIfMissing(db, customers, QStringLiteral("opening_balance_type"),
                 QStringLiteral("TEXT NOT NULL DEFAULT 'RECEIVABLE'"));
    addIfMissing(db, customers, QStringLiteral("credit_limit"), kReal0);
    addIfMissing(db, customers, QStringLiteral("notes"), QStringLiteral("TEXT"));
}

void migrateToV16(SqlExecutor &db)
{
    CoreSchema::createCustomerPaymentTable(db);
}

void migrateToV17(SqlExecutor &db)
{
    // Nullable, so a payment without a bill holds NULL; payments made before this step all start
    // that way.
    addIfMissing(db, QStringLiteral("customer_payments"), QStringLiteral("bill_id"), QStringLiteral("INTEGER"));
}

void migrateToV18(SqlExecutor &db)
{
    addIfMissing(db, QStringLiteral("bills"), QStringLiteral("payment_mode"),
                 QStringLiteral("TEXT NOT NULL DEFAULT 'Cash'"));
}

void migrateToV19(SqlExecutor &db)
{
    CoreSchema::createSupplierPaymentsTable(db, true);
}

void migrateToV20(SqlExecutor &db)
{
    CoreSchema::createServiceJobCardPartsV20AndLabour(db);
}

void migrateToV21(SqlExecutor &db)
{
    addIfMissing(db, QStringLiteral("service_job_cards"), QStringLiteral("job_type"),
                 QStringLiteral("TEXT NOT NULL DEFAULT 'Service / Repair'"));
}

void migrateToV22(SqlExecutor &db)
{
    const QString bills = QStringLiteral("bills");
    addIfMissing(db, bills, QStringLiteral("gst_type"), QStringLiteral("TEXT NOT NULL DEFAULT 'CGST + SGST'"));
    // Of these five, discount may already be there from version 9 and is then left with its
    // values.
    for (const char *column : {"gst_percentage", "discount", "taxable_amount", "igst", "received_amount"})
        addIfMissing(db, bills, QString::fromLatin1(column), kReal0);
    addIfMissing(db, bills, QStringLiteral("payment_status"), QStringLiteral("TEXT NOT NULL DEFAULT 'Unpaid'"));
    // NULL on existing bills, unlike payment_status, which reads 'Unpaid' there.
    addIfMissing(db, bills, QStringLiteral("payment_date"), QStringLiteral("TEXT"));
    addIfMissing(db, bills, QStringLiteral("financial_year"), QStringLiteral("TEXT NOT NULL DEFAULT '2026-27'"));
}

void addJobCardCustomerColumn(SqlExecutor &db)
{
    // Nullable: existing job cards start with no customer linked.
    addIfMissing(db, QStringLiteral("service_job_cards"), QStringLiteral("customer_id"), QStringLiteral("INTEGER"));
}

void addBillItemIgstColumn(SqlExecutor &db)
{
    addIfMissing(db, QStringLiteral("bill_items"), QStringLiteral("igst"), kReal0);
}

} // namespace erp
