#include "pages/server/server_record_list_model.h"

#include "data/api/ostrel_json.h"
#include "data/api/server_value_rules.h"

namespace erp {

ServerRecordListModel::ServerRecordListModel(OstrelServerMaster::Kind kind, QObject *parent)
    : QAbstractListModel(parent), m_kind(kind)
{}

int ServerRecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ServerRecordListModel::data(const QModelIndex &index, int role) const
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
    case TrailingRole:
        return row.trailing;
    case Qt::AccessibleTextRole:
        return row.title + QLatin1Char(' ') + row.subtitle + QLatin1Char(' ') + row.trailing;
    default:
        return {};
    }
}

QHash<int, QByteArray> ServerRecordListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(TitleRole, "title");
    names.insert(SubtitleRole, "subtitle");
    names.insert(TrailingRole, "trailing");
    return names;
}

void ServerRecordListModel::setRecords(QList<nlohmann::ordered_json> records)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(records.size());
    for (nlohmann::ordered_json &record : records) {
        Row row;
        row.title = OstrelJson::field(record, "name");
        row.subtitle = subtitleFor(m_kind, record);
        row.trailing = QLatin1Char('#') + OstrelJson::field(record, "id");
        row.record = std::move(record);
        m_rows.append(std::move(row));
    }
    endResetModel();
}

QString ServerRecordListModel::subtitleFor(OstrelServerMaster::Kind kind, const nlohmann::ordered_json &record)
{
    if (kind == OstrelServerMaster::customers)
        return OstrelJson::field(record, "mobile") + QStringLiteral("  •  ") + OstrelJson::field(record, "city");
    const QString stock = OstrelJson::field(record, "stock");
    return QStringLiteral("Stock ") + (stock.isEmpty() ? QStringLiteral("0") : stock) + QStringLiteral("  •  ₹") +
           ServerValueRules::_money(ServerValueRules::_doubleOf(OstrelJson::at(record, "sale_price")));
}

} // namespace erp
