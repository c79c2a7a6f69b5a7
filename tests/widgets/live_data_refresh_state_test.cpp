#include "support/scripted_sync_controller.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/page_stack.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace erp {
namespace {

using test::ScriptedController;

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

    ScriptedController controller;
    PageStack stack;
    QWidget *page = nullptr;
};

TEST_F(LiveDataRefreshStateTest, BurstGivesOneReloadAfterTheQuietPeriod)
{
    int reloads = 0;
    qint64 reloadedAt = 0;
    QElapsedTimer clock;
    attach([&] {
        ++reloads;
        reloadedAt = clock.elapsed();
        return QtFuture::makeReadyFuture();
    });
    clock.start();
    qint64 lastAt = 0;
    for (int i = 0; i < 10; ++i) {
        controller.announce();
        lastAt = clock.elapsed();
        QTest::qWait(10);
    }
    QTest::qWait(100);
    EXPECT_EQ(reloads, 0);
    QTRY_COMPARE_WITH_TIMEOUT(reloads, 1, 1000);
    EXPECT_GE(reloadedAt - lastAt, LiveDataRefreshState::kDebounceMs);
    QTest::qWait(300);
    EXPECT_EQ(reloads, 1);
}

TEST_F(LiveDataRefreshStateTest, TriggersDuringAReloadGiveExactlyOneMore)
{
    int reloads = 0;
    auto promise = std::make_shared<QPromise<void>>();
    attach([&] {
        ++reloads;
        if (reloads == 1) {
            promise->start();
            return promise->future();
        }
        return QtFuture::makeReadyFuture();
    });
    controller.announce();
    QTRY_COMPARE_WITH_TIMEOUT(reloads, 1, 1000);
    for (int i = 0; i < 5; ++i) {
        controller.announce();
        QTest::qWait(200);
    }
    EXPECT_EQ(reloads, 1);
    promise->finish();
    QTRY_COMPARE_WITH_TIMEOUT(reloads, 2, 1000);
    QTest::qWait(400);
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
    QTRY_COMPARE_WITH_TIMEOUT(reloads, 1, 1000);
    controller.announce();
    QTRY_COMPARE_WITH_TIMEOUT(reloads, 2, 1000);
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    EXPECT_EQ(warnings, QStringList{QStringLiteral("View refresh deferred: Exception: disk busy")});
}

TEST_F(LiveDataRefreshStateTest, StaleLoadIsDropped)
{
    LiveDataRefreshState *state = attach([] { return QtFuture::makeReadyFuture(); });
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
    QTest::qWait(300);
    EXPECT_EQ(reloads, 0);
    stack.pop();
    state->routeBecameCurrent();
    QTRY_COMPARE_WITH_TIMEOUT(reloads, 1, 1000);
    EXPECT_EQ(controller.ticks, 1);
    QTest::qWait(300);
    EXPECT_EQ(reloads, 1);
}

TEST_F(LiveDataRefreshStateTest, ResumingTheApplicationReloadsAVisiblePage)
{
    int reloads = 0;
    attach([&] {
        ++reloads;
        return QtFuture::makeReadyFuture();
    });
    // Showing the window may itself activate the application: settle first.
    QTest::qWait(300);
    const int reloadsBefore = reloads;
    const int ticksBefore = controller.ticks;
    QMetaObject::invokeMethod(qGuiApp, "applicationStateChanged", Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
    QTRY_COMPARE_WITH_TIMEOUT(reloads, reloadsBefore + 1, 1000);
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
    stack.pop();
    page = nullptr;
    QTest::qWait(300);
    controller.announce();
    QTest::qWait(300);
    EXPECT_EQ(reloads, 0);
}

} // namespace
} // namespace erp
