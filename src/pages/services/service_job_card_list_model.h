#pragma once

#include "database/service/service_job_card_list_store.h"
#include "widgets/paged_table_model.h"

namespace erp {

// The workspace's job cards, a page at a time, over the ids of the listing
// last set; each row is the whole service_job_cards row
// (PagedTableModel::RowRole).
class ServiceJobCardListModel : public PagedTableModel {
    Q_OBJECT

public:
    explicit ServiceJobCardListModel(const SqlReader &database, QObject *parent = nullptr);

    // Lists these ids from the first page again.
    void setIds(QList<qint64> ids);
    // Adds ids after the last (a later slice of the same listing); the view
    // fetches their rows as it scrolls.
    void appendIds(const QList<qint64> &ids);
    qsizetype totalRows() const { return m_ids.size(); }

private:
    ServiceJobCardListStore m_store;
    QList<qint64> m_ids;
};

} // namespace erp
