#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws one purchase order as a card: "<number> • <supplier>", the date and
// status, the total with two decimals, and its buttons: "Print / PDF" always;
// "Edit", "Create Purchase Bill" and "Cancel Order" while the order is
// exactly "OPEN". The title line opens the details.
class PurchaseOrderCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Action { None, Details, Print, Edit, Bill, Cancel };

    static constexpr int kCardHeight = 112;

    explicit PurchaseOrderCardDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the action sits in a cell; empty when the order does not offer it.
    static QRect actionRect(const QRect &cell, const QVariantMap &order, Action action);
    static QString title(const QVariantMap &order);
    static QString subtitle(const QVariantMap &order);
    static QString amount(const QVariantMap &order);

Q_SIGNALS:
    void actionRequested(const QModelIndex &index, erp::PurchaseOrderCardDelegate::Action action);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

} // namespace erp
