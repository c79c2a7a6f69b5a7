#pragma once

// Waiting for the live refresh of the pages on screen: a page shown, uncovered
// or told of a sync reloads once its quiet time has passed, so a test that
// reads the page after such a trigger waits for that reload to be over, not
// for a length of time.

#include "support/event_wait.h"
#include "widgets/live_data_refresh_state.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

namespace erp::test {

// A timer that `owner` keeps for itself (a debounce, a write pause) and
// that runs `intervalMs` is counting down.
inline bool ownTimerRunning(const QObject *owner, int intervalMs)
{
    for (const QTimer *timer : owner->findChildren<QTimer *>(Qt::FindDirectChildrenOnly)) {
        if (timer->isActive() && timer->interval() == intervalMs)
            return true;
    }
    return false;
}

// True when no live refresh under `root` (every window when null) has a
// reload waiting for its quiet time or running.
inline bool liveRefreshIdle(const QObject *root = nullptr)
{
    QList<LiveDataRefreshState *> states;
    if (root) {
        states = root->findChildren<LiveDataRefreshState *>();
    } else {
        for (QWidget *window : QApplication::topLevelWidgets())
            states.append(window->findChildren<LiveDataRefreshState *>());
    }
    for (const LiveDataRefreshState *state : std::as_const(states)) {
        if (state->isRefreshing() || ownTimerRunning(state, LiveDataRefreshState::kDebounceMs))
            return false;
    }
    return true;
}

// Runs the event queue until every trigger posted so far has been handled
// and the reloads it asked for have ended (and nothing else is queued).
inline bool liveRefreshSettled(const QObject *root = nullptr, int timeoutMs = kGenerousWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!drainEvents(int(deadline.remainingTime())))
            return false;
        if (liveRefreshIdle(root))
            return true;
        if (!eventually([root] { return liveRefreshIdle(root); }, int(deadline.remainingTime())))
            return false;
    }
    return false;
}

} // namespace erp::test
