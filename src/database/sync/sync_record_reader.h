#pragma once

#include "utils/row.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

class SqlReader;

// Rows as upload records: every column as stored, in the table's column
// order, keeping integer, real, text and null apart.
class SyncRecordReader {
public:
    static nlohmann::ordered_json record(const SqlReader &db, const QString &table, const Row &row);
    // The rows of `table` whose `column` equals `value`, ascending id.
    static nlohmann::ordered_json children(const SqlReader &db, const QString &table, const QString &column,
                                           const QVariant &value);
    // A JSON scalar as a value to bind or compare: integer, real, text or
    // boolean as such, anything else null.
    static QVariant scalar(const nlohmann::ordered_json &value);
    // The row of `table` with that id, or none.
    static Rows byId(const SqlReader &db, const QString &table, qint64 id);
};

} // namespace erp
