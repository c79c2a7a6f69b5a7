#pragma once

#include <QApplication>
#include <QPoint>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace erp::test {

// Notches of the mouse wheel over `widget`'s centre, delivered as the window
// system delivers them (spontaneous, so Qt's wheel focus rules apply too).
inline void turnWheel(QWidget *widget, int notches)
{
    const QPoint centre = widget->rect().center();
    QWheelEvent event(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(widget, &event);
}

} // namespace erp::test
