#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws an AccessCardModel card: the bold title, the subtitle lines below it
// and the card's text buttons on the right, greyed while disabled. A click
// on an enabled button announces its label; the rest of the card does
// nothing.
class AccessCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where each labelled button lies in a cell, in the order of `labels`,
    // for text drawn in `font`.
    static QList<QRect> buttonRects(const QRect &cell, const QStringList &labels, const QFont &font);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void buttonClicked(int row, const QString &label);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

} // namespace erp
