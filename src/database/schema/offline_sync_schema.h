#pragma once

namespace erp {

class SqlExecutor;

// The outbox and download bookkeeping: creates or upgrades the outbox,
// download and staging tables and installs the change triggers, generated
// from SyncEntityMap, on every tracked table that exists. Safe to repeat; a
// second run changes nothing. Run by the open-time pass once every entity
// table exists.
class OfflineSyncSchema {
public:
    static void ensure(SqlExecutor &db);
    // The outbox tally per status and its triggers, filled from the queue as
    // it stands when missing.
    static void ensureStatusTally(SqlExecutor &db);

private:
    // The sync stores' own tables (offline_sync_schema_stores.cpp).
    static void createDocumentItemTable(SqlExecutor &db);
    // A pair, once written, is history: triggers refuse its update and delete.
    static void createReceiptNumberTable(SqlExecutor &db);
    static void createJobWorkStageTable(SqlExecutor &db);
    // The monthly targets and their synchronised copy with the triggers that
    // mirror a change on either side to the other once.
    static void createDashboardTargetTables(SqlExecutor &db);
    // The history of merged loan identities and the two triggers that make it
    // immutable.
    static void createLoanIdentityHistory(SqlExecutor &db);
};

} // namespace erp
