#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

// Frozen upload requests of local return notes: one guarded outbox row per
// note, and the latest upload message per document.
class ReturnSyncStore {
public:
    static void ensureSchema(SqlExecutor &db);
    // return_sync_messages, shared with the credit outbox.
    static void ensureMessageTable(SqlExecutor &db);
};

} // namespace erp
