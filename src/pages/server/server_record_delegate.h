#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws one picker row as a card: the name in bold over the subtitle, the
// "#<id>" at the right.
class ServerRecordDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace erp
