/*
 * Feeds a paged table from report rows, with the text of each cell worked out by its column's
 * rule. The constructors all end in the one that takes a page function; a ready list is wrapped in
 * such a function first. Titles, alignment, cell rules and the styled column are matched by column
 * index alone, so their order must agree.
 */
#include "widgets/reports/report_rows_model.h"

#include <QBrush>
#include <QFont>

#include <algorithm>
#include <memory>

namespace erp {

namespace {

QList<PagedTableModel::Column> baseColumns(const QList<ReportRowsModel::Column> &columns)
{
    QList<PagedTableModel::Column> base;
    for (const ReportRowsModel::Column &column : columns)
        base.append({column.title, column.title,
                     column.number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter});
    return base;
}

} // namespace

ReportRowsModel::ReportRowsModel(const QList<Column> &columns, Rows rows, QObject *parent)
    : ReportRowsModel(columns, std::make_shared<const Rows>(std::move(rows)), parent)
{}

// The page function and its copies share one row list through the pointer, so the rows are not
// duplicated and live as long as the function does.
ReportRowsModel::ReportRowsModel(const QList<Column> &columns, std::shared_ptr<const Rows> rows, QObject *parent)
    : ReportRowsModel(
          columns, static_cast<int>(rows->size()),
          [rows](int offset, int limit) {
              // With 120 rows, offset 100 and limit 50 give the 20 rows left; an offset past the
              // end gives an empty page.
              const int size = static_cast<int>(rows->size());
              const int first = std::clamp(offset, 0, size);
              return rows->mid(first, std::min(limit, size - first));
          },
          parent)
{}

ReportRowsModel::ReportRowsModel(const QList<Column> &columns, int total, FetchPage page, QObject *parent)
    : PagedTableModel(baseColumns(columns), std::move(page), kDefaultPageSize, parent), m_total(total)
{
    for (const Column &column : columns)
        m_cells.append(column.cell);
}

// One column is styled at a time: a second call replaces the first. No change signal is sent, so
// set the style before the view draws.
void ReportRowsModel::setCellStyle(int column, std::function<ThemeColor(const QVariantMap &row)> color)
{
    m_styledColumn = column;
    m_color = std::move(color);
}

QVariant ReportRowsModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && index.column() == m_styledColumn && m_color && index.row() < rowCount()) {
        if (role == Qt::ForegroundRole)
            return QBrush(ThemePalette::color(m_color(rowAt(index.row()))));
        if (role == Qt::FontRole) {
            // Only bold is set, so the delegate takes family and size from the view's font.
            QFont font;
            font.setBold(true);
            return font;
        }
    }
    return PagedTableModel::data(index, role);
}

QVariant ReportRowsModel::displayValue(const QVariantMap &row, int column) const
{
    if (column < 0 || column >= m_cells.size() || !m_cells.at(column))
        return {};
    return m_cells.at(column)(row);
}

} // namespace erp

#include "moc_report_rows_model.cpp"
