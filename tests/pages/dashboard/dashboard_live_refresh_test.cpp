// The dashboard following the sync controller: notices reload the figures
// on screen once they stop, never while another workspace is shown, and
// opening the page asks for a sync.
#include "dashboard_fixture.h"
#include "pages/dashboard/dashboard_page.h"
#include "support/live_refresh_wait.h"
#include "support/scripted_sync_controller.h"
#include "widgets/page_stack.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

namespace erp::test {
namespace {

class DashboardLiveRefreshTest : public DashboardFixture {
protected:
    void SetUp() override
    {
        DashboardFixture::SetUp();
        session->setSyncController(&sync);
        signInAdmin();
    }

    void TearDown() override
    {
        stack.reset();
        session->setSyncController(nullptr);
        DashboardFixture::TearDown();
    }

    DashboardPage *open()
    {
        stack = std::make_unique<PageStack>();
        stack->resize(1280, 860);
        auto *page = new DashboardPage(stack.get(), *session, [] {});
        stack->push(page);
        stack->show();
        return page;
    }

    static QString today() { return QDate::currentDate().toString(Qt::ISODate); }

    double shownSales(const DashboardPage *page) const
    {
        return page->snapshot() ? page->snapshot()->monthSales : -1.0;
    }

    // Ten notices, one every 10 ms: well inside the live refresh's quiet
    // time (LiveDataRefreshState::kDebounceMs), so each starts it again.
    // `sinceLast` starts at the last one.
    void burst(QElapsedTimer *sinceLast = nullptr)
    {
        for (int i = 0; i < 10; ++i) {
            if (i > 0)
                QTest::qWait(10);
            if (sinceLast)
                sinceLast->start();
            sync.announce();
        }
    }

    ScriptedSyncController sync;
    std::unique_ptr<PageStack> stack;
};

TEST_F(DashboardLiveRefreshTest, OpeningAsksForACycle)
{
    DashboardPage *page = open();
    EXPECT_EQ(sync.ticks, 1);
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(shownSales(page), 0.0);
}

TEST_F(DashboardLiveRefreshTest, ABurstOfNoticesReloadsTheFiguresOnce150MsAfterTheLast)
{
    DashboardPage *page = open();
    ASSERT_TRUE(liveRefreshSettled(page));
    const int ticksAfterOpening = sync.ticks;
    bill(customer(QStringLiteral("Sync")), today(), 640.0);

    QElapsedTimer sinceLast;
    burst(&sinceLast);
    // Nothing yet while the notices have just stopped (a machine too slow to
    // look within the quiet time proves nothing either way).
    ASSERT_TRUE(drainEvents());
    const double shownEarly = shownSales(page);
    if (sinceLast.elapsed() < LiveDataRefreshState::kDebounceMs) {
        EXPECT_EQ(shownEarly, 0.0);
    }
    EXPECT_TRUE(eventually([&] { return shownSales(page) == 640.0; })) << shownSales(page);
    EXPECT_GE(sinceLast.elapsed(), LiveDataRefreshState::kDebounceMs);

    // One reload only: a bill written after it stays unseen until the next
    // notice, and reloads by the live refresh ask for no cycle.
    bill(customer(QStringLiteral("Later")), today(), 100.0);
    ASSERT_TRUE(liveRefreshSettled(page));
    EXPECT_EQ(shownSales(page), 640.0);
    EXPECT_EQ(sync.ticks, ticksAfterOpening);
    sync.announce();
    EXPECT_TRUE(eventually([&] { return shownSales(page) == 740.0; })) << shownSales(page);
}

TEST_F(DashboardLiveRefreshTest, NoLiveReloadWhileAnotherWorkspaceIsSelected)
{
    DashboardPage *page = open();
    ASSERT_TRUE(liveRefreshSettled(page));
    page->navigate(QStringLiteral("Reports"));
    ASSERT_EQ(page->workspace(), QStringLiteral("Reports"));
    bill(customer(QStringLiteral("Sync")), today(), 640.0);
    burst();
    ASSERT_TRUE(liveRefreshSettled(page));
    EXPECT_EQ(shownSales(page), 0.0);
    EXPECT_FALSE(page->liveDataVisible());

    // Back on the overview the figures are read again.
    page->showDashboard();
    EXPECT_TRUE(eventually([&] { return shownSales(page) == 640.0; })) << shownSales(page);
}

TEST_F(DashboardLiveRefreshTest, ACoveredDashboardReloadsOnceWhenUncovered)
{
    DashboardPage *page = open();
    ASSERT_TRUE(liveRefreshSettled(page));
    stack->push(new QLabel(QStringLiteral("Covering page")));
    bill(customer(QStringLiteral("Sync")), today(), 640.0);
    burst();
    ASSERT_TRUE(liveRefreshSettled(page));
    EXPECT_EQ(shownSales(page), 0.0);

    stack->pop();
    EXPECT_TRUE(eventually([&] { return shownSales(page) == 640.0; })) << shownSales(page);
}

} // namespace
} // namespace erp::test
