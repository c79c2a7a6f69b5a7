/*
 * Paints, measures and hit-tests a strip of icon slots inside one table cell. Painting, sizing,
 * clicks and tooltips each ask the callback for the row's current actions, so nothing about a row
 * is cached here. Drawing goes from action number to position through actionCentre, and the mouse
 * handlers go back through actionAt; both rest on kSlot and must stay in step.
 */
#include "widgets/entry/row_actions_delegate.h"

#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace erp {

RowActionsDelegate::RowActionsDelegate(ActionsOf actionsOf, QObject *parent)
    : QStyledItemDelegate(parent), m_actionsOf(std::move(actionsOf))
{}

void RowActionsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QList<EntryRowAction> actions = m_actionsOf(index.row());
    for (int i = 0; i < actions.size(); ++i) {
        const EntryRowAction &action = actions.at(i);
        const QColor colour = ThemePalette::color(action.enabled ? ThemeColor::TextSecondary : ThemeColor::Border);
        const QPixmap icon =
            MaterialIcons::pixmap(action.icon, kIconSize, colour, painter->device()->devicePixelRatioF());
        const QPoint centre = actionCentre(option.rect, i);
        const QRect target(centre.x() - kIconSize / 2, centre.y() - kIconSize / 2, kIconSize, kIconSize);
        // Without a pixmap the first letter of the tooltip stands in, so the action can still be
        // seen.
        if (!icon.isNull())
            painter->drawPixmap(target, icon);
        else
            painter->drawText(target, Qt::AlignCenter, action.tooltip.left(1));
    }
}

QSize RowActionsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto count = static_cast<int>(m_actionsOf(index.row()).size());
    // Three actions ask for 90 pixels; a row without actions still asks for one slot of 30.
    return {std::max(1, count) * kSlot, std::max(kSlot, QStyledItemDelegate::sizeHint(option, index).height())};
}

bool RowActionsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QList<EntryRowAction> actions = m_actionsOf(index.row());
    const int hit = actionAt(option.rect, mouse->position().toPoint(), static_cast<int>(actions.size()));
    // A disabled action, or one without a callback, leaves the click unhandled.
    if (hit < 0 || !actions.at(hit).enabled || !actions.at(hit).run)
        return false;
    // The local list keeps the callback alive while it runs, even if it changes the table.
    actions.at(hit).run();
    return true;
}

bool RowActionsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const QList<EntryRowAction> actions = m_actionsOf(index.row());
    const int hit = actionAt(option.rect, event->pos(), static_cast<int>(actions.size()));
    // Disabled actions show their tooltip too, as only the position counts here.
    if (event->type() != QEvent::ToolTip || hit < 0)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), actions.at(hit).tooltip, view);
    return true;
}

QPoint RowActionsDelegate::actionCentre(const QRect &cell, int action)
{
    // In a cell whose left edge is 100, action 1 is centred at 100 + 30 + 15 = 145.
    return {cell.left() + action * kSlot + kSlot / 2, cell.center().y()};
}

int RowActionsDelegate::actionAt(const QRect &cell, const QPoint &point, int count) const
{
    // This test must come first: a point 5 pixels left of the cell would divide to slot 0, since
    // integer division rounds towards zero.
    if (!cell.contains(point))
        return -1;
    const int slot = (point.x() - cell.left()) / kSlot;
    return slot < count ? slot : -1;
}

} // namespace erp

#include "moc_row_actions_delegate.cpp"
