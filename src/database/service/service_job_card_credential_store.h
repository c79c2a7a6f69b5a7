#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

// The sealed device login details of job cards (one row per job card in
// service_job_card_credentials). Only this store reads or writes the table;
// the rows stay on the installation that sealed them and are never synced.
class ServiceJobCardCredentialStore {
public:
    // Makes sure the table, the columns added after its first layout and its
    // category index exist. Safe to repeat; a failure passes on unchanged and
    // the next call simply tries again.
    static void ensureSchemaFor(SqlExecutor &db);
};

} // namespace erp
