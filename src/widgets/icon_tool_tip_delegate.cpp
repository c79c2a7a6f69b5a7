/*
 * Tries the item's painted spots first and shows no tip elsewhere on the item; without a spot
 * function or a valid index the standard delegate answers.
 */
#include "widgets/icon_tool_tip_delegate.h"

#include <QHelpEvent>
#include <QToolTip>

namespace erp {

IconToolTipDelegate::IconToolTipDelegate(Spots spots, QObject *parent)
    : QStyledItemDelegate(parent), m_spots(std::move(spots))
{}

bool IconToolTipDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (!index.isValid() || !m_spots)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (IconToolTip::show(event, view, m_spots(option, index)))
        return true;
    // IconToolTip::show() also answers false for help events of other types, and those still
    // belong to the standard delegate.
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Elsewhere on the item no tip shows, not even the item's own.
    QToolTip::hideText();
    event->ignore();
    return true;
}

} // namespace erp

#include "moc_icon_tool_tip_delegate.cpp"
