// Suppliers, purchase bills and their lines, the purchase counter, supplier
// payments and the stock movement history.
#include "database/schema/core_schema.h"

#include "database/schema/widened_index.h"

#include <QSet>

namespace erp {

// Creates the purchase tables parents first, then their indexes, then the credit term columns.
// products is referenced but not created here; SQLite accepts that at creation and looks for the
// parent table when rows are written with foreign keys enforced.
void CoreSchema::createPurchaseTables(SqlExecutor &db)
{
    // The name is not unique, so two suppliers may share one and only the id tells them apart.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS suppliers ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "name TEXT NOT NULL, "
                              "mobile TEXT, "
                              "address TEXT, "
                              "email TEXT, "
                              "gstin TEXT, "
                              "opening_balance REAL NOT NULL DEFAULT 0, "
                              "is_active INTEGER NOT NULL DEFAULT 1, "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));

    // A one-row table: the row with id 1 holds the counter. The id has no AUTOINCREMENT because it
    // is always given explicitly.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS purchase_counters ("
                              "id INTEGER PRIMARY KEY, "
                              "purchase_number INTEGER NOT NULL DEFAULT 0)"));
    // Seeds the row just once. A file whose counter stands at 41 finds id 1 and keeps 41;
    // inserting without the check would fail on the primary key.
    if (db.rawQuery(QStringLiteral("SELECT id FROM purchase_counters WHERE id = 1 LIMIT 1")).isEmpty())
        db.execute(QStringLiteral("INSERT INTO purchase_counters (id, purchase_number) VALUES (1, 0)"));

    // supplier_id may be NULL, and the supplier's name and GSTIN are stored on the bill itself, so
    // a bill reads the same after the supplier record is edited. The totals, paid_amount and
    // balance_amount are stored figures with no constraint between them; code that changes one
    // must update the others. With foreign keys enforced, a supplier that still has bills cannot
    // be deleted.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS purchase_bills ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "purchase_number TEXT NOT NULL UNIQUE, "
                              "supplier_id INTEGER, "
                              "supplier_name TEXT, "
                              "supplier_gstin TEXT, "
                              "supplier_invoice_number TEXT, "
                              "purchase_date TEXT NOT NULL, "
                              "branch TEXT NOT NULL DEFAULT 'Head Office', "
                              "payment_mode TEXT, "
                              "notes TEXT, "
                              "subtotal REAL NOT NULL DEFAULT 0, "
                              "cgst REAL NOT NULL DEFAULT 0, "
                              "sgst REAL NOT NULL DEFAULT 0, "
                              "igst REAL NOT NULL DEFAULT 0, "
                              "gst_total REAL NOT NULL DEFAULT 0, "
                              "grand_total REAL NOT NULL DEFAULT 0, "
                              "paid_amount REAL NOT NULL DEFAULT 0, "
                              "balance_amount REAL NOT NULL DEFAULT 0, "
                              "bill_status TEXT NOT NULL DEFAULT 'ACTIVE', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "FOREIGN KEY (supplier_id) REFERENCES suppliers(id))"));
    // Tables from before bill cancellation and site-fund payments.
    addColumnIfMissing(db, QStringLiteral("purchase_bills"), QStringLiteral("bill_status"),
                       QStringLiteral("TEXT NOT NULL DEFAULT 'ACTIVE'"));
    // Missing from the CREATE above, so new files receive it here too, as an added last column. It
    // is nullable with no default, and existing bills get NULL.
    addColumnIfMissing(db, QStringLiteral("purchase_bills"), QStringLiteral("site_fund_id"), QStringLiteral("INTEGER"));

    // Lines go with their bill, but a product that appears on a line cannot be deleted while
    // foreign keys are enforced, since that reference has no cascade. unit stands first here,
    // whereas createPurchaseOrderTables appends it last to older tables, so read these columns by
    // name and not by position.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS purchase_items ("
                              "unit TEXT NOT NULL DEFAULT 'NOS', "
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "purchase_bill_id INTEGER NOT NULL, "
                              "product_id INTEGER NOT NULL, "
                              "product_name TEXT NOT NULL, "
                              "hsn_code TEXT, "
                              "quantity INTEGER NOT NULL DEFAULT 1, "
                              "purchase_rate REAL NOT NULL DEFAULT 0, "
                              "serial_number TEXT, "
                              "sale_price REAL, "
                              "sale_markup_percentage REAL, "
                              "taxable_amount REAL NOT NULL DEFAULT 0, "
                              "gst_percentage REAL NOT NULL DEFAULT 0, "
                              "cgst REAL NOT NULL DEFAULT 0, "
                              "sgst REAL NOT NULL DEFAULT 0, "
                              "igst REAL NOT NULL DEFAULT 0, "
                              "total REAL NOT NULL DEFAULT 0, "
                              "FOREIGN KEY (purchase_bill_id) REFERENCES purchase_bills(id) ON DELETE CASCADE, "
                              "FOREIGN KEY (product_id) REFERENCES products(id))"));

    // stock_before, quantity_change and stock_after are all stored, and the schema does not check
    // that they agree; with 10 before and a change of -3, the writer has to supply 7.
    // reference_type and reference_id name the source document without a foreign key, so deleting
    // that document leaves the history in place.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS stock_history ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "product_id INTEGER NOT NULL, "
                              "entry_type TEXT NOT NULL, "
                              "quantity_change INTEGER NOT NULL, "
                              "stock_before INTEGER NOT NULL, "
                              "stock_after INTEGER NOT NULL, "
                              "unit_cost REAL NOT NULL DEFAULT 0, "
                              "reference_type TEXT, "
                              "reference_id INTEGER, "
                              "reference_number TEXT, "
                              "entry_date TEXT NOT NULL, "
                              "notes TEXT, "
                              "FOREIGN KEY (product_id) REFERENCES products(id))"));

    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_purchase_bills_supplier_date "
                              "ON purchase_bills(supplier_id, purchase_date)"));
    // SQLite makes no index for a foreign key by itself. Without this one, both reading a bill's
    // lines and the cascade on deleting a bill would scan the whole items table.
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_purchase_items_bill ON purchase_items(purchase_bill_id)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_stock_history_product_date "
                              "ON stock_history(product_id, entry_date)"));

    // Runs last because it alters suppliers and purchase_bills, which must both exist by now.
    ensureSupplierCreditTerms(db);
}

// With withIndexes false the method stops after the table, leaving the indexes to the caller. The
// bill index has its own method and can be added separately later.
void CoreSchema::createSupplierPaymentsTable(SqlExecutor &db, bool withIndexes)
{
    // purchase_bill_id may be NULL, so a payment can belong to a supplier without naming a bill,
    // and it has no foreign key even when set. The financial_year default is a fixed text and is
    // not derived from payment_date: a payment dated 2027-04-01 falls outside 2026-27 and needs
    // its year passed in. receipt_number needs no index below, as UNIQUE already creates one.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS supplier_payments ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "receipt_number TEXT NOT NULL UNIQUE, "
                              "supplier_id INTEGER NOT NULL, "
                              "purchase_bill_id INTEGER, "
                              "payment_date TEXT NOT NULL, "
                              "branch TEXT NOT NULL DEFAULT 'Head Office', "
                              "financial_year TEXT NOT NULL DEFAULT '2026-27', "
                              "amount REAL NOT NULL DEFAULT 0, "
                              "payment_mode TEXT NOT NULL DEFAULT 'Cash', "
                              "reference_number TEXT, "
                              "notes TEXT, "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "FOREIGN KEY (supplier_id) REFERENCES suppliers(id))"));
    if (!withIndexes)
        return;
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_supplier_payments_supplier "
                              "ON supplier_payments(supplier_id)"));
    // Goes through the helper method so that a full creation and a separate upgrade end with the
    // same two-column index.
    ensureSupplierPaymentBillIndex(db);
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_supplier_payments_date "
                              "ON supplier_payments(payment_date)"));
}

// CREATE INDEX IF NOT EXISTS goes by the name alone and would keep an index of this name that
// covers fewer columns. The name and the full column list are therefore handed to WidenedIndex.
// The order matters: purchase_bill_id leads because it is what payments are looked up by, and
// amount follows merely to be read.
void CoreSchema::ensureSupplierPaymentBillIndex(SqlExecutor &db)
{
    // A purchase's payments found by the bill; each purchase report row
    // sums its payments' amounts from the index alone (by the bill alone
    // every payment was looked up in the table).
    WidenedIndex::ensure(db, QStringLiteral("idx_supplier_payments_bill"), QStringLiteral("supplier_payments"),
                         {QStringLiteral("purchase_bill_id"), QStringLiteral("amount")});
}

// Both columns are nullable without a default, so NULL (no term recorded) stays distinct from 0
// days.
void CoreSchema::ensureSupplierCreditTerms(SqlExecutor &db)
{
    addColumnIfMissing(db, QStringLiteral("suppliers"), QStringLiteral("credit_days"), QStringLiteral("INTEGER"));
    // The bill has its own value, with no link to the supplier's. Changing a supplier's term does
    // not touch bills already stored.
    addColumnIfMissing(db, QStringLiteral("purchase_bills"), QStringLiteral("credit_days"), QStringLiteral("INTEGER"));
}

// Brings an older purchase_items up to the columns that the current CREATE already contains. Each
// column is checked by itself, so a table that has serial_number but neither sale column gets two
// ALTERs, and a repeated run gets none.
void CoreSchema::addPurchaseItemV7Columns(SqlExecutor &db)
{
    // The column list is read once up front. That is enough because the three checks concern
    // different columns, so no ALTER here changes the answer of a later check.
    const QStringList names = db.tableColumns(QStringLiteral("purchase_items"));
    const QSet<QString> present(names.cbegin(), names.cend());
    // Like every column routine this never creates the table: on a missing
    // purchase_items the first ALTER fails with SQLite's own error.
    if (!present.contains(QStringLiteral("serial_number")))
        db.execute(QStringLiteral("ALTER TABLE purchase_items ADD COLUMN serial_number TEXT"));
    if (!present.contains(QStringLiteral("sale_price")))
        db.execute(QStringLiteral("ALTER TABLE purchase_items ADD COLUMN sale_price REAL"));
    if (!present.contains(QStringLiteral("sale_markup_percentage")))
        db.execute(QStringLiteral("ALTER TABLE purchase_items ADD COLUMN sale_markup_percentage REAL"));
}

// Creates the order tables, then extends tables that belong to other parts of the schema, and
// finally adds the indexes. The unique index at the end names purchase_bills.purchase_order_id, so
// it has to follow the step that adds that column.
void CoreSchema::createPurchaseOrderTables(SqlExecutor &db)
{
    // purchase_number is unique among orders only. purchase_bills has a column of the same name
    // with its own UNIQUE, so an order and a bill may carry the same number. Unlike bills, orders
    // have no paid or balance columns.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS purchase_orders ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "purchase_number TEXT NOT NULL UNIQUE, "
                              "supplier_id INTEGER, "
                              "supplier_name TEXT, "
                              "supplier_gstin TEXT, "
                              "supplier_invoice_number TEXT, "
                              "purchase_date TEXT NOT NULL, "
                              "branch TEXT NOT NULL DEFAULT 'Head Office', "
                              "notes TEXT, "
                              "subtotal REAL NOT NULL DEFAULT 0, "
                              "cgst REAL NOT NULL DEFAULT 0, "
                              "sgst REAL NOT NULL DEFAULT 0, "
                              "igst REAL NOT NULL DEFAULT 0, "
                              "gst_total REAL NOT NULL DEFAULT 0, "
                              "grand_total REAL NOT NULL DEFAULT 0, "
                              "order_status TEXT NOT NULL DEFAULT 'OPEN', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "FOREIGN KEY(supplier_id) REFERENCES suppliers(id))"));
    // product_id is nullable and has no foreign key, in contrast to purchase_items. A line can
    // thus name something that is not in products, and product_name is what must be filled in.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS purchase_order_items ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "purchase_order_id INTEGER NOT NULL, "
                              "product_id INTEGER, "
                              "product_name TEXT NOT NULL, "
                              "hsn_code TEXT, "
                              "unit TEXT NOT NULL DEFAULT 'NOS', "
                              "quantity INTEGER NOT NULL DEFAULT 1, "
                              "purchase_rate REAL NOT NULL DEFAULT 0, "
                              "taxable_amount REAL NOT NULL DEFAULT 0, "
                              "gst_percentage REAL NOT NULL DEFAULT 0, "
                              "cgst REAL NOT NULL DEFAULT 0, "
                              "sgst REAL NOT NULL DEFAULT 0, "
                              "igst REAL NOT NULL DEFAULT 0, "
                              "total REAL NOT NULL DEFAULT 0, "
                              "FOREIGN KEY(purchase_order_id) REFERENCES purchase_orders(id) ON DELETE CASCADE)"));

    // Item tables that carry a unit of measure, in the order they are extended.
    for (const QString &table :
         {QStringLiteral("products"), QStringLiteral("purchase_items"), QStringLiteral("quotation_items"),
          QStringLiteral("bill_items"), QStringLiteral("service_job_card_parts")}) {
        // An empty list stands for a table that does not exist, and such a table is skipped
        // instead of making the ALTER fail. A quotation_items table created later already has unit
        // in its own CREATE.
        const QStringList columns = db.tableColumns(table);
        if (!columns.isEmpty() && !columns.contains(QStringLiteral("unit"))) {
            // SQLite cannot bind a table name as a parameter, so the name is quoted as an
            // identifier and put into the text. Existing rows take the default NOS.
            db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN unit TEXT NOT NULL DEFAULT 'NOS'")
                           .arg(SqlReader::quoteIdentifier(table)));
        }
    }

    // The link is nullable for bills made without an order, and it is added without a foreign key.
    // The partial unique index below then allows one bill per order: a second bill for order 7 is
    // refused, while bills with NULL are not in the index and may be as many as needed.
    const QStringList billColumns = db.tableColumns(QStringLiteral("purchase_bills"));
    if (!billColumns.isEmpty() && !billColumns.contains(QStringLiteral("purchase_order_id")))
        db.execute(QStringLiteral("ALTER TABLE purchase_bills ADD COLUMN purchase_order_id INTEGER"));

    // The order list pages newest first; details read one order's items.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_purchase_orders_date_id "
                              "ON purchase_orders(purchase_date, id)"));
    // Serves the cascade from purchase_orders as well as reading one order's items.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_purchase_order_items_order "
                              "ON purchase_order_items(purchase_order_id)"));

    // Unconditional: the purchase tables are created before this runs.
    db.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_purchase_order_bill_once "
                              "ON purchase_bills(purchase_order_id) WHERE purchase_order_id IS NOT NULL"));
}

} // namespace erp
