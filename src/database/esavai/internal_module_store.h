#pragma once

namespace erp {

class Database;
class SqlExecutor;

// The tables of the E-Sevai / Xerox counter and the software-development
// desk: created when missing, never altered or dropped.
class InternalModuleStore {
public:
    // Creates each of the eight tables and their indexes when missing, then
    // the E-Sevai upload triggers (once the outbox exists). Idempotent.
    static void ensureTables(SqlExecutor &db);
    // The same in a transaction of its own, skipped when the tables are there
    // already, so reads do not take the write lock.
    static void ensureTables(Database &database);
};

} // namespace erp
