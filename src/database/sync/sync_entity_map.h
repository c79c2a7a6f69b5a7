#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace erp {

// The fixed list of entities the outbox tracks, with their tables, the
// columns whose change alone is no change, and the baseline given to rows
// that exist when tracking of their table begins. The order is the order of
// trigger generation. Every table and column name in generated sync SQL comes
// from here or from the table's own column list.
struct SyncEntity {
    QString name;
    QString table;
    QStringList ignoredOnUpdate;
    int baseline = 0;
    int priority = 17;
};

// A child table whose rows re-pend their parent's outbox row.
struct SyncChildTable {
    QString table;
    QString parentEntity;
    QString parentColumn;
};

class SyncEntityMap {
public:
    static const QList<SyncEntity> &entities();
    static const QList<SyncChildTable> &childTables();
    // The entity of that name, or nullptr for a name outside the map.
    static const SyncEntity *find(const QString &name);
    // Upload order of pending rows (lower first); 17 for the rest.
    static int priority(const QString &name);
    // Reference columns of records and the entity whose server ids they hold,
    // in the order references are proven and translated.
    static const QList<std::pair<QString, QString>> &referenceColumns();
    // The entity name as it appears in trigger names ("-" becomes "_").
    static QString triggerStem(const QString &name);
};

} // namespace erp
