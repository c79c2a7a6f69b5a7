#pragma once

#include <QHash>
#include <QString>

namespace erp {

class SqlExecutor;
struct SyncEntity;
struct SyncChildTable;

// Generates and installs the outbox change triggers of the entity and child
// tables. Table names come only from the entity map, column names only from
// the table's own column list, both quoted.
class OfflineSyncTriggers {
public:
    // Trigger name to its stored CREATE text, read once per pass.
    using Existing = QHash<QString, QString>;
    static Existing existing(const SqlExecutor &db);

    // Installs the three triggers of one entity table. When the table has no
    // insert trigger yet, its existing rows are queued first with `baseline`.
    // With `rebuild` every trigger is dropped and made again. An UPDATE trigger
    // whose watched columns differ from the table's current ones is re-made:
    // a column added after the trigger was created would otherwise never count
    // as a change.
    static void ensureEntity(SqlExecutor &db, Existing &existing, const SyncEntity &entity, int baseline, bool rebuild);
    static void ensureChild(SqlExecutor &db, Existing &existing, const SyncChildTable &child, bool rebuild);

    // The CREATE TRIGGER text of an entity's UPDATE trigger for the given
    // columns (exposed for the tests that check what a trigger watches).
    static QString entityUpdateSql(const SyncEntity &entity, const QStringList &columns);
};

} // namespace erp
