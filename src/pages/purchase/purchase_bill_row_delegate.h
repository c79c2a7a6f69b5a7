#pragma once

#include <QStyledItemDelegate>

namespace erp {

// Draws one purchase bill of the history: wide, a row of number, supplier and
// date, the three amounts and a "CANCELLED" chip or the cancel and edit icons;
// compact, a card with the same facts and "CANCEL" / "EDIT" buttons. A click
// on an action asks for it; anywhere else opens the bill.
class PurchaseBillRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Action { View, Cancel, Edit };

    static constexpr int kRowHeight = 64;
    static constexpr int kCardHeight = 128;

    explicit PurchaseBillRowDelegate(QObject *parent = nullptr);

    void setCompact(bool compact) { m_compact = compact; }
    bool isCompact() const { return m_compact; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the action sits in a cell; empty when the bill does not offer it
    // (a cancelled bill offers neither cancel nor edit).
    static QRect actionRect(const QRect &cell, const QVariantMap &bill, bool compact, Action action);
    // The first line of what a bill shows under its number: supplier ("-"
    // when missing), separator and date.
    static QString supplierLine(const QVariantMap &bill, bool compact);

Q_SIGNALS:
    void actionRequested(const QModelIndex &index, erp::PurchaseBillRowDelegate::Action action);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // "Cancel purchase bill" and "Edit purchase bill" over their icons.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    bool m_compact = false;
};

} // namespace erp
