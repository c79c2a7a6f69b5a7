/*
 * Small helpers that let the tests open a database file and read its layout back as standard
 * strings, flags and counts. Values flow from SQLite's own catalogue through SqlReader, and the
 * column questions share columnInfo as their one lookup. failureOf is the only helper here that
 * runs a caller's statement, inside a transaction, and it turns an exception into text to compare.
 */
#pragma once

#include "database/sqlite/database.h"
#include "support/test_environment.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace erp::test {

// A fresh database file under the test's own home folder.
inline std::unique_ptr<Database> openFile(const QString &name)
{
    return Database::open(testHome() + QLatin1Char('/') + name);
}

inline std::vector<std::string> toStd(const QStringList &texts)
{
    std::vector<std::string> out;
    for (const QString &text : texts)
        out.push_back(text.toStdString());
    return out;
}

inline std::vector<std::string> columnNamesOf(const SqlReader &db, const QString &table)
{
    return toStd(db.tableColumns(table));
}

// The PRAGMA table_info row of one column (empty when there is none).
inline Row columnInfo(const SqlReader &db, const QString &table, const QString &column)
{
    const Rows rows = db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(SqlReader::quoteIdentifier(table)));
    for (const Row &row : rows) {
        if (row.value(QStringLiteral("name")).toString() == column)
            return row;
    }
    return {};
}

inline std::string defaultOf(const SqlReader &db, const QString &table, const QString &column)
{
    const QVariant value = columnInfo(db, table, column).value(QStringLiteral("dflt_value"));
    return value.isValid() ? value.toString().toStdString() : std::string("<none>");
}

inline bool isNotNull(const SqlReader &db, const QString &table, const QString &column)
{
    return columnInfo(db, table, column).value(QStringLiteral("notnull")).toLongLong() != 0;
}

inline QStringList indexNamesOf(const SqlReader &db, const QString &table)
{
    QStringList names;
    // Leaves out the indexes SQLite makes itself for UNIQUE and PRIMARY KEY constraints.
    const Rows rows = db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                                 "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name"),
                                  {table});
    for (const Row &row : rows)
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

inline qint64 countRows(const SqlReader &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlReader::quoteIdentifier(table))).toLongLong();
}

// The constraint failure text of SQLite, or an empty text when the statement passed.
inline std::string failureOf(Database &db, const QString &sql, const QVariantList &args = {})
{
    try {
        db.transaction([&](Transaction &txn) { txn.execute(sql, args); });
    } catch (const std::exception &e) {
        // The exception has already left transaction() when its text is taken.
        return e.what();
    }
    return {};
}

} // namespace erp::test
