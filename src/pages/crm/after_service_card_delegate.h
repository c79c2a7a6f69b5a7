#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws an After Service Call lead as a card: a chat or headset avatar by its
// next reminder's kind, the ASC number and customer with the reminder chip,
// and the facts line under them.
class AfterServiceCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace erp
