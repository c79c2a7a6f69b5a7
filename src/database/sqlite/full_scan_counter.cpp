#include "database/sqlite/full_scan_counter.h"

#include "database/sqlite/sql_connection.h"

#include <sqlite3.h>

namespace erp {

FullScanCounter::FullScanCounter(const SqlReader &reader) : m_connection(reader.m_connection)
{
    sqlite3 *db = reader.connection().db;
    // Cached statements keep counts of earlier runs; start from zero.
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        sqlite3_stmt_status(s, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &FullScanCounter::onProfile, this);
}

FullScanCounter::~FullScanCounter()
{
    if (m_connection->db)
        sqlite3_trace_v2(m_connection->db, 0, nullptr, nullptr);
}

int FullScanCounter::onProfile(unsigned, void *context, void *statement, void *)
{
    auto *self = static_cast<FullScanCounter *>(context);
    self->m_steps += sqlite3_stmt_status(static_cast<sqlite3_stmt *>(statement), SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    ++self->m_statements;
    return 0;
}

} // namespace erp
