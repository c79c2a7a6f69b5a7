#pragma once

#include "database/service/service_job_card_list_store.h"
#include "widgets/paged_table_model.h"

namespace erp {

// The workspace's job cards, a page at a time, for the query last set;
// each row is the whole service_job_cards row (PagedTableModel::RowRole).
class ServiceJobCardListModel : public PagedTableModel {
    Q_OBJECT

public:
    explicit ServiceJobCardListModel(const SqlReader &database, QObject *parent = nullptr);

    // Lists the rows of `query` from the first page again.
    void setQuery(const ServiceJobCardListQuery &query);
    const ServiceJobCardListQuery &query() const { return m_query; }

private:
    ServiceJobCardListStore m_store;
    ServiceJobCardListQuery m_query;
};

} // namespace erp
