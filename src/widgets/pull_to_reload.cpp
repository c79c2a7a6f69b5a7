/*
 * Watches wheel events on the list's viewport and adds up upward turning while the list stands at
 * its top, running the callback when the sum crosses one notch.
 */
#include "widgets/pull_to_reload.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QScrollBar>
#include <QWheelEvent>

namespace erp {

namespace {

// One wheel notch.
constexpr int kPullDistance = 120;
// A pause this long ends one turn of the wheel.
constexpr qint64 kTurnPauseMs = 400;

} // namespace

PullToReload::PullToReload(QAbstractScrollArea *list, std::function<void()> reload)
    : QObject(list), m_list(list), m_reload(std::move(reload))
{
    list->viewport()->installEventFilter(this);
}

bool PullToReload::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || watched != m_list->viewport())
        return false;
    const auto *wheel = static_cast<QWheelEvent *>(event);
    const int up = wheel->angleDelta().y();
    const QScrollBar *bar = m_list->verticalScrollBar();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The filter runs before the list scrolls, so the notch that brings it to the top only clears
    // the sum.
    if (up <= 0 || bar->value() > bar->minimum()) {
        m_pulled = 0;
        return false;
    }
    if (now - m_lastPullMs > kTurnPauseMs)
        m_pulled = 0;
    m_lastPullMs = now;
    // True only for the event that crosses the mark: with steps of 60 the second reloads, and the
    // third starts from 120 and does not.
    const bool reached = m_pulled < kPullDistance && m_pulled + up >= kPullDistance;
    m_pulled += up;
    if (reached && m_reload)
        m_reload();
    return false;
}

} // namespace erp

#include "moc_pull_to_reload.cpp"
