#pragma once

#include "widgets/paged_table_model.h"

#include <QDate>

namespace erp {

// The serial records of one product, read once, narrowed by the list's search
// and status filter and handed to the view a page at a time: "#" (position
// among the shown rows), the texts ("—" when empty), the status and the
// warranty state in their colours, and a history icon.
class SerialListModel : public PagedTableModel {
    Q_OBJECT

public:
    enum ColumnIndex {
        Position,
        SerialNumber,
        Barcode,
        Status,
        PurchaseNumber,
        PurchaseDate,
        SaleBill,
        Customer,
        JobCard,
        Warranty,
        History,
    };

    SerialListModel(QList<QVariantMap> records, QDate today, QObject *parent = nullptr);

    // `query` as typed; the status filter "ALL" or one status.
    void setFilter(const QString &query, const QString &statusFilter);
    int shownCount() const { return static_cast<int>(m_shown.size()); }
    const QList<QVariantMap> &records() const { return m_records; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    QVariant displayValue(const QVariantMap &row, int column) const override;

private:
    QList<QVariantMap> m_records;
    QList<QVariantMap> m_shown;
    QDate m_today;
};

} // namespace erp
