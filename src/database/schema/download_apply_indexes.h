#pragma once

namespace erp {

class SqlExecutor;

// Open-time pieces of the download apply: the indexes its lookups use (so no
// downloaded item scans a large table), and the repair of a silencing flag
// that a defect left raised.
class DownloadApplyIndexes {
public:
    static void ensure(SqlExecutor &db);
};

} // namespace erp
