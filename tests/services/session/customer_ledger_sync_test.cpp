/*
 * Checks that a session's ledger broadcast calls its listeners with the customer's id when an
 * account changes. Listeners join with listen, which returns the key that unlisten needs, and they
 * run before the notifying call returns.
 */
#include "services/session/customer_ledger_sync.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace erp;

namespace {

TEST(CustomerLedgerSyncTest, DeliversChangesOfRealCustomersToEveryListener)
{
    const auto session = test::makeSession();
    CustomerLedgerSync &sync = session->customerLedgerSync();
    QList<qint64> first;
    QList<qint64> second;
    const quint64 key = sync.listen([&](const CustomerLedgerChange &change) { first << change.customerId; });
    sync.listen([&](const CustomerLedgerChange &change) { second << change.customerId; });

    // Ids of zero or below stand for no real customer and are dropped, so 7 and 9 remain.
    for (const qint64 id : {7, 0, -3, 9})
        sync.customerAccountChanged(id);
    EXPECT_EQ(first, (QList<qint64>{7, 9}));
    EXPECT_EQ(second, (QList<qint64>{7, 9}));

    sync.unlisten(key);
    // A batch reports each customer once and in ascending order: 12, 4, 12 arrives as 4, 12.
    sync.customerAccountsChanged({12, 4, 12});
    EXPECT_EQ(first, (QList<qint64>{7, 9}));
    EXPECT_EQ(second, (QList<qint64>{7, 9, 4, 12}));
}

TEST(CustomerLedgerSyncTest, AFailingListenerDoesNotStopTheOthers)
{
    CustomerLedgerSync sync;
    QList<qint64> heard;
    // Registered first, so its exception comes before the listener that must still be reached.
    sync.listen([](const CustomerLedgerChange &) { throw std::runtime_error("ledger page closed"); });
    sync.listen([&](const CustomerLedgerChange &change) { heard << change.customerId; });
    EXPECT_NO_THROW(sync.customerAccountChanged(5));
    EXPECT_EQ(heard, QList<qint64>{5});
}

TEST(CustomerLedgerSyncTest, EachSessionHasItsOwnBroadcast)
{
    const auto one = test::makeSession();
    const auto two = test::makeSession();
    int heard = 0;
    one->customerLedgerSync().listen([&](const CustomerLedgerChange &) { ++heard; });
    two->customerLedgerSync().customerAccountChanged(3);
    EXPECT_EQ(heard, 0);
    one->customerLedgerSync().customerAccountChanged(3);
    EXPECT_EQ(heard, 1);
}

} // namespace
