#pragma once

#include <QString>
#include <QVariantMap>

namespace erp {

class SqlReader;

// CRM screens hand whole maps of columns to the stores; a key the table lacks
// is refused before any SQL is built from the map.
class CrmColumnGuard {
public:
    // Throws ArgumentError "<noun> has no field named "<key>"." for the first
    // key that is not a column of the table.
    static void requireKnown(const SqlReader &db, const QString &table, const QVariantMap &values, const QString &noun);
};

} // namespace erp
