/*
 * Turns the server's lead documents into rows of finished text and answers the view's role queries
 * from them. append() converts a batch of JSON leads through rowOf() and passes the rows to the
 * base model, so drawing a card reads stored strings and parses nothing. The "Load more" row is
 * the base model's footer: setHasMore() switches it on or off, and footerData() supplies its
 * answers.
 */
#include "pages/server/server_crm_lead_list_model.h"

#include "models/server/server_crm_values.h"

#include <nlohmann/json.hpp>

namespace erp {

namespace {

const QString &dot()
{
    static const QString text = QStringLiteral(" • ");
    return text;
}

} // namespace

ServerCrmLeadListModel::ServerCrmLeadListModel(QObject *parent)
    : ServerRowListModel({{TitleRole, "title"},
                          {StageRole, "stage"},
                          {ContactRole, "contact"},
                          {BadgeRole, "badge"},
                          {TemperatureRole, "temperature"},
                          {LockedRole, "locked"},
                          {LoadMoreRole, "load-more"}},
                         parent)
{}

QVariant ServerCrmLeadRow::data(int role) const
{
    using Model = ServerCrmLeadListModel;
    switch (role) {
    case Qt::DisplayRole:
    case Model::TitleRole:
        return title;
    case Model::StageRole:
        return stage;
    case Model::ContactRole:
        return contact;
    case Model::BadgeRole:
        return badge;
    case Model::TemperatureRole:
        return temperature;
    case Model::LockedRole:
        return locked;
    // The footer answers true for this role, so a reader can tell the two kinds of row apart
    // without comparing row numbers.
    case Model::LoadMoreRole:
        return false;
    case Qt::AccessibleTextRole:
        return title + QLatin1Char(' ') + stage + QLatin1Char(' ') + contact;
    default:
        return {};
    }
}

QVariant ServerCrmLeadListModel::footerData(int role) const
{
    if (role == LoadMoreRole)
        return true;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QStringLiteral("Load more");
    return {};
}

void ServerCrmLeadListModel::clear()
{
    resetRows({});
}

void ServerCrmLeadListModel::append(const QList<nlohmann::ordered_json> &leads)
{
    QList<ServerCrmLeadRow> rows;
    rows.reserve(leads.size());
    for (const nlohmann::ordered_json &lead : leads)
        rows.append(rowOf(lead));
    appendRows(std::move(rows));
}

void ServerCrmLeadListModel::setHasMore(bool hasMore)
{
    setFooter(hasMore);
}

qint64 ServerCrmLeadListModel::leadIdAt(int row) const
{
    // The footer's row number equals leadCount(), so it fails the range check just as -1 does.
    // With 3 leads, rows 0 to 2 give their ids and row 3 gives 0.
    return row >= 0 && row < leadCount() ? rowAt(row).id : 0;
}

ServerCrmLeadRow ServerCrmLeadListModel::rowOf(const nlohmann::ordered_json &lead)
{
    using V = ServerCrmValues;
    ServerCrmLeadRow row;
    row.id = V::wholeNumber(lead, "id");
    row.title = V::text(lead, "lead_number") + dot() + V::text(lead, "name");
    row.stage = V::text(lead, "status") + dot() + V::text(lead, "priority") + dot() + V::text(lead, "department");
    row.contact = V::text(lead, "mobile") + QStringLiteral(" • Follow-ups ") +
                  QString::number(V::wholeNumber(lead, "followup_count")) + QStringLiteral(" • Visits ") +
                  QString::number(V::wholeNumber(lead, "site_visit_count"));
    row.temperature = V::text(lead, "temperature");
    // "Hot" gives "H".
    row.badge = row.temperature.isEmpty() ? QStringLiteral("?") : row.temperature.left(1);
    const auto locked = lead.find("locked");
    // Comparing with JSON true, not converting, keeps an odd answer from throwing: a missing
    // field, null, 1 or the string "true" all leave the lead unlocked.
    row.locked = locked != lead.end() && *locked == nlohmann::ordered_json(true);
    return row;
}

} // namespace erp

#include "moc_server_crm_lead_list_model.cpp"
