/*
 * Zeroes the scan counters of a connection's prepared statements, then has SQLite call back as
 * each statement finishes, where its steps are added to the totals. SQLite keeps one trace
 * callback per connection, so two counters must not overlap on one.
 */
#include "database/sqlite/full_scan_counter.h"

#include "database/sqlite/sql_connection.h"

#include <sqlite3.h>

#include <algorithm>

namespace erp {

FullScanCounter::FullScanCounter(const SqlReader &reader, Texts texts)
    : m_connection(reader.m_connection), m_texts(texts == Texts::tallied)
{
    sqlite3 *db = reader.connection().db;
    // Cached statements keep counts of earlier runs; start from zero.
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        sqlite3_stmt_status(s, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &FullScanCounter::onProfile, this);
}

FullScanCounter::~FullScanCounter()
{
    // Holding the Connection object does not keep its handle open, so db may be null by now.
    if (m_connection->db)
        sqlite3_trace_v2(m_connection->db, 0, nullptr, nullptr);
}

int FullScanCounter::onProfile(unsigned, void *context, void *statement, void *elapsed)
{
    auto *self = static_cast<FullScanCounter *>(context);
    auto *stmt = static_cast<sqlite3_stmt *>(statement);
    // The final 1 resets the counter as it is read: two runs of 100 steps add 100 each, not 100
    // and then 200.
    self->m_steps += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    ++self->m_statements;
    if (self->m_texts) {
        const QByteArray sql(sqlite3_sql(stmt));
        auto it = std::find_if(self->m_tallies.begin(), self->m_tallies.end(),
                               [&](const Tally &tally) { return tally.sql == sql; });
        const qint64 nanoseconds = elapsed ? *static_cast<const sqlite3_int64 *>(elapsed) : 0;
        if (it == self->m_tallies.end()) {
            self->m_tallies.append({sql, 1, nanoseconds});
        } else {
            ++it->runs;
            it->nanoseconds += nanoseconds;
        }
    }
    return 0;
}

} // namespace erp
