#include "database/customers/customer_due_tally.h"
#include "database/customers/customer_ledger_store.h"
#include "database/customers/customer_store.h"
#include "models/customers/customer_account_summary.h"
#include "models/customers/customer_ledger.h"
#include "support/customer_money_fixture.h"
#include "utils/money.h"

using namespace erp;
using namespace erp::test;

namespace {

const QString kAll = QStringLiteral("All Branches");
const QString kHead = QStringLiteral("Head Office");
const QString kNorth = QStringLiteral("North");

// A customer who owes 15,000 from the master and trades over three
// financial years in two branches: bills, a cancelled bill, receipts on a
// bill and on account, money recorded only on a bill, a refunded return, a
// bill in the last minute of 31 March and its receipt on 1 April.
class CustomerLedgerStoreTest : public CustomerMoneyTest {
protected:
    void SetUp() override
    {
        CustomerMoneyTest::SetUp();
        execute(*db,
                QStringLiteral("UPDATE customers SET opening_balance = 15000, "
                               "balance_type = 'RECEIVABLE' WHERE id = ?"),
                {customer});
    }

    qint64 bill(const QString &number, double total, const QString &date, const QString &branch = kHead,
                double recorded = 0.0, const QString &status = QStringLiteral("ACTIVE"))
    {
        return insert(*db, QStringLiteral("bills"),
                      map({{"bill_number", number},
                           {"bill_type", QStringLiteral("GST")},
                           {"customer_id", customer},
                           {"bill_date", date},
                           {"branch", branch},
                           {"financial_year", CustomerAccountSummary::financialYear(QVariant(), date)},
                           {"grand_total", total},
                           {"advance_paid", recorded},
                           {"received_amount", recorded},
                           {"payment_mode", QStringLiteral("Cash")},
                           {"bill_status", status}}));
    }
    void receipt(const QVariant &billId, double amount, const QString &date, const QString &branch = kHead)
    {
        insert(*db, QStringLiteral("customer_payments"),
               map({{"receipt_number", QStringLiteral("REC-%1").arg(date)},
                    {"customer_id", customer},
                    {"bill_id", billId},
                    {"payment_date", date},
                    {"branch", branch},
                    {"financial_year", CustomerAccountSummary::financialYear(QVariant(), date)},
                    {"amount", amount},
                    {"payment_mode", QStringLiteral("UPI")}}));
    }

    void addHistory()
    {
        // 2025-26
        const qint64 a = bill(QStringLiteral("GST-A"), 100000, QStringLiteral("2025-06-10"), kHead, 30000);
        receipt(a, 30000, QStringLiteral("2025-08-01T11:00:00"));
        bill(QStringLiteral("GST-X"), 7000, QStringLiteral("2025-07-01"), kHead, 0, QStringLiteral("CANCELLED"));
        bill(QStringLiteral("GST-C"), 10000, QStringLiteral("2025-12-01"), kHead, 4000);
        receipt(QVariant(), 5000, QStringLiteral("2026-01-05T09:30:00"));
        postReturn(QStringLiteral("sale"), a, customer, 800000, 200000, QStringLiteral("2026-02-10T10:00:00.000"),
                   QStringLiteral("2025-26"));
        const qint64 b = bill(QStringLiteral("GST-B"), 20000, QStringLiteral("2026-03-31T23:30:00"), kNorth);
        // 2026-27
        receipt(b, 20000, QStringLiteral("2026-04-01T00:05:00"), kNorth);
        bill(QStringLiteral("GST-E"), 50000, QStringLiteral("2026-05-02"));
        receipt(QVariant(), 10000, QStringLiteral("2026-06-01T10:00:00"));
    }

    // The ledger of one branch and year as the ledger page builds it.
    CustomerLedger ledgerOf(const QString &branch, const QString &year)
    {
        CustomerStore customers(*db);
        const Customer whose = *customers.getCustomer(customer);
        CustomerAccountSummary account = CustomerAccountSummary::calculate(
            customers.getCustomerBills(customer), whose, customers.getCustomerPayments(customer), branch, year);
        account.setCarriedForward(CustomerLedgerStore(*db).getCarriedForward(customer, branch, year));
        return CustomerLedger::build(account, year, QDateTime(QDate(2026, 9, 30), QTime(12, 0)));
    }
};

TEST_F(CustomerLedgerStoreTest, EachYearOpensWithTheBalanceTheEarlierYearsLeft)
{
    addHistory();
    // Opening of 2025-26, 2026-27 and 2027-28, by hand: the master opening
    // counts in every branch; the 31 March bill stays in its year and its
    // 1 April receipt in the next.
    struct Case {
        QString branch;
        double firstYear;
        double secondYear;
        double thirdYear;
    };
    // 2025-26 all: 15000 + 100000 + 10000 + 20000 - 30000 - 4000 - 5000 - 8000 + 2000.
    const QList<Case> cases{
        {kAll, 15000, 100000, 120000}, {kHead, 15000, 80000, 120000}, {kNorth, 15000, 35000, 15000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.branch.toStdString());
        const CustomerLedger first = ledgerOf(c.branch, QStringLiteral("2025-26"));
        const CustomerLedger second = ledgerOf(c.branch, QStringLiteral("2026-27"));
        const CustomerLedger third = ledgerOf(c.branch, QStringLiteral("2027-28"));
        EXPECT_DOUBLE_EQ(first.openingBalance(), c.firstYear);
        EXPECT_DOUBLE_EQ(first.carriedForward(), 0.0);
        EXPECT_DOUBLE_EQ(second.openingBalance(), c.secondYear);
        EXPECT_DOUBLE_EQ(third.openingBalance(), c.thirdYear);
        // A year closes where the next one opens, and the opening row says so.
        EXPECT_NEAR(first.closingBalance(), second.openingBalance(), 0.001);
        EXPECT_NEAR(second.closingBalance(), third.openingBalance(), 0.001);
        const QVariantMap opening = second.rows().first();
        EXPECT_EQ(opening.value(QStringLiteral("particulars")).toString(), QStringLiteral("Opening Balance"));
        EXPECT_EQ(opening.value(QStringLiteral("date")).toString(), QStringLiteral("2026-04-01"));
        EXPECT_DOUBLE_EQ(opening.value(QStringLiteral("balance")).toDouble(), c.secondYear);
        EXPECT_DOUBLE_EQ(opening.value(QStringLiteral("debit")).toDouble(), c.secondYear);
        EXPECT_NEAR(second.rows().last().value(QStringLiteral("balance")).toDouble(), second.closingBalance(), 0.001);
    }
    // Before the customer's first year there is nothing to carry.
    EXPECT_DOUBLE_EQ(ledgerOf(kAll, QStringLiteral("2024-25")).openingBalance(), 15000.0);
}

TEST_F(CustomerLedgerStoreTest, TheLatestYearOwesWhatTheCustomerListAndDashboardShow)
{
    addHistory();
    const CustomerLedger latest = ledgerOf(kAll, QStringLiteral("2026-27"));
    CustomerDueTally tally;
    ASSERT_TRUE(tally.update(*db).has_value());
    EXPECT_EQ(Money::toPaise(latest.closingBalance()), tally.balances().value(customer));
    EXPECT_EQ(Money::toPaise(latest.totalDue()), 12000000);
}

TEST_F(CustomerLedgerStoreTest, CounterBillsAndAnAdvanceCarryLikeBills)
{
    createCounterTables();
    // A counter bill half paid by a receipt and half recorded on it, a
    // software-desk sale, and an advance beyond everything owed.
    const qint64 counter = addEsavaiBill(customer, 400, 100);
    execute(*db, QStringLiteral("UPDATE esavai_bills SET bill_date = '2025-11-01' WHERE id = ?"), {counter});
    receipt(esavaiReference(counter), 200, QStringLiteral("2025-11-02"));
    const qint64 sale = addDeveloperSale(customer, 1000);
    execute(*db, QStringLiteral("UPDATE developer_sales SET sale_date = '2025-10-01' WHERE id = ?"), {sale});
    receipt(QVariant(), 20000, QStringLiteral("2026-02-01"));

    const CustomerLedger earlier = ledgerOf(kAll, QStringLiteral("2025-26"));
    const CustomerLedger later = ledgerOf(kAll, QStringLiteral("2026-27"));
    // 15000 + 400 + 1000 - 200 - 20000: the counter bill's recorded 100 is
    // within its receipt of 200.
    EXPECT_NEAR(earlier.closingBalance(), -3800.0, 0.001);
    EXPECT_NEAR(later.openingBalance(), -3800.0, 0.001);
    EXPECT_DOUBLE_EQ(later.rows().first().value(QStringLiteral("credit")).toDouble(), 3800.0);
}

} // namespace
