#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws one bill of the invoice list as a card: position, number, customer,
// branch, type, received, balance, status chip, total and the card's action
// icons. A click on an icon asks for that action; anywhere else opens the
// bill.
class BillCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Action { Open, Cancel, Delete };

    static constexpr int kCardHeight = 132;

    BillCardDelegate(QString defaultBranch, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the action's icon sits on a card drawn in `cardRect`; an empty
    // rectangle when the bill does not offer it.
    static QRect actionRect(const QRect &cardRect, const QVariantMap &bill, Action action);
    // The action a click at `point` asks for.
    static Action actionAt(const QRect &cardRect, const QVariantMap &bill, const QPoint &point);

    // What a card shows, as text (for the screen and its tests).
    static QString typeLine(const QVariantMap &bill);
    static double receivedShown(const QVariantMap &bill);
    static double balanceShown(const QVariantMap &bill);

Q_SIGNALS:
    void actionRequested(const QModelIndex &index, erp::BillCardDelegate::Action action);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // "Cancel sale / service" and "Delete Service Invoice" over their icons.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    QString m_defaultBranch;
};

} // namespace erp
