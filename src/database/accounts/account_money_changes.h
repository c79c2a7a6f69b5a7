#pragma once

#include "database/sqlite/database.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace erp {

// Tells a reader of the money records which of their tables were written
// since it last looked, so that gathered money figures are kept instead of
// read again. Triggers on each table only add one to its counters in
// account_money_changes (inserts apart from updates and deletes); a trigger
// cannot fail the write that fires it, as the counter table has no
// constraint a bump could break.
class AccountMoneyChanges {
public:
    // What a reader saw of one table.
    struct TableState {
        bool exists = false;
        // False when the table has no counting triggers: its rows are then
        // read afresh every time.
        bool watched = false;
        qint64 rootPage = 0;
        qint64 inserts = 0;
        qint64 changes = 0;
        qint64 maxId = 0;
        bool operator==(const TableState &other) const = default;
    };
    struct Snapshot {
        // Random per file, so that another file is never taken for this one.
        qint64 fileToken = 0;
        QHash<QString, TableState> tables;
        bool operator==(const Snapshot &other) const = default;
    };

    // The tables whose rows make account money.
    static const QStringList &tables();

    // Makes the counter table and the triggers of every table present that
    // lacks them; a no-op once they are all there.
    static void ensure(Database &database);
    // What `reader` sees now (call inside its read transaction).
    static Snapshot read(const SqlReader &reader);
    // The rows with an id above `since` are exactly those inserted between
    // the two states: no update or delete, and as many rows above the old
    // highest id as there were inserts.
    static bool onlyAppended(const SqlReader &reader, const QString &table, const TableState &before,
                             const TableState &now);
};

} // namespace erp
