/*
 * Follows money handed to a staff member for site work from issue through spending to settlement
 * or cancellation. The fixture saves one active member, issues funds to that member and books
 * expenses, and the tests read balances back through the fund list, its pages or the static
 * balance function. Purchase entries go straight into the expense table, since they stand for
 * spending booked by a Purchase Bill. A fund takes expenses while it is open; settling records the
 * unspent rest as returned and closes it to further changes.
 */
#include "database/staff/staff_site_fund_store.h"
#include "database/staff/staff_store.h"
#include "support/sales_fixture.h"

using namespace erp;
using namespace erp::test;

namespace {

// The helpers act on the member saved in SetUp, so a test that marks this member as left also
// affects later calls of issue().
class StaffSiteFundStoreTest : public SalesDatabaseTest {
protected:
    // The base set-up runs first because saving the member already uses the database.
    void SetUp() override
    {
        SalesDatabaseTest::SetUp();
        member = StaffStore(*db).saveStaffMember(map({{"staff_name", QStringLiteral("Arun")},
                                                      {"role", QStringLiteral("Technician")},
                                                      {"branch", QStringLiteral("Branch A")},
                                                      {"join_date", QStringLiteral("2026-01-01")}}));
    }
    // Site name and reference are padded with spaces on purpose, so a test can check that the
    // stored site name is trimmed.
    qint64 issue(double amount)
    {
        return StaffSiteFundStore(*db).issueStaffSiteFund(member, QStringLiteral("2026-04-01"),
                                                          QStringLiteral(" Site "), QStringLiteral("Wiring"), amount,
                                                          QStringLiteral("Cash"), QStringLiteral(" R1 "), {});
    }
    // Goes through the store, so its rules on amount, fund status and remaining balance apply, and
    // a refusal reaches the caller.
    qint64 spend(qint64 fund, double amount)
    {
        return StaffSiteFundStore(*db).addStaffSiteFundExpense(
            fund, QStringLiteral("2026-04-02"), QStringLiteral("Petrol"), QStringLiteral(" fuel "), amount, {});
    }
    // Inserts the row directly and so skips the balance check in the store. This lets a test
    // overspend a fund, which spend() would refuse.
    qint64 purchaseEntry(qint64 fund, double amount)
    {
        return insert(*db, QStringLiteral("staff_site_fund_expenses"),
                      map({{"site_fund_id", fund},
                           {"expense_date", QStringLiteral("2026-04-03")},
                           {"amount", amount},
                           {"entry_type", QStringLiteral("PURCHASE")},
                           {"entry_status", QStringLiteral("ACTIVE")},
                           {"purchase_bill_id", 77}}));
    }
    // Searches the whole list, because the derived spent and balance figures come from there. An
    // id that is not listed gives an empty map, whose values read as 0 or as empty text.
    QVariantMap listed(qint64 fund)
    {
        for (const QVariantMap &row : StaffSiteFundStore(*db).getStaffSiteFunds())
            if (row.value(QStringLiteral("id")).toLongLong() == fund)
                return row;
        return {};
    }
    // Filled in by SetUp before each test; 0 until then.
    qint64 member = 0;
};

// 5000 less 1200 and 800 leaves 3000, and the list and the static function must agree on it.
TEST_F(StaffSiteFundStoreTest, SpendingUpToTheBalanceThenSettlingReturnsTheRest)
{
    StaffSiteFundStore store(*db);
    const qint64 fund = issue(5000);
    spend(fund, 1200);
    spend(fund, 800);
    EXPECT_DOUBLE_EQ(listed(fund).value(QStringLiteral("spent_amount")).toDouble(), 2000);
    EXPECT_DOUBLE_EQ(listed(fund).value(QStringLiteral("balance_amount")).toDouble(), 3000);
    EXPECT_EQ(listed(fund).value(QStringLiteral("branch")).toString(), QStringLiteral("Branch A"));
    EXPECT_EQ(listed(fund).value(QStringLiteral("site_name")).toString(), QStringLiteral("Site"));
    EXPECT_DOUBLE_EQ(StaffSiteFundStore::siteFundRemainingBalanceInTxn(*db, fund), 3000);

    // More than the balance is refused, while exactly 3000 is accepted right after and empties the
    // fund.
    EXPECT_EQ(failureOf([&] { spend(fund, 3000.02); }),
              QStringLiteral("Site expense cannot be greater than remaining Site Fund balance."));
    const qint64 last = spend(fund, 3000);
    // Deleting gives the 3000 back to the fund, which the settlement below relies on. The second
    // call finds nothing left to delete and returns 0.
    EXPECT_EQ(store.deleteStaffSiteFundExpense(last), 1);
    EXPECT_EQ(store.deleteStaffSiteFundExpense(last), 0);

    EXPECT_EQ(store.settleStaffSiteFund(fund, QStringLiteral("2026-04-30"), QStringLiteral("UPI")), 1);
    const QVariantMap settled = listed(fund);
    EXPECT_DOUBLE_EQ(settled.value(QStringLiteral("returned_amount")).toDouble(), 3000);
    EXPECT_EQ(settled.value(QStringLiteral("fund_status")).toString(), QStringLiteral("SETTLED"));
    // The returned 3000 counts against the balance as well: 5000 - 2000 - 3000 = 0.
    EXPECT_DOUBLE_EQ(settled.value(QStringLiteral("balance_amount")).toDouble(), 0);

    const qint64 entry = store.getStaffSiteFundExpenses(fund).first().value(QStringLiteral("id")).toLongLong();
    // Each action pairs with the sentence it must fail with. The lambdas capture by reference, so
    // they have to run while the fund, the entry and the store are in scope.
    const QList<std::pair<std::function<void()>, QString>> refusals = {
        {[&] { spend(fund, 1); }, QStringLiteral("Only an open Site Fund can receive expenses.")},
        {[&] { store.deleteStaffSiteFundExpense(entry); },
         QStringLiteral("Site Fund expenses can only be corrected before settlement.")},
        {[&] { store.settleStaffSiteFund(fund, QStringLiteral("2026-05-01"), QStringLiteral("Cash")); },
         QStringLiteral("Only an open Site Fund can be settled.")},
        {[&] { store.cancelStaffSiteFund(fund); }, QStringLiteral("A settled Site Fund cannot be cancelled.")},
    };
    for (const auto &[action, sentence] : refusals)
        EXPECT_EQ(failureOf(action), sentence);
    // The entries of 1200 and 800 remain. The deleted one is not listed, and the refused actions
    // neither added nor removed any.
    EXPECT_EQ(store.getStaffSiteFundExpenses(fund).size(), 2);
}

TEST_F(StaffSiteFundStoreTest, PurchaseEntriesBlockCancellingUntilReversed)
{
    StaffSiteFundStore store(*db);
    const qint64 fund = issue(1000);
    const qint64 entry = purchaseEntry(fund, 400);
    // Purchase entries lower the balance just like ordinary expenses: 1000 - 400 = 600.
    EXPECT_DOUBLE_EQ(listed(fund).value(QStringLiteral("balance_amount")).toDouble(), 600);
    EXPECT_EQ(failureOf([&] { store.cancelStaffSiteFund(fund); }),
              QStringLiteral("This Site Fund has active expenses or Purchase payments. Correct/reverse them before "
                             "cancelling the fund."));
    EXPECT_EQ(failureOf([&] { store.deleteStaffSiteFundExpense(entry); }),
              QStringLiteral("Purchase Site Fund entries must be reversed from the Purchase Bill."));

    // The status is set directly in the table, which stands in for a reversal made from the
    // Purchase Bill.
    update(*db, QStringLiteral("staff_site_fund_expenses"), map({{"entry_status", QStringLiteral("REVERSED")}}),
           QStringLiteral("id = ?"), {entry});
    // The type test comes before the reversed test.
    EXPECT_EQ(failureOf([&] { store.deleteStaffSiteFundExpense(entry); }),
              QStringLiteral("Purchase Site Fund entries must be reversed from the Purchase Bill."));
    // A reversed entry no longer counts as spent, so the full 1000 is back and nothing blocks the
    // cancellation that follows.
    EXPECT_DOUBLE_EQ(StaffSiteFundStore::siteFundRemainingBalanceInTxn(*db, fund), 1000);
    EXPECT_EQ(store.cancelStaffSiteFund(fund), 1);
    EXPECT_EQ(store.cancelStaffSiteFund(fund), 0);
}

// The fund is overspent by 50, yet both the balance and the amount returned at settlement stop at
// 0 instead of going negative.
TEST_F(StaffSiteFundStoreTest, OverspentFundShowsNothingLeftAndIssueRules)
{
    StaffSiteFundStore store(*db);
    const qint64 fund = issue(100);
    purchaseEntry(fund, 150);
    EXPECT_DOUBLE_EQ(listed(fund).value(QStringLiteral("balance_amount")).toDouble(), 0);
    store.settleStaffSiteFund(fund, QStringLiteral("2026-04-30"), QStringLiteral("Cash"));
    EXPECT_DOUBLE_EQ(listed(fund).value(QStringLiteral("returned_amount")).toDouble(), 0);

    EXPECT_EQ(failureOf([&] { issue(0); }), QStringLiteral("Site fund amount must be greater than zero."));
    // The fund is already settled here, so this message shows that the amount is tested before the
    // fund's status.
    EXPECT_EQ(failureOf([&] { spend(fund, -1); }), QStringLiteral("Site expense amount must be greater than zero."));
    EXPECT_EQ(failureOf([&] { spend(999, 1); }), QStringLiteral("Site fund was not found."));
    EXPECT_EQ(failureOf([&] { StaffSiteFundStore::siteFundRemainingBalanceInTxn(*db, 999); }),
              QStringLiteral("Site Fund was not found."));
    StaffStore(*db).markStaffLeft(member, QStringLiteral("2026-05-01"));
    EXPECT_EQ(failureOf([&] { issue(10); }), QStringLiteral("Site fund can only be issued to active staff."));
    // The refused issues, one for a zero amount and one for a member who left, must not leave a
    // row.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM staff_site_funds")).toInt(), 1);
}

TEST_F(StaffSiteFundStoreTest, PagesOfFundsMatchTheWholeList)
{
    // Spent by expenses and a purchase; a reversed entry and another
    // fund's spending count for nothing here.
    const qint64 first = issue(1000);
    spend(first, 250);
    purchaseEntry(first, 100);
    // A reversed entry of 999, far above the rest, would stand out if it were summed: this fund's
    // spending is 250 + 100 = 350.
    insert(*db, QStringLiteral("staff_site_fund_expenses"),
           map({{"site_fund_id", first},
                {"expense_date", QStringLiteral("2026-04-03")},
                {"amount", 999.0},
                {"entry_type", QStringLiteral("PURCHASE")},
                {"entry_status", QStringLiteral("REVERSED")}}));
    // Four funds of 300 to 303 with the same issue date as the first one, spending 10, 20, 30 and
    // 40. The differing amounts expose a sum assigned to the wrong fund.
    for (int i = 0; i < 4; ++i)
        spend(issue(300 + i), 10 * (i + 1));
    // Older and newer issue dates around the same-day run; one fund unspent.
    StaffSiteFundStore store(*db);
    for (const char *day : {"2026-03-15", "2026-05-02", "2026-03-15"}) {
        const qint64 fund = store.issueStaffSiteFund(member, QLatin1String(day), QStringLiteral("Site"),
                                                     QStringLiteral("Wiring"), 700, QStringLiteral("Cash"), {}, {});
        // The fund of 2 May gets no expense, so a fund without any entries must still be listed,
        // with 0 spent.
        if (QLatin1String(day) != QLatin1String("2026-05-02"))
            spend(fund, 70);
    }
    const Rows whole = store.getStaffSiteFunds();
    ASSERT_EQ(whole.size(), 8);
    // Sizes 1, 2 and 8 divide the eight funds evenly, so the loop ends on an empty page. Size 3
    // ends on a page of two, and 50 takes everything at once.
    for (const qint64 size : {1, 2, 3, 8, 50}) {
        SCOPED_TRACE(size);
        Rows paged;
        for (qint64 offset = 0;; offset += size) {
            const Rows page = store.getStaffSiteFundsPage(size, offset);
            paged.append(page);
            if (page.size() < size)
                break;
        }
        ASSERT_EQ(paged.size(), whole.size());
        for (int i = 0; i < paged.size(); ++i) {
            SCOPED_TRACE(i);
            // Comparing ids row by row checks the order, and the two amounts check that a page
            // sums the same entries as the full list.
            for (const char *key : {"id", "spent_amount", "balance_amount"})
                EXPECT_EQ(paged.at(i).value(QLatin1String(key)).toDouble(),
                          whole.at(i).value(QLatin1String(key)).toDouble())
                    << key;
        }
    }
    EXPECT_DOUBLE_EQ(listed(first).value(QStringLiteral("spent_amount")).toDouble(), 350);
}

} // namespace
