#pragma once

#include "database/sqlite/sql_executor.h"

#include <QStringList>

#include <functional>

namespace erp {

class Database;
class Transaction;

// What every open does after creation or migration: brings each table,
// column and index to the current layout, whatever the file's history. Each
// routine is safe to repeat.
class SchemaOpenPass {
public:
    // Runs `upgrade` (the version steps, when the file needs them) and the
    // pass in one transaction, so that a failure of any step leaves the file
    // as it was.
    static void ensureSchemaOnOpen(Database &db, const std::function<void(Transaction &)> &upgrade = {});
    // The pass's first part: the base tables in their current layout where
    // missing and the columns older programs added only here. The version
    // steps that fill kept figures from those tables run it first, since a
    // file of an older version may lack what they read.
    static void ensureBaseTables(SqlExecutor &db);
    // Serial texts kept apart by the last serial-table rebuild because they
    // differ only by surrounding blanks (empty when none).
    static QStringList lastSerialRebuildConflicts();
};

} // namespace erp
