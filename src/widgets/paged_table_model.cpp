/*
 * Keeps the rows fetched so far in m_rows and grows that list when a view calls canFetchMore and
 * then fetchMore. The number of rows held is also the offset of the next fetch, so nothing else
 * tracks the position. m_atEnd stops further requests after a short page or a failure, and
 * m_announcing holds back fetches that a listener starts while rows are being announced. reload()
 * clears this state, while data() reads only what is already held.
 */
#include "widgets/paged_table_model.h"

#include <algorithm>
#include <exception>

namespace erp {

// A page size of 0 would make an empty answer look like a full page, so the end would never be
// noticed; hence at least 1.
PagedTableModel::PagedTableModel(QList<Column> columns, FetchPage fetch, int pageSize, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_fetch(std::move(fetch)),
      m_pageSize(std::max(1, pageSize))
{}

// Counts the fetched rows, not the whole list. A valid parent is a cell, and cells of a table have
// no children.
int PagedTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PagedTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant PagedTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariantMap &row = m_rows.at(index.row());
    const Column &column = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // Only the shown text goes through the virtual displayValue(), so a subclass can format it
        // while ValueRole still gives the raw value.
        return displayValue(row, index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    case ValueRole:
        return row.value(column.key);
    case RowRole:
        return row;
    default:
        return {};
    }
}

QVariant PagedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The base class supplies the vertical header's row numbers.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns.at(section).alignment);
    return {};
}

QHash<int, QByteArray> PagedTableModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(ValueRole, QByteArrayLiteral("value"));
    names.insert(RowRole, QByteArrayLiteral("row"));
    return names;
}

bool PagedTableModel::canFetchMore(const QModelIndex &parent) const
{
    // A model built with an empty fetch function never asks for rows.
    return !parent.isValid() && !m_atEnd && m_fetch;
}

// With pages of 200 and a list of 450, the offsets are 0, 200 and 400; the third answer has 50
// rows and ends the list. With exactly 400 rows, the third answer is empty and ends it.
void PagedTableModel::fetchMore(const QModelIndex &parent)
{
    // A listener (QAbstractItemModelTester) may ask for rows while a reset
    // or an insertion is still being announced; they come after it.
    if (m_announcing || !canFetchMore(parent))
        return;
    QList<QVariantMap> page;
    // Views call this from their own event handling: a failure must stop here.
    try {
        page = m_fetch(static_cast<int>(m_rows.size()), m_pageSize);
    } catch (const std::exception &error) {
        // An ErpError's what() is its full text, kind first.
        m_atEnd = true;
        // The end flag and the text are set before the signal, so a listener already sees the
        // failed state and a view does not retry at once.
        m_lastError = QString::fromUtf8(error.what());
        Q_EMIT fetchFailed(m_lastError);
        return;
    }
    m_lastError.clear();
    if (page.size() < m_pageSize)
        m_atEnd = true;
    // A fetch that answers more than it was asked for keeps only the page.
    if (page.size() > m_pageSize)
        page.resize(m_pageSize);
    // An empty range cannot be announced: its last row would come before its first.
    if (page.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    m_announcing = true;
    // The last row is inclusive: 200 rows held and 50 new ones announce 200 to 249.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(page.size()) - 1);
    m_rows.append(page);
    endInsertRows();
    m_announcing = false;
}

void PagedTableModel::reload()
{
    // Nothing is fetched here. The guard covers endResetModel(), whose listeners may ask for rows
    // at once.
    beginResetModel();
    m_rows.clear();
    m_atEnd = false;
    m_lastError.clear();
    m_announcing = true;
    endResetModel();
    m_announcing = false;
}

void PagedTableModel::resumeFetching()
{
    // An error text marks an end caused by failure, which must stay. Otherwise the next fetch goes
    // on from the rows held.
    if (m_lastError.isEmpty())
        m_atEnd = false;
}

void PagedTableModel::replaceRow(int row, QVariantMap values)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row] = std::move(values);
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// A row without the column's key gives an invalid value, so the cell is blank. The column must be
// in range; data() has checked it.
QVariant PagedTableModel::displayValue(const QVariantMap &row, int column) const
{
    return row.value(m_columns.at(column).key);
}

} // namespace erp

#include "moc_paged_table_model.cpp"
