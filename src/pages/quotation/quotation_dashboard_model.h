#pragma once

#include "widgets/paged_table_model.h"

#include <QColor>

namespace erp {

// The quotation dashboard's rows, a page at a time: position, number, date,
// customer, branch, amount and the status badge's label.
class QuotationDashboardModel : public PagedTableModel {
    Q_OBJECT

public:
    static constexpr int kStatusColumn = 6;
    // The compact layout's card text (three lines).
    static constexpr int CardTextRole = RowRole + 1;

    QuotationDashboardModel(FetchPage fetch, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The status badge's colour and icon.
    static QColor badgeColour(const QVariantMap &quotation);
    static QString badgeIcon(const QVariantMap &quotation);
    // What tapping the status badge does, as its tool tip; empty for a draft.
    static QString badgeToolTip(const QVariantMap &quotation);

    // The compact layout's list shows the card text in the first column.
    void setCardText(bool cardText);

private:
    bool m_cardText = false;

protected:
    QVariant displayValue(const QVariantMap &row, int column) const override;
};

} // namespace erp
