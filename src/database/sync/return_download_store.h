#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

// Where other devices' return notes and credit allocations land locally.
class ReturnDownloadStore {
public:
    static void ensureSchema(SqlExecutor &db);
    // Downloaded notes and allocations refused locally (return_download_issues).
    static qint64 issueCount(const SqlReader &db);
};

} // namespace erp
