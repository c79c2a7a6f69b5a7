/*
 * Creates the two target tables, copies existing screen targets into the synchronised one, then
 * installs four triggers made from one template, an insert and an update trigger for each
 * direction. The tables come first because the copy and the triggers refer to them. Each statement
 * tolerates what is already there, so ensureSchema can run again on a finished database.
 */
#include "database/sync/extended_sync_store.h"

#include "database/sqlite/sql_executor.h"

namespace erp {

namespace {

// The names go into the SQL unquoted, so callers pass fixed identifiers. If a target changes from
// 500 to 600, this upsert writes 600 to the other table, whose own trigger then finds 600 on both
// sides and changes nothing.
QString mirrorTrigger(const char *name, const char *op, const char *from, const char *to)
{
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 BEGIN "
                          "INSERT INTO %4 (year_month, branch, sales_target) "
                          "VALUES (NEW.year_month, NEW.branch, NEW.sales_target) "
                          "ON CONFLICT(year_month, branch) DO UPDATE SET sales_target = excluded.sales_target "
                          "WHERE %4.sales_target IS NOT excluded.sales_target; END")
        .arg(QString::fromLatin1(name), QString::fromLatin1(op), QString::fromLatin1(from), QString::fromLatin1(to));
}

} // namespace

void ExtendedSyncStore::ensureSchema(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS dashboard_monthly_targets ("
                              "year_month TEXT NOT NULL, "
                              "branch TEXT NOT NULL, "
                              "sales_target REAL NOT NULL DEFAULT 0, "
                              "PRIMARY KEY (year_month, branch))"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS dashboard_target_sync ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "year_month TEXT NOT NULL, "
                              "branch TEXT NOT NULL, "
                              "sales_target REAL NOT NULL DEFAULT 0, "
                              "UNIQUE(year_month, branch))"));
    // Gives an id to targets that were entered before the triggers existed. A month and branch
    // already present is skipped, so its id stays the same.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO dashboard_target_sync (year_month, branch, sales_target) "
                              "SELECT year_month, branch, sales_target FROM dashboard_monthly_targets"));
    db.execute(mirrorTrigger("dashboard_target_source_insert", "INSERT", "dashboard_monthly_targets",
                             "dashboard_target_sync"));
    db.execute(mirrorTrigger("dashboard_target_source_update", "UPDATE", "dashboard_monthly_targets",
                             "dashboard_target_sync"));
    db.execute(mirrorTrigger("dashboard_target_projection_insert", "INSERT", "dashboard_target_sync",
                             "dashboard_monthly_targets"));
    db.execute(mirrorTrigger("dashboard_target_projection_update", "UPDATE", "dashboard_target_sync",
                             "dashboard_monthly_targets"));
}

} // namespace erp
