#pragma once

// Waiting in tests for what the program does, never for a length of time:
// a condition, a settled layout, a drained event queue and read pool. The
// timeouts are generous because a machine under load is slow, not because
// anything takes that long; a wait that succeeds returns at once.

#include "database/sqlite/read_pool.h"
#include "support/qstring_printer.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace erp::test {

// Long enough for a machine three times over-subscribed.
inline constexpr int kGenerousWaitMs = 30000;

// True as soon as `condition` holds; false when it still does not after the
// timeout. Events are processed meanwhile.
[[nodiscard]] inline bool eventually(const std::function<bool()> &condition, int timeoutMs = kGenerousWaitMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// QtTest's QTRY_ checks tell a failure to QtTest's own runner only: under
// GoogleTest a failed one returned from the test quietly and the test
// passed. These wait the same way and fail the test (and leave it, as an
// ASSERT does) when the condition never holds.
#define ASSERT_EVENTUALLY(condition, timeoutMs)                                                                        \
    ASSERT_TRUE(::erp::test::eventually([&]() -> bool { return static_cast<bool>(condition); }, (timeoutMs)))          \
        << "still not so after " << (timeoutMs) << " ms: " #condition
#define ASSERT_EVENTUALLY_EQ(actual, expected, timeoutMs)                                                              \
    do {                                                                                                               \
        (void)::erp::test::eventually([&]() -> bool { return (actual) == (expected); }, (timeoutMs));                  \
        ASSERT_EQ(actual, expected) << "still apart after " << (timeoutMs) << " ms";                                   \
    } while (false)

// Runs posted events, deferred deletes and whatever the event loop has
// ready until nothing is left and no read of any read pool is in flight
// (its answer would still arrive): what a "nothing more happens" check
// waits for. False when the queue never went quiet within the timeout.
inline bool drainEvents(int timeoutMs = kGenerousWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    int quietRounds = 0;
    while (!deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (ReadPool::readsInFlight() > 0) {
            // An answer is on its way: wait for it while handling events,
            // sleeping between looks; spinning here would take a core from
            // the very pool thread being waited for on a loaded machine.
            if (!QTest::qWaitFor([] { return ReadPool::readsInFlight() == 0; }, int(deadline.remainingTime())))
                return false;
            quietRounds = 0;
            continue;
        }
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        const bool worked = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
        // Quiet twice in a row: an event handled in the first round may have
        // posted another.
        quietRounds = worked ? 0 : quietRounds + 1;
        if (quietRounds >= 2)
            return true;
    }
    return false;
}

namespace detail {

inline void activateLayouts(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (window->layout())
        window->layout()->activate();
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->layout() && child->isVisible())
            child->layout()->activate();
    }
}

// Where the widget stands in its window, and how large the window is: a
// window still growing to its layout's size moves nothing inside it yet
// changes what of the widget is seen.
struct Placement {
    QRect inWindow;
    QSize window;
    bool operator==(const Placement &) const = default;
};

inline Placement placementOf(QWidget *widget)
{
    return {{widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()}, widget->window()->size()};
}

} // namespace detail

// The widget is shown, its window exposed, every layout of the window
// activated and the event queue drained, and its place and size in the
// window held still over two such rounds: read its pixels or geometry now.
[[nodiscard]] inline bool layoutSettled(QWidget *widget, int timeoutMs = kGenerousWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The events handled while waiting may replace the widget (a reload
    // rebuilding a list, its old rows deleted later): then it never settles.
    const QPointer<QWidget> alive(widget);
    if (!QTest::qWaitFor([&alive] { return !alive || alive->isVisible(); }, int(deadline.remainingTime())) || !alive)
        return false;
    QWidget *window = widget->window();
    if (!QTest::qWaitForWindowExposed(window, int(deadline.remainingTime())) || !alive)
        return false;
    detail::Placement last;
    int stillRounds = 0;
    while (!deadline.hasExpired()) {
        detail::activateLayouts(window);
        if (!drainEvents(int(deadline.remainingTime())))
            return false;
        // Gone or hidden again meanwhile (a page replaced on its stack):
        // never settled.
        if (!alive || !widget->isVisible() || widget->window() != window)
            return false;
        const detail::Placement now = detail::placementOf(widget);
        stillRounds = (!now.inWindow.isEmpty() && now == last) ? stillRounds + 1 : 0;
        if (stillRounds >= 2)
            return true;
        last = now;
    }
    return false;
}

// For a reader of pixels or geometry: true once `widget` settled; otherwise
// the test fails where the reading was asked for, naming the widget and what
// kept it from settling, instead of reading a widget not laid out yet.
inline bool settledForReading(QWidget *widget, const char *reader)
{
    if (widget == nullptr) {
        ADD_FAILURE() << reader << ": there is no widget to read";
        return false;
    }
    const QPointer<QWidget> alive(widget);
    if (layoutSettled(widget))
        return true;
    if (!alive) {
        ADD_FAILURE() << reader << ": the widget was deleted before it settled";
        return false;
    }
    const QWidget *window = widget->window();
    ADD_FAILURE() << reader << ": \"" << widget->objectName().toStdString() << "\" ("
                  << widget->metaObject()->className() << ") never settled, so it was not read: visible "
                  << widget->isVisible() << ", window exposed "
                  << (window->windowHandle() && window->windowHandle()->isExposed()) << ", size " << widget->width()
                  << "x" << widget->height();
    return false;
}

// The model holds `rows` rows (under `parent`).
[[nodiscard]] inline bool rowCountReaches(const QAbstractItemModel *model, int rows, const QModelIndex &parent = {},
                                          int timeoutMs = kGenerousWaitMs)
{
    return QTest::qWaitFor([&] { return model->rowCount(parent) == rows; }, timeoutMs);
}

} // namespace erp::test
