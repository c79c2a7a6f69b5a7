// The dashboard following the sync controller: notices reload the figures
// on screen once they stop, never while another workspace is shown, and
// opening the page asks for a sync.
#include "dashboard_fixture.h"
#include "pages/dashboard/dashboard_page.h"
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

    // Ten notices, one every 10 ms.
    void burst()
    {
        for (int i = 0; i < 10; ++i) {
            sync.announce();
            QTest::qWait(10);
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
    QTest::qWait(400);
    const int ticksAfterOpening = sync.ticks;
    bill(customer(QStringLiteral("Sync")), today(), 640.0);

    burst();
    QElapsedTimer sinceLast;
    sinceLast.start();
    // Nothing yet while the notices have just stopped.
    QTest::qWait(80);
    EXPECT_EQ(shownSales(page), 0.0);
    QTest::qWait(160);
    EXPECT_GE(sinceLast.elapsed(), 150);
    EXPECT_EQ(shownSales(page), 640.0);

    // One reload only: a bill written after it stays unseen until the next
    // notice, and reloads by the live refresh ask for no cycle.
    bill(customer(QStringLiteral("Later")), today(), 100.0);
    QTest::qWait(300);
    EXPECT_EQ(shownSales(page), 640.0);
    EXPECT_EQ(sync.ticks, ticksAfterOpening);
    sync.announce();
    QTest::qWait(300);
    EXPECT_EQ(shownSales(page), 740.0);
}

TEST_F(DashboardLiveRefreshTest, NoLiveReloadWhileAnotherWorkspaceIsSelected)
{
    DashboardPage *page = open();
    QTest::qWait(300);
    page->navigate(QStringLiteral("Reports"));
    ASSERT_EQ(page->workspace(), QStringLiteral("Reports"));
    bill(customer(QStringLiteral("Sync")), today(), 640.0);
    burst();
    QTest::qWait(300);
    EXPECT_EQ(shownSales(page), 0.0);
    EXPECT_FALSE(page->liveDataVisible());

    // Back on the overview the figures are read again.
    page->showDashboard();
    QTest::qWait(300);
    EXPECT_EQ(shownSales(page), 640.0);
}

TEST_F(DashboardLiveRefreshTest, ACoveredDashboardReloadsOnceWhenUncovered)
{
    DashboardPage *page = open();
    QTest::qWait(300);
    stack->push(new QLabel(QStringLiteral("Covering page")));
    bill(customer(QStringLiteral("Sync")), today(), 640.0);
    burst();
    QTest::qWait(300);
    EXPECT_EQ(shownSales(page), 0.0);

    stack->pop();
    QTest::qWait(300);
    EXPECT_EQ(shownSales(page), 640.0);
}

} // namespace
} // namespace erp::test
