#pragma once

#include "database/sqlite/sql_executor.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace erp {

// An index that answers sums from its own entries: it leads with the column
// rows are found by, then holds what they add up. One of the same name that
// an older layout made of the leading column alone is made again, once; a
// table that lacks any of the columns keeps the leading one only.
class WidenedIndex {
public:
    static void ensure(SqlExecutor &db, const QString &name, const QString &table, const QStringList &columns)
    {
        if (columns.isEmpty() || !db.tableExists(table))
            return;
        const QSet<QString> &present = db.columnSet(table);
        const bool whole = std::all_of(columns.begin(), columns.end(),
                                       [&](const QString &column) { return present.contains(column); });
        if (whole) {
            const QString made =
                db.scalar(QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'index' AND name = ?"), {name})
                    .toString();
            if (!made.isEmpty() && !made.contains(columns.constLast()))
                db.execute(QStringLiteral("DROP INDEX %1").arg(SqlReader::quoteIdentifier(name)));
        }
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
                       .arg(SqlReader::quoteIdentifier(name), SqlReader::quoteIdentifier(table),
                            whole ? columns.join(QStringLiteral(", ")) : columns.constFirst()));
    }
};

} // namespace erp
