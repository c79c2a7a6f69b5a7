/*
 * Pages job cards over a list of ids held in memory: the callback given to the base cuts the
 * wanted slice out of m_ids, and the store reads only those rows.
 */
#include "pages/services/service_job_card_list_model.h"

namespace erp {

ServiceJobCardListModel::ServiceJobCardListModel(const SqlReader &database, QObject *parent)
    : PagedTableModel(
          {{QStringLiteral("job_card_number"), QStringLiteral("Job Card")}},
          [this](int offset, int limit) { return m_store.getServiceJobCardsByIds(m_ids.mid(offset, limit)); },
          kDefaultPageSize, parent),
      m_store(database)
{}

void ServiceJobCardListModel::setIds(QList<qint64> ids)
{
    m_ids = std::move(ids);
    reload();
}

void ServiceJobCardListModel::appendIds(const QList<qint64> &ids)
{
    // Nothing new to show, so fetching is not resumed.
    if (ids.isEmpty())
        return;
    m_ids.append(ids);
    resumeFetching();
}

} // namespace erp

#include "moc_service_job_card_list_model.cpp"
