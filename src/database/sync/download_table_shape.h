#pragma once

#include "utils/row.h"

#include <QHash>
#include <QList>
#include <QString>

namespace erp {

class SqlReader;

// The columns and foreign keys of the tables a download writes, read once
// from the database (PRAGMA table_info / foreign_key_list) and kept for the
// life of one download store, that is one sync cycle.
class DownloadTableShape {
public:
    struct Column {
        QString name;
        bool notNull = false;
    };
    struct ForeignKey {
        QString column;
        QString table;
    };

    const QList<Column> &columns(const SqlReader &db, const QString &table);
    const QList<ForeignKey> &foreignKeys(const SqlReader &db, const QString &table);

    // The row reduced to what may be written: every column but id that the
    // row holds, in table order, leaving out a null for a NOT NULL column and
    // any nested map or list, with true/false as 1/0.
    Row writable(const SqlReader &db, const QString &table, const Row &row);

private:
    QHash<QString, QList<Column>> m_columns;
    QHash<QString, QList<ForeignKey>> m_foreignKeys;
};

} // namespace erp
