#include "database/schema/core_schema.h"

namespace erp {

namespace {

void addColumn(SqlExecutor &db, const QString &table, const QString &column, const QString &declaration)
{
    db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                   .arg(SqlReader::quoteIdentifier(table), SqlReader::quoteIdentifier(column), declaration));
}

} // namespace

void CoreSchema::addColumnIfMissing(SqlExecutor &db, const QString &table, const QString &column,
                                    const QString &declaration)
{
    // A missing table gives no columns; the ALTER then fails with SQLite's
    // own error, which the caller must see (this routine never creates tables).
    if (db.tableColumns(table).contains(column, Qt::CaseSensitive))
        return;
    addColumn(db, table, column, declaration);
}

void CoreSchema::addColumnIfTableExists(SqlExecutor &db, const QString &table, const QString &column,
                                        const QString &declaration)
{
    const QStringList columns = db.tableColumns(table);
    if (columns.isEmpty() || columns.contains(column, Qt::CaseSensitive))
        return;
    addColumn(db, table, column, declaration);
}

} // namespace erp
