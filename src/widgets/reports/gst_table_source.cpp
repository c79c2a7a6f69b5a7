/*
 * A table model that exposes one page of a longer list and makes rows through a function from
 * index to values. Only the current page is held, in m_shown; fillPage rebuilds it whenever the
 * rows, the page or the page size change. Each such change happens inside a model reset, and
 * pageChanged follows once the reset is over, so listeners read the new state.
 */
#include "widgets/reports/gst_table_source.h"

#include <QFont>

#include <algorithm>

namespace erp {

// The rows are copied into the maker rather than moved, because their size is read in the same
// argument list and the order of the two is not fixed.
GstTableSource::GstTableSource(QStringList columns, QList<QVariantList> rows, int pageSize, QObject *parent)
    : GstTableSource(std::move(columns), static_cast<int>(rows.size()), maker(rows), pageSize, parent)
{}

// A negative count becomes 0 and a page size below 1 becomes 1, which also keeps the division in
// pageCount valid.
GstTableSource::GstTableSource(QStringList columns, int count, RowMaker make, int pageSize, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_count(std::max(0, count)), m_make(std::move(make)),
      m_pageSize(std::max(1, pageSize))
{
    fillPage();
}

GstTableSource::RowMaker GstTableSource::maker(QList<QVariantList> rows)
{
    return [rows = std::move(rows)](int index) { return rows.at(index); };
}

void GstTableSource::fillPage()
{
    m_shown.clear();
    const int first = firstRowOfPage();
    const int last = std::min(m_count, first + m_pageSize);
    m_shown.reserve(std::max(0, last - first));
    for (int index = first; index < last; ++index)
        m_shown.append(m_make(index));
}

int GstTableSource::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Must equal the number of rows fillPage put into m_shown, since data uses the view's row
    // number as an index into it.
    return std::clamp(totalRows() - firstRowOfPage(), 0, m_pageSize);
}

int GstTableSource::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant GstTableSource::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariantList &row = m_shown.at(index.row());
    // A row with fewer values than there are columns shows blank cells at its end.
    return index.column() < row.size() ? cellText(row.at(index.column())) : QString();
}

QVariant GstTableSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section);
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setWeight(QFont::Bold);
        return bold;
    }
    return {};
}

Qt::ItemFlags GstTableSource::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// Takes an index into the whole list, not the page, and makes the row anew, so it also works for
// rows that are not shown. An index out of range gives an empty list.
QStringList GstTableSource::getRow(int index) const
{
    if (index < 0 || index >= totalRows())
        return {};
    QStringList cells;
    for (const QVariant &value : m_make(index))
        cells.append(cellText(value));
    return cells;
}

void GstTableSource::replaceRows(QList<QVariantList> rows)
{
    beginResetModel();
    m_count = static_cast<int>(rows.size());
    m_make = maker(std::move(rows));
    m_page = 0;
    fillPage();
    endResetModel();
    Q_EMIT pageChanged();
}

void GstTableSource::setPageSize(int pageSize)
{
    beginResetModel();
    m_pageSize = std::max(1, pageSize);
    m_page = 0;
    fillPage();
    endResetModel();
    Q_EMIT pageChanged();
}

void GstTableSource::setPage(int page)
{
    // pageCount is at least 1, so the upper limit never falls below 0, as clamp requires.
    const int target = std::clamp(page, 0, pageCount() - 1);
    if (target == m_page)
        return;
    beginResetModel();
    m_page = target;
    fillPage();
    endResetModel();
    Q_EMIT pageChanged();
}

int GstTableSource::pageCount() const
{
    // Rounds up: 26 rows at 25 a page give 50 / 25 = 2. No rows give 0, which is raised to 1.
    return std::max(1, (totalRows() + m_pageSize - 1) / m_pageSize);
}

QString GstTableSource::cellText(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

} // namespace erp

#include "moc_gst_table_source.cpp"
