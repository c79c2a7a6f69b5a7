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

// A touchpad's two-finger scroll over `widget`'s centre: a begin, one update
// of this many notches and an end, delivered to whatever child is drawn
// there, as the window system delivers them.
inline void swipeOver(QWidget *widget, int notches)
{
    const QPoint centre = widget->rect().center();
    QWidget *under = widget->childAt(centre);
    QWidget *target = under ? under : widget;
    const QPoint at = target->mapFrom(widget, centre);
    for (const Qt::ScrollPhase phase : {Qt::ScrollBegin, Qt::ScrollUpdate, Qt::ScrollEnd}) {
        const QPoint delta = phase == Qt::ScrollUpdate ? QPoint(0, 120 * notches) : QPoint();
        QWheelEvent event(at, target->mapToGlobal(at), delta, delta, Qt::NoButton, Qt::NoModifier, phase, false,
                          Qt::MouseEventNotSynthesized);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::sendEvent(target, &event);
    }
}

} // namespace erp::test
