/*
 * Compares what the loader reports with a store that is refreshed directly on the same database,
 * and with amounts worked out by hand. A refresh hands its figures or an error to a callback, and
 * in these tests the callback has run by the time `refresh` returns. Afterwards the loader's own
 * store answers totals and pages from the rows it kept, without another refresh.
 */
#include "pages/accounts/account_movement_loader.h"

#include "database/accounts/account_cash_flow_store.h"

#include "accounts_pages_fixture.h"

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

TEST_F(AccountMovementLoaderTest, GivesTheFiguresTheStoreGives)
{
    addExpense(QStringLiteral("Rent"), QStringLiteral("December"), 1200.5, QStringLiteral("UPI"));
    addExpense(QStringLiteral("Food"), QStringLiteral("Tea"), 40, QStringLiteral("Cash"), QStringLiteral("2026-11-30"));
    AccountCashFlowStore(*db).saveAccountOpeningBalances(kHead, 1000, 2000);

    AccountMovementLoader loader(*db);
    std::optional<AccountMovementLoader::Figures> got;
    loader.refresh(kHead, all, month, today,
                   [&](const AccountMovementLoader::Figures &figures, std::exception_ptr error) {
                       EXPECT_FALSE(error);
                       got = figures;
                   });
    ASSERT_TRUE(got.has_value());

    AccountMovementStore plain(*db);
    plain.refresh(kHead);
    const AccountMovementStore::Balances balances = plain.balances(all);
    const AccountMovementStore::Totals totals = plain.periodTotals(all, month, today);
    // The same question put to a plain store gives the reference; the fixed numbers below also
    // catch an error that both would share.
    EXPECT_EQ(got->balances.cash, balances.cash);
    EXPECT_EQ(got->balances.digital, balances.digital);
    // Figures are in hundredths: the opening 1000 is 100000 and the tea of 40 is 4000. The tea is
    // from November, so the balance reaches beyond the chosen month.
    EXPECT_EQ(got->balances.cash, 100000 - 4000);
    EXPECT_EQ(got->totals.digitalOut, totals.digitalOut);
    EXPECT_EQ(got->totals.digitalOut, 120050);
    EXPECT_EQ(got->totals.cashOut, 0);
    // The kept rows answer the period's totals and pages afterwards.
    EXPECT_EQ(loader.store().movementPage(all, month, today, 0, 50).size(), 1);
    // The refresh asked for the month, yet the November tea is found under "All": rows outside the
    // period are kept too.
    EXPECT_EQ(loader.store().periodTotals(all, QStringLiteral("All"), today).cashOut, 4000);
}

TEST_F(AccountMovementLoaderTest, EachRefreshSeesTheRecordsWrittenBeforeIt)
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
    EXPECT_EQ(order, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    // (100 + 80) * 100: the second refresh counts the expense added between the two calls as well
    // as the first one.
    EXPECT_EQ(secondCashOut, 18000);
    EXPECT_EQ(loader.store().movementPage(all, month, today, 0, 50).size(), 2);
}

} // namespace
