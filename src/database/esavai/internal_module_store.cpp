/*
 * Sets up the SQLite tables behind the counter's bills and expenses and the developer desk's
 * products, leads, follow-ups, sales and licences. The overload taking a Database is the outer
 * door: it looks for two of the tables and, when either is absent, opens a transaction and hands
 * it to the overload taking a SqlExecutor. That one runs the list of statements from top to bottom
 * and then lets EsavaiUploadStore add its part. Bills, leads, sales and licences refer to the
 * customers table, which is not created here and has to exist before rows that link to it are
 * written.
 */
#include "database/esavai/internal_module_store.h"

#include "database/accounts/money_ledger.h"

#include "database/esavai/esavai_upload_store.h"
#include "database/sqlite/database.h"
#include "database/sqlite/sql_executor.h"

namespace erp {

// Works inside whatever transaction the caller holds and opens none itself. IF NOT EXISTS looks at
// the name alone, so a table that is already there keeps its present columns: a column added to
// the text below reaches new files, while existing ones need a separate ALTER TABLE.
void InternalModuleStore::ensureTables(SqlExecutor &db)
{
    // An index has to follow its table, since SQLite refuses to index a missing one, while a
    // REFERENCES clause may name a table that does not exist yet. The unique index on products
    // compares trimmed, lower-cased names, so "Billing App" and " billing app " count as one
    // product; SQLite's LOWER folds ASCII letters only. Deleting a bill or a lead takes its items
    // or follow-ups along through ON DELETE CASCADE, which SQLite obeys only while foreign keys
    // are switched on for the connection. converted_sale_id carries no foreign key, so nothing in
    // the schema ties it to a sale.
    static const char *const statements[] = {
        "CREATE TABLE IF NOT EXISTS esavai_bills ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "bill_number TEXT NOT NULL UNIQUE, "
        "bill_type TEXT NOT NULL, "
        "branch TEXT NOT NULL DEFAULT 'Kelvanur', "
        "customer_id INTEGER REFERENCES customers(id), "
        "customer_name TEXT NOT NULL DEFAULT '', "
        "customer_mobile TEXT NOT NULL DEFAULT '', "
        "bill_date TEXT NOT NULL, "
        "subtotal REAL NOT NULL DEFAULT 0, "
        "cash_use REAL NOT NULL DEFAULT 0, "
        "cash_in REAL NOT NULL DEFAULT 0, "
        "service_income REAL NOT NULL DEFAULT 0, "
        "grand_total REAL NOT NULL DEFAULT 0, "
        "received_amount REAL NOT NULL DEFAULT 0, "
        "balance_amount REAL NOT NULL DEFAULT 0, "
        "payment_mode TEXT NOT NULL DEFAULT 'Cash', "
        "payment_status TEXT NOT NULL DEFAULT 'DUE', "
        "remarks TEXT NOT NULL DEFAULT '', "
        "bill_status TEXT NOT NULL DEFAULT 'ACTIVE', "
        "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
        "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)",
        "CREATE INDEX IF NOT EXISTS idx_esavai_bills_date ON esavai_bills(bill_date, id)",
        "CREATE INDEX IF NOT EXISTS idx_esavai_bills_customer ON esavai_bills(customer_id, bill_date)",
        "CREATE TABLE IF NOT EXISTS esavai_bill_items ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "bill_id INTEGER NOT NULL REFERENCES esavai_bills(id) ON DELETE CASCADE, "
        "item_name TEXT NOT NULL, "
        "quantity REAL NOT NULL DEFAULT 1, "
        "unit_price REAL NOT NULL DEFAULT 0, "
        "total REAL NOT NULL DEFAULT 0)",
        "CREATE INDEX IF NOT EXISTS idx_esavai_bill_items_bill ON esavai_bill_items(bill_id, id)",
        "CREATE TABLE IF NOT EXISTS esavai_expenses ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "expense_date TEXT NOT NULL, "
        "branch TEXT NOT NULL DEFAULT 'Kelvanur', "
        "category TEXT NOT NULL, "
        "description TEXT NOT NULL DEFAULT '', "
        "amount REAL NOT NULL DEFAULT 0, "
        "payment_mode TEXT NOT NULL DEFAULT 'Cash', "
        "reference_number TEXT NOT NULL DEFAULT '', "
        "remarks TEXT NOT NULL DEFAULT '', "
        "duplicate_guard_note TEXT NOT NULL DEFAULT '', "
        "expense_status TEXT NOT NULL DEFAULT 'ACTIVE', "
        "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)",
        "CREATE INDEX IF NOT EXISTS idx_esavai_expenses_date ON esavai_expenses(expense_date, id)",
        "CREATE TABLE IF NOT EXISTS developer_products ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "product_name TEXT NOT NULL, "
        "category TEXT NOT NULL DEFAULT 'Software', "
        "default_price REAL NOT NULL DEFAULT 0, "
        "active INTEGER NOT NULL DEFAULT 1, "
        "notes TEXT NOT NULL DEFAULT '', "
        "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
        "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)",
        "CREATE UNIQUE INDEX IF NOT EXISTS idx_developer_products_name ON "
        "developer_products(LOWER(TRIM(product_name)))",
        "CREATE TABLE IF NOT EXISTS developer_leads ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "lead_number TEXT NOT NULL UNIQUE, "
        "customer_id INTEGER REFERENCES customers(id), "
        "name TEXT NOT NULL, "
        "mobile TEXT NOT NULL DEFAULT '', "
        "requirement TEXT NOT NULL DEFAULT '', "
        "expected_value REAL NOT NULL DEFAULT 0, "
        "lead_source TEXT NOT NULL DEFAULT 'Walk-in', "
        "priority TEXT NOT NULL DEFAULT 'Normal', "
        "temperature TEXT NOT NULL DEFAULT 'WARM', "
        "status TEXT NOT NULL DEFAULT 'New', "
        "next_follow_up TEXT NOT NULL DEFAULT '', "
        "next_action TEXT NOT NULL DEFAULT '', "
        "lost_reason TEXT NOT NULL DEFAULT '', "
        "notes TEXT NOT NULL DEFAULT '', "
        "converted_sale_id INTEGER, "
        "converted_reference TEXT NOT NULL DEFAULT '', "
        "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
        "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)",
        "CREATE INDEX IF NOT EXISTS idx_developer_leads_status ON developer_leads(status, next_follow_up)",
        "CREATE TABLE IF NOT EXISTS developer_followups ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "lead_id INTEGER NOT NULL REFERENCES developer_leads(id) ON DELETE CASCADE, "
        "follow_up_date TEXT NOT NULL, "
        "note TEXT NOT NULL DEFAULT '', "
        "next_follow_up_date TEXT NOT NULL DEFAULT '', "
        "status TEXT NOT NULL DEFAULT 'Pending', "
        "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)",
        "CREATE TABLE IF NOT EXISTS developer_sales ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "sale_number TEXT NOT NULL UNIQUE, "
        "lead_id INTEGER REFERENCES developer_leads(id), "
        "customer_id INTEGER REFERENCES customers(id), "
        "customer_name TEXT NOT NULL DEFAULT '', "
        "customer_mobile TEXT NOT NULL DEFAULT '', "
        "product_id INTEGER REFERENCES developer_products(id), "
        "product_name TEXT NOT NULL, "
        "sale_date TEXT NOT NULL, "
        "amount REAL NOT NULL DEFAULT 0, "
        "received_amount REAL NOT NULL DEFAULT 0, "
        "balance_amount REAL NOT NULL DEFAULT 0, "
        "payment_mode TEXT NOT NULL DEFAULT 'Cash', "
        "payment_status TEXT NOT NULL DEFAULT 'DUE', "
        "notes TEXT NOT NULL DEFAULT '', "
        "sale_status TEXT NOT NULL DEFAULT 'ACTIVE', "
        "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)",
        "CREATE INDEX IF NOT EXISTS idx_developer_sales_date ON developer_sales(sale_date, id)",
        "CREATE TABLE IF NOT EXISTS developer_licenses ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "customer_id INTEGER REFERENCES customers(id), "
        "customer_name TEXT NOT NULL DEFAULT '', "
        "product_id INTEGER REFERENCES developer_products(id), "
        "product_name TEXT NOT NULL DEFAULT '', "
        "license_key TEXT NOT NULL DEFAULT '', "
        "activation_date TEXT NOT NULL, "
        "expiry_date TEXT NOT NULL, "
        "status TEXT NOT NULL DEFAULT 'ACTIVE', "
        "notes TEXT NOT NULL DEFAULT '', "
        "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
        "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)",
        "CREATE INDEX IF NOT EXISTS idx_developer_licenses_expiry ON developer_licenses(expiry_date, status)",
    };
    // One statement per execute, in list order. The text is converted as Latin-1, so the literals
    // have to stay plain ASCII; a UTF-8 letter in a default value would be stored as two or more
    // wrong characters.
    for (const char *statement : statements)
        db.execute(QString::fromLatin1(statement));
    // Comes after the loop because a trigger can only be created on a table that exists. It also
    // runs when the loop found everything in place, so calling this overload again can still add
    // triggers that had to wait for the outbox.
    EsavaiUploadStore::ensureSchema(db);
}

// Meant for callers that hold no transaction. The early return leaves out the upload triggers as
// well, so a file that has its tables but still lacks the triggers gets them through the other
// overload.
void InternalModuleStore::ensureTables(Database &database)
{
    // The first and the last table of the list stand for all eight. A file that has both returns
    // here without a write, so a table or index added to the list later would not reach it by this
    // way unless the test also asks for the new name.
    if (database.tableExists(QStringLiteral("esavai_bills")) &&
        database.tableExists(QStringLiteral("developer_licenses")))
        return;
    // The lambda receives a Transaction, which selects the SqlExecutor overload, so this is no
    // recursion. With everything in one transaction, other connections see either none of the new
    // tables or the whole set, and the two-table test above can be relied on.
    database.transaction(MoneyLedger::settledAfter([](Transaction &txn) { ensureTables(txn); }));
}

} // namespace erp
