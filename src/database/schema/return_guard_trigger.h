#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

// A BEFORE UPDATE guard that aborts when any column but the listed free ones
// changes. Its condition names the columns one by one, so a column added to
// the table later would slip through; ensure() rebuilds the trigger whenever
// its stored text no longer matches the table's columns.
class ReturnGuardTrigger {
public:
    // `extraCondition` is ANDed before the column tests (empty for none).
    static void ensure(SqlExecutor &db, const QString &name, const QString &table, const QString &freeColumn,
                       const QString &extraCondition, const QString &message);
};

} // namespace erp
