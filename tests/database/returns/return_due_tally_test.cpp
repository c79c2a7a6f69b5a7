/*
 * Checks that two separate ways of working out a customer's balance agree once returns are posted.
 * CustomerDueTally reads the database itself, while summaryBalance() projects the customer's bills
 * through ReturnStore and feeds them with the payments to CustomerAccountSummary. The tally works
 * in paise and the summary in rupees, so the test converts before comparing.
 */
#include "return_fixture.h"

#include "database/customers/customer_due_tally.h"
#include "models/customers/customer.h"
#include "models/customers/customer_account_summary.h"
#include "utils/money.h"

namespace erp::test {
namespace {

class ReturnDueTallyTest : public ReturnsDatabaseTest {
protected:
    double summaryBalance(qint64 customerId)
    {
        // The bills must pass through projectBills first, since the raw rows are read from the
        // bills table alone and the summary is given no other source of returns.
        const Rows bills = ReturnStore(*db).projectBills(
            ReturnKind::sale,
            db->rawQuery(QStringLiteral("SELECT * FROM bills WHERE customer_id = ? ORDER BY id"), {customerId}));
        const Rows payments = db->rawQuery(
            QStringLiteral("SELECT * FROM customer_payments WHERE customer_id = ? ORDER BY id"), {customerId});
        Customer customer;
        customer.id = customerId;
        return CustomerAccountSummary::calculate(bills, customer, payments).closingBalance();
    }
};

TEST_F(ReturnDueTallyTest, DashboardDueCountsReturnsAndRefundsLikeTheAccountSummary)
{
    const qint64 product = addProduct(QStringLiteral("Camera"), 10);
    const qint64 refunded = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"));
    const qint64 credited = addCustomer(QStringLiteral("Anu"), QStringLiteral("9000000001"));
    const Bill first = addSaleBill(refunded, 1000.0, 600.0, {{product, 2, 1000.0, 1000.0, 0, 0}});
    const Bill second = addSaleBill(credited, 1000.0, 600.0, {{product, 2, 1000.0, 1000.0, 0, 0}});

    // The same object is kept across the posts, so its second update has to replace balances it
    // has already counted.
    CustomerDueTally tally;
    ASSERT_TRUE(tally.update(*db).has_value());
    // 1000.00 - 600.00 received = 400.00.
    EXPECT_EQ(tally.balances().value(refunded), 40000);

    // Posted after the first count: the tally notices the write on its own connection.
    post(request(first.id, {{first.lineIds[0], 1, {}}}, ReturnSettlement::immediateRefund));
    post(request(second.id, {{second.lineIds[0], 1, {}}}, ReturnSettlement::credit));
    const std::optional<CustomerDueTotal> after = tally.update(*db);
    // Stops the test here if there is no total, because after-> is read below.
    ASSERT_TRUE(after.has_value());
    for (const qint64 customer : {refunded, credited}) {
        EXPECT_EQ(tally.balances().value(customer), Money::toPaise(summaryBalance(customer))) << customer;
    }
    EXPECT_EQ(tally.balances().value(refunded), 0);      // 1000 - 500 - (600 - 100)
    EXPECT_EQ(tally.balances().value(credited), -10000); // 1000 - 500 - 600: the customer holds credit
    // One balance is 0 and the other negative, so neither customer counts as owing.
    EXPECT_EQ(after->count, 0);

    // A fresh count gives the same.
    CustomerDueTally fresh;
    fresh.update(*db);
    EXPECT_EQ(fresh.balances(), tally.balances());
}

} // namespace
} // namespace erp::test
