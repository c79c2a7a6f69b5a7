/*
 * Creates the tables of the E-Sevai counter and the developer desk, and the triggers that queue
 * bills for upload. A new bill adds a row to offline_sync_queue; later changes to the bill, its
 * items or its receipts raise that row's revision. The triggers stay quiet while applying_download
 * is raised, so downloaded rows are not queued again. Tables come first, then triggers, and the
 * download map last because it refers to the bills table.
 */
#include "database/schema/esavai_schema.h"

#include "database/accounts/money_ledger.h"
#include "database/sqlite/database.h"
#include "database/sqlite/sql_executor.h"

#include <QList>
#include <QSet>

namespace erp {

namespace {

// Starts the WHEN clause of every upload trigger. If offline_sync_meta has no row with id 1, the
// comparison is NULL and the triggers do not fire at all.
const char *const kSilent = "(SELECT applying_download FROM offline_sync_meta WHERE id=1)=0";
// Receipts of these bills sit in customer_payments under a negative bill_id, -(id + 1000000000).
// The range covers ids 1 (-1000000001) to 999999999 (-1999999999). BETWEEN needs the lower number
// first.
const char *const kReceipt = "BETWEEN -1999999999 AND -1000000001";

// Back to pending after a local change; a row a person must look at keeps
// its status and only counts the change.
QString repend(const QString &billId)
{
    // billId is an SQL expression such as NEW.id, not a value. A row in 'conflict' at revision 4
    // goes to revision 5 and stays in 'conflict'; one in any status but these two becomes
    // 'pending'. A bill without a queue row is left unqueued, as this only updates.
    return QStringLiteral("UPDATE offline_sync_queue SET revision = revision + 1, "
                          "status = CASE WHEN status IN ('review','conflict') THEN status ELSE 'pending' END "
                          "WHERE entity = 'esavai' AND local_id = ") +
           billId + QLatin1Char(';');
}

// The counter's and the developer desk's tables and indexes, in the order
// they are made.
constexpr const char *kTableStatements[] = {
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
    "CREATE INDEX IF NOT EXISTS idx_developer_sales_customer ON developer_sales(customer_id)",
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

// One upload trigger. `when` is appended straight after kSilent, so it is either empty or starts
// with " AND "; `body` must end each statement with a semicolon, as it is placed directly before
// END.
struct Trigger {
    const char *name;
    const char *table;
    const char *event;
    QString when;
    QString body;
};

} // namespace

// Opens no transaction of its own, so the caller decides whether the whole set is made or none of
// it.
void EsavaiSchema::ensureTables(SqlExecutor &db)
{
    for (const char *statement : kTableStatements)
        db.execute(QString::fromLatin1(statement));
    // Has to follow the loop: it returns without doing anything while the bill tables are missing.
    ensureUploadTriggers(db);
}

// For callers holding the database itself: skips the work when the tables are there, and otherwise
// runs the other overload in one transaction.
void EsavaiSchema::ensureTables(Database &database)
{
    // These are the first and the last table in kTableStatements, so finding both stands for the
    // whole list. A table appended after developer_licenses would not be created here on a
    // database that already has these two, unless this check changes with it.
    if (database.tableExists(QStringLiteral("esavai_bills")) &&
        database.tableExists(QStringLiteral("developer_licenses")))
        return;
    database.transaction(MoneyLedger::settledAfter([](Transaction &txn) { ensureTables(txn); }));
}

// Returns quietly while something the triggers need is absent, so it can be called before the sync
// tables exist and again once they do.
void EsavaiSchema::ensureUploadTriggers(SqlExecutor &db)
{
    // The triggers sit on the first three tables and use the last two in their conditions and
    // bodies. A trigger that names a missing table would make writes to its own table fail, hence
    // all or nothing.
    for (const char *table :
         {"esavai_bills", "esavai_bill_items", "customer_payments", "offline_sync_meta", "offline_sync_queue"}) {
        if (!db.tableExists(QLatin1String(table)))
            return;
    }
    if (!db.columnSet(QStringLiteral("offline_sync_meta")).contains(QStringLiteral("applying_download")))
        return;

    // Turns a receipt's bill_id back into the bill's id: -1000000042 gives 1000000042 - 1000000000
    // = 42.
    const QString receiptBill = QStringLiteral("(-%1.bill_id - 1000000000)");
    const QString isReceipt = QStringLiteral(" AND %1.bill_id ") + QLatin1String(kReceipt);
    // Only inserting a bill creates a queue row; the item and receipt triggers find that row
    // through the bill's id, so a bill saved with three items has its revision raised three times.
    // Deleting a bill sets 'review' rather than 'pending'. Item deletes cascading from it cannot
    // undo that, because repend keeps 'review'.
    const QList<Trigger> triggers = {
        {"live_esavai_insert",
         "esavai_bills",
         "INSERT",
         {},
         QStringLiteral("INSERT INTO offline_sync_queue(entity, local_id, baseline) VALUES('esavai', NEW.id, 0);")},
        {"live_esavai_update", "esavai_bills", "UPDATE", {}, repend(QStringLiteral("NEW.id"))},
        {"live_esavai_delete",
         "esavai_bills",
         "DELETE",
         {},
         QStringLiteral("UPDATE offline_sync_queue SET revision = revision + 1, status = 'review' "
                        "WHERE entity = 'esavai' AND local_id = OLD.id;")},
        {"live_esavai_items_insert", "esavai_bill_items", "INSERT", {}, repend(QStringLiteral("NEW.bill_id"))},
        {"live_esavai_items_update", "esavai_bill_items", "UPDATE", {}, repend(QStringLiteral("NEW.bill_id"))},
        {"live_esavai_items_delete", "esavai_bill_items", "DELETE", {}, repend(QStringLiteral("OLD.bill_id"))},
        {"live_esavai_receipts_insert", "customer_payments", "INSERT", isReceipt.arg(QStringLiteral("NEW")),
         repend(receiptBill.arg(QStringLiteral("NEW")))},
        {"live_esavai_receipts_update", "customer_payments", "UPDATE", isReceipt.arg(QStringLiteral("NEW")),
         repend(receiptBill.arg(QStringLiteral("NEW")))},
        {"live_esavai_receipts_delete", "customer_payments", "DELETE", isReceipt.arg(QStringLiteral("OLD")),
         repend(receiptBill.arg(QStringLiteral("OLD")))},
    };
    QSet<QString> existing;
    for (const QVariantMap &row : db.rawQuery(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'live_esavai_%'")))
        existing.insert(row.value(QStringLiteral("name")).toString());
    for (const Trigger &trigger : triggers) {
        // An existing trigger is recognised by name alone. A changed condition or body above does
        // not reach a database that already has the trigger, unless the old one is dropped or the
        // new one gets another name.
        if (existing.contains(QLatin1String(trigger.name)))
            continue;
        // For a receipt the clause reads WHEN (...)=0 AND NEW.bill_id BETWEEN ..., so other
        // customers' payments do not touch the queue.
        db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 FOR EACH ROW WHEN %4%5 BEGIN %6 END")
                       .arg(QLatin1String(trigger.name), QLatin1String(trigger.event), QLatin1String(trigger.table),
                            QLatin1String(kSilent), trigger.when, trigger.body));
    }
}

void EsavaiSchema::ensureDownloadMap(SqlExecutor &db)
{
    // The map's local_id refers to esavai_bills, so the tables are ensured first. This is the
    // overload without a transaction, which keeps the work inside whatever the caller has open.
    ensureTables(db);
    // The primary key and the UNIQUE on local_id pair the bills one to one: a server bill maps to
    // one local bill, and no local bill is claimed twice.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS esavai_download_map ("
                              "server_id INTEGER PRIMARY KEY, "
                              "local_id INTEGER NOT NULL UNIQUE REFERENCES esavai_bills(id), "
                              "source_version TEXT NOT NULL, "
                              "download_proof TEXT NOT NULL)"));
    // The two later columns are left out of the CREATE, so new and older tables both gain them
    // here. SQLite has no IF NOT EXISTS for ADD COLUMN, and adding a column twice is an error,
    // hence the checks.
    const QSet<QString> columns = db.columnSet(QStringLiteral("esavai_download_map"));
    if (!columns.contains(QStringLiteral("local_hash")))
        db.execute(QStringLiteral("ALTER TABLE esavai_download_map ADD COLUMN local_hash TEXT"));
    // SQLite accepts a NOT NULL column on an existing table only with a non-null default; rows
    // already in the map read as 1.
    if (!columns.contains(QStringLiteral("download_historical")))
        db.execute(QStringLiteral(
            "ALTER TABLE esavai_download_map ADD COLUMN download_historical INTEGER NOT NULL DEFAULT 1"));
    // Writing the same ids back is allowed, but changing server_id from 7 to 8 aborts the
    // statement. IS NOT also catches a change to or from NULL, which <> would let through. The
    // remaining columns can still be updated.
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS esavai_mapping_identity_frozen "
                              "BEFORE UPDATE OF server_id, local_id ON esavai_download_map "
                              "WHEN NEW.server_id IS NOT OLD.server_id OR NEW.local_id IS NOT OLD.local_id "
                              "BEGIN SELECT RAISE(ABORT, 'E-Sevai source identity is immutable'); END"));
}

} // namespace erp
