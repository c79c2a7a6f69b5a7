#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws one server lead as a card: the temperature's letter in a circle, the
// number and name in bold over the stage line and the contact line, and a
// lock (with its reason as a tooltip) or a chevron at the right. The "Load
// more" row is left to the button placed on it.
class ServerCrmLeadDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString lockedTooltip();
    // Where the lock or chevron of a row drawn in `cell` stands.
    static QRect trailingRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};

} // namespace erp
