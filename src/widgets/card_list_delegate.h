#pragma once

#include "widgets/card_list_description.h"

#include <QStyledItemDelegate>

namespace erp {

// Draws each row of a card list as its description says: the card outlined
// in the primary colour while the pointer or the keyboard is on it, tooltips
// over its buttons (and over the card, where given), and a click asking for
// the button's action, or for `CardListDescription::kOpen` anywhere else on
// the card. The rows are the model's `PagedTableModel::RowRole` maps.
class CardListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CardListDelegate(CardListDescription description, QObject *parent = nullptr);

    const CardListDescription &description() const { return m_description; }
    // The values the card of `index` shows (the description's reader, or the
    // model's `PagedTableModel::RowRole`).
    QVariantMap rowOf(const QModelIndex &index) const;

    // Where the button of `action` lies on the card of `row` drawn in `cell`
    // (empty when the card shows no such button).
    QRect actionRect(const QStyleOptionViewItem &option, const QVariantMap &row, int position, int action) const;
    // The texts a card shows, in the order they are drawn.
    QStringList texts(const QStyleOptionViewItem &option, const QVariantMap &row, int position) const;
    // The tooltip at `at` over the card of `row` drawn in `cell`.
    QString toolTipAt(const QStyleOptionViewItem &option, const QVariantMap &row, int position, const QPoint &at) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    // Asked once the click's event has returned (the action may open dialogs
    // or reload the list).
    void actionRequested(const QModelIndex &index, int action);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    struct Layout;
    struct Placement;
    Layout layout(const QStyleOptionViewItem &option, const QVariantMap &row, int position) const;

    CardListDescription m_description;
};

} // namespace erp
