/*
 * Turns server records into rows of ready text for a list view. `setRecords` works out the three
 * texts once per record and replaces the rows, and `ServerRecordRow::data` answers from those
 * texts without reading the JSON again. The kind given at construction decides how the subtitle is
 * worded.
 */
#include "pages/server/server_record_list_model.h"

#include "models/server/ostrel_json.h"
#include "models/server/server_value_rules.h"
#include "utils/money_text.h"

namespace erp {

ServerRecordListModel::ServerRecordListModel(OstrelServerMaster::Kind kind, QObject *parent)
    : ServerRowListModel({{TitleRole, "title"}, {SubtitleRole, "subtitle"}, {TrailingRole, "trailing"}}, parent),
      m_kind(kind)
{}

QVariant ServerRecordRow::data(int role) const
{
    using Model = ServerRecordListModel;
    switch (role) {
    // Qt's own uses of a row, such as keyboard search, ask for this role and so work on the title.
    case Qt::DisplayRole:
    case Model::TitleRole:
        return title;
    case Model::SubtitleRole:
        return subtitle;
    case Model::TrailingRole:
        return trailing;
    // Joins the three texts, so a screen reader gets the whole row and not the title alone.
    case Qt::AccessibleTextRole:
        return title + QLatin1Char(' ') + subtitle + QLatin1Char(' ') + trailing;
    default:
        return {};
    }
}

void ServerRecordListModel::setRecords(QList<nlohmann::ordered_json> records)
{
    QList<ServerRecordRow> rows;
    rows.reserve(records.size());
    for (nlohmann::ordered_json &record : records) {
        ServerRecordRow row;
        row.title = OstrelJson::field(record, "name");
        row.subtitle = subtitleFor(m_kind, record);
        row.trailing = QLatin1Char('#') + OstrelJson::field(record, "id");
        // Moved only after the texts above are read, since `record` gives up its value here.
        row.record = std::move(record);
        rows.append(std::move(row));
    }
    resetRows(std::move(rows));
}

QString ServerRecordListModel::subtitleFor(OstrelServerMaster::Kind kind, const nlohmann::ordered_json &record)
{
    if (kind == OstrelServerMaster::customers)
        return OstrelJson::field(record, "mobile") + QStringLiteral("  •  ") + OstrelJson::field(record, "city");
    // Each kind other than customers gets stock and price; an empty stock reads "Stock 0".
    const QString stock = OstrelJson::field(record, "stock");
    return QStringLiteral("Stock ") + (stock.isEmpty() ? QStringLiteral("0") : stock) + QStringLiteral("  •  ") +
           MoneyText::screen(ServerValueRules::_doubleOf(OstrelJson::at(record, "sale_price")));
}

} // namespace erp

#include "moc_server_record_list_model.cpp"
