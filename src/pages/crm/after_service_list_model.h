#pragma once

#include "database/crm/after_service_list_store.h"
#include "widgets/paged_table_model.h"

namespace erp {

// The After Service Call leads of one filter and search, a page at a time,
// with the texts each card shows.
class AfterServiceListModel : public PagedTableModel {
    Q_OBJECT

public:
    enum CardRole {
        TitleRole = PagedTableModel::RowRole + 1,
        ChipRole,
        FactsRole,
        WhatsAppRole,
    };

    explicit AfterServiceListModel(Database &database, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Lists from the first page again.
    void setQuery(const QString &filter, const QString &search, const QDate &today);

private:
    AfterServiceListStore m_store;
    QString m_filter = AfterServiceListStore::kAll;
    QString m_search;
    QDate m_today;
};

} // namespace erp
