#include "pages/services/service_job_card_list_model.h"

namespace erp {

ServiceJobCardListModel::ServiceJobCardListModel(const SqlReader &database, QObject *parent)
    : PagedTableModel(
          {{QStringLiteral("job_card_number"), QStringLiteral("Job Card")}},
          [this](int offset, int limit) { return m_store.getServiceJobCardPage(m_query, offset, limit); },
          kDefaultPageSize, parent),
      m_store(database)
{}

void ServiceJobCardListModel::setQuery(const ServiceJobCardListQuery &query)
{
    m_query = query;
    reload();
}

} // namespace erp
