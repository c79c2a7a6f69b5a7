/*
 * Checks the lists a customer's ledger is built from: bills, receipts and the customer list
 * itself. Sales bills are merged with counter bills and developer sales, whose differing columns
 * are mapped onto the bill's names and whose ids are moved into negative ranges so that the three
 * sources cannot collide. Each test writes rows directly, then reads them through CustomerStore
 * and compares ids in order, since the sort order is part of what is promised. Tests about the
 * counter tables first replace or drop the ones the fixture's database comes with.
 */
#include "database/customers/customer_store.h"
#include "database/schema/party_balance_schema.h"
#include "support/masters_fixture.h"
#include "support/test_writes.h"

#include "models/customers/customer.h"

using namespace erp;
using erp::test::MastersTest;

namespace {

class CustomerLedgerTest : public MastersTest {
protected:
    // Every bill totals 100. Branch, status and financial year are not given, as these tests look
    // mainly at which bills are listed and in what order.
    static qint64 addBill(const QString &number, qint64 customerId, const QString &date)
    {
        return erp::test::insert(db(), QStringLiteral("bills"),
                                 {{QStringLiteral("bill_number"), number},
                                  {QStringLiteral("bill_type"), QStringLiteral("GST")},
                                  {QStringLiteral("customer_id"), customerId},
                                  {QStringLiteral("bill_date"), date},
                                  {QStringLiteral("grand_total"), 100.0}});
    }

    // The counter tables of an older layout, in place of the current ones.
    static void createCounterTables()
    {
        // The CREATE statements below have no IF NOT EXISTS, so the current tables have to go
        // first.
        dropCounterTables();
        // There is no financial_year or gst_total column here, so the ledger has to supply both
        // itself.
        erp::test::execute(db(), QStringLiteral("CREATE TABLE esavai_bills (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                "customer_id INTEGER, bill_number TEXT, "
                                                "bill_date TEXT, bill_status TEXT, bill_type TEXT, branch TEXT, "
                                                "grand_total REAL, received_amount REAL, "
                                                "balance_amount REAL, payment_status TEXT, payment_mode TEXT)"));
        // Number, date, status and total are called sale_number, sale_date, sale_status and amount
        // here. The ledger must offer them under the names a bill uses.
        erp::test::execute(
            db(),
            QStringLiteral("CREATE TABLE developer_sales (id INTEGER PRIMARY KEY AUTOINCREMENT, customer_id INTEGER, "
                           "sale_number TEXT, sale_date TEXT, sale_status TEXT, amount REAL, received_amount REAL, "
                           "balance_amount REAL, payment_status TEXT, payment_mode TEXT, branch TEXT)"));
        // Their change records, as the file's next open makes them.
        db().transaction([](Transaction &txn) { PartyBalanceSchema::ensure(txn); });
    }

    static void dropCounterTables()
    {
        // None of the three statements has IF EXISTS, so all three tables must be present. That
        // allows one call per database: createCounterTables calls this itself and does not bring
        // esavai_bill_items back.
        erp::test::execute(db(), QStringLiteral("DROP TABLE esavai_bill_items"));
        erp::test::execute(db(), QStringLiteral("DROP TABLE esavai_bills"));
        erp::test::execute(db(), QStringLiteral("DROP TABLE developer_sales"));
    }

    // Keeps the order of the rows, so one comparison checks both the content and the sorting.
    static QList<qint64> ids(const Rows &rows)
    {
        QList<qint64> result;
        for (const Row &row : rows)
            result << row.value(QStringLiteral("id")).toLongLong();
        return result;
    }
};

TEST_F(CustomerLedgerTest, CounterAndDeveloperSalesJoinTheBillsUnderNegativeIds)
{
    createCounterTables();
    // Clears the existing branches so that the head office is known. Its name is stored with
    // spaces around it to show that the ledger trims it.
    erp::test::execute(db(), QStringLiteral("DELETE FROM company_branches"));
    erp::test::execute(db(), QStringLiteral("INSERT INTO company_branches (branch_name, is_head_office) "
                                            "VALUES (' Main Branch ', 1), ('North', 0), ('Closed', 0)"));
    erp::test::execute(db(), QStringLiteral("UPDATE company_branches SET is_active = 0 WHERE branch_name = 'Closed'"));
    const qint64 customer = addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 other = addCustomer(QStringLiteral("Other"), QStringLiteral("9123456789"));

    // Ids rise in this order while the dates do not, so a list sorted by id alone would fail.
    // Plain dates, a date with a time and an unreadable date are mixed on purpose.
    const qint64 sameDay = addBill(QStringLiteral("GST-00001"), customer, QStringLiteral("2026-04-02"));
    const qint64 earlier = addBill(QStringLiteral("GST-00002"), customer, QStringLiteral("2026-04-01T10:00:00.000"));
    const qint64 undated = addBill(QStringLiteral("GST-00003"), customer, QStringLiteral("not a date"));
    addBill(QStringLiteral("GST-00004"), other, QStringLiteral("2026-04-01"));

    // The NULL received amount is deliberate; it must reach the ledger as a real zero.
    erp::test::execute(
        db(),
        QStringLiteral("INSERT INTO esavai_bills (id, customer_id, bill_number, bill_date, bill_status, "
                       "bill_type, branch, grand_total, received_amount) "
                       "VALUES (1, ?, 'XRX-00001', '2026-04-02', 'ACTIVE', 'XEROX', 'Counter', 40, NULL)"),
        {customer});
    // Belongs to the other customer and has no status, branch or amounts. It must stay out of
    // Ravi's ledger and still appear in its owner's.
    erp::test::execute(db(),
                       QStringLiteral("INSERT INTO esavai_bills (id, customer_id, bill_number, bill_date, bill_type) "
                                      "VALUES (2, ?, 'ESV-00001', '2026-04-03', 'SERVICE')"),
                       {other});
    // Id 5 differs from the counter bill's id 1, so the two offsets can be told apart in the
    // expected ids.
    erp::test::execute(
        db(),
        QStringLiteral("INSERT INTO developer_sales (id, customer_id, sale_number, sale_date, sale_status, "
                       "amount, received_amount, branch) "
                       "VALUES (5, ?, 'DEV-SALE-00005', '2026-03-31', 'ACTIVE', 900, 300, 'Elsewhere')"),
        {customer});

    const Rows ledger = CustomerStore(helper().database()).getCustomerBills(customer);
    // Counter bill 1 becomes -1000000000 - 1 and developer sale 5 becomes -2000000000 - 5. The
    // unreadable date sorts first, then 31 March, 1 April and 2 April. Two bills share 2 April,
    // and the counter bill with its lower, negative id precedes the sales bill.
    EXPECT_EQ(ids(ledger), (QList<qint64>{undated, -2000000005, earlier, -1000000001, sameDay}));

    const Row &xerox = ledger.at(3);
    // The stored type is XEROX; the prefix marks the row as a counter bill.
    EXPECT_EQ(xerox.value(QStringLiteral("bill_type")), QStringLiteral("E-SEVAI XEROX"));
    EXPECT_EQ(xerox.value(QStringLiteral("bill_number")), QStringLiteral("XRX-00001"));
    EXPECT_EQ(xerox.value(QStringLiteral("advance_paid")).toDouble(), 0.0);
    // A null value also converts to 0.0, so the line above cannot tell the two apart.
    EXPECT_FALSE(xerox.value(QStringLiteral("advance_paid")).isNull());
    EXPECT_EQ(xerox.value(QStringLiteral("gst_total")).toDouble(), 0.0);
    EXPECT_EQ(xerox.value(QStringLiteral("branch")), QStringLiteral("Counter"));
    // Derived from the date, with the year starting on 1 April: 2 April 2026 falls in 2026-27,
    // while the developer sale of 31 March 2026 below falls in 2025-26.
    EXPECT_EQ(xerox.value(QStringLiteral("financial_year")), QStringLiteral("2026-27"));

    const Row &developer = ledger.at(1);
    EXPECT_EQ(developer.value(QStringLiteral("bill_type")), QStringLiteral("DEVELOPER"));
    EXPECT_EQ(developer.value(QStringLiteral("bill_number")), QStringLiteral("DEV-SALE-00005"));
    EXPECT_EQ(developer.value(QStringLiteral("bill_date")), QStringLiteral("2026-03-31"));
    EXPECT_EQ(developer.value(QStringLiteral("bill_status")), QStringLiteral("ACTIVE"));
    EXPECT_EQ(developer.value(QStringLiteral("grand_total")).toDouble(), 900.0);
    // The sale's received_amount appears as advance_paid, the name under which a bill carries
    // recorded money.
    EXPECT_EQ(developer.value(QStringLiteral("advance_paid")).toDouble(), 300.0);
    // The sale was stored under 'Elsewhere', which is not among the branches, and is listed under
    // the head office. The counter bill above keeps its own branch, although 'Counter' is not
    // listed either.
    EXPECT_EQ(developer.value(QStringLiteral("branch")), QStringLiteral("Main Branch"));
    EXPECT_EQ(developer.value(QStringLiteral("financial_year")), QStringLiteral("2025-26"));
    EXPECT_EQ(developer.value(QStringLiteral("sale_number")), QStringLiteral("DEV-SALE-00005")); // kept

    // One sales bill and one counter bill, with nothing of Ravi's among them.
    EXPECT_EQ(ids(CustomerStore(helper().database()).getCustomerBills(other)).size(), 2);
}

TEST_F(CustomerLedgerTest, WithoutCounterTablesOnlySalesBillsAreListed)
{
    dropCounterTables();
    ASSERT_FALSE(db().tableExists(QStringLiteral("esavai_bills")));
    ASSERT_FALSE(db().tableExists(QStringLiteral("developer_sales")));
    const qint64 customer = addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    // The later bill is inserted first and so has the lower id, which makes the expected order
    // prove sorting by date.
    const qint64 second = addBill(QStringLiteral("BILL-00002"), customer, QStringLiteral("2026-05-01"));
    const qint64 first = addBill(QStringLiteral("BILL-00001"), customer, QStringLiteral("2026-04-01"));
    EXPECT_EQ(ids(CustomerStore(helper().database()).getCustomerBills(customer)), (QList<qint64>{first, second}));
}

TEST_F(CustomerLedgerTest, ReceiptsCarryTheServerNumberWhereOneWasGiven)
{
    const qint64 customer = addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 other = addCustomer(QStringLiteral("Other"), QStringLiteral("9123456789"));
    auto receipt = [](const QString &number, qint64 customerId, const QString &date) {
        return erp::test::insert(db(), QStringLiteral("customer_payments"),
                                 {{QStringLiteral("receipt_number"), number},
                                  {QStringLiteral("customer_id"), customerId},
                                  {QStringLiteral("payment_date"), date},
                                  {QStringLiteral("amount"), 50.0}});
    };
    // Again the later date gets the lower id, so the order cannot come from the ids.
    const qint64 later = receipt(QStringLiteral("REC-00001"), customer, QStringLiteral("2026-04-05"));
    const qint64 earlier = receipt(QStringLiteral("REC-00002"), customer, QStringLiteral("2026-04-01"));
    const qint64 foreign = receipt(QStringLiteral("REC-00003"), other, QStringLiteral("2026-04-01"));

    Rows plain = CustomerStore(helper().database()).getCustomerPayments(customer);
    EXPECT_EQ(ids(plain), (QList<qint64>{earlier, later}));

    // The two placeholders link a server number to the later receipt and another to the other
    // customer's. The earlier receipt gets none.
    erp::test::execute(db(),
                       QStringLiteral("INSERT INTO offline_receipt_numbers (local_payment_id, server_payment_id, "
                                      "local_number, server_number) VALUES (?, 9, 'REC-00001', 'SRV-REC-9'), "
                                      "(?, 10, 'REC-00003', 'SRV-REC-10')"),
                       {later, foreign});
    const Rows numbered = CustomerStore(helper().database()).getCustomerPayments(customer);
    ASSERT_EQ(ids(numbered), (QList<qint64>{earlier, later}));
    // Without a server number the key is absent altogether, not present with an empty value.
    EXPECT_FALSE(numbered.at(0).contains(QStringLiteral("server_receipt_number")));
    // The local number stays in place and the server number comes beside it under its own key.
    EXPECT_EQ(numbered.at(1).value(QStringLiteral("receipt_number")), QStringLiteral("REC-00001"));
    EXPECT_EQ(numbered.at(1).value(QStringLiteral("server_receipt_number")), QStringLiteral("SRV-REC-9"));
}

TEST_F(CustomerLedgerTest, CustomerListIsNewestFirst)
{
    const qint64 first = addCustomer(QStringLiteral("First"), QStringLiteral("9876543210"));
    const qint64 second = addCustomer(QStringLiteral("Second"), QStringLiteral("9123456789"));
    const QList<Customer> customers = CustomerStore(helper().database()).getCustomers();
    ASSERT_EQ(customers.size(), 2);
    // The customer added last comes first, the reverse of the bill and receipt lists, which run
    // from oldest to newest.
    EXPECT_EQ(customers.at(0).id, second);
    EXPECT_EQ(customers.at(1).id, first);
    // A row written without a type reads the table default of the new layout.
    EXPECT_EQ(customers.at(0).openingBalanceType, Customer::kReceivable);
}

} // namespace
