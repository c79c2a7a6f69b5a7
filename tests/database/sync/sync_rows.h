#pragma once

#include "database/sqlite/database.h"
#include "support/test_writes.h"

namespace erp::test {

// Inserts a row that satisfies the table's NOT NULL columns without
// defaults (1 for numbers, a short text otherwise), with `values` on top.
inline qint64 insertFilled(Database &db, const QString &table, QVariantMap values = {})
{
    // Texts differ from row to row, so unique numbers and keys never clash.
    static int serial = 0;
    const Rows info = db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(SqlReader::quoteIdentifier(table)));
    for (const Row &column : info) {
        const QString name = column.value(QStringLiteral("name")).toString();
        if (values.contains(name) || column.value(QStringLiteral("pk")).toLongLong() > 0)
            continue;
        if (column.value(QStringLiteral("notnull")).toLongLong() == 1 &&
            column.value(QStringLiteral("dflt_value")).isNull()) {
            const QString type = column.value(QStringLiteral("type")).toString().toUpper();
            if (type.contains(QStringLiteral("INT")))
                values.insert(name, ++serial);
            else if (type.contains(QStringLiteral("REAL")))
                values.insert(name, 1.0);
            else
                values.insert(name, QStringLiteral("2026-04-01 #%1").arg(++serial));
        }
    }
    return insert(db, table, values);
}

} // namespace erp::test
