/*
 * Supplies a one-column list whose rows come in pages from the base model, while the owner's
 * function decides how each row looks. Roles that concern appearance go to that function with the
 * row's map, and other roles keep the base answer.
 */
#include "widgets/entry/lookup_list_model.h"

namespace erp {

LookupListModel::LookupListModel(FetchPage fetch, Present present, int pageSize, QObject *parent)
    : PagedTableModel({{QStringLiteral("name"), QString()}}, std::move(fetch), pageSize, parent),
      m_present(std::move(present))
{}

void LookupListModel::restart()
{
    // The reload comes first, so the fetch that follows asks for the new answer's first page
    // without waiting for the view to scroll.
    reload();
    fetchMore(QModelIndex());
}

QVariant LookupListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::DecorationRole:
    case Qt::ToolTipRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole:
        // Without a function from the owner, the base model answers these roles too.
        return m_present ? m_present(rowAt(index.row()), role) : PagedTableModel::data(index, role);
    default:
        return PagedTableModel::data(index, role);
    }
}

} // namespace erp

#include "moc_lookup_list_model.cpp"
