#pragma once

#include "utils/row_table.h"

#include <QList>
#include <QVariantMap>

namespace erp {

// The two shapes in which a rule that walks whole tables takes its rows:
// maps keyed by column name, as screens hold them, and a RowTable read by
// column index, for the busy file. A rule written once against either view
// reads each value the same way from both: a field is looked up once, a
// missing key or column reads as null.
class MapRows {
public:
    using Field = QString;
    explicit MapRows(const QList<QVariantMap> &rows) : m_rows(rows) {}
    Field field(const QString &name) const { return name; }
    qsizetype size() const { return m_rows.size(); }
    QVariant value(qsizetype row, const Field &field) const { return m_rows[row].value(field); }
    // The row itself, as it came.
    const QVariantMap &map(qsizetype row) const { return m_rows[row]; }

private:
    const QList<QVariantMap> &m_rows;
};

class TableRows {
public:
    using Field = int;
    explicit TableRows(const RowTable &rows) : m_rows(rows) {}
    Field field(const QString &name) const { return m_rows.column(name); }
    qsizetype size() const { return m_rows.size(); }
    const QVariant &value(qsizetype row, Field field) const { return m_rows.value(row, field); }
    QVariantMap map(qsizetype row) const { return m_rows.map(row); }

private:
    const RowTable &m_rows;
};

} // namespace erp
