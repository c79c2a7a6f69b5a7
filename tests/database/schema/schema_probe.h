#pragma once

// Small readers of a table's layout as SQLite reports it, so that the tests
// compare what the file really holds, not the statements that built it.

#include "database/sqlite/database.h"
#include "support/test_environment.h"

#include <QDir>
#include <QStringList>

#include <memory>

namespace erp::test {

inline std::unique_ptr<Database> openTempDatabase(const QString &name = QStringLiteral("schema.db"))
{
    return Database::open(QDir(testHome()).filePath(name));
}

// One line per column in table order: "name TYPE[ NOT NULL][ DEFAULT x][ PK]".
inline QStringList columnLayout(const SqlReader &db, const QString &table)
{
    QStringList lines;
    const Rows rows = db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(SqlReader::quoteIdentifier(table)));
    for (const Row &row : rows) {
        QString line = row.value(QStringLiteral("name")).toString() + QLatin1Char(' ') +
                       row.value(QStringLiteral("type")).toString();
        if (row.value(QStringLiteral("notnull")).toInt() != 0)
            line += QStringLiteral(" NOT NULL");
        const QVariant dflt = row.value(QStringLiteral("dflt_value"));
        if (dflt.isValid())
            line += QStringLiteral(" DEFAULT ") + dflt.toString();
        if (row.value(QStringLiteral("pk")).toInt() != 0)
            line += QStringLiteral(" PK");
        lines << line;
    }
    return lines;
}

// "from -> table(to) ON DELETE action", one per foreign key.
inline QStringList foreignKeys(const SqlReader &db, const QString &table)
{
    QStringList lines;
    const Rows rows = db.rawQuery(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(SqlReader::quoteIdentifier(table)));
    for (const Row &row : rows) {
        lines << QStringLiteral("%1 -> %2(%3) ON DELETE %4")
                     .arg(row.value(QStringLiteral("from")).toString(), row.value(QStringLiteral("table")).toString(),
                          row.value(QStringLiteral("to")).toString(),
                          row.value(QStringLiteral("on_delete")).toString());
    }
    lines.sort();
    return lines;
}

// Indexes of a table, sorted: "[UNIQUE ]name(col, col)[ PARTIAL]"; indexes
// that a UNIQUE constraint creates show as "UNIQUE(col, col)".
inline QStringList indexLayout(const SqlReader &db, const QString &table)
{
    QStringList lines;
    const Rows indexes = db.rawQuery(QStringLiteral("PRAGMA index_list(%1)").arg(SqlReader::quoteIdentifier(table)));
    for (const Row &index : indexes) {
        const QString name = index.value(QStringLiteral("name")).toString();
        const QString origin = index.value(QStringLiteral("origin")).toString();
        if (origin == QStringLiteral("pk"))
            continue;
        QStringList columns;
        const Rows info = db.rawQuery(QStringLiteral("PRAGMA index_info(%1)").arg(SqlReader::quoteIdentifier(name)));
        for (const Row &column : info)
            columns << column.value(QStringLiteral("name")).toString();
        const QString list = columns.join(QStringLiteral(", "));
        if (origin == QStringLiteral("u")) {
            lines << QStringLiteral("UNIQUE(%1)").arg(list);
            continue;
        }
        QString line = index.value(QStringLiteral("unique")).toInt() != 0 ? QStringLiteral("UNIQUE ") : QString();
        line += QStringLiteral("%1(%2)").arg(name, list);
        if (index.value(QStringLiteral("partial")).toInt() != 0)
            line += QStringLiteral(" PARTIAL");
        lines << line;
    }
    lines.sort();
    return lines;
}

// Every schema object with its stored statement: equal snapshots mean that
// nothing in the layout changed.
inline QStringList schemaSnapshot(const SqlReader &db)
{
    QStringList lines;
    const Rows rows = db.rawQuery(
        QStringLiteral("SELECT type, name, tbl_name, COALESCE(sql, '') AS sql FROM sqlite_master ORDER BY type, name"));
    for (const Row &row : rows) {
        lines << QStringLiteral("%1 %2 on %3: %4")
                     .arg(row.value(QStringLiteral("type")).toString(), row.value(QStringLiteral("name")).toString(),
                          row.value(QStringLiteral("tbl_name")).toString(),
                          row.value(QStringLiteral("sql")).toString());
    }
    return lines;
}

inline bool isAutoincrement(const SqlReader &db, const QString &table)
{
    const QString sql =
        db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
            .toString();
    return sql.contains(QStringLiteral("PRIMARY KEY AUTOINCREMENT"));
}

} // namespace erp::test
