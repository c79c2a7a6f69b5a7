#pragma once

#include <QStringList>

namespace erp {

class Database;

// What every open does after creation or migration: brings each table,
// column and index to the current layout, whatever the file's history. Each
// routine is safe to repeat.
class SchemaOpenPass {
public:
    static void ensureSchemaOnOpen(Database &db);
    // Serial texts kept apart by the last serial-table rebuild because they
    // differ only by surrounding blanks (empty when none).
    static QStringList lastSerialRebuildConflicts();
};

} // namespace erp
