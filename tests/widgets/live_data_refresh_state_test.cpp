/*
 * Drives LiveDataRefreshState with a scripted controller and checks when, and how often, it calls
 * the reload it was given. An announce starts a quiet period, and the reload runs on a page in
 * view once that period ends; further triggers are merged, held back while the page is covered, or
 * dropped with the page. The tests count reloads inside the callback and use quiet() to establish
 * that no more are on their way before asserting a final count.
 */
#include "support/event_wait.h"
#include "support/scripted_sync_controller.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/page_stack.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPromise>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace erp {
namespace {

using ScriptedController = test::ScriptedSyncController;

// A Qt message handler is a plain function and cannot capture, so the list to fill is reached
// through this global. While it is null, warnings are dropped.
QStringList *g_warnings = nullptr;

void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && g_warnings != nullptr)
        g_warnings->append(message);
}

class LiveDataRefreshStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The page under test lies on top of another one, so a test can pop it or cover it with a
        // third.
        stack.resize(400, 300);
        stack.push(new QWidget);
        page = new QWidget;
        stack.push(page);
        stack.show();
    }
    LiveDataRefreshState *attach(LiveDataRefreshState::Reload reload)
    {
        return new LiveDataRefreshState(page, &controller, std::move(reload));
    }

    // Nothing more is coming: the quiet-period timer has fired or was never
    // started, and what its firing set going has run.
    static bool quiet(const LiveDataRefreshState *state)
    {
        const auto *debounce = state->findChild<QTimer *>();
        return debounce && test::eventually([debounce] { return !debounce->isActive(); }) && test::drainEvents();
    }

    // Members are destroyed in reverse order, so the stack and the states living on its page go
    // before the controller they point to.
    ScriptedController controller;
    PageStack stack;
    QWidget *page = nullptr;
};

TEST_F(LiveDataRefreshStateTest, BurstGivesOneReloadAfterTheQuietPeriod)
{
    int reloads = 0;
    qint64 reloadedAt = 0;
    QElapsedTimer clock;
    LiveDataRefreshState *state = attach([&] {
        ++reloads;
        reloadedAt = clock.elapsed();
        return QtFuture::makeReadyFuture();
    });
    clock.start();
    qint64 lastAt = 0;
    for (int i = 0; i < 10; ++i) {
        controller.announce();
        lastAt = clock.elapsed();
        // Running the event loop after each announce gives a premature reload its chance to run
        // and be counted.
        ASSERT_TRUE(test::drainEvents());
    }
    ASSERT_TRUE(test::eventually([&reloads] { return reloads == 1; }));
    // Not one reload sooner than the quiet period after the last announce.
    EXPECT_GE(reloadedAt - lastAt, LiveDataRefreshState::kDebounceMs);
    ASSERT_TRUE(quiet(state));
    EXPECT_EQ(reloads, 1);
}

TEST_F(LiveDataRefreshStateTest, TriggersDuringAReloadGiveExactlyOneMore)
{
    int reloads = 0;
    // The first reload returns a future that stays unfinished until the test finishes this
    // promise, which keeps that reload running for as long as needed.
    auto promise = std::make_shared<QPromise<void>>();
    LiveDataRefreshState *state = attach([&] {
        ++reloads;
        if (reloads == 1) {
            promise->start();
            return promise->future();
        }
        return QtFuture::makeReadyFuture();
    });
    controller.announce();
    ASSERT_TRUE(test::eventually([&reloads] { return reloads == 1; }));
    // Each announce's quiet period ends while the first reload still runs.
    for (int i = 0; i < 5; ++i) {
        controller.announce();
        ASSERT_TRUE(quiet(state));
    }
    // Five quiet periods have ended by now, yet none started a second reload. They leave a single
    // one owed, so the total becomes 2 and not 6.
    EXPECT_EQ(reloads, 1);
    promise->finish();
    ASSERT_TRUE(test::eventually([&reloads] { return reloads == 2; }));
    ASSERT_TRUE(quiet(state));
    EXPECT_EQ(reloads, 2);
}

TEST_F(LiveDataRefreshStateTest, FailingReloadLogsOnceAndLaterOnesRun)
{
    QStringList warnings;
    g_warnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    int reloads = 0;
    attach([&]() -> QFuture<void> {
        if (++reloads == 1)
            throw std::runtime_error("Exception: disk busy");
        return QtFuture::makeReadyFuture();
    });
    controller.announce();
    // An ASSERT here would return early on failure, leaving the handler installed and g_warnings
    // pointing at a destroyed list.
    EXPECT_TRUE(test::eventually([&reloads] { return reloads == 1; }));
    controller.announce();
    EXPECT_TRUE(test::eventually([&reloads] { return reloads == 2; }));
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    EXPECT_EQ(warnings, QStringList{QStringLiteral("View refresh deferred: Exception: disk busy")});
}

TEST_F(LiveDataRefreshStateTest, StaleLoadIsDropped)
{
    LiveDataRefreshState *state = attach([] { return QtFuture::makeReadyFuture(); });
    // Each load takes a number when it begins, and starting another makes the earlier number
    // stale. A slow load can thus find out that its result is outdated.
    const int first = state->beginLiveLoad();
    const int second = state->beginLiveLoad();
    EXPECT_TRUE(state->isLatestLiveLoad(second));
    EXPECT_FALSE(state->isLatestLiveLoad(first));
}

TEST_F(LiveDataRefreshStateTest, CoveredPageWaitsAndReloadsOnceWhenUncovered)
{
    int reloads = 0;
    LiveDataRefreshState *state = attach([&] {
        ++reloads;
        return QtFuture::makeReadyFuture();
    });
    stack.push(new QWidget);
    controller.announce();
    ASSERT_TRUE(quiet(state));
    EXPECT_EQ(reloads, 0);
    stack.pop();
    // The test itself reports that the page is current again after the pop, and the reload held
    // back while it was covered then runs.
    state->routeBecameCurrent();
    ASSERT_TRUE(test::eventually([&reloads] { return reloads == 1; }));
    EXPECT_EQ(controller.ticks, 1);
    ASSERT_TRUE(quiet(state));
    EXPECT_EQ(reloads, 1);
}

TEST_F(LiveDataRefreshStateTest, ResumingTheApplicationReloadsAVisiblePage)
{
    int reloads = 0;
    LiveDataRefreshState *state = attach([&] {
        ++reloads;
        return QtFuture::makeReadyFuture();
    });
    // Showing the window may itself activate the application: settle first.
    ASSERT_TRUE(test::layoutSettled(page));
    ASSERT_TRUE(quiet(state));
    // Activation while settling may already have caused a reload, so only the increase from these
    // counts is checked.
    const int reloadsBefore = reloads;
    const int ticksBefore = controller.ticks;
    // Emits the application's own signal by name, which imitates a resume without needing the
    // window system to switch applications.
    QMetaObject::invokeMethod(qGuiApp, "applicationStateChanged", Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
    ASSERT_TRUE(test::eventually([&] { return reloads == reloadsBefore + 1; }));
    EXPECT_EQ(controller.ticks, ticksBefore + 1);
}

TEST_F(LiveDataRefreshStateTest, DisposedPageGetsNoReload)
{
    int reloads = 0;
    attach([&] {
        ++reloads;
        return QtFuture::makeReadyFuture();
    });
    controller.announce();
    // The page is popped while the quiet period is still running, so the pending reload must be
    // dropped with it. The later announce checks that the controller no longer reaches the deleted
    // state.
    stack.pop();
    page = nullptr;
    // The page and its refresh state go at the deferred delete.
    ASSERT_TRUE(test::drainEvents());
    controller.announce();
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(reloads, 0);
}

} // namespace
} // namespace erp
