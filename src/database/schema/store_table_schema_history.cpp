/*
 * Makes four standalone tables for edit history, merge requests, renames and completed repairs.
 * Each statement leaves an existing table untouched, so a column added here would not reach files
 * that already have the table.
 */
#include "database/schema/store_table_schema.h"

#include "database/sqlite/sql_executor.h"

namespace erp {

// No table refers to another by foreign key, so the order is free and history rows do not block
// deleting the bill or product they name.
void StoreTableSchema::createHistoryTables(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS invoice_edit_history ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "bill_id INTEGER NOT NULL, "
                              "action TEXT NOT NULL, "
                              "old_details TEXT NOT NULL, "
                              "new_details TEXT NOT NULL, "
                              "changed_at TEXT NOT NULL)"));
    // The pair is unique by direction: a second request from 5 into 9 conflicts whatever its
    // status, while 9 into 5 is a separate row.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS product_merge_requests ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "source_id INTEGER NOT NULL, "
                              "target_id INTEGER NOT NULL, "
                              "actor_id INTEGER NOT NULL, "
                              "status TEXT NOT NULL, "
                              "reason TEXT NOT NULL, "
                              "evidence TEXT NOT NULL, "
                              "created_at TEXT NOT NULL, "
                              "UNIQUE(source_id, target_id))"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS product_name_history ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "product_id INTEGER NOT NULL, "
                              "old_name TEXT NOT NULL, "
                              "new_name TEXT NOT NULL, "
                              "actor_id INTEGER NOT NULL, "
                              "changed_at TEXT NOT NULL)"));
    // The name is the key, so each repair can be recorded once.
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS brivane_data_repairs (name TEXT PRIMARY KEY, completed_at TEXT NOT NULL)"));
}

} // namespace erp
