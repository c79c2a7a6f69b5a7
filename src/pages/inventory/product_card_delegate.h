#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws one product of the Product / Item list as a card: its position, name,
// category and SKU, HSN and GST, sale price, and on the right the stock in
// red when low (with "LOW") or green, over an "Adjust" button. A click on
// "Adjust" asks for the stock adjustment; anywhere else opens the details.
class ProductCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Action { Details, Adjust };

    static constexpr int kCardHeight = 118;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where "Adjust" sits on a card drawn in `cardRect`.
    static QRect adjustRect(const QRect &cardRect);

    // The card's text lines, as drawn (for the screen and its tests).
    static QStringList lines(const QVariantMap &product);
    // "LOW" under a low stock figure, else empty.
    static QString stockMark(const QVariantMap &product);

Q_SIGNALS:
    void actionRequested(const QModelIndex &index, erp::ProductCardDelegate::Action action);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

} // namespace erp
