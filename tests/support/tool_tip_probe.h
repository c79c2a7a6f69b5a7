#pragma once

#include "support/event_wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

namespace erp::test {

// The tool tip a user sees when the pointer rests at `point` of a view's
// viewport: the tool-tip event the window system sends there, then the shown
// tip's text (empty when none shows). A tip still on screen from before is
// gone first, so each probe answers for its own point alone. The view is
// settled first: the point means a place only once the view is laid out.
inline QString toolTipAt(QAbstractItemView *view, const QPoint &point)
{
    if (!settledForReading(view, "toolTipAt"))
        return QStringLiteral("(the view never settled)");
    QToolTip::hideText();
    if (!erp::test::eventually([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("(an earlier tip stayed on screen)");
    QHelpEvent event(QEvent::ToolTip, point, view->viewport()->mapToGlobal(point));
    QApplication::sendEvent(view->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace erp::test
