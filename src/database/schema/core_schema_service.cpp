// Service job cards with their parts, labour, status history and customer
// notes, and the older service_jobs tables that are still created but unused.
#include "database/schema/core_schema.h"

namespace erp {

namespace {

// service_job_card_parts; the layout of schema version 20 had no serial_number.
QString jobCardPartsTableSql(bool withSerialNumber)
{
    // The text stops after a trailing comma so that further columns can be appended. SQLite wants
    // table constraints after the last column, so the foreign keys have to stay in the final
    // piece.
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS service_job_card_parts ("
                                 "unit TEXT NOT NULL DEFAULT 'NOS', "
                                 "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                 "job_card_id INTEGER NOT NULL, "
                                 "product_id INTEGER NOT NULL, "
                                 "product_name TEXT NOT NULL, "
                                 "quantity INTEGER NOT NULL DEFAULT 1, "
                                 "rate REAL NOT NULL DEFAULT 0, "
                                 "amount REAL NOT NULL DEFAULT 0, "
                                 "cost_price REAL NOT NULL DEFAULT 0, "
                                 "reserved_quantity INTEGER NOT NULL DEFAULT 0, ");
    // With true, serial_number lands between reserved_quantity and created_at; with false those
    // two become neighbours. Code that inserts into this table should therefore name its columns
    // rather than rely on position.
    if (withSerialNumber)
        sql += QStringLiteral("serial_number TEXT NOT NULL DEFAULT '', ");
    // Where the connection enforces foreign keys, deleting a job card removes its parts with it,
    // while a product that is still used in a part cannot be deleted. SQLite leaves that
    // enforcement off unless a connection turns it on.
    sql += QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                          "FOREIGN KEY (job_card_id) REFERENCES service_job_cards(id) ON DELETE CASCADE, "
                          "FOREIGN KEY (product_id) REFERENCES products(id))");
    return sql;
}

// One text serves both createServiceTables and createServiceJobCardPartsV20AndLabour, so a column
// changed here also changes what the version 20 step creates.
QString jobCardLabourTableSql()
{
    // gst_percentage is nullable and has no default, so a line saved without a rate stays distinct
    // from one with a rate of 0. Nothing in the schema ties amount, quantity and total together;
    // whoever writes the row must keep them consistent.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS service_job_card_labour ("
                          "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "job_card_id INTEGER NOT NULL, "
                          "description TEXT NOT NULL, "
                          "hsn_code TEXT NOT NULL DEFAULT '', "
                          "gst_percentage REAL, "
                          "quantity INTEGER NOT NULL DEFAULT 1, "
                          "amount REAL NOT NULL DEFAULT 0, "
                          "total REAL NOT NULL DEFAULT 0, "
                          "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                          "FOREIGN KEY (job_card_id) REFERENCES service_job_cards(id) ON DELETE CASCADE)");
}

// SQLite does not index foreign key columns by itself. Without this index, loading the parts of
// one card or cascading its deletion would scan the whole parts table.
void createJobCardPartsIndex(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_service_job_card_parts_job "
                              "ON service_job_card_parts(job_card_id)"));
}

// Serves the same lookups and cascades for labour lines. The labour table must exist before this
// runs.
void createJobCardLabourIndex(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_service_job_card_labour_job "
                              "ON service_job_card_labour(job_card_id)"));
}

} // namespace

// Parent table of the job card parts, labour, customer notes and status history.
// createServiceTables refers to it without creating it. SQLite accepts such a reference when the
// child table is made, but with foreign keys enforced, inserting a child row fails until this
// table exists.
void CoreSchema::createServiceJobCardCoreTable(SqlExecutor &db)
{
    // estimate_date, delivery_date and delivery_time are NOT NULL without a default, so an insert
    // must supply them. created_at fills itself with the current UTC time, but updated_at starts
    // as an empty string, so a card that was never updated has no timestamp there. customer_id
    // carries no foreign key, unlike the one in service_jobs, so deleting a customer neither fails
    // because of a card nor clears its id.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS service_job_cards ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "job_card_number TEXT NOT NULL UNIQUE, "
                              "service_category TEXT NOT NULL, "
                              "job_type TEXT NOT NULL DEFAULT 'Service / Repair', "
                              "customer_id INTEGER, "
                              "customer_name TEXT NOT NULL, "
                              "mobile_number TEXT NOT NULL DEFAULT '', "
                              "product_or_project TEXT NOT NULL, "
                              "serial_number TEXT NOT NULL DEFAULT '', "
                              "complaint TEXT NOT NULL DEFAULT '', "
                              "estimate_amount REAL NOT NULL DEFAULT 0, "
                              "estimate_date TEXT NOT NULL, "
                              "advance_amount REAL NOT NULL DEFAULT 0, "
                              "balance_amount REAL NOT NULL DEFAULT 0, "
                              "advance_payment_mode TEXT NOT NULL DEFAULT 'Cash', "
                              "advance_payment_reference TEXT NOT NULL DEFAULT '', "
                              "delivery_date TEXT NOT NULL, "
                              "delivery_time TEXT NOT NULL, "
                              "actual_delivery_date TEXT NOT NULL DEFAULT '', "
                              "job_status TEXT NOT NULL DEFAULT 'New / Received', "
                              "warranty_status TEXT NOT NULL DEFAULT 'Not Checked', "
                              "service_location TEXT NOT NULL DEFAULT 'Workshop Service', "
                              "technician TEXT NOT NULL DEFAULT '', "
                              "accessories TEXT NOT NULL DEFAULT '', "
                              "notes TEXT NOT NULL DEFAULT '', "
                              "invoice_number TEXT NOT NULL DEFAULT '', "
                              "invoice_status TEXT NOT NULL DEFAULT 'Not Invoiced', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "updated_at TEXT NOT NULL DEFAULT '')"));
}

// Creates both families side by side: tables keyed by service_job_id hang off service_jobs, those
// keyed by job_card_id off service_job_cards. Statements use IF NOT EXISTS, so running this again
// on a complete file changes nothing, but it also does not alter a table that has an older layout.
// Tables come before the indexes on them.
void CoreSchema::createServiceTables(SqlExecutor &db)
{
    // customer_id may be NULL for a job without a customer record. When it is set and foreign keys
    // are enforced, the customer cannot be deleted, since no ON DELETE action is given.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS service_jobs ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "job_number TEXT NOT NULL UNIQUE, "
                              "customer_id INTEGER, "
                              "customer_name TEXT NOT NULL, "
                              "customer_mobile TEXT, "
                              "device_type TEXT, "
                              "brand TEXT, "
                              "model TEXT, "
                              "serial_number TEXT, "
                              "complaint TEXT, "
                              "accessories TEXT, "
                              "technician TEXT, "
                              "status TEXT NOT NULL DEFAULT 'Received', "
                              "received_date TEXT NOT NULL, "
                              "expected_delivery_date TEXT, "
                              "delivery_date TEXT, "
                              "service_charge REAL NOT NULL DEFAULT 0, "
                              "parts_charge REAL NOT NULL DEFAULT 0, "
                              "advance_amount REAL NOT NULL DEFAULT 0, "
                              "balance_amount REAL NOT NULL DEFAULT 0, "
                              "notes TEXT, "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "FOREIGN KEY (customer_id) REFERENCES customers(id))"));

    // Takes effect only when the table is missing. A parts table made earlier by
    // createServiceJobCardPartsV20AndLabour keeps its layout, and this call does not add
    // serial_number to it.
    db.execute(jobCardPartsTableSql(true));

    // product_id is optional here, so an item can consist of a typed name alone;
    // service_job_card_parts requires a product.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS service_items ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "service_job_id INTEGER NOT NULL, "
                              "product_id INTEGER, "
                              "product_name TEXT NOT NULL, "
                              "quantity INTEGER NOT NULL DEFAULT 1, "
                              "rate REAL NOT NULL DEFAULT 0, "
                              "amount REAL NOT NULL DEFAULT 0, "
                              "FOREIGN KEY (service_job_id) REFERENCES service_jobs(id) ON DELETE CASCADE, "
                              "FOREIGN KEY (product_id) REFERENCES products(id))"));

    db.execute(jobCardLabourTableSql());

    // old_status may be NULL, which lets a first entry have no earlier status. The job card
    // history below uses an empty string for that instead, so queries over the two tables need
    // different tests.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS service_status_history ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "service_job_id INTEGER NOT NULL, "
                              "old_status TEXT, "
                              "new_status TEXT NOT NULL, "
                              "changed_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "notes TEXT, "
                              "FOREIGN KEY (service_job_id) REFERENCES service_jobs(id) ON DELETE CASCADE)"));

    // follow_up_date is NULL when no follow-up is planned, unlike the date columns of
    // service_job_cards, which are NOT NULL.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS service_job_card_customer_notes ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "job_card_id INTEGER NOT NULL, "
                              "note_type TEXT NOT NULL DEFAULT 'Phone', "
                              "note TEXT NOT NULL, "
                              "staff_name TEXT NOT NULL DEFAULT '', "
                              "follow_up_date TEXT, "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "FOREIGN KEY (job_card_id) REFERENCES service_job_cards(id) ON DELETE CASCADE)"));

    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_service_job_card_customer_notes_job "
                              "ON service_job_card_customer_notes(job_card_id)"));
    // The parts and labour tables were created above; SQLite would reject these indexes if the
    // calls came earlier.
    createJobCardPartsIndex(db);
    createJobCardLabourIndex(db);

    // job_card_number is a copy held beside the id. The foreign key covers job_card_id alone, so
    // renumbering a card does not change its history rows.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS service_job_card_status_history ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "job_card_id INTEGER NOT NULL, "
                              "job_card_number TEXT NOT NULL DEFAULT '', "
                              "old_status TEXT NOT NULL DEFAULT '', "
                              "new_status TEXT NOT NULL, "
                              "changed_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "changed_by TEXT NOT NULL DEFAULT '', "
                              "notes TEXT NOT NULL DEFAULT '', "
                              "FOREIGN KEY (job_card_id) REFERENCES service_job_cards(id) ON DELETE CASCADE)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_service_job_card_status_history_job "
                              "ON service_job_card_status_history(job_card_id)"));

    // Indexes for the service_jobs family: customer, status and received date on the jobs, and the
    // parent id on items and history, which also spares a cascading delete from scanning those two
    // tables.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_service_jobs_customer ON service_jobs(customer_id)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_service_jobs_status ON service_jobs(status)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_service_jobs_received_date "
                              "ON service_jobs(received_date)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_service_items_job ON service_items(service_job_id)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_service_status_history_job "
                              "ON service_status_history(service_job_id)"));
}

// Builds the parts table in its version 20 layout, plus labour. If createServiceTables has already
// run, IF NOT EXISTS keeps the parts table with its serial_number column, so this cannot take the
// file back to the older layout.
void CoreSchema::createServiceJobCardPartsV20AndLabour(SqlExecutor &db)
{
    db.execute(jobCardPartsTableSql(false));
    db.execute(jobCardLabourTableSql());
    createJobCardPartsIndex(db);
    createJobCardLabourIndex(db);
}

// Expects bills, service_job_cards and product_serials to exist with the indexed columns, because
// IF NOT EXISTS covers an index that is already there but not a missing table or column.
void CoreSchema::ensureJobCardLookupIndexes(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_bills_service_job_card ON bills(service_job_card_id)"));
    db.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_service_job_cards_invoice ON service_job_cards(invoice_number)"));
    // A rebuild by ensureProductSerialAllowsBarcodeOnly drops this index with the old table, and
    // createSerialIndexes does not make it again, so this has to run after such a rebuild.
    db.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_product_serials_job_card ON product_serials(service_job_card_id)"));
    // Copies of idx_service_job_card_parts_job and _labour_job (the same
    // column) that an older layout made here.
    db.execute(QStringLiteral("DROP INDEX IF EXISTS idx_service_job_card_parts_card"));
    // A second index on the same column speeds up no query but must be updated on every write.
    // Dropping it loses no rows, and IF EXISTS lets the statement pass on files that never had it.
    db.execute(QStringLiteral("DROP INDEX IF EXISTS idx_service_job_card_labour_card"));
}

} // namespace erp
