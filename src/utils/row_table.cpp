/*
 * Copies one table row into a map; of repeated column names, the last value stays.
 */
#include "utils/row_table.h"

namespace erp {

QVariantMap RowTable::map(qsizetype row) const
{
    QVariantMap out;
    for (int column = 0; column < m_columns.size(); ++column)
        out.insert(m_columns.at(column), value(row, column));
    return out;
}

} // namespace erp
