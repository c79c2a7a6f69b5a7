/*
 * Turns server job card records into finished row texts when they arrive, so that drawing a row
 * only looks up a ready value by role. setRecords builds a complete new list of rows and hands it
 * to the base class in one step, and ServerJobCardRow::data then answers the view from those rows.
 * The JSON itself is not kept in them.
 */
#include "pages/server/server_job_card_list_model.h"

#include "models/server/ostrel_json.h"
#include "models/server/server_value_rules.h"

#include <nlohmann/json.hpp>

namespace erp {

namespace {

const QString kBullet = QStringLiteral(" • ");

} // namespace

ServerJobCardListModel::ServerJobCardListModel(QObject *parent)
    : ServerRowListModel({{TitleRole, "title"},
                          {SubtitleRole, "subtitle"},
                          {ProductRole, "product"},
                          {LockedRole, "locked"},
                          {IdRole, "id"}},
                         parent)
{}

QVariant ServerJobCardRow::data(int role) const
{
    using Model = ServerJobCardListModel;
    switch (role) {
    case Qt::DisplayRole:
    case Model::TitleRole:
        return title;
    case Model::SubtitleRole:
        return subtitle;
    case Model::ProductRole:
        return product;
    case Model::LockedRole:
        return locked;
    case Model::IdRole:
        return id;
    // Screen readers get the whole card as one text, with the lock spelled out in words.
    case Qt::AccessibleTextRole:
        return title + QLatin1Char(' ') + subtitle + QLatin1Char(' ') + product +
               (locked ? QStringLiteral(" (login details saved)") : QString());
    // An invalid QVariant tells the view that the row has nothing of its own for this role, such
    // as a font.
    default:
        return {};
    }
}

void ServerJobCardListModel::setRecords(const QList<nlohmann::ordered_json> &records)
{
    QList<ServerJobCardRow> rows;
    rows.reserve(records.size());
    for (const nlohmann::ordered_json &record : records) {
        ServerJobCardRow row;
        row.id = ServerValueRules::_idOf(record);
        QString number = OstrelJson::field(record, "job_card_number");
        // The fallback title needs row.id, so the id has to be read first.
        if (number.isEmpty())
            number = QLatin1Char('#') + QString::number(row.id);
        row.title = number + kBullet + OstrelJson::field(record, "customer_name");
        row.subtitle =
            OstrelJson::field(record, "service_category") + kBullet + OstrelJson::field(record, "job_status");
        row.product = OstrelJson::field(record, "product_or_project");
        // Only a JSON true means saved login details; 1 or "true" do not.
        row.locked = OstrelJson::at(record, "has_credentials") == nlohmann::ordered_json(true);
        rows.append(std::move(row));
    }
    resetRows(std::move(rows));
}

} // namespace erp

#include "moc_server_job_card_list_model.cpp"
