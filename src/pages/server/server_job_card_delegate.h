#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws one server job card as a card: a service symbol, the title in bold,
// the category and status, the product or project, and a lock (login
// details saved) or an arrow at the right.
class ServerJobCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace erp
