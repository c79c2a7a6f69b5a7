/*
 * Holds the formatted lines of a document entry table and serves them to the view through the
 * paged base class. The whole list stays in m_lines; the page fetch reads slices of it and numbers
 * them, and setLines loads every slice at once. Edits go the other way: setData hands the typed
 * text to the owner's callback and changes nothing itself, so a new text shows once the owner
 * calls setLines or updateLine.
 */
#include "widgets/entry/entry_lines_model.h"

#include <QFont>

namespace erp {

EntryLinesModel::EntryLinesModel(QList<Column> columns, QObject *parent)
    : PagedTableModel(
          std::move(columns),
          [this](int offset, int limit) {
              QList<QVariantMap> page = m_lines.mid(offset, limit);
              // Numbers run over the whole list, not the page: with offset 50, the first line of
              // that page (i = 0) gets 51.
              for (int i = 0; i < page.size(); ++i)
                  page[i].insert(kPositionKey, QString::number(offset + i + 1));
              return page;
          },
          kDefaultPageSize, parent)
{}

void EntryLinesModel::setLines(QList<QVariantMap> lines)
{
    m_lines = std::move(lines);
    reload();
    // Lines are few: show them all at once rather than on scroll.
    while (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
}

void EntryLinesModel::updateLine(int row, QVariantMap line)
{
    if (row < 0 || row >= m_lines.size())
        return;
    m_lines[row] = line;
    if (row < rowCount()) {
        // m_lines keeps the line without a number; the position is added to the shown copy, as the
        // page fetch does.
        line.insert(kPositionKey, QString::number(row + 1));
        replaceRow(row, std::move(line));
    }
}

void EntryLinesModel::setEditable(QSet<QString> keys, EditLine edit)
{
    m_editableKeys = std::move(keys);
    m_edit = std::move(edit);
}

QVariant EntryLinesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString &key = columns().at(index.column()).key;
    if (role == Qt::FontRole && key == m_boldKey) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::EditRole && m_editableKeys.contains(key))
        return rowAt(index.row()).value(key);
    return PagedTableModel::data(index, role);
}

Qt::ItemFlags EntryLinesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled;
    // Without an edit callback no cell is editable, and since setData asks these flags first,
    // m_edit is set whenever an edit is queued.
    if (m_edit && m_editableKeys.contains(columns().at(index.column()).key))
        result |= Qt::ItemIsEditable | Qt::ItemIsSelectable;
    return result;
}

bool EntryLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The owner stores the text and hands the lines back through setLines.
    // Later, so the owner may replace the lines without pulling them from
    // under the view that is committing the edit.
    QMetaObject::invokeMethod(
        this,
        [this, row = index.row(), key = columns().at(index.column()).key, text = value.toString()] {
            m_edit(row, key, text);
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace erp

#include "moc_entry_lines_model.cpp"
