/*
 * Holds a flat list of text lines for a view and replaces it as a whole through setLines.
 */
#include "pages/server/server_line_list_model.h"

#include "pages/server/server_record_list_model.h"

namespace erp {

int ServerLineListModel::rowCount(const QModelIndex &parent) const
{
    // Only the root has rows; the lines themselves have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant ServerLineListModel::data(const QModelIndex &index, int role) const
{
    // Rejects rows outside the list, so the at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Line &line = m_lines.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case ServerRecordListModel::TitleRole:
        return line.title;
    case ServerRecordListModel::SubtitleRole:
        return line.subtitle;
    case ServerRecordListModel::TrailingRole:
        return line.trailing;
    default:
        return {};
    }
}

void ServerLineListModel::setLines(QList<Line> lines)
{
    // The swap must stay between the two reset calls, or views would keep indexes into the old
    // lines.
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

} // namespace erp

#include "moc_server_line_list_model.cpp"
