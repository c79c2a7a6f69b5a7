/*
 * Reads table layouts from SQLite on first use, caches them by table name, and uses the column
 * layout to cut a row down to storable values. A cached layout is not read again, so a schema
 * change during the object's life goes unnoticed.
 */
#include "database/sync/download_table_shape.h"

#include "database/sqlite/sql_reader.h"
#include "database/sync/download_value.h"

namespace erp {

const QList<DownloadTableShape::Column> &DownloadTableShape::columns(const SqlReader &db, const QString &table)
{
    auto found = m_columns.find(table);
    if (found != m_columns.end())
        return *found;
    QList<Column> out;
    const Rows info = db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(SqlReader::quoteIdentifier(table)));
    for (const Row &column : info) {
        out.append({column.value(QStringLiteral("name")).toString(),
                    column.value(QStringLiteral("notnull")).toLongLong() == 1});
    }
    // The reference points into the hash; a later call that adds another table can invalidate it.
    return *m_columns.insert(table, out);
}

const QList<DownloadTableShape::ForeignKey> &DownloadTableShape::foreignKeys(const SqlReader &db, const QString &table)
{
    auto found = m_foreignKeys.find(table);
    if (found != m_foreignKeys.end())
        return *found;
    QList<ForeignKey> out;
    const Rows keys = db.rawQuery(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(SqlReader::quoteIdentifier(table)));
    for (const Row &key : keys)
        out.append({key.value(QStringLiteral("from")).toString(), key.value(QStringLiteral("table")).toString()});
    return *m_foreignKeys.insert(table, out);
}

Row DownloadTableShape::writable(const SqlReader &db, const QString &table, const Row &row)
{
    Row out;
    for (const Column &column : columns(db, table)) {
        if (column.name == QStringLiteral("id"))
            continue;
        const auto value = row.constFind(column.name);
        // A column the row lacks stays out of the result, whereas a null it holds is passed on as
        // null where the column allows it.
        if (value == row.cend())
            continue;
        if (DownloadValue::isNull(*value)) {
            if (!column.notNull)
                out.insert(column.name, DownloadValue::null());
            continue;
        }
        if (DownloadValue::isMap(*value) || DownloadValue::isList(*value))
            continue;
        if (value->metaType().id() == QMetaType::Bool)
            out.insert(column.name, value->toBool() ? 1 : 0);
        else
            out.insert(column.name, *value);
    }
    return out;
}

} // namespace erp
