/*
 * Creates the quotation header, line and counter tables, and separately an index on the quotation
 * date. createQuotationTables can run repeatedly without resetting the counter. It does not create
 * the date index, so ensureQuotationDateIndex has to be called as well, once the table is there;
 * called earlier it does nothing.
 */
#include "database/schema/core_schema.h"

namespace erp {

void CoreSchema::createQuotationTables(SqlExecutor &db)
{
    // customer_id is optional and the customer's details are stored on the quotation, so one can
    // be written for somebody without a customer record. The totals are plain stored values that
    // the writing code must keep consistent with the items.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS quotations ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "quotation_number TEXT NOT NULL UNIQUE, "
                              "customer_id INTEGER, "
                              "customer_name TEXT NOT NULL DEFAULT '', "
                              "customer_mobile TEXT NOT NULL DEFAULT '', "
                              "customer_address TEXT NOT NULL DEFAULT '', "
                              "customer_gst TEXT NOT NULL DEFAULT '', "
                              "quotation_date TEXT NOT NULL, "
                              "branch TEXT NOT NULL DEFAULT 'Head Office', "
                              "gst_type TEXT NOT NULL DEFAULT 'CGST + SGST', "
                              "gst_percentage REAL NOT NULL DEFAULT 0, "
                              "discount REAL NOT NULL DEFAULT 0, "
                              "subtotal REAL NOT NULL DEFAULT 0, "
                              "taxable_amount REAL NOT NULL DEFAULT 0, "
                              "cgst REAL NOT NULL DEFAULT 0, "
                              "sgst REAL NOT NULL DEFAULT 0, "
                              "igst REAL NOT NULL DEFAULT 0, "
                              "gst_total REAL NOT NULL DEFAULT 0, "
                              "grand_total REAL NOT NULL DEFAULT 0, "
                              "status TEXT NOT NULL DEFAULT 'Draft', "
                              "conversion_type TEXT NOT NULL DEFAULT '', "
                              "conversion_reference TEXT NOT NULL DEFAULT '', "
                              "notes TEXT NOT NULL DEFAULT '', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "FOREIGN KEY(customer_id) REFERENCES customers(id))"));
    // A NULL product_id passes the foreign key check, which allows lines that are not products;
    // item_type defaults to Product, so other kinds must set it. Items are deleted with their
    // quotation, whereas a product in use on a line blocks its own deletion when foreign keys are
    // enforced.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS quotation_items ("
                              "unit TEXT NOT NULL DEFAULT 'NOS', "
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "quotation_id INTEGER NOT NULL, "
                              "product_id INTEGER, "
                              "product_name TEXT NOT NULL, "
                              "hsn_code TEXT NOT NULL DEFAULT '', "
                              "quantity INTEGER NOT NULL DEFAULT 1, "
                              "rate REAL NOT NULL DEFAULT 0, "
                              "taxable_amount REAL NOT NULL DEFAULT 0, "
                              "gst_percentage REAL NOT NULL DEFAULT 0, "
                              "cgst REAL NOT NULL DEFAULT 0, "
                              "sgst REAL NOT NULL DEFAULT 0, "
                              "igst REAL NOT NULL DEFAULT 0, "
                              "total REAL NOT NULL DEFAULT 0, "
                              "item_type TEXT NOT NULL DEFAULT 'Product', "
                              "FOREIGN KEY(quotation_id) REFERENCES quotations(id) ON DELETE CASCADE, "
                              "FOREIGN KEY(product_id) REFERENCES products(id))"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS quotation_counters ("
                              "id INTEGER PRIMARY KEY, "
                              "quotation_number INTEGER NOT NULL DEFAULT 0)"));
    // Looks for the one counter row by its fixed id, so that reopening a file with the counter at
    // 12 leaves it at 12.
    if (db.rawQuery(QStringLiteral("SELECT id FROM quotation_counters WHERE id = ? LIMIT 1"), {1}).isEmpty()) {
        db.execute(QStringLiteral("INSERT INTO quotation_counters (id, quotation_number) VALUES (?, ?)"), {1, 0});
    }
    // Finds a quotation's lines, and also keeps the cascade on deletion from scanning the whole
    // table.
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_quotation_items_quotation ON quotation_items(quotation_id)"));
}

// Unlike the other index steps here, this one tolerates a file without the quotations table.
void CoreSchema::ensureQuotationDateIndex(SqlExecutor &db)
{
    // Asks SQLite's own catalogue first, because IF NOT EXISTS covers an existing index but not a
    // missing table; CREATE INDEX would fail there.
    if (db.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'quotations'"))
            .isEmpty())
        return;
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_quotations_date ON quotations(quotation_date)"));
}

} // namespace erp
