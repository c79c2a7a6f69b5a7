#pragma once

#include <QString>

namespace erp {

class SqlExecutor;

// Return notes and their lines, the credit allocations, and their sync
// outboxes and download maps (return_schema_sync.cpp).
class ReturnSchema {
public:
    // Creates or completes the note tables, their indexes and guards, the
    // credit allocation table and the sync tables. Safe to repeat.
    static void ensure(SqlExecutor &db);
    // The index of stock movements by their reference, holding what a
    // bill's sale movements are summed by; one of the reference alone is
    // made again so. Safe to repeat.
    static void ensureSaleHistoryIndex(SqlExecutor &db);
    static const QString kSaleHistoryIndex;
    // The return and credit outboxes, their messages and the download maps.
    static void ensureSync(SqlExecutor &db);
    // return_sync_messages, shared by the return and credit outboxes.
    static void createSyncMessages(SqlExecutor &db);

private:
    // The allocation table, its indexes and guards.
    static void createCreditAllocations(SqlExecutor &db);
    static void createSyncOutbox(SqlExecutor &db);
    static void createDownloadTables(SqlExecutor &db);
    static void createCreditOutbox(SqlExecutor &db);
};

} // namespace erp
