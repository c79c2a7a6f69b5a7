#pragma once

// Readers of what SQLite itself reports about a file's layout, so the tests
// compare the stored schema rather than the statements that built it.

#include "database/sqlite/database.h"
#include "support/test_environment.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace erp::test {

// A QStringList from plain literals (the build forbids the implicit cast).
inline QStringList strings(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *text : texts)
        out << QString::fromUtf8(text);
    return out;
}

inline std::unique_ptr<Database> openScratchDatabase(const QString &name = QStringLiteral("schema.db"))
{
    return Database::open(QDir(testHome()).filePath(name));
}

inline Rows pragmaRows(const SqlReader &db, const char *pragma, const QString &object)
{
    return db.rawQuery(QStringLiteral("PRAGMA %1(%2)").arg(QLatin1String(pragma), SqlReader::quoteIdentifier(object)));
}

// One text per column in table order: "name TYPE[ NOT NULL][ DEFAULT x][ PK]".
inline QStringList columnsOf(const SqlReader &db, const QString &table)
{
    QStringList out;
    for (const Row &row : pragmaRows(db, "table_info", table)) {
        QString text = row.value(QStringLiteral("name")).toString() + QLatin1Char(' ') +
                       row.value(QStringLiteral("type")).toString();
        if (row.value(QStringLiteral("notnull")).toInt() != 0)
            text += QStringLiteral(" NOT NULL");
        const QVariant dflt = row.value(QStringLiteral("dflt_value"));
        if (dflt.isValid())
            text += QStringLiteral(" DEFAULT ") + dflt.toString();
        if (row.value(QStringLiteral("pk")).toInt() != 0)
            text += QStringLiteral(" PK");
        out << text;
    }
    return out;
}

// "column -> table(column) ON DELETE action", sorted.
inline QStringList foreignKeysOf(const SqlReader &db, const QString &table)
{
    QStringList out;
    for (const Row &row : pragmaRows(db, "foreign_key_list", table)) {
        out << QStringLiteral("%1 -> %2(%3) ON DELETE %4")
                   .arg(row.value(QStringLiteral("from")).toString(), row.value(QStringLiteral("table")).toString(),
                        row.value(QStringLiteral("to")).toString(), row.value(QStringLiteral("on_delete")).toString());
    }
    out.sort();
    return out;
}

// Indexes of a table, sorted: "name(col, col)", "UNIQUE name(...)" for a
// unique index and "UNIQUE(col, col)" for one that a UNIQUE constraint made.
inline QStringList indexesOf(const SqlReader &db, const QString &table)
{
    QStringList out;
    for (const Row &index : pragmaRows(db, "index_list", table)) {
        const QString name = index.value(QStringLiteral("name")).toString();
        const QString origin = index.value(QStringLiteral("origin")).toString();
        if (origin == QLatin1String("pk"))
            continue;
        QStringList columns;
        for (const Row &column : pragmaRows(db, "index_info", name))
            columns << column.value(QStringLiteral("name")).toString();
        const QString list = columns.join(QStringLiteral(", "));
        if (origin == QLatin1String("u"))
            out << QStringLiteral("UNIQUE(%1)").arg(list);
        else if (index.value(QStringLiteral("unique")).toInt() != 0)
            out << QStringLiteral("UNIQUE %1(%2)").arg(name, list);
        else
            out << QStringLiteral("%1(%2)").arg(name, list);
    }
    out.sort();
    return out;
}

inline bool hasAutoincrementKey(const SqlReader &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
        .toString()
        .contains(QLatin1String("id INTEGER PRIMARY KEY AUTOINCREMENT"));
}

// Every schema object with its stored statement.
inline QStringList schemaOf(const SqlReader &db)
{
    QStringList out;
    const Rows rows = db.rawQuery(
        QStringLiteral("SELECT type, name, COALESCE(sql, '') AS sql FROM sqlite_master ORDER BY type, name"));
    for (const Row &row : rows) {
        out << row.value(QStringLiteral("type")).toString() + QLatin1Char(' ') +
                   row.value(QStringLiteral("name")).toString() + QStringLiteral(": ") +
                   row.value(QStringLiteral("sql")).toString();
    }
    return out;
}

// Rows changed on this connection so far; an UPDATE that rewrites a row with
// the values it already had still counts, so an unchanged total proves that a
// routine wrote nothing at all.
inline qint64 totalChanges(const SqlReader &db)
{
    return db.scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
}

inline QStringList tablesLike(const SqlReader &db, const QString &pattern)
{
    QStringList out;
    for (const Row &row : db.rawQuery(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE ? ORDER BY name"),
             {pattern}))
        out << row.value(QStringLiteral("name")).toString();
    return out;
}

// The expected layout of one table, in the forms the readers above give.
struct TableLayout {
    const char *table;
    std::vector<const char *> columns;
    std::vector<const char *> foreignKeys;
    std::vector<const char *> indexes;
};

inline QStringList listOf(const std::vector<const char *> &texts)
{
    QStringList out;
    for (const char *text : texts)
        out << QString::fromUtf8(text);
    return out;
}

inline void expectLayout(const SqlReader &db, const TableLayout &layout)
{
    SCOPED_TRACE(layout.table);
    const QString table = QString::fromUtf8(layout.table);
    EXPECT_EQ(columnsOf(db, table), listOf(layout.columns));
    EXPECT_EQ(foreignKeysOf(db, table), listOf(layout.foreignKeys));
    EXPECT_EQ(indexesOf(db, table), listOf(layout.indexes));
}

} // namespace erp::test
