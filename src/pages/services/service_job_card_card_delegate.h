#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws one job card of the workspace list as a card: the category avatar,
// number and customer, the estimate, the badges (job type, category, status,
// invoice number), the product and mobile line and the serial number.
class ServiceJobCardCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The texts of the badges in their order, as drawn.
    static QStringList badgeTexts(const QVariantMap &row);
    // The row's invoice number when `point` falls on its invoice badge in a
    // card drawn in `itemRect` with `font`; empty otherwise.
    static QString invoiceBadgeAt(const QRect &itemRect, const QFont &font, const QVariantMap &row,
                                  const QPoint &point);
};

} // namespace erp
