#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

// Brings a file of an older schema version up to a newer one, one step per
// version (migration_steps.h), inside the caller's transaction.
class SchemaMigration {
public:
    static void upgradeDB(SqlExecutor &db, int oldVersion, int newVersion);
    // The upgrade steps from oldVersion up to and including targetVersion.
    // The target is below the current version only when tests build files of
    // older layouts from these very steps.
    static void runUpgradeSteps(SqlExecutor &db, int oldVersion, int targetVersion);
};

} // namespace erp
