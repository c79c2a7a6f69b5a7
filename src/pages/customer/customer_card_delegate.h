#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws a customer of the customer list as a card: the initial in a round
// avatar, the name, the mobile and city, the type and opening-balance chips,
// the due badge with its WhatsApp button, and the payment, ledger and menu
// buttons. A click on a button asks for its action; anywhere else on the
// card asks for the details. Rows carry the customer's columns plus
// `_due_paise` (due balance above 0.01) and `_due_days` (its oldest age).
class CustomerCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Action { View, WhatsApp, Payment, Ledger, Menu };

    static constexpr int kCardHeight = 112;

    explicit CustomerCardDelegate(QObject *parent = nullptr);

    // Where an action's button lies in a row of this rectangle (the WhatsApp
    // button only when the row shows a due badge).
    static QRect actionRect(const QRect &rowRect, Action action);
    // The due badge's text: "₹1250.00 • 5 days" or "₹1250.00 • Due today".
    static QString dueBadgeText(qint64 duePaise, int days);
    // The age band colour of a due: 0 days teal, 1-7 orange, 8-30 deep orange, then red.
    static QColor dueBandColor(int days);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void actionRequested(int row, erp::CustomerCardDelegate::Action action);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

} // namespace erp
