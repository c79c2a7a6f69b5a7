#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <vector>

namespace erp {

// Rows of one read kept by column index: the column names once for the
// whole table, the values row after row in one array. Rules that walk whole
// tables read a value by its column's index, with no map to build or search
// per row; a row becomes a map only where one is shown.
class RowTable {
public:
    RowTable() = default;
    explicit RowTable(QStringList columns) : m_columns(std::move(columns)) {}

    const QStringList &columns() const { return m_columns; }
    qsizetype size() const { return m_columns.isEmpty() ? 0 : qsizetype(m_values.size()) / m_columns.size(); }
    // The index of a column; -1 when the table has none of that name.
    int column(const QString &name) const { return int(m_columns.indexOf(name)); }
    // A missing column reads as null, as a missing key of a map does.
    const QVariant &value(qsizetype row, int column) const
    {
        static const QVariant kNull;
        return column < 0 ? kNull : m_values[std::size_t(row * m_columns.size() + column)];
    }
    QVariantMap map(qsizetype row) const;

    // The values, row after row, for the reader that fills the table.
    std::vector<QVariant> &values() { return m_values; }

private:
    QStringList m_columns;
    std::vector<QVariant> m_values;
};

} // namespace erp
