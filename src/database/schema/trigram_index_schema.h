#pragma once

namespace erp {

class SqlExecutor;
class TrigramSearchIndex;

// Makes a trigram index (FTS5) and the triggers that keep it in step with its
// table when missing, filled from the rows already in the file; idempotent.
class TrigramIndexSchema {
public:
    static void ensure(SqlExecutor &db, const TrigramSearchIndex &index);
};

} // namespace erp
