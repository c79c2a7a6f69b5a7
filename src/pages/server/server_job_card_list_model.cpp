#include "pages/server/server_job_card_list_model.h"

#include "data/api/ostrel_json.h"
#include "data/api/server_value_rules.h"

namespace erp {

namespace {

const QString kBullet = QStringLiteral(" • ");

} // namespace

int ServerJobCardListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ServerJobCardListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case ProductRole:
        return row.product;
    case LockedRole:
        return row.locked;
    case IdRole:
        return row.id;
    case Qt::AccessibleTextRole:
        return row.title + QLatin1Char(' ') + row.subtitle + QLatin1Char(' ') + row.product +
               (row.locked ? QStringLiteral(" (login details saved)") : QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> ServerJobCardListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(TitleRole, "title");
    names.insert(SubtitleRole, "subtitle");
    names.insert(ProductRole, "product");
    names.insert(LockedRole, "locked");
    names.insert(IdRole, "id");
    return names;
}

void ServerJobCardListModel::setRecords(const QList<nlohmann::ordered_json> &records)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(records.size());
    for (const nlohmann::ordered_json &record : records) {
        Row row;
        row.id = ServerValueRules::_idOf(record);
        QString number = OstrelJson::field(record, "job_card_number");
        if (number.isEmpty())
            number = QLatin1Char('#') + QString::number(row.id);
        row.title = number + kBullet + OstrelJson::field(record, "customer_name");
        row.subtitle =
            OstrelJson::field(record, "service_category") + kBullet + OstrelJson::field(record, "job_status");
        row.product = OstrelJson::field(record, "product_or_project");
        // Only a JSON true means saved login details; 1 or "true" do not.
        row.locked = OstrelJson::at(record, "has_credentials") == nlohmann::ordered_json(true);
        m_rows.append(std::move(row));
    }
    endResetModel();
}

} // namespace erp
