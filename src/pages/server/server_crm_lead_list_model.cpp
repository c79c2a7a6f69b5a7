#include "pages/server/server_crm_lead_list_model.h"

#include "models/server/server_crm_values.h"

namespace erp {

namespace {

const QString &dot()
{
    static const QString text = QStringLiteral(" • ");
    return text;
}

} // namespace

ServerCrmLeadListModel::ServerCrmLeadListModel(QObject *parent) : QAbstractListModel(parent) {}

int ServerCrmLeadListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : leadCount() + (m_hasMore ? 1 : 0);
}

QVariant ServerCrmLeadListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (isLoadMore(index)) {
        if (role == LoadMoreRole)
            return true;
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("Load more");
        return {};
    }
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case StageRole:
        return row.stage;
    case ContactRole:
        return row.contact;
    case BadgeRole:
        return row.badge;
    case TemperatureRole:
        return row.temperature;
    case LockedRole:
        return row.locked;
    case LoadMoreRole:
        return false;
    case Qt::AccessibleTextRole:
        return row.title + QLatin1Char(' ') + row.stage + QLatin1Char(' ') + row.contact;
    default:
        return {};
    }
}

QHash<int, QByteArray> ServerCrmLeadListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(TitleRole, "title");
    names.insert(StageRole, "stage");
    names.insert(ContactRole, "contact");
    names.insert(BadgeRole, "badge");
    names.insert(TemperatureRole, "temperature");
    names.insert(LockedRole, "locked");
    names.insert(LoadMoreRole, "loadMore");
    return names;
}

void ServerCrmLeadListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_hasMore = false;
    endResetModel();
}

void ServerCrmLeadListModel::append(const QList<nlohmann::ordered_json> &leads)
{
    if (leads.isEmpty())
        return;
    const int first = leadCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(leads.size()) - 1);
    m_rows.reserve(m_rows.size() + leads.size());
    for (const nlohmann::ordered_json &lead : leads)
        m_rows.append(rowOf(lead));
    endInsertRows();
}

void ServerCrmLeadListModel::setHasMore(bool hasMore)
{
    if (hasMore == m_hasMore)
        return;
    const int footer = leadCount();
    if (hasMore) {
        beginInsertRows(QModelIndex(), footer, footer);
        m_hasMore = true;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), footer, footer);
        m_hasMore = false;
        endRemoveRows();
    }
}

qint64 ServerCrmLeadListModel::leadIdAt(int row) const
{
    return row >= 0 && row < leadCount() ? m_rows.at(row).id : 0;
}

ServerCrmLeadListModel::Row ServerCrmLeadListModel::rowOf(const nlohmann::ordered_json &lead)
{
    using V = ServerCrmValues;
    Row row;
    row.id = V::wholeNumber(lead, "id");
    row.title = V::text(lead, "lead_number") + dot() + V::text(lead, "name");
    row.stage = V::text(lead, "status") + dot() + V::text(lead, "priority") + dot() + V::text(lead, "department");
    row.contact = V::text(lead, "mobile") + QStringLiteral(" • Follow-ups ") +
                  QString::number(V::wholeNumber(lead, "followup_count")) + QStringLiteral(" • Visits ") +
                  QString::number(V::wholeNumber(lead, "site_visit_count"));
    row.temperature = V::text(lead, "temperature");
    row.badge = row.temperature.isEmpty() ? QStringLiteral("?") : row.temperature.left(1);
    const auto locked = lead.find("locked");
    row.locked = locked != lead.end() && *locked == nlohmann::ordered_json(true);
    return row;
}

} // namespace erp
