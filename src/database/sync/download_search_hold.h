#pragma once

namespace erp {

class SqlExecutor;

// The search indexes over the records a download writes (bills, job cards),
// held for the length of one download batch: its items each run under a
// savepoint, and an index written at each would add a segment per item and
// merge them into its large segments inside the batch. Held, the batch
// writes each index once, before it commits, so a record is found by search
// as soon as its batch has committed.
class DownloadSearchHold {
public:
    static void hold(SqlExecutor &txn);
    static void writeHeld(SqlExecutor &txn);
};

} // namespace erp
