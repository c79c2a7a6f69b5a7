#pragma once

#include "database/crm/crm_lead_list_store.h"
#include "widgets/paged_table_model.h"

namespace erp {

class Database;

// The leads that pass the workspace's filters, newest first, a page at a
// time. Each row is the whole crm_leads row with its conversion rows (newest
// first) under "_conversions", from which its card menu is built.
class CrmLeadListModel : public PagedTableModel {
    Q_OBJECT

public:
    static inline const QString kConversions = QStringLiteral("_conversions");

    explicit CrmLeadListModel(Database &database, QObject *parent = nullptr);

    // Lists from the first page again under the filter, as of `today`.
    void setFilter(const CrmLeadFilter &filter, const QDate &today);

private:
    Rows fetch(int offset, int limit);

    Database &m_database;
    CrmLeadListStore m_store;
    CrmLeadFilter m_filter;
    QDate m_today;
};

} // namespace erp
