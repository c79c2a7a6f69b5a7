#include "pages/accounts/account_movement_loader.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/account_movement_cache.h"

#include "accounts_pages_fixture.h"

#include <QThread>

#include <optional>

using namespace erp;
using namespace erp::test;

namespace {

class AccountMovementLoaderTest : public AccountsPagesFixture {
protected:
    const QDate today = kNow.date();
    const QString all = QStringLiteral("All Branches");
    const QString month = QStringLiteral("Month");
};

TEST_F(AccountMovementLoaderTest, GathersOffTheCallingThreadAndGivesTheFiguresTheStoreGives)
{
    addExpense(QStringLiteral("Rent"), QStringLiteral("December"), 1200.5, QStringLiteral("UPI"));
    addExpense(QStringLiteral("Food"), QStringLiteral("Tea"), 40, QStringLiteral("Cash"), QStringLiteral("2026-11-30"));
    AccountCashFlowStore(*db).saveAccountOpeningBalances(kHead, 1000, 2000);

    AccountMovementLoader loader(*db);
    std::optional<AccountMovementLoader::Figures> got;
    QThread *doneOn = nullptr;
    loader.refresh(kHead, all, month, today,
                   [&](const AccountMovementLoader::Figures &figures, std::exception_ptr error) {
                       EXPECT_FALSE(error);
                       doneOn = QThread::currentThread();
                       got = figures;
                   });
    // The caller is not held while the records are read.
    EXPECT_TRUE(loader.isRunning());
    EXPECT_FALSE(got.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 10000));
    EXPECT_FALSE(loader.isRunning());
    EXPECT_EQ(doneOn, QThread::currentThread());

    AccountMovementStore plain(*db);
    plain.refresh(kHead);
    const AccountMovementStore::Balances balances = plain.balances(all);
    const AccountMovementStore::Totals totals = plain.periodTotals(all, month, today);
    EXPECT_EQ(got->balances.cash, balances.cash);
    EXPECT_EQ(got->balances.digital, balances.digital);
    EXPECT_EQ(got->balances.cash, 100000 - 4000);
    EXPECT_EQ(got->totals.digitalOut, totals.digitalOut);
    EXPECT_EQ(got->totals.digitalOut, 120050);
    EXPECT_EQ(got->totals.cashOut, 0);
    // The gathered rows answer on the calling thread afterwards.
    EXPECT_EQ(loader.store().movementPage(all, month, today, 0, 50).size(), 1);
    EXPECT_EQ(loader.store().periodTotals(all, QStringLiteral("All"), today).cashOut, 4000);
}

TEST_F(AccountMovementLoaderTest, ARefreshAskedWhileOneRunsFollowsItAndSeesNewerRecords)
{
    addExpense(QStringLiteral("Rent"), QStringLiteral("December"), 100);
    AccountMovementLoader loader(*db);
    QStringList order;
    qint64 secondCashOut = -1;
    loader.refresh(kHead, all, month, today, [&](const AccountMovementLoader::Figures &, std::exception_ptr) {
        order << QStringLiteral("first");
    });
    addExpense(QStringLiteral("Food"), QStringLiteral("Lunch"), 80);
    loader.refresh(kHead, all, month, today, [&](const AccountMovementLoader::Figures &figures, std::exception_ptr) {
        order << QStringLiteral("second");
        secondCashOut = figures.totals.cashOut;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }, 10000));
    EXPECT_EQ(order, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(secondCashOut, 18000);
    EXPECT_EQ(loader.store().movementPage(all, month, today, 0, 50).size(), 2);
}

// A dashboard opened while the warm-up after sign-in gathers waits for it and
// then shows the figures of those rows; a stopped warm-up keeps nothing.
TEST_F(AccountMovementLoaderTest, ADashboardOpenedDuringTheWarmUpWaitsForItsRows)
{
    addExpense(QStringLiteral("Rent"), QStringLiteral("December"), 300, QStringLiteral("UPI"));
    HeldWarmUp warmUp(*db, kHead);
    ASSERT_TRUE(warmUp.started);
    // One warm-up at a time.
    EXPECT_FALSE(AccountMovementCache::warmUp(db->path(), kHead));

    std::optional<AccountMovementLoader::Figures> got;
    bool warmingWhenDone = true;
    {
        AccountMovementLoader loader(*db);
        loader.refresh(kHead, all, month, today,
                       [&](const AccountMovementLoader::Figures &figures, std::exception_ptr error) {
                           EXPECT_FALSE(error);
                           warmingWhenDone = AccountMovementCache::isWarming();
                           got = figures;
                       });
        QTest::qWait(100);
        EXPECT_TRUE(loader.isRunning());
        EXPECT_FALSE(got.has_value());
        // A record added meanwhile is seen: the rows taken over are brought
        // up to date.
        addExpense(QStringLiteral("Food"), QStringLiteral("Tea"), 20, QStringLiteral("Cash"));
        warmUp.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 10000));
        EXPECT_FALSE(warmingWhenDone);
        EXPECT_EQ(got->totals.digitalOut, 30000);
        EXPECT_EQ(got->totals.cashOut, 2000);
        EXPECT_EQ(loader.store().movementPage(all, month, today, 0, 50).size(), 2);
    }

    // Stopped halfway (as at sign-out): nothing is kept, and it can start again.
    {
        HeldWarmUp stopped(*db, kHead);
        ASSERT_TRUE(stopped.started);
        stopped.release();
        AccountMovementCache::stopWarmUp();
        EXPECT_FALSE(AccountMovementCache::isWarming());
    }
    const std::unique_ptr<AccountMovementCache> after = AccountMovementCache::take(db->path());
    EXPECT_EQ(after->store().gatheredRows(), -1);
}

TEST_F(AccountMovementLoaderTest, GoingAwayWhileItRunsNeverCallsBack)
{
    addExpense(QStringLiteral("Rent"), QStringLiteral("December"), 100);
    bool called = false;
    {
        AccountMovementLoader loader(*db);
        loader.refresh(kHead, all, month, today,
                       [&](const AccountMovementLoader::Figures &, std::exception_ptr) { called = true; });
        EXPECT_TRUE(loader.isRunning());
    }
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

} // namespace
