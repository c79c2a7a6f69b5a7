/*
 * Issues the DDL for look-up indexes and for the job card credentials table. Statements use IF NOT
 * EXISTS or first check the columns present, so repeating them changes nothing. For the same
 * reason an index whose definition changes here keeps its old form in files that already have that
 * name. The customer and number indexes skip absent tables, while the job card link indexes expect
 * theirs to exist already.
 */
#include "database/schema/store_table_schema.h"

#include "database/customers/customer_entry_store.h"
#include "database/numbers/document_numbers.h"
#include "database/service/service_job_card_link_store.h"
#include "database/sqlite/sql_executor.h"

#include <QSet>
#include <QStringList>

namespace erp {

namespace {

// Sealed columns that tables from before the CCTV fields lack, in the order
// they are appended.
const QLatin1String kLateColumns[] = {
    QLatin1String("video_encryption_password_encrypted"),
    QLatin1String("cctv_mobile_login_id_encrypted"),
    QLatin1String("cctv_mobile_login_password_encrypted"),
};

} // namespace

// Name and table are quoted as identifiers, but keys and where go in as raw SQL, so they must come
// from code and never from user input. An empty where gives an index over all rows.
void StoreTableSchema::createPartialIndex(SqlExecutor &db, const PartialIndex &index)
{
    // All four values are filled in by one arg() call, so a percent sign inside the where text is
    // not taken for a placeholder.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)%4")
                   .arg(SqlReader::quoteIdentifier(index.name), SqlReader::quoteIdentifier(index.table), index.keys,
                        index.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + index.where));
}

void StoreTableSchema::ensureNumberIndexes(SqlExecutor &db)
{
    // Old files may lack a table of a later series.
    for (const PartialIndex &index : DocumentNumbers::indexes()) {
        if (db.tableExists(index.table))
            createPartialIndex(db, index);
    }
}

// Each group checks for its table first, so a file that lacks one still gets the other indexes.
void StoreTableSchema::ensureCustomerIndexes(SqlExecutor &db)
{
    if (db.tableExists(QStringLiteral("customers"))) {
        // SQLite uses an expression index only when the query holds the same expression, so the
        // text comes from the store rather than being written again here.
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customers_mobile_digits ON customers(") +
                   CustomerEntryStore::mobileDigitsExpression() + QLatin1Char(')'));
        // Holds only the rows that meet the condition, which keeps it small; a query must carry
        // that condition for SQLite to use it.
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customers_mobile_irregular ON customers(id) WHERE ") +
                   CustomerEntryStore::irregularMobileCondition());
        // The suggestions walk names in their list order and stop at the
        // page; the texts they match sit in the index, so even a text no
        // customer holds never reads the table.
        if (db.columnSet(QStringLiteral("customers")).contains(QStringLiteral("gst")))
            db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customers_name_key ON customers(lower(name), "
                                      "id DESC, name, gst, mobile)"));
    }
    // Barcode look-ups compare without blanks and case (product saves and
    // purchase lines); blank barcodes are left out as in the unique index.
    if (db.tableExists(QStringLiteral("products")) &&
        db.columnSet(QStringLiteral("products")).contains(QStringLiteral("barcode"))) {
        // A barcode 'AB 12c' is indexed as 'ab12c'. A look-up has to apply the same LOWER and
        // REPLACE, and carry the blank filter, to be served from here.
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_products_barcode_compact "
                                  "ON products(LOWER(REPLACE(barcode, ' ', ''))) "
                                  "WHERE TRIM(COALESCE(barcode, '')) <> ''"));
    }
    if (CustomerEntryStore::tableHasColumn(db, QStringLiteral("bills")) &&
        db.columnSet(QStringLiteral("bills")).contains(QStringLiteral("bill_date"))) {
        // One customer's bills lie together in date order, so a date range for a customer reads
        // one stretch of the index.
        db.execute(
            QStringLiteral("CREATE INDEX IF NOT EXISTS idx_bills_customer_date ON bills(customer_id, bill_date)"));
    }
    // Index name -> table; each counted by customer when deleting one.
    const std::pair<const char *, const char *> byCustomer[] = {
        {"idx_quotations_customer", "quotations"},
        {"idx_service_job_cards_customer", "service_job_cards"},
        {"idx_crm_leads_customer", "crm_leads"},
        {"idx_product_serials_customer", "product_serials"},
    };
    for (const auto &[index, table] : byCustomer) {
        const QString tableName = QLatin1String(table);
        if (!CustomerEntryStore::tableHasColumn(db, tableName))
            continue;
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(customer_id)")
                       .arg(SqlReader::quoteIdentifier(QLatin1String(index)), SqlReader::quoteIdentifier(tableName)));
    }
}

// Neither table is checked for, so a missing one makes the statement fail; the open pass calls
// this after making the base tables.
void StoreTableSchema::ensureJobCardLinkIndexes(SqlExecutor &db)
{
    db.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_service_job_cards_mobile ON service_job_cards(mobile_number, id)"));
    // Built on the store's own trimming expression, which queries must repeat exactly to use the
    // index.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_quotations_conversion_reference ON quotations(") +
               ServiceJobCardLinkStore::trimmedReference() + QLatin1Char(')'));
}

// The steps run in order: make the table, add late columns to an older one, then index it.
void StoreTableSchema::ensureJobCardCredentials(SqlExecutor &db)
{
    // The primary key allows one credentials row per job card. SQLite accepts the foreign key
    // before service_job_cards exists, which matters because the open pass makes that table later.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS service_job_card_credentials ("
                              "job_card_id INTEGER PRIMARY KEY, "
                              "job_card_number TEXT NOT NULL DEFAULT '', "
                              "category TEXT NOT NULL DEFAULT '', "
                              "credential_label TEXT NOT NULL DEFAULT '', "
                              "username_encrypted TEXT NOT NULL DEFAULT '', "
                              "password_encrypted TEXT NOT NULL DEFAULT '', "
                              "pattern_encrypted TEXT NOT NULL DEFAULT '', "
                              "video_encryption_password_encrypted TEXT NOT NULL DEFAULT '', "
                              "cctv_mobile_login_id_encrypted TEXT NOT NULL DEFAULT '', "
                              "cctv_mobile_login_password_encrypted TEXT NOT NULL DEFAULT '', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "FOREIGN KEY (job_card_id) REFERENCES service_job_cards(id) ON DELETE CASCADE)"));

    // Read after the CREATE, so a table just made already shows the late columns and the loop adds
    // nothing.
    const QStringList names = db.tableColumns(QStringLiteral("service_job_card_credentials"));
    const QSet<QString> present(names.cbegin(), names.cend());
    // A table holding only the first late column gets the other two. The empty default is
    // required, since SQLite refuses to add a NOT NULL column without a non-null default; existing
    // rows then read as ''.
    for (const QLatin1String column : kLateColumns) {
        if (present.contains(column))
            continue;
        // The name comes from the list above, never from input.
        db.execute(QStringLiteral("ALTER TABLE service_job_card_credentials ADD COLUMN %1 TEXT NOT NULL DEFAULT ''")
                       .arg(SqlReader::quoteIdentifier(column)));
    }

    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_service_job_card_credentials_category "
                              "ON service_job_card_credentials(category)"));
}

} // namespace erp
