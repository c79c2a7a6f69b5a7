#pragma once

namespace erp {

class SqlExecutor;

// The tables of the E-Sevai / Xerox counter and the software-development
// desk: created when missing, never altered or dropped.
class InternalModuleStore {
public:
    // Creates each of the eight tables and their indexes when missing, then
    // the E-Sevai upload triggers (once the outbox exists). Idempotent.
    static void ensureTables(SqlExecutor &db);
};

} // namespace erp
