/*
 * Creates the customer, product, bill and payment tables, in the current layout for a new file and
 * in earlier layouts for the upgrade of older ones. createSalesCoreTables is for an empty file: it
 * uses plain CREATE TABLE and fails if a table exists. The other creation methods use IF NOT
 * EXISTS and can be repeated. Table creation and first rows are mostly separate methods, so a seed
 * method must run after the one that creates its table. Column texts needed by more than one
 * statement come from the local functions at the top.
 */
#include "database/schema/core_schema.h"

namespace erp {

namespace {

// Column lists shared by the current and the older layouts. The bills and
// bill_items columns that the open-time pass appends (gst_type onwards,
// item_type) are deliberately absent: a new file receives them from that pass.

const QString &billsV3Columns()
{
    // Built on first use and kept for the life of the program, which is what makes returning a
    // reference valid. Compared with the bills table in createSalesCoreTables it lacks branch,
    // discount, the advance, balance and payment mode, bill_status and service_job_card_id. The
    // foreign key has to stay last, as SQLite wants table constraints after the columns.
    static const QString columns = QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                  "bill_number TEXT NOT NULL UNIQUE, "
                                                  "bill_type TEXT NOT NULL, "
                                                  "customer_id INTEGER, "
                                                  "customer_name TEXT, "
                                                  "customer_mobile TEXT, "
                                                  "customer_address TEXT, "
                                                  "customer_gst TEXT, "
                                                  "bill_date TEXT NOT NULL, "
                                                  "subtotal REAL NOT NULL DEFAULT 0, "
                                                  "cgst REAL NOT NULL DEFAULT 0, "
                                                  "sgst REAL NOT NULL DEFAULT 0, "
                                                  "gst_total REAL NOT NULL DEFAULT 0, "
                                                  "grand_total REAL NOT NULL DEFAULT 0, "
                                                  "FOREIGN KEY(customer_id) REFERENCES customers(id)");
    return columns;
}

// Returns a new string because the text depends on the flag: true gives the current layout with
// igst between sgst and total, false the older one without it.
QString billItemsColumns(bool withIgst)
{
    // Each piece before total ends in a comma and a space, so the text stays valid SQL whether or
    // not the igst piece is put in. Keep that when adding columns.
    return QStringLiteral("unit TEXT NOT NULL DEFAULT 'NOS', "
                          "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "bill_id INTEGER NOT NULL, "
                          "product_id INTEGER, "
                          "product_name TEXT NOT NULL, "
                          "hsn_code TEXT, "
                          "quantity INTEGER NOT NULL DEFAULT 1, "
                          "rate REAL NOT NULL DEFAULT 0, "
                          "taxable_amount REAL NOT NULL DEFAULT 0, "
                          "gst_percentage REAL NOT NULL DEFAULT 0, "
                          "cgst REAL NOT NULL DEFAULT 0, "
                          "sgst REAL NOT NULL DEFAULT 0, ") +
           (withIgst ? QStringLiteral("igst REAL NOT NULL DEFAULT 0, ") : QString()) +
           QStringLiteral("total REAL NOT NULL DEFAULT 0, "
                          "FOREIGN KEY(bill_id) REFERENCES bills(id) ON DELETE CASCADE, "
                          "FOREIGN KEY(product_id) REFERENCES products(id)");
}

// Both the new-file and the upgrade statement use this text, so the two cannot differ. One row
// holds two independent number series, for GST and non-GST bills.
const QString &billCountersColumns()
{
    static const QString columns = QStringLiteral("id INTEGER PRIMARY KEY, "
                                                  "gst_number INTEGER NOT NULL DEFAULT 0, "
                                                  "non_gst_number INTEGER NOT NULL DEFAULT 0");
    return columns;
}

} // namespace

// Meant to run once on a file without these tables. A second run stops at customers with SQLite's
// error that the table already exists, before anything else is touched.
void CoreSchema::createSalesCoreTables(SqlExecutor &db)
{
    // mobile is required but not unique, so several customers may share a number.
    db.execute(QStringLiteral("CREATE TABLE customers ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "name TEXT NOT NULL, "
                              "mobile TEXT NOT NULL, "
                              "address TEXT, "
                              "email TEXT, "
                              "gst TEXT, "
                              "whatsapp TEXT, "
                              "city TEXT, "
                              "customer_type TEXT, "
                              "opening_balance REAL NOT NULL DEFAULT 0, "
                              "balance_type TEXT NOT NULL DEFAULT 'receivable', "
                              "credit_limit REAL NOT NULL DEFAULT 0, "
                              "notes TEXT)"));
    // sku has no uniqueness rule at all, and the one for barcode is not in the table but in
    // createProductBarcodeIndex. Without that index SQLite accepts duplicates.
    db.execute(QStringLiteral("CREATE TABLE products ("
                              "unit TEXT NOT NULL DEFAULT 'NOS', "
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "name TEXT NOT NULL, "
                              "category TEXT, "
                              "sku TEXT, "
                              "barcode TEXT NOT NULL DEFAULT '', "
                              "hsn_code TEXT, "
                              "purchase_price REAL NOT NULL DEFAULT 0, "
                              "sale_price REAL NOT NULL DEFAULT 0, "
                              "gst_percentage REAL NOT NULL DEFAULT 0, "
                              "stock INTEGER NOT NULL DEFAULT 0, "
                              "minimum_stock INTEGER NOT NULL DEFAULT 0, "
                              "supplier TEXT)"));
    // bill_number is unique across both bill types, although the counters run separately. If both
    // series stand at 5, the finished numbers must still differ, for example by a prefix, or the
    // second insert fails. service_job_card_id has no foreign key, so SQLite does not check that
    // the job card exists.
    db.execute(QStringLiteral("CREATE TABLE bills ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "bill_number TEXT NOT NULL UNIQUE, "
                              "bill_type TEXT NOT NULL, "
                              "branch TEXT NOT NULL DEFAULT 'Head Office', "
                              "customer_id INTEGER, "
                              "customer_name TEXT, "
                              "customer_mobile TEXT, "
                              "customer_address TEXT, "
                              "customer_gst TEXT, "
                              "bill_date TEXT NOT NULL, "
                              "subtotal REAL NOT NULL DEFAULT 0, "
                              "discount REAL NOT NULL DEFAULT 0, "
                              "cgst REAL NOT NULL DEFAULT 0, "
                              "sgst REAL NOT NULL DEFAULT 0, "
                              "gst_total REAL NOT NULL DEFAULT 0, "
                              "grand_total REAL NOT NULL DEFAULT 0, "
                              "advance_paid REAL NOT NULL DEFAULT 0, "
                              "balance_amount REAL NOT NULL DEFAULT 0, "
                              "payment_mode TEXT NOT NULL DEFAULT 'Cash', "
                              "bill_status TEXT NOT NULL DEFAULT 'ACTIVE', "
                              "service_job_card_id INTEGER, "
                              "FOREIGN KEY(customer_id) REFERENCES customers(id))"));
    db.execute(QStringLiteral("CREATE TABLE bill_items (") + billItemsColumns(true) + QLatin1Char(')'));
    db.execute(QStringLiteral("CREATE TABLE bill_counters (") + billCountersColumns() + QLatin1Char(')'));
    // Has to follow the creation of bill_counters, which it queries. On a new file it finds no row
    // and inserts both series at 0.
    seedBillCounters(db);
}

// Leaves an existing products table as it is. After this layout has been created, barcode must be
// added before createProductBarcodeIndex runs, because that index refers to the column.
void CoreSchema::createProductsTableV2IfMissing(SqlExecutor &db)
{
    // The layout before barcode, hsn_code and gst_percentage existed.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS products ("
                              "unit TEXT NOT NULL DEFAULT 'NOS', "
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "name TEXT NOT NULL, "
                              "category TEXT, "
                              "sku TEXT, "
                              "purchase_price REAL NOT NULL DEFAULT 0, "
                              "sale_price REAL NOT NULL DEFAULT 0, "
                              "stock INTEGER NOT NULL DEFAULT 0, "
                              "minimum_stock INTEGER NOT NULL DEFAULT 0, "
                              "supplier TEXT)"));
}

// Gives a file without bills the older layout, on which the later column steps can then build. An
// existing table is not compared with it.
void CoreSchema::createBillsTableV3IfMissing(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS bills (") + billsV3Columns() + QLatin1Char(')'));
}

void CoreSchema::createBillItemsTableV3IfMissing(SqlExecutor &db)
{
    // Passes false to leave igst out. unit is part of the shared text even so, which means the
    // unit step in createPurchaseOrderTables finds it present and skips this table.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS bill_items (") + billItemsColumns(false) + QLatin1Char(')'));
}

// Creates the table without its row; seedBillCounters must follow before a counter can be read or
// raised.
void CoreSchema::createBillCountersTableIfMissing(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS bill_counters (") + billCountersColumns() + QLatin1Char(')'));
}

// Shared by new and upgraded files. An existing row is kept whatever its values, so bill numbering
// continues where it stopped.
void CoreSchema::seedBillCounters(SqlExecutor &db)
{
    if (!db.rawQuery(QStringLiteral("SELECT id FROM bill_counters WHERE id = ? LIMIT 1"), {1}).isEmpty())
        return;
    db.execute(QStringLiteral("INSERT INTO bill_counters (id, gst_number, non_gst_number) VALUES (?, ?, ?)"),
               {1, 0, 0});
}

void CoreSchema::createPaymentSettingsTable(SqlExecutor &db)
{
    // Nothing limits this table to one row, so readers have to decide which row counts.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS payment_settings ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "upi_id TEXT NOT NULL DEFAULT '', "
                              "bank_name TEXT NOT NULL DEFAULT '', "
                              "account_holder_name TEXT NOT NULL DEFAULT '', "
                              "account_number TEXT NOT NULL DEFAULT '', "
                              "ifsc_code TEXT NOT NULL DEFAULT '', "
                              "upi_qr_path TEXT NOT NULL DEFAULT '', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
}

// With onlyWhenEmpty false a row is inserted on each call, which suits a table that was just
// created. A pass that may be repeated should hand in true, or it adds another row every time.
void CoreSchema::seedPaymentSettings(SqlExecutor &db, bool onlyWhenEmpty)
{
    // The table is queried only when the flag is set. One row of any content is enough to skip the
    // insert, so details already entered are not joined by a blank record.
    if (onlyWhenEmpty && !db.rawQuery(QStringLiteral("SELECT id FROM payment_settings LIMIT 1")).isEmpty())
        return;
    // The columns are NOT NULL, and a default does not help when NULL is bound explicitly. A null
    // QString can arrive in SQLite as NULL, so the bound value is made from a literal, which is
    // never null.
    const QString empty = QStringLiteral("");
    db.execute(QStringLiteral("INSERT INTO payment_settings "
                              "(upi_id, bank_name, account_holder_name, account_number, ifsc_code, upi_qr_path) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {empty, empty, empty, empty, empty, empty});
}

void CoreSchema::createFinancialYearsTable(SqlExecutor &db)
{
    // The UNIQUE on year_name is what seedFinancialYears relies on to avoid a second row. Nothing
    // here stops two years from being active at once; code that activates one has to clear the
    // other.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS financial_years ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "year_name TEXT NOT NULL UNIQUE, "
                              "start_date TEXT NOT NULL, "
                              "end_date TEXT NOT NULL, "
                              "is_active INTEGER NOT NULL DEFAULT 0, "
                              "is_closed INTEGER NOT NULL DEFAULT 0, "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "closed_at TEXT)"));
}

void CoreSchema::seedFinancialYears(SqlExecutor &db)
{
    // OR IGNORE turns a clash on year_name into no action. If 2026-27 is already there and has
    // since been closed or made inactive, it keeps that state. If other years exist but this one
    // does not, it is still added, and as active.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO financial_years "
                              "(year_name, start_date, end_date, is_active, is_closed) VALUES (?, ?, ?, ?, ?)"),
               {QStringLiteral("2026-27"), QStringLiteral("2026-04-01"), QStringLiteral("2027-03-31"), 1, 0});
}

void CoreSchema::createCustomerPaymentTable(SqlExecutor &db)
{
    // customer_id is required and checked by a foreign key, while bill_id is optional and
    // unchecked, so a receipt can stand without a bill. The default financial year matches the
    // year_name seeded above but is a fixed text; receipts from other years must pass their own.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS customer_payments ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "receipt_number TEXT NOT NULL UNIQUE, "
                              "customer_id INTEGER NOT NULL, "
                              "bill_id INTEGER, "
                              "payment_date TEXT NOT NULL, "
                              "branch TEXT NOT NULL DEFAULT 'Head Office', "
                              "financial_year TEXT NOT NULL DEFAULT '2026-27', "
                              "amount REAL NOT NULL DEFAULT 0, "
                              "payment_mode TEXT NOT NULL DEFAULT 'Cash', "
                              "reference_number TEXT, "
                              "notes TEXT, "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "FOREIGN KEY(customer_id) REFERENCES customers(id))"));
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customer_payments_customer ON customer_payments(customer_id)"));
    // Unlike supplier_payments, this table also has an index on the branch, and its indexes are
    // always created with it.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customer_payments_branch ON customer_payments(branch)"));
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customer_payments_date ON customer_payments(payment_date)"));
}

void CoreSchema::createPaymentSettlementAuditTable(SqlExecutor &db)
{
    // party_id and source_id each depend on the type column beside them for the table they point
    // into. SQLite cannot express that as a foreign key, so the ids are unchecked and the name and
    // number are stored along with them. Audit rows remain when the party or source document is
    // deleted.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS payment_settlement_audit ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "party_type TEXT NOT NULL, "
                              "party_id INTEGER NOT NULL, "
                              "party_name TEXT NOT NULL DEFAULT '', "
                              "source_type TEXT NOT NULL, "
                              "source_id INTEGER NOT NULL, "
                              "source_number TEXT NOT NULL DEFAULT '', "
                              "settlement_type TEXT NOT NULL, "
                              "amount REAL NOT NULL DEFAULT 0, "
                              "settlement_date TEXT NOT NULL, "
                              "branch TEXT NOT NULL DEFAULT 'Head Office', "
                              "financial_year TEXT NOT NULL DEFAULT '', "
                              "payment_mode TEXT NOT NULL DEFAULT '', "
                              "reference_number TEXT NOT NULL DEFAULT '', "
                              "notes TEXT NOT NULL DEFAULT '', "
                              "related_document_id INTEGER, "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
    // Both parts of the party key come first, as an id means little without its type; the date
    // then gives one party's settlements in order.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_payment_settlement_party "
                              "ON payment_settlement_audit(party_type, party_id, settlement_date)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_payment_settlement_source "
                              "ON payment_settlement_audit(source_type, source_id)"));
}

// The uniqueness applies to the folded value: ' ABC1 ' and 'abc1' both become 'abc1', and the
// second is refused. Creation itself fails if the table already holds such a pair. LOWER in plain
// SQLite folds ASCII letters only. A lookup must use the same LOWER(TRIM(barcode)) expression and
// repeat the blank test for SQLite to use this partial index.
void CoreSchema::createProductBarcodeIndex(SqlExecutor &db)
{
    // Barcodes compare without case and surrounding spaces; blank ones are
    // left out so any number of products may have none.
    db.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_products_barcode_unique "
                              "ON products(LOWER(TRIM(barcode))) "
                              "WHERE TRIM(COALESCE(barcode, '')) <> ''"));
}

} // namespace erp
