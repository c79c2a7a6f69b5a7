/*
 * Checks that the due kept for each customer matches the bills and receipts it is counted from, in
 * whole paise, however those rows were written. A connection with the ledger attached keeps the
 * balances up to date as it commits; a tally then reads them with update() and answers from
 * balances(). Customers changed through a connection without the ledger are noted as pending and
 * counted from their rows until a keeping commit settles them. After every test the stored
 * balances are compared with the rows once more.
 */
#include "database/customers/customer_due_tally.h"

#include "database/customers/party_balance_check.h"
#include "database/customers/party_balance_ledger.h"
#include "database/schema/party_balance_schema.h"
#include "database/sqlite/database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace erp {
namespace {

// A file with just the columns the balances are counted from, keeping them
// as the program's file does.
class CustomerDueTallyTest : public ::testing::Test {
protected:
    // The balance schema is set up in the same transaction as the tables, after them. The ledger
    // is attached once that has committed, and to this connection only, which is why a second
    // connection to the same file does not keep the figures.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        db = Database::open(m_dir.filePath(QStringLiteral("due.db")));
        db->transaction([](Transaction &txn) {
            txn.execute(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
                                       "opening_balance REAL, opening_balance_type TEXT)"));
            txn.execute(QStringLiteral("CREATE TABLE bills (id INTEGER PRIMARY KEY AUTOINCREMENT, customer_id INTEGER, "
                                       "bill_status TEXT, grand_total REAL, advance_paid REAL, received_amount REAL)"));
            txn.execute(QStringLiteral("CREATE TABLE customer_payments (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                       "customer_id INTEGER, bill_id INTEGER, amount REAL)"));
            PartyBalanceSchema::ensure(txn);
        });
        PartyBalanceLedger::attach(*db);
    }

    // Runs after each test, so a test must not end with balances that disagree with the rows. A
    // test that writes through another connection has to let this one commit before it finishes.
    void TearDown() override { EXPECT_EQ(PartyBalanceCheck::differences(*db), QStringList()); }

    // The helpers take the open transaction instead of starting one, so a test can put many rows
    // into a single commit.
    static qint64 addCustomer(Transaction &txn)
    {
        return txn.insert(QStringLiteral("customers"), {{QStringLiteral("name"), QStringLiteral("Ravi")}});
    }

    // Nothing is received on the bill itself, so its whole total is due until a receipt is added.
    static qint64 addBill(Transaction &txn, qint64 customerId, double total)
    {
        return txn.insert(QStringLiteral("bills"), {{QStringLiteral("customer_id"), customerId},
                                                    {QStringLiteral("bill_status"), QStringLiteral("ACTIVE")},
                                                    {QStringLiteral("grand_total"), total},
                                                    {QStringLiteral("advance_paid"), 0.0},
                                                    {QStringLiteral("received_amount"), 0.0}});
    }

    // A null bill id makes the receipt money on account; it lowers the customer's due all the
    // same.
    static void addReceipt(Transaction &txn, qint64 customerId, const QVariant &billId, double amount)
    {
        txn.insert(QStringLiteral("customer_payments"), {{QStringLiteral("customer_id"), customerId},
                                                         {QStringLiteral("bill_id"), billId},
                                                         {QStringLiteral("amount"), amount}});
    }

    // Declared before the database so that it is destroyed after it: the file is closed before its
    // directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> db;
};

// Each bill and receipt counts with the paise it shows: many 0.1 and 0.7
// amounts stay on the round figure, and half-paise amounts add up to what the
// documents show, not to the rounded sum of their unrounded values.
TEST_F(CustomerDueTallyTest, BalancesAddWholePaise)
{
    struct Case {
        const char *name;
        QList<double> bills;
        QList<double> onAccount;
        int repeat;
        qint64 paise;
    };
    // Each amount is rounded before it is added. A bill of 0.105 counts as 11 paise, so three make
    // 33, while their plain sum of 0.315 could not give that. A receipt of 0.335 counts as 34, so
    // 10000 - 3 * 34 = 9898. The first case is 500 * (10 + 70) = 40000 and the second 500 * (70 -
    // 10) = 30000.
    const Case cases[] = {
        {"many 0.1 and 0.7 bills", {0.1, 0.7}, {}, 500, 40000},
        {"bills less receipts on account", {0.7}, {0.1}, 500, 30000},
        {"half paise bills", {0.105}, {}, 3, 33},
        {"half paise receipts", {100.0}, {0.335, 0.335, 0.335}, 1, 9898},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own customer in the same file. Those of earlier cases stay, so the
        // check reads this customer's balance and not the overall total.
        const qint64 customer = db->transaction([&c](Transaction &txn) {
            const qint64 id = addCustomer(txn);
            for (int i = 0; i < c.repeat; ++i) {
                for (double total : c.bills)
                    addBill(txn, id, total);
                for (double amount : c.onAccount)
                    addReceipt(txn, id, QVariant(), amount);
            }
            return id;
        });
        CustomerDueTally tally;
        const std::optional<CustomerDueTotal> total = tally.update(*db);
        ASSERT_TRUE(total.has_value());
        EXPECT_EQ(tally.balances().value(customer), c.paise);
    }
}

// The same tally is updated twice, so the second reading has to bring in a change to a customer it
// already holds instead of starting from nothing.
TEST_F(CustomerDueTallyTest, RecountOfOneCustomerAddsWholePaiseToo)
{
    qint64 customer = 0;
    qint64 bill = 0;
    db->transaction([&](Transaction &txn) {
        customer = addCustomer(txn);
        bill = addBill(txn, customer, 100.0);
        for (int i = 0; i < 3; ++i)
            addBill(txn, customer, 0.105);
    });
    CustomerDueTally tally;
    // This first update must come before the receipts are written, or they would be part of the
    // first count. It finds 10000 + 3 * 11 = 10033 paise.
    ASSERT_TRUE(tally.update(*db).has_value());
    EXPECT_EQ(tally.balances().value(customer), 10033);

    // Receipts against the bill, counted through the changed-customer path.
    db->transaction([&](Transaction &txn) {
        for (int i = 0; i < 3; ++i)
            addReceipt(txn, customer, bill, 0.335);
    });
    const std::optional<CustomerDueTotal> total = tally.update(*db);
    ASSERT_TRUE(total.has_value());
    // The three receipts take off 3 * 34 = 102 paise, 10033 - 102 = 9931. Rounding their sum of
    // 1.005 instead would take off less.
    EXPECT_EQ(tally.balances().value(customer), 9931);
    EXPECT_EQ(total->total, 99.31);
    // The count is of customers and not of bills: four bills were written for the one customer.
    EXPECT_EQ(total->count, 1);
}

// The stores write with INSERT OR ABORT, and a conflict clause inside a
// trigger gives way to the firing statement's: touching one customer several
// times before the next read must still be recorded once, never abort.
TEST_F(CustomerDueTallyTest, WritesUnderEveryConflictPolicyTouchACustomerManyTimes)
{
    // The first update runs on a file without customers and must still return a value, so an empty
    // file is not a failure.
    CustomerDueTally tally;
    ASSERT_TRUE(tally.update(*db).has_value());
    const ConflictAlgorithm policies[] = {ConflictAlgorithm::Abort,    ConflictAlgorithm::Fail,
                                          ConflictAlgorithm::Rollback, ConflictAlgorithm::None,
                                          ConflictAlgorithm::Ignore,   ConflictAlgorithm::Replace};
    double expected = 0.0;
    // Each round adds a new customer with 900 billed, 200 received and a further bill of 100,
    // which leaves 800. The rounds share one file, so the total grows by 800 a time and reaches
    // 4800 after the six policies.
    for (const ConflictAlgorithm policy : policies) {
        SCOPED_TRACE(static_cast<int>(policy));
        // Kept outside the first transaction because the second one adds a bill to the same
        // customer.
        qint64 customer = 0;
        EXPECT_NO_THROW(db->transaction([&](Transaction &txn) {
            customer =
                txn.insert(QStringLiteral("customers"), {{QStringLiteral("name"), QStringLiteral("Meena")}}, policy);
            const qint64 bill = txn.insert(QStringLiteral("bills"),
                                           {{QStringLiteral("customer_id"), customer},
                                            {QStringLiteral("bill_status"), QStringLiteral("ACTIVE")},
                                            {QStringLiteral("grand_total"), 900.0},
                                            {QStringLiteral("advance_paid"), 0.0},
                                            {QStringLiteral("received_amount"), 0.0}},
                                           policy);
            txn.insert(QStringLiteral("customer_payments"),
                       {{QStringLiteral("customer_id"), customer},
                        {QStringLiteral("bill_id"), bill},
                        {QStringLiteral("amount"), 200.0}},
                       policy);
            // The bill now shows the same 200 that the receipt holds. It must be taken off once
            // only; counting both would leave 600 instead of 800.
            txn.update(QStringLiteral("bills"), {{QStringLiteral("received_amount"), 200.0}}, QStringLiteral("id = ?"),
                       {bill}, policy);
            // Changes no money, but it touches the customer yet again within the same commit.
            txn.update(QStringLiteral("customers"), {{QStringLiteral("name"), QStringLiteral("Meena Stores")}},
                       QStringLiteral("id = ?"), {customer}, policy);
        }));
        // A second transaction before the read touches the same customer again.
        EXPECT_NO_THROW(db->transaction([&](Transaction &txn) { addBill(txn, customer, 100.0); }));
        expected += 800.0;
        const std::optional<CustomerDueTotal> total = tally.update(*db);
        ASSERT_TRUE(total.has_value());
        // One update takes in both transactions: 90000 - 20000 + 10000 = 80000 paise.
        EXPECT_EQ(tally.balances().value(customer), 80000);
        EXPECT_DOUBLE_EQ(total->total, expected);
    }
}

// Writes on a connection that does not keep the figures (another program's
// connection, a raw tool) are read as their rows say: the customers they
// touched are counted afresh until a keeping commit counts them again.
TEST_F(CustomerDueTallyTest, CustomersChangedElsewhereAreCountedFromTheirRows)
{
    const qint64 customer = db->transaction([](Transaction &txn) {
        const qint64 id = addCustomer(txn);
        addBill(txn, id, 500.0);
        return id;
    });
    CustomerDueTally tally;
    ASSERT_TRUE(tally.update(*db).has_value());
    ASSERT_EQ(tally.balances().value(customer), 50000);

    // A second connection to the same file without the ledger attached, so its commit changes the
    // rows but does not count the balance again.
    auto other = Database::open(db->path());
    other->transaction([customer](Transaction &txn) { addReceipt(txn, customer, QVariant(), 120.0); });
    // The write still leaves a note of whom it touched. Without it a reader would go on trusting
    // the stored 50000.
    EXPECT_EQ(PartyBalanceLedger::pendingCustomers(*db), QList<qint64>{customer});
    const std::optional<CustomerDueTotal> total = tally.update(*db);
    ASSERT_TRUE(total.has_value());
    // The balance follows the rows, 50000 - 12000 = 38000, although no keeping commit has run yet.
    // The totals read without a tally must agree with it.
    EXPECT_EQ(tally.balances().value(customer), 38000);
    EXPECT_DOUBLE_EQ(total->total, 380.0);
    EXPECT_DOUBLE_EQ(CustomerDueTally::totals(*db).total, 380.0);

    // The next keeping commit counts the customer again and forgets the note.
    db->transaction([](Transaction &txn) { addCustomer(txn); });
    // The commit before this added an unrelated customer, so any keeping commit settles the
    // pending ones, not just one that touches them.
    EXPECT_TRUE(PartyBalanceLedger::pendingCustomers(*db).isEmpty());
    // Read straight from the table, so it shows that the stored figure itself was put right and
    // not merely worked around when reading.
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT balance_paise FROM customer_balances WHERE customer_id = ?"), {customer})
            .toLongLong(),
        38000);
}

} // namespace
} // namespace erp
