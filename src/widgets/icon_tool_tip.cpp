#include "widgets/icon_tool_tip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace erp {

bool IconToolTip::show(QHelpEvent *event, QAbstractItemView *view, const QList<Spot> &spots)
{
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip)
        return false;
    for (const Spot &spot : spots) {
        if (spot.text.isEmpty() || !spot.rect.contains(event->pos()))
            continue;
        // Tied to the icon: the tip goes once the pointer leaves it.
        QToolTip::showText(event->globalPos(), spot.text, view->viewport(), spot.rect);
        return true;
    }
    return false;
}

} // namespace erp
