/*
 * Turns database rows into ordered JSON for upload and JSON scalars back into values to bind.
 * children() builds its entries through record(), so parent and child rows have the same form, and
 * the fixed order lets ServiceWorkStagingStore hash the result.
 */
#include "database/sync/sync_record_reader.h"

#include "database/sqlite/sql_reader.h"
#include "utils/json_writer.h"

#include <nlohmann/json.hpp>

namespace erp {

nlohmann::ordered_json SyncRecordReader::record(const SqlReader &db, const QString &table, const Row &row)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // The table supplies the column list, so the key order does not depend on the query that
    // fetched the row.
    for (const QString &column : db.tableColumns(table))
        out[column.toStdString()] = JsonWriter::value(row.value(column));
    return out;
}

nlohmann::ordered_json SyncRecordReader::children(const SqlReader &db, const QString &table, const QString &column,
                                                  const QVariant &value)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // A table that does not exist gives the same empty array as one without matching rows.
    if (!db.tableExists(table))
        return list;
    // Identifiers cannot be bound as parameters, so they are quoted into the text.
    const Rows rows = db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY id")
                                      .arg(SqlReader::quoteIdentifier(table), SqlReader::quoteIdentifier(column)),
                                  {value});
    for (const Row &row : rows)
        list.push_back(record(db, table, row));
    return list;
}

QVariant SyncRecordReader::scalar(const nlohmann::ordered_json &value)
{
    if (value.is_number_integer())
        return QVariant(value.get<qint64>());
    if (value.is_number_float())
        return QVariant(value.get<double>());
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>();
    return {};
}

Rows SyncRecordReader::byId(const SqlReader &db, const QString &table, qint64 id)
{
    return db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(SqlReader::quoteIdentifier(table)), {id});
}

} // namespace erp
