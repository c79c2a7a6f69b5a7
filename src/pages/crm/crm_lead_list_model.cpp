/*
 * Feeds the lead list one page at a time: each fetch reads a slice of leads and then attaches
 * their conversion rows from a second query. The filter and date must be stored before a reload,
 * because fetch takes them from the members.
 */
#include "pages/crm/crm_lead_list_model.h"

#include "database/crm/crm_conversion_history_store.h"
#include "database/sqlite/database.h"
#include "utils/money.h"

#include <QHash>

namespace erp {

CrmLeadListModel::CrmLeadListModel(Database &database, QObject *parent)
    : PagedTableModel(
          {{QStringLiteral("lead_number"), QStringLiteral("Lead No")}},
          [this](int offset, int limit) { return fetch(offset, limit); }, kDefaultPageSize, parent),
      m_database(database), m_store(database), m_today(QDate::currentDate())
{}

void CrmLeadListModel::setFilter(const CrmLeadFilter &filter, const QDate &today)
{
    m_filter = filter;
    m_today = today;
    reload();
    // The first page at once, so the page knows whether anything is listed.
    if (canFetchMore({}))
        fetchMore({});
}

Rows CrmLeadListModel::fetch(int offset, int limit)
{
    Rows leads = m_store.leads(m_filter, m_today, offset, limit);
    QList<qint64> ids;
    ids.reserve(leads.size());
    for (const Row &lead : leads)
        ids.append(Lenient::toInt(lead.value(QStringLiteral("id"))));
    // One query serves the whole page, and its rows are grouped by lead id; an empty page skips
    // it.
    QHash<qint64, QVariantList> byLead;
    if (!ids.isEmpty()) {
        for (const Row &row : CrmConversionHistoryStore(m_database).getCrmLeadConversionHistoryForLeads(ids))
            byLead[Lenient::toInt(row.value(QStringLiteral("lead_id")))].append(row);
    }
    // A lead without conversions gets an empty list, so the key is present on each row.
    for (Row &lead : leads)
        lead.insert(kConversions, byLead.value(Lenient::toInt(lead.value(QStringLiteral("id")))));
    return leads;
}

} // namespace erp

#include "moc_crm_lead_list_model.cpp"
