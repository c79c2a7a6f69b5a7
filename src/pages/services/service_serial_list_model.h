#pragma once

#include "widgets/paged_table_model.h"

#include <QString>

namespace erp {

// The serial picker's rows: the product name, then serial, barcode, status
// and (when known) customer; a radio mark on the current choice.
class ServiceSerialListModel : public PagedTableModel {
    Q_OBJECT

public:
    ServiceSerialListModel(FetchPage fetch, QObject *parent = nullptr);

    // The id of the current choice (0: none), marked in the list.
    void setChosenId(qint64 id);
    qint64 chosenId() const { return m_chosenId; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    static QString title(const QVariantMap &row);
    static QString subtitle(const QVariantMap &row);

protected:
    QVariant displayValue(const QVariantMap &row, int column) const override;

private:
    qint64 m_chosenId = 0;
};

} // namespace erp
