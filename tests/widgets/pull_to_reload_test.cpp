/*
 * Sends made-up wheel events to a QListWidget and counts how often the callback handed to
 * PullToReload runs. The first test delivers each case's turns in one quick burst, so they belong
 * to one turn of the wheel; the second puts a pause between two notches and expects two reloads.
 * Both show the list and wait for it before attaching PullToReload, because whether the list is at
 * its top depends on a finished layout.
 */
#include "support/event_wait.h"
#include "widgets/pull_to_reload.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

// Turns the wheel over the list's viewport by `delta` (120 is one notch up).
void turn(QListWidget &list, int delta)
{
    QWidget *viewport = list.viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so the event can live on the stack and the caller can
    // read its reload count straight afterwards.
    QCoreApplication::sendEvent(viewport, &wheel);
}

TEST(PullToReloadTest, OnlyAnUpwardPullAtTheTopReloadsOncePerTurn)
{
    const struct {
        const char *name;
        int rows;
        bool scrolledDown;
        // Deltas sent one after the other without a pause: 60 and 60 add up to the 120 of one
        // notch, while a lone 60 stays below it.
        std::vector<int> turns;
        int reloads;
    } cases[] = {
        {"an empty list pulled one notch", 0, false, {120}, 1},
        {"a short list pulled one notch", 3, false, {120}, 1},
        {"a long list at its top", 200, false, {120}, 1},
        {"two half notches make one pull", 0, false, {60, 60}, 1},
        {"half a notch is not enough", 0, false, {60}, 0},
        {"more notches of the same turn reload once", 0, false, {120, 120, 120}, 1},
        {"turning down does not reload", 0, false, {-120, -240}, 0},
        {"a long list scrolled down only scrolls", 200, true, {120}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QListWidget list;
        for (int row = 0; row < c.rows; ++row)
            list.addItem(QStringLiteral("Row %1").arg(row));
        list.resize(300, 200);
        list.show();
        ASSERT_TRUE(layoutSettled(&list));
        if (c.scrolledDown) {
            QScrollBar *bar = list.verticalScrollBar();
            // While the maximum is still 0, setValue would be clamped to 0 and the list would stay
            // at its top, turning this case into a pull.
            ASSERT_TRUE(eventually([bar] { return bar->maximum() > 0; }));
            bar->setValue(bar->maximum());
        }
        int reloads = 0;
        new PullToReload(&list, [&reloads] { ++reloads; });
        for (const int delta : c.turns)
            turn(list, delta);
        EXPECT_EQ(reloads, c.reloads);
    }
}

TEST(PullToReloadTest, ASecondTurnAfterAPauseReloadsAgain)
{
    QListWidget list;
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    int reloads = 0;
    new PullToReload(&list, [&reloads] { ++reloads; });
    turn(list, 120);
    // The list tells one turn of the wheel from the next by a pause of 400 ms
    // on the clock: let the clock pass it.
    QElapsedTimer pause;
    pause.start();
    // Waiting for 500 ms leaves 100 ms to spare over the 400 ms pause.
    ASSERT_TRUE(eventually([&pause] { return pause.elapsed() > 500; }));
    turn(list, 120);
    EXPECT_EQ(reloads, 2);
}

} // namespace
} // namespace erp::test
