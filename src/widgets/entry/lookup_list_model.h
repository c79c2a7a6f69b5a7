#pragma once

#include "widgets/paged_table_model.h"

#include <functional>

namespace erp {

// A one-column list of look-up answers (customers, products), fetched a page
// at a time as the view scrolls. The owner says how a row looks through
// `present` (display text, icon, background...) and restarts the list when
// the typed text changes.
class LookupListModel : public PagedTableModel {
    Q_OBJECT

public:
    using Present = std::function<QVariant(const QVariantMap &row, int role)>;

    LookupListModel(FetchPage fetch, Present present, int pageSize, QObject *parent = nullptr);

    // Drops the rows and fetches the first page of the new answer.
    void restart();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    Present m_present;
};

} // namespace erp
