#pragma once

namespace erp {

class SqlExecutor;

// The synchronised copy of the monthly sales targets. Screens keep targets
// in dashboard_monthly_targets, keyed by month and branch; the outbox needs
// an integer row id, which dashboard_target_sync gives them. Triggers copy a
// change on either side to the other once (only a differing value is
// written, which ends the echo); deletions are not mirrored.
class ExtendedSyncStore {
public:
    static void ensureSchema(SqlExecutor &db);
};

} // namespace erp
