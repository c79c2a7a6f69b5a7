/*
 * Creates product_serials with its indexes, rebuilds that table when an existing file still
 * declares serial_number NOT NULL, and creates two tables that pair server ids with local ones.
 * The fresh table and the rebuild's work table come from one SQL text, so their columns cannot
 * drift apart. The rebuild first collects clashing serials, then copies the rows, drops the old
 * table, renames the copy and restores indexes and alias guards. It works through a Transaction
 * because product_serials does not exist between the drop and the rename.
 */
#include "database/schema/core_schema.h"

#include "database/schema/product_record_schema.h"
#include "database/sqlite/database.h"

namespace erp {

namespace {

const QString kSerialTable = QStringLiteral("product_serials");
// Work table of the rebuild. It takes over the real name at the end, so a table found under this
// name beforehand is a leftover and is dropped.
const QString kRebuildTable = QStringLiteral("product_serials_v42_fix");

// The current layout; the rebuild gives its work table exactly the same one.
QString serialTableSql(const QString &table)
{
    // serial_number is UNIQUE but nullable: SQLite treats NULLs as distinct, so many barcode-only
    // rows can coexist, whereas two empty strings would collide. IF NOT EXISTS leaves an existing
    // table as it is, which is why an older NOT NULL column needs the rebuild.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                          "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "product_id INTEGER NOT NULL, "
                          "serial_number TEXT UNIQUE, "
                          "barcode TEXT NOT NULL DEFAULT '', "
                          "purchase_bill_id INTEGER, "
                          "purchase_item_id INTEGER, "
                          "purchase_number TEXT NOT NULL DEFAULT '', "
                          "branch TEXT NOT NULL DEFAULT 'Head Office', "
                          "purchase_date TEXT NOT NULL DEFAULT '', "
                          "status TEXT NOT NULL DEFAULT 'AVAILABLE', "
                          "sale_bill_id INTEGER, "
                          "sale_bill_number TEXT NOT NULL DEFAULT '', "
                          "customer_id INTEGER, "
                          "customer_name TEXT NOT NULL DEFAULT '', "
                          "service_job_card_id INTEGER, "
                          "service_job_card_number TEXT NOT NULL DEFAULT '', "
                          "warranty_months INTEGER NOT NULL DEFAULT 0, "
                          "warranty_start_date TEXT NOT NULL DEFAULT '', "
                          "warranty_end_date TEXT NOT NULL DEFAULT '', "
                          "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                          "FOREIGN KEY(product_id) REFERENCES products(id), "
                          "FOREIGN KEY(purchase_bill_id) REFERENCES purchase_bills(id) ON DELETE SET NULL, "
                          "FOREIGN KEY(purchase_item_id) REFERENCES purchase_items(id) ON DELETE SET NULL)")
        .arg(table);
}

// The index texts name product_serials itself, not the work table, so during a rebuild this may
// run only after the rename.
void createSerialIndexes(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_product_serials_product ON product_serials(product_id)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_product_serials_barcode ON product_serials(barcode)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_product_serials_status ON product_serials(status)"));
    db.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_product_serials_purchase_bill ON product_serials(purchase_bill_id)"));
}

bool serialNumberIsNotNull(const SqlReader &db)
{
    const Rows columns = db.rawQuery(QStringLiteral("PRAGMA table_info(product_serials)"));
    for (const Row &column : columns) {
        if (column.value(QStringLiteral("name")).toString() == QLatin1String("serial_number"))
            return column.value(QStringLiteral("notnull")).toLongLong() != 0;
    }
    return false; // no table, or no such column: nothing to rebuild
}

} // namespace

void CoreSchema::createProductSerialTable(SqlExecutor &db)
{
    db.execute(serialTableSql(kSerialTable));
    createSerialIndexes(db);
}

QStringList CoreSchema::ensureProductSerialAllowsBarcodeOnly(Database &db)
{
    if (!serialNumberIsNotNull(db))
        return {};
    return db.transaction([](Transaction &txn) { return ensureProductSerialAllowsBarcodeOnly(txn); });
}

QStringList CoreSchema::ensureProductSerialAllowsBarcodeOnly(Transaction &txn)
{
    if (!serialNumberIsNotNull(txn))
        return {};

    // Serials that become equal once trimmed would break the UNIQUE key of
    // the new table and leave the file unopenable. Such rows keep their
    // text as stored; the trimmed texts go back to the caller to report.
    const QString collisions = QStringLiteral("SELECT TRIM(serial_number) AS trimmed FROM product_serials "
                                              "WHERE TRIM(serial_number) <> '' "
                                              "GROUP BY TRIM(serial_number) HAVING COUNT(*) > 1");
    // Blank serials are left out of the clash query because the copy turns them into NULL, which
    // cannot collide.
    QStringList clashing;
    const Rows clashRows = txn.rawQuery(collisions + QStringLiteral(" ORDER BY trimmed"));
    for (const Row &row : clashRows)
        clashing << row.value(QStringLiteral("trimmed")).toString();

    // A leftover work table would turn the CREATE below into a no-op, and its old rows would mix
    // with the copied ones.
    txn.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kRebuildTable));
    txn.execute(serialTableSql(kRebuildTable));
    // With stored serials 'A1', ' A1', ' B2 ' and '  ', the subquery yields 'A1' (count 2), so the
    // first two are copied unchanged, ' B2 ' becomes 'B2' and the blank one becomes NULL. GROUP BY
    // gives one row per trimmed text, so the join cannot duplicate a serial. COALESCE is needed
    // because a column default does not apply to an explicitly inserted NULL. The ids are copied
    // too, so links to a serial by id stay valid.
    txn.execute(
        QStringLiteral(
            "INSERT INTO %1 (id, product_id, serial_number, barcode, purchase_bill_id, purchase_item_id, "
            "purchase_number, branch, purchase_date, status, sale_bill_id, sale_bill_number, customer_id, "
            "customer_name, service_job_card_id, service_job_card_number, warranty_months, "
            "warranty_start_date, warranty_end_date, created_at) "
            "SELECT s.id, s.product_id, "
            "CASE WHEN c.trimmed IS NOT NULL THEN s.serial_number ELSE NULLIF(TRIM(s.serial_number), '') END, "
            "COALESCE(s.barcode, ''), s.purchase_bill_id, s.purchase_item_id, "
            "COALESCE(s.purchase_number, ''), COALESCE(s.branch, 'Head Office'), COALESCE(s.purchase_date, ''), "
            "COALESCE(s.status, 'AVAILABLE'), s.sale_bill_id, COALESCE(s.sale_bill_number, ''), s.customer_id, "
            "COALESCE(s.customer_name, ''), s.service_job_card_id, COALESCE(s.service_job_card_number, ''), "
            "COALESCE(s.warranty_months, 0), COALESCE(s.warranty_start_date, ''), "
            "COALESCE(s.warranty_end_date, ''), COALESCE(s.created_at, CURRENT_TIMESTAMP) "
            "FROM product_serials s LEFT JOIN (%2) c ON c.trimmed = TRIM(s.serial_number)")
            .arg(kRebuildTable, collisions));
    // A trigger of another table that reads product_serials would make
    // the rename fail while the table is gone; it comes back below with
    // the alias guards that went with the old table.
    txn.execute(QStringLiteral("DROP TRIGGER IF EXISTS product_alias_serial_guard"));
    // The old name must be free before the rename. Dropping the table also removes its indexes and
    // triggers.
    txn.execute(QStringLiteral("DROP TABLE product_serials"));
    txn.execute(QStringLiteral("ALTER TABLE %1 RENAME TO product_serials").arg(kRebuildTable));
    createSerialIndexes(txn);
    if (txn.tableExists(QStringLiteral("product_identity_aliases")))
        ProductRecordSchema::ensureIdentityAliases(txn);
    // An empty list means either that no rebuild was needed or that no serials clashed; the caller
    // cannot tell the two apart.
    return clashing;
}

// Both tables key on the server id and make the local id UNIQUE, so one local product or serial
// cannot be paired with two server records. No foreign keys are declared, so deleting a local row
// leaves its pairing behind.
void CoreSchema::createSerialInventoryTables(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS serial_inventory_state ("
                              "server_product_id INTEGER PRIMARY KEY, "
                              "local_product_id INTEGER NOT NULL UNIQUE, "
                              "product_version TEXT NOT NULL, "
                              "source_version TEXT NOT NULL, "
                              "download_proof TEXT NOT NULL, "
                              "local_hash TEXT NOT NULL, "
                              "stock INTEGER NOT NULL, "
                              "movement_cursor INTEGER)"));
    // An existing table without movement_cursor is untouched by the CREATE above, so the column is
    // added here. It is nullable, so rows already present simply read NULL.
    if (!db.tableColumns(QStringLiteral("serial_inventory_state")).contains(QStringLiteral("movement_cursor")))
        addColumnIfMissing(db, QStringLiteral("serial_inventory_state"), QStringLiteral("movement_cursor"),
                           QStringLiteral("INTEGER"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS serial_inventory_links ("
                              "server_serial_id INTEGER PRIMARY KEY, "
                              "local_serial_id INTEGER NOT NULL UNIQUE, "
                              "server_product_id INTEGER NOT NULL, "
                              "local_product_id INTEGER NOT NULL, "
                              "source_version TEXT NOT NULL, "
                              "download_proof TEXT NOT NULL)"));
    // The movement proof reads a product's movements after a cursor.
    if (db.tableExists(QStringLiteral("stock_history"))) {
        // Equality on product_id followed by a range on id can be answered from this one index.
        // The table check matters because SQLite refuses an index on a missing table.
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_stock_history_product_id "
                                  "ON stock_history(product_id, id)"));
    }
}

} // namespace erp
