#pragma once

namespace erp {

class Database;
class SqlExecutor;

// The tables of the E-Sevai / Xerox counter and the software-development
// desk (created when missing, never altered or dropped), the E-Sevai outbox
// triggers and the E-Sevai download map.
class EsavaiSchema {
public:
    // Creates each of the eight tables and their indexes when missing, then
    // the upload triggers (once the outbox exists). Idempotent.
    static void ensureTables(SqlExecutor &db);
    // The same in a transaction of its own, skipped when the tables are there
    // already.
    static void ensureTables(Database &database);
    // Nine triggers put a bill, its lines and its receipts on the outbox once
    // the bill tables and the outbox both exist; never replaces one. Does
    // nothing while a side is missing.
    static void ensureUploadTriggers(SqlExecutor &db);
    // The bill tables, the map with its later columns and the trigger that
    // freezes a mapping's identity. Idempotent.
    static void ensureDownloadMap(SqlExecutor &db);
};

} // namespace erp
