/*
 * Keeps the records received in m_rows and, in m_shown, the positions of those that match the
 * search. The view sees rows through m_shown alone. append() extends both lists at the end and
 * setSearch() rebuilds m_shown, so the stored positions hold only while m_rows is not reordered.
 */
#include "pages/server/server_module_row_model.h"

#include "models/server/v9_display_text.h"

namespace erp {

int ServerModuleRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant ServerModuleRowModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(m_shown.at(index.row()));
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case TrailingRole:
        return QStringLiteral("›");
    case Qt::AccessibleTextRole:
        return row.title + QStringLiteral(", ") + row.subtitle;
    default:
        return {};
    }
}

QHash<int, QByteArray> ServerModuleRowModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {TrailingRole, "trailing"}};
}

// The search text stays, so records appended afterwards are still filtered by it.
void ServerModuleRowModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_shown.clear();
    endResetModel();
}

void ServerModuleRowModel::append(const QList<nlohmann::ordered_json> &rows)
{
    QList<int> shown;
    for (const nlohmann::ordered_json &record : rows) {
        Row row{record, V9DisplayText::v9RowTitle(record), V9DisplayText::_rowSubtitle(record), {}};
        // Texts are lowered once here, as setSearch() lowers the search. A record that is not an
        // object has no texts and shows only while the search is empty.
        if (record.is_object()) {
            for (const auto &value : record) {
                // A null value has no text to find.
                if (!value.is_null())
                    row.texts.append(V9DisplayText::textOf(value).toLower());
            }
        }
        if (matches(row))
            shown.append(static_cast<int>(m_rows.size()));
        m_rows.append(std::move(row));
    }
    // Without a match there is no row range to announce. With 30 rows shown and 5 matches, the new
    // rows are 30 to 34.
    if (shown.isEmpty())
        return;
    const int first = static_cast<int>(m_shown.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(shown.size()) - 1);
    m_shown.append(shown);
    endInsertRows();
}

void ServerModuleRowModel::setSearch(const QString &text)
{
    const QString search = text.toLower();
    if (search == m_search)
        return;
    beginResetModel();
    m_search = search;
    m_shown.clear();
    for (int at = 0; at < m_rows.size(); ++at) {
        if (matches(m_rows.at(at)))
            m_shown.append(at);
    }
    endResetModel();
}

// The search must lie within one value: with the values "North" and "Paid", "paid" finds the
// record and "north paid" does not.
bool ServerModuleRowModel::matches(const Row &row) const
{
    if (m_search.isEmpty())
        return true;
    for (const QString &text : row.texts) {
        if (text.contains(m_search))
            return true;
    }
    return false;
}

} // namespace erp

#include "moc_server_module_row_model.cpp"
