/*
 * Looks up each key of the map, case-sensitively, in the column set the reader reports for the
 * table; an empty map passes, and the values are not examined.
 */
#include "database/crm/crm_column_guard.h"

#include "database/sqlite/sql_reader.h"
#include "utils/erp_error.h"

namespace erp {

void CrmColumnGuard::requireKnown(const SqlReader &db, const QString &table, const QVariantMap &values,
                                  const QString &noun)
{
    const QSet<QString> &columns = db.columnSet(table);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!columns.contains(it.key()))
            throw ArgumentError(QStringLiteral("%1 has no field named \"%2\".").arg(noun, it.key()));
    }
}

} // namespace erp
