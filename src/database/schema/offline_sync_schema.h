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
};

} // namespace erp
