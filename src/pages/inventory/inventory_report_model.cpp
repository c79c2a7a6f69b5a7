/*
 * Turns a report's paged rows into table cells with text, colour and weight. The constructor puts
 * a "#" column before the report's titles and hands the page fetch to PagedTableModel. data()
 * numbers that first column itself and asks the report's cell function for the others.
 */
#include "pages/inventory/inventory_report_model.h"

#include <QColor>
#include <QFont>

namespace erp {

namespace {

QList<PagedTableModel::Column> columnsOf(const QStringList &titles)
{
    QList<PagedTableModel::Column> columns{{QStringLiteral("_position"), QStringLiteral("#")}};
    for (const QString &title : titles)
        columns.append({title, title});
    return columns;
}

} // namespace

InventoryReportModel::InventoryReportModel(const QStringList &titles, FetchPage fetch, CellOf cellOf, QObject *parent)
    : PagedTableModel(columnsOf(titles), std::move(fetch), kDefaultPageSize, parent), m_cellOf(std::move(cellOf))
{}

QVariant InventoryReportModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    // Other roles go to the base class before the cell function is run for them.
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::FontRole)
        return PagedTableModel::data(index, role);
    if (index.column() == 0)
        return role == Qt::DisplayRole ? QVariant(QString::number(index.row() + 1)) : QVariant();
    // The cell function counts without "#": table column 3 is its column 2.
    const Cell cell = m_cellOf(rowAt(index.row()), index.column() - 1);
    if (role == Qt::DisplayRole)
        return cell.text;
    if (role == Qt::ForegroundRole)
        return cell.color ? QVariant(*cell.color) : QVariant();
    if (!cell.bold)
        return {};
    QFont font;
    font.setBold(true);
    return font;
}

} // namespace erp

#include "moc_inventory_report_model.cpp"
