/*
 * Checks that the balances kept for customers, suppliers and their bills stay equal to a count
 * made from the money rows themselves. Triggers in the database note which party a write touches,
 * and the program's connection counts that party again when it commits. The tests write rows, drop
 * triggers or alter kept figures, then ask for the differences, which come as lines naming a party
 * or bill before a colon. Schema ensure puts missing triggers back and ledger rebuild counts
 * everything afresh. The last two tests replace the database with one of an older version and let
 * the program upgrade it.
 */
#include "database/customers/customer_balance_count.h"
#include "database/customers/customer_due_tally.h"
#include "database/customers/customer_list_store.h"
#include "database/customers/customer_payment_store.h"
#include "database/customers/customer_store.h"
#include "database/customers/party_balance_check.h"
#include "database/customers/party_balance_ledger.h"
#include "database/schema/party_balance_schema.h"
#include "models/customers/customer.h"
#include "models/customers/customer_account_summary.h"
#include "models/customers/customer_due_total.h"
#include "support/database_fixtures.h"
#include "support/purchase_fixture.h"
#include "support/return_note_rows.h"
#include "utils/money.h"

#include <QFile>

#include <functional>

namespace erp::test {
namespace {

// Adds one customer to the purchase fixture, whose supplier serves the supplier cases. Tests that
// swap the database also have to move the inherited db pointer.
class PartyBalanceLedgerTest : public PurchaseDatabaseTest {
protected:
    void SetUp() override
    {
        PurchaseDatabaseTest::SetUp();
        customer = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"));
    }

    // Looks for the party at the start of a line with the colon included, so that customer 1 is
    // not found in a line about customer 12.
    static bool names(const QStringList &differences, const QString &party)
    {
        for (const QString &line : differences) {
            if (line.startsWith(party + QLatin1Char(':')))
                return true;
        }
        return false;
    }

    qint64 customer = 0;
};

// Each kind of money row, written once with the file's change record in place
// and once with it taken away (a writer the ledger never hears of): the
// recount agrees with the kept figures in the first case and names the party
// in the second.
TEST_F(PartyBalanceLedgerTest, TheRecountFindsEveryWriteTheLedgerMissed)
{
    // One way of writing money, the trigger that reports it, and which kind of party it belongs
    // to. The write runs twice per case, and the round, which rises from 1 to 16 over the eight
    // cases, keeps its document numbers apart.
    struct Case {
        const char *name;
        const char *trigger;
        bool supplier;
        std::function<void(Database &, qint64 party, int round)> write;
    };
    const Case cases[] = {
        {"sales bill", "party_balance_bills_insert", false,
         [](Database &file, qint64 party, int round) {
             insert(file, QStringLiteral("bills"),
                    map({{"bill_number", QStringLiteral("GST-T%1").arg(round)},
                         {"bill_type", QStringLiteral("GST")},
                         {"customer_id", party},
                         {"bill_date", QStringLiteral("2026-04-10")},
                         {"grand_total", 1180.0}}));
         }},
        {"receipt on account", "party_balance_customer_payments_insert", false,
         [](Database &file, qint64 party, int round) {
             insert(file, QStringLiteral("customer_payments"),
                    map({{"receipt_number", QStringLiteral("REC-T%1").arg(round)},
                         {"customer_id", party},
                         {"payment_date", QStringLiteral("2026-04-11")},
                         {"amount", 250.0}}));
         }},
        {"E-Sevai counter bill", "party_balance_esavai_bills_insert", false,
         [](Database &file, qint64 party, int round) {
             insert(file, QStringLiteral("esavai_bills"),
                    map({{"bill_number", QStringLiteral("ESV-T%1").arg(round)},
                         {"bill_type", QStringLiteral("SERVICE")},
                         {"customer_id", party},
                         {"bill_date", QStringLiteral("2026-04-12")},
                         {"grand_total", 300.0}}));
         }},
        {"developer-desk sale", "party_balance_developer_sales_insert", false,
         [](Database &file, qint64 party, int round) {
             insert(file, QStringLiteral("developer_sales"),
                    map({{"sale_number", QStringLiteral("DEV-T%1").arg(round)},
                         {"customer_id", party},
                         {"product_name", QStringLiteral("Billing App")},
                         {"sale_date", QStringLiteral("2026-04-13")},
                         {"amount", 1200.0}}));
         }},
        {"customer opening balance", "party_balance_customers_update", false,
         [](Database &file, qint64 party, int round) {
             // The round is part of the amount because the second write must change the balance:
             // 309.0 is followed by 310.0. The same amount twice would leave nothing for the
             // recount to find.
             update(file, QStringLiteral("customers"), map({{"opening_balance", 300.0 + round}}),
                    QStringLiteral("id = ?"), {party});
         }},
        {"purchase bill", "party_balance_purchase_bills_insert", true,
         [](Database &file, qint64 party, int round) {
             insert(file, QStringLiteral("purchase_bills"),
                    map({{"purchase_number", QStringLiteral("PUR-T%1").arg(round)},
                         {"purchase_date", QStringLiteral("2027-02-10")},
                         {"supplier_id", party},
                         {"grand_total", 4720.0}}));
         }},
        {"supplier payment", "party_balance_supplier_payments_insert", true,
         [](Database &file, qint64 party, int round) {
             insert(file, QStringLiteral("supplier_payments"),
                    map({{"receipt_number", QStringLiteral("SPAY-T%1").arg(round)},
                         {"supplier_id", party},
                         {"payment_date", QStringLiteral("2027-02-11")},
                         {"amount", 1000.0}}));
         }},
        {"supplier opening balance", "party_balance_suppliers_update", true,
         [](Database &file, qint64 party, int round) {
             // Varies with the round for the same reason as the customer's opening balance, here
             // 515.0 and then 516.0.
             update(file, QStringLiteral("suppliers"), map({{"opening_balance", 500.0 + round}}),
                    QStringLiteral("id = ?"), {party});
         }},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 party = c.supplier ? supplier : customer;
        const QString named = (c.supplier ? QStringLiteral("supplier %1") : QStringLiteral("customer %1")).arg(party);
        // Shows that the trigger is in place before the first write, so the agreement checked next
        // is reached with it and not by chance.
        ASSERT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
                             {QString::fromLatin1(c.trigger)})
                      .toInt(),
                  1);

        // First pass, with the trigger present: by the time the write has returned, the kept
        // figures must already include it.
        c.write(*db, party, ++round);
        EXPECT_EQ(PartyBalanceCheck::differences(*db), QStringList());

        // Only the one trigger is dropped. If the party is still named afterwards, no other
        // trigger has covered for it.
        execute(*db, QStringLiteral("DROP TRIGGER %1").arg(QString::fromLatin1(c.trigger)));
        c.write(*db, party, ++round);
        const QStringList missed = PartyBalanceCheck::differences(*db);
        // The party only has to be among the lines, and all of them are printed if it is not.
        EXPECT_TRUE(names(missed, named)) << missed.join(QLatin1Char('\n')).toStdString();

        // The record put back and the figures counted afresh agree again.
        db->transaction([](Transaction &txn) {
            // Both steps are needed before the next case. Ensure brings the trigger back but the
            // missed row is older than it, so rebuild has to count that row in. Sharing one
            // transaction leaves no gap between them.
            PartyBalanceSchema::ensure(txn);
            PartyBalanceLedger::rebuild(txn);
        });
        EXPECT_EQ(PartyBalanceCheck::differences(*db), QStringList());
    }
}

// A customer's due is the one its ledger shows, counter bills and
// developer-desk sales included: after each write the kept balance, the
// customer list, the dashboard's due total and the recount all read the
// ledger's closing balance.
TEST_F(PartyBalanceLedgerTest, CounterBillsAndDeskSalesCountInTheDueAsTheLedgerCountsThem)
{
    // Receipts as the customer payment page records them.
    int number = 0;
    // The bill id tells which kind of document is paid. Counter bill 1 is written as -1000000001
    // and developer-desk sale 1 as -2000000001, so with ids below a billion the three tables
    // cannot be confused in one column. The date pattern has room for nine receipts; two are made
    // here.
    const auto receipt = [&](qint64 billId, double amount) {
        CustomerPaymentStore::Payment payment;
        payment.billId = billId;
        payment.branch = QStringLiteral("Head Office");
        payment.customerId = customer;
        payment.financialYear = QStringLiteral("2026-27");
        payment.paymentDate = QStringLiteral("2026-05-0%1T10:00:00.000").arg(++number);
        payment.amount = amount;
        payment.paymentMode = QStringLiteral("Cash");
        CustomerPaymentStore(*db).insertCustomerPayment(payment);
    };
    // Filled in by the writes that insert the two documents and read by the later ones, so the
    // list of writes works only in the order given.
    qint64 counter = 0;
    qint64 sale = 0;
    // The due and the number of owing bills are running figures after each write, not the change
    // it makes. A step added in the middle alters the expected figures of those after it.
    const struct {
        const char *name;
        std::function<void()> write;
        double due;
        int owingBills;
    } writes[] = {
        {"a sales bill",
         [&] {
             insert(*db, QStringLiteral("bills"),
                    map({{"bill_number", QStringLiteral("GST-D1")},
                         {"bill_type", QStringLiteral("GST")},
                         {"customer_id", customer},
                         {"bill_date", QStringLiteral("2026-04-10")},
                         {"grand_total", 23000.0}}));
         },
         23000, 1},
        {"a counter bill part paid at the counter",
         [&] {
             // 200.0 is recorded as received on the bill itself with no receipt row behind it. The
             // bill therefore adds 500.0 - 200.0 = 300.0, and the due goes from 23000 to 23300.
             // The later receipt of 300.0 settles it.
             counter = insert(*db, QStringLiteral("esavai_bills"),
                              map({{"bill_number", QStringLiteral("ESV-D1")},
                                   {"bill_type", QStringLiteral("SERVICE")},
                                   {"customer_id", customer},
                                   {"bill_date", QStringLiteral("2026-04-11")},
                                   {"grand_total", 500.0},
                                   {"received_amount", 200.0}}));
         },
         23300, 2},
        {"a developer-desk sale",
         [&] {
             // Nothing is received yet, so the whole 1500.0 is added: 23300 becomes 24800 and a
             // third document is owing. The receipt of 300.0 that follows lowers the due to 24500
             // but leaves the sale open.
             sale = insert(*db, QStringLiteral("developer_sales"),
                           map({{"sale_number", QStringLiteral("DEV-D1")},
                                {"customer_id", customer},
                                {"product_name", QStringLiteral("Billing App")},
                                {"sale_date", QStringLiteral("2026-04-12")},
                                {"amount", 1500.0}}));
         },
         24800, 3},
        {"a receipt on the sale", [&] { receipt(-(sale + 2000000000), 300.0); }, 24500, 3},
        {"the rest of the counter bill paid", [&] { receipt(-(counter + 1000000000), 300.0); }, 24200, 2},
        {"the sale cancelled",
         [&] {
             // By now the sale has 1200.0 open, 1500.0 less the receipt of 300.0. Cancelling it
             // takes the due from 24200 to 23000, so the sale and the receipt on it leave the
             // account together and no credit of 300.0 stays behind.
             update(*db, QStringLiteral("developer_sales"), map({{"sale_status", QStringLiteral("CANCELLED")}}),
                    QStringLiteral("id = ?"), {sale});
         },
         23000, 1},
    };
    for (const auto &write : writes) {
        SCOPED_TRACE(write.name);
        write.write();
        // Read again on each pass, so the ledger below is worked out from the state after the
        // latest write.
        const Customer record = *CustomerStore(*db).getCustomer(customer);
        // The yardstick for the other readers: it is worked out from the customer's bills and
        // payments and not from the kept balance.
        const CustomerAccountSummary ledger = CustomerAccountSummary::calculate(
            CustomerStore(*db).getCustomerBills(customer), record, CustomerStore(*db).getCustomerPayments(customer));
        // The ledger works in floating point, so half a paisa is allowed here. The kept balance is
        // whole paise and is compared exactly: 23300 must be stored as 2330000.
        EXPECT_NEAR(ledger.closingBalance(), write.due, 0.005);
        EXPECT_EQ(ledger.dueBillCount(), write.owingBills);

        EXPECT_EQ(
            db->scalar(QStringLiteral("SELECT balance_paise FROM customer_balances WHERE customer_id = ?"), {customer})
                .toLongLong(),
            Money::toPaise(write.due));
        EXPECT_EQ(
            db->scalar(QStringLiteral("SELECT unpaid_bills FROM customer_balances WHERE customer_id = ?"), {customer})
                .toInt(),
            write.owingBills);
        EXPECT_EQ(CustomerListStore(*db).getDueBalances()->value(customer), Money::toPaise(write.due));
        const CustomerDueTotal dashboard = CustomerDueTally::totals(*db);
        EXPECT_NEAR(dashboard.total, write.due, 0.005);
        // Counts owing customers and not owing bills, so it stays at 1 while the bill count moves
        // between 1 and 3.
        EXPECT_EQ(dashboard.count, 1);
        EXPECT_EQ(PartyBalanceCheck::differences(*db), QStringList());
    }
}

// A file whose kept figures were counted before counter bills and
// developer-desk sales counted: the open that makes their change records
// counts the figures again.
TEST_F(PartyBalanceLedgerTest, AFileKeptWithoutCounterBillsIsCountedAgainOnOpen)
{
    // Takes away all six triggers of the two tables, which leaves the database as it was when
    // neither table counted in a balance.
    for (const char *trigger : {"party_balance_esavai_bills_insert", "party_balance_esavai_bills_update",
                                "party_balance_esavai_bills_delete", "party_balance_developer_sales_insert",
                                "party_balance_developer_sales_update", "party_balance_developer_sales_delete"})
        execute(*db, QStringLiteral("DROP TRIGGER %1").arg(QString::fromLatin1(trigger)));
    insert(*db, QStringLiteral("esavai_bills"),
           map({{"bill_number", QStringLiteral("ESV-U1")},
                {"bill_type", QStringLiteral("SERVICE")},
                {"customer_id", customer},
                {"bill_date", QStringLiteral("2026-04-11")},
                {"grand_total", 450.0}}));
    // Makes sure the figures really are out of date, since otherwise the agreement after ensure
    // would prove nothing.
    ASSERT_FALSE(PartyBalanceCheck::differences(*db).isEmpty());

    // Rebuild is not called here. Ensure alone must notice that it had to create the triggers and
    // count again on its own.
    db->transaction([](Transaction &txn) { PartyBalanceSchema::ensure(txn); });
    EXPECT_EQ(PartyBalanceCheck::differences(*db), QStringList());
    // 450.0 rupees in paise.
    EXPECT_EQ(CustomerListStore(*db).getDueBalances()->value(customer), 45000);
}

// Each write of a customer's money counts again only the bills it touches;
// after every kind of write the customer's figures, added up from its bills'
// kept parts, equal a whole count of its rows, and so does each kept part.
TEST_F(PartyBalanceLedgerTest, EachWriteRecountsTheBillsItTouchesAndTheFiguresStayWhole)
{
    // A second customer is needed for the writes that cross accounts, where a receipt or a bill
    // belongs to both at some point. Both are checked after every write.
    const qint64 other = addCustomer(QStringLiteral("Meena"), QStringLiteral("9876500000"));
    int number = 0;
    // Bills and receipts draw on one counter, so no number comes twice whichever order they are
    // made in.
    const auto bill = [&](qint64 party, double total, const QString &date) {
        return insert(*db, QStringLiteral("bills"),
                      map({{"bill_number", QStringLiteral("GST-P%1").arg(++number)},
                           {"bill_type", QStringLiteral("GST")},
                           {"customer_id", party},
                           {"bill_date", date},
                           {"grand_total", total}}));
    };
    // The counter goes up in the first entry and is read in the date entry, which is evaluated
    // later. The first receipt after three bills is REC-P4, dated 4 % 9 + 1 = 5, so 2026-05-05.
    // The remainder keeps the day to one digit.
    const auto receipt = [&](qint64 party, const QVariant &billId, double amount) {
        return insert(*db, QStringLiteral("customer_payments"),
                      map({{"receipt_number", QStringLiteral("REC-P%1").arg(++number)},
                           {"customer_id", party},
                           {"bill_id", billId},
                           {"payment_date", QStringLiteral("2026-05-0%1").arg(number % 9 + 1)},
                           {"amount", amount}}));
    };
    // Ids handed from one write to the next. Each write builds on what the earlier ones left, so
    // they cannot be reordered or run alone.
    qint64 first = 0;
    qint64 second = 0;
    qint64 paid = 0;
    qint64 note = 0;
    const std::pair<const char *, std::function<void()>> writes[] = {
        {"bills",
         [&] {
             first = bill(customer, 1180.0, QStringLiteral("2026-04-10"));
             second = bill(customer, 500.0, QStringLiteral("2026-04-20"));
             bill(other, 300.0, QStringLiteral("2026-04-21"));
         }},
        {"a receipt on a bill", [&] { paid = receipt(customer, first, 1180.0); }},
        {"a receipt on account", [&] { receipt(customer, QVariant(), 75.5); }},
        {"the receipt moved to the other bill",
         [&] {
             // One update touches two bills. The bill of 1180.0 loses its only receipt and owes
             // again, while the bill of 500.0 gets a receipt larger than itself. Counting only the
             // new bill would leave the old one's part wrong.
             update(*db, QStringLiteral("customer_payments"), map({{"bill_id", second}}), QStringLiteral("id = ?"),
                    {paid});
         }},
        {"the receipt lowered",
         [&] {
             // The receipt falls from above the bill's 500.0 to below it, so the bill goes from
             // covered to owing again without any row being added or removed.
             update(*db, QStringLiteral("customer_payments"), map({{"amount", 200.0}}), QStringLiteral("id = ?"),
                    {paid});
         }},
        {"a receipt of another customer naming the bill", [&] { receipt(other, first, 100.0); }},
        {"a posted return",
         [&] {
             // The note names the first bill as its source, and its id is kept for the allocation
             // that follows.
             note = insertReturnNote(*db, QStringLiteral("sale-return-p-000001"), 5000,
                                     map({{"source_id", first}, {"party_id", customer}}));
         }},
        {"return credit applied to the other bill",
         [&] {
             // Credit from a return on the first bill is used on the second, so this row ties
             // together two bills of the same customer. 5000 paise are 50.0 rupees.
             insert(*db, QStringLiteral("return_credit_allocations"),
                    map({{"request_key", QStringLiteral("allocation-p-000001")},
                         {"request_body", QStringLiteral("{}")},
                         {"return_id", note},
                         {"kind", QStringLiteral("sale")},
                         {"target_id", second},
                         {"party_id", customer},
                         {"branch", QStringLiteral("Head Office")},
                         {"amount_paise", 5000},
                         {"allocation_date", QStringLiteral("2026-05-02T10:00:00.000")},
                         {"actor_id", 1}}));
         }},
        {"a bill cancelled",
         [&] {
             // The bill still has a receipt and return credit on it when it is cancelled, so the
             // count has to deal with money attached to a bill that no longer counts as owing.
             update(*db, QStringLiteral("bills"), map({{"bill_status", QStringLiteral("CANCELLED")}}),
                    QStringLiteral("id = ?"), {second});
         }},
        {"a bill moved to the other customer",
         [&] {
             // Changes the owner and nothing else. Both the customer who loses the bill and the
             // one who gains it have to be counted again.
             update(*db, QStringLiteral("bills"), map({{"customer_id", other}}), QStringLiteral("id = ?"), {first});
         }},
        {"a receipt deleted",
         [&] { execute(*db, QStringLiteral("DELETE FROM customer_payments WHERE id = ?"), {paid}); }},
        {"an opening balance",
         [&] {
             // Belongs to no bill, so it has to reach the customer's figure apart from the bills'
             // kept parts.
             update(*db, QStringLiteral("customers"), map({{"opening_balance", 250.0}}), QStringLiteral("id = ?"),
                    {customer});
         }},
    };
    for (const auto &[name, write] : writes) {
        SCOPED_TRACE(name);
        write();
        // Covers the kept part of each bill as well as the customers' totals. The loop below then
        // compares the totals with a separate count made directly.
        EXPECT_EQ(PartyBalanceCheck::differences(*db), QStringList());
        for (qint64 party : {customer, other}) {
            const CustomerBalanceFigures counted = CustomerBalanceCount::of(*db, {party}).value(party);
            // A customer may have no kept row, which is read as a balance of zero with no unpaid
            // bills.
            const Rows kept = db->rawQuery(
                QStringLiteral("SELECT balance_paise, unpaid_bills FROM customer_balances WHERE customer_id = ?"),
                {party});
            EXPECT_EQ(kept.isEmpty() ? 0 : kept.first().value(QStringLiteral("balance_paise")).toLongLong(),
                      counted.balancePaise);
            EXPECT_EQ(kept.isEmpty() ? 0 : kept.first().value(QStringLiteral("unpaid_bills")).toInt(),
                      counted.unpaidBills);
        }
    }
    // The figures moved: the comparison is not of empty accounts.
    EXPECT_NE(CustomerBalanceCount::of(*db, {other}).value(other).balancePaise, 0);
}

// A kept figure changed by hand is a difference; a customer written on a
// connection that keeps no figures is read from its rows until the program's
// next commit counts it again.
TEST_F(PartyBalanceLedgerTest, TheRecountNamesAlteredFiguresAndLeavesUncountedOnesToTheReaders)
{
    // A single bill of 1000.0 gives the kept balance a known start of 100000 paise.
    insert(*db, QStringLiteral("bills"),
           map({{"bill_number", QStringLiteral("GST-1")},
                {"bill_type", QStringLiteral("GST")},
                {"customer_id", customer},
                {"bill_date", QStringLiteral("2026-04-10")},
                {"grand_total", 1000.0}}));
    ASSERT_EQ(PartyBalanceCheck::differences(*db), QStringList());
    const QString named = QStringLiteral("customer %1").arg(customer);
    // Reads the stored figure itself and not through a store, because a store may count a waiting
    // customer from its rows.
    auto kept = [this] {
        return db
            ->scalar(QStringLiteral("SELECT balance_paise FROM customer_balances WHERE customer_id = ?"), {customer})
            .toLongLong();
    };

    // One paisa is the smallest possible error, and it has to be enough for the customer to be
    // named. It is taken back right after the check so that the next part starts from agreement.
    execute(*db, QStringLiteral("UPDATE customer_balances SET balance_paise = balance_paise + 1"));
    EXPECT_TRUE(names(PartyBalanceCheck::differences(*db), named));
    execute(*db, QStringLiteral("UPDATE customer_balances SET balance_paise = balance_paise - 1"));

    // A second connection to the same database. The triggers are stored in the database and run
    // there too, so the customer is noted as waiting, but the counting at commit is the work of
    // the program's own connection.
    auto other = openFile(db->path());
    other->transaction([this](Transaction &txn) {
        txn.execute(QStringLiteral("UPDATE bills SET grand_total = 900 WHERE customer_id = ?"), {customer});
    });
    EXPECT_EQ(PartyBalanceLedger::pendingCustomers(*db), QList<qint64>{customer});
    // The kept figure still stands at 1000.0 while the rows now say 900.0. This is not reported as
    // a difference, because the customer is known to be waiting and readers count it from its
    // rows.
    EXPECT_NE(kept(), CustomerBalanceCount::of(*db, {customer}).value(customer).balancePaise);
    EXPECT_EQ(PartyBalanceCheck::differences(*db), QStringList());
    // The next commit of the program's connection counts the customer again.
    execute(*db, QStringLiteral("UPDATE customers SET name = 'Ravi K' WHERE id = ?"), {customer});
    // The commit just made changed only a name, yet it emptied the waiting list. After it the kept
    // figure must be the 900.0 of the rows.
    EXPECT_TRUE(PartyBalanceLedger::pendingCustomers(*db).isEmpty());
    EXPECT_EQ(kept(), CustomerBalanceCount::of(*db, {customer}).value(customer).balancePaise);
    EXPECT_EQ(PartyBalanceCheck::differences(*db), QStringList());
}

// A file with more customers and sales bills than the recount reads at once:
// a kept figure altered on either side of where one read ends and the next
// begins, and at the very ends, is named, and nothing else is.
TEST_F(PartyBalanceLedgerTest, TheRecountReadsABigFileInStretchesAndMissesNoEdge)
{
    // Both sizes lie just past the edges tested below: 5010 customers go past 5000, and 20050
    // bills go past 10000 and 20000. If the recount's stretches change in size, these numbers and
    // the places below have to change with them, or the edges are no longer hit.
    constexpr int kCustomers = 5010;
    constexpr int kBills = 20050;
    db->transaction([](Transaction &txn) {
        // One fewer than the total, because the set-up has already added a customer. The recursive
        // query counts from 1 upwards and the mobile is padded from that number, so the first one
        // is 9000000001.
        txn.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                   "INSERT INTO customers (name, mobile) SELECT 'Customer ' || i, "
                                   "printf('9%09d', i) FROM n"),
                    {kCustomers - 1});
        // Spreads the bills over the customers by remainder: bill 1 goes to the second customer
        // and bill 5010 back to the first. This relies on customer ids without gaps. As 20050 = 4
        // * 5010 + 10, ten customers get five bills and the rest four.
        txn.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                   "INSERT INTO bills (bill_number, bill_type, customer_id, bill_date, grand_total) "
                                   "SELECT 'GST-' || i, 'GST', (SELECT MIN(id) FROM customers) + i % ?, "
                                   "'2026-04-10', 100.0 + i FROM n"),
                    {kBills, kCustomers});
    });
    // The big insert must itself be counted correctly, so that only the changes made by hand show
    // up later.
    ASSERT_EQ(PartyBalanceCheck::differences(*db), QStringList());

    // Turns places counted from zero in id order into real ids, so the test does not depend on
    // which id the first row has.
    const auto idsAt = [this](const QString &table, const QList<int> &places) {
        const Rows rows = db->rawQuery(QStringLiteral("SELECT id FROM %1 ORDER BY id").arg(table));
        QList<qint64> ids;
        for (int place : places)
            ids << rows.at(place).value(QStringLiteral("id")).toLongLong();
        return ids;
    };
    // The first and last customers, and the two on either side of the edge after 5000 rows.
    const QList<qint64> customers = idsAt(QStringLiteral("customers"), {0, 4999, 5000, kCustomers - 1});
    // The bills have two inner edges, after 10000 and after 20000 rows, and places on both sides
    // of each are altered.
    const QList<qint64> bills = idsAt(QStringLiteral("bills"), {0, 9999, 10000, 19999, 20000, kBills - 1});
    // The customers get a wrong bill count and the bills a wrong balance, so both kinds of kept
    // figure are tried.
    for (qint64 id : customers)
        execute(*db,
                QStringLiteral("UPDATE customer_balances SET unpaid_bills = unpaid_bills + 1 WHERE customer_id = ?"),
                {id});
    for (qint64 id : bills)
        execute(*db,
                QStringLiteral("UPDATE customer_bill_balances SET balance_paise = balance_paise + 1 WHERE "
                               "bill_id = ?"),
                {id});

    QStringList named;
    // Keeps the part of each line before the colon, which names the customer or bill, and drops
    // the figures.
    for (const QString &line : PartyBalanceCheck::differences(*db))
        named << line.section(QLatin1Char(':'), 0, 0);
    QStringList expected;
    for (qint64 id : customers)
        expected << QStringLiteral("customer %1").arg(id);
    for (qint64 id : bills)
        expected << QStringLiteral("sales bill %1").arg(id);
    // The whole lists are compared, so an extra line fails as much as a missing one. Customers
    // must come before bills, each in id order, and a wrong bill part must not name the bill's
    // customer as well.
    EXPECT_EQ(named, expected);
    // Counting afresh puts every figure right.
    db->transaction([](Transaction &txn) { PartyBalanceLedger::rebuild(txn); });
    EXPECT_EQ(PartyBalanceCheck::differences(*db), QStringList());
}

// A purchase bill's kept open-from month changed by hand, or lost, is a
// difference named by the bill; counting afresh puts it right.
TEST_F(PartyBalanceLedgerTest, TheRecountNamesAlteredBillDues)
{
    // The bill is dated February 2027 and paid in full in March, so it was open over one month's
    // end and is settled from April on.
    const qint64 bill = insert(*db, QStringLiteral("purchase_bills"),
                               map({{"purchase_number", QStringLiteral("PUR-D1")},
                                    {"purchase_date", QStringLiteral("2027-02-10")},
                                    {"supplier_id", supplier},
                                    {"grand_total", 4720.0}}));
    insert(*db, QStringLiteral("supplier_payments"),
           map({{"receipt_number", QStringLiteral("SPAY-D1")},
                {"supplier_id", supplier},
                {"purchase_bill_id", bill},
                {"payment_date", QStringLiteral("2027-03-11")},
                {"amount", 4720.0}}));
    // Paid in March: no month from April on shows it.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT open_from FROM supplier_bill_dues WHERE bill_id = ?"), {bill}),
              QVariant(QStringLiteral("2027-04-01")));
    ASSERT_EQ(PartyBalanceCheck::differences(*db), QStringList());
    const QString named = QStringLiteral("purchase bill %1").arg(bill);
    // A wrong month, no month and no row at all. NULL is what an unpaid bill carries, so the
    // second change makes this paid bill look open, and the third checks that a lost row is
    // noticed as well as a wrong one.
    for (const QString &tamper : {QStringLiteral("UPDATE supplier_bill_dues SET open_from = '2027-03-01'"),
                                  QStringLiteral("UPDATE supplier_bill_dues SET open_from = NULL"),
                                  QStringLiteral("DELETE FROM supplier_bill_dues")}) {
        SCOPED_TRACE(tamper.toStdString());
        execute(*db, tamper);
        EXPECT_TRUE(names(PartyBalanceCheck::differences(*db), named));
        // Puts the row right before the next change, so that each one is found on its own and not
        // because of the one before.
        db->transaction([](Transaction &txn) { PartyBalanceLedger::rebuild(txn); });
        EXPECT_EQ(PartyBalanceCheck::differences(*db), QStringList());
    }
}

// A file from before the bills' kept dues gets them on its first open.
TEST_F(PartyBalanceLedgerTest, AnOlderFileGetsItsBillDuesOnUpgrade)
{
    // The program has to let go of its database before the file is removed and one of an older
    // version is built in its place.
    DatabaseHelper::instance().closeDatabase();
    const QString path = DatabaseHelper::databaseFilePath();
    QFile::remove(path);
    buildVersionFile(path, 58);
    {
        // The inner block closes this connection before the program opens the same file for the
        // upgrade.
        auto old = openFile(path);
        old->transaction([](Transaction &txn) {
            const qint64 id =
                txn.insert(QStringLiteral("suppliers"), {{QStringLiteral("name"), QStringLiteral("Devi Agencies")}});
            txn.insert(QStringLiteral("purchase_bills"),
                       {{QStringLiteral("purchase_number"), QStringLiteral("PUR-1")},
                        {QStringLiteral("purchase_date"), QStringLiteral("2026-05-01")},
                        {QStringLiteral("supplier_id"), id},
                        {QStringLiteral("grand_total"), 640.0}});
            // The rows go in before the table is dropped, so the upgrade finds a purchase bill
            // without any kept due and has to work it out from the bill.
            txn.execute(QStringLiteral("DROP TABLE supplier_bill_dues"));
        });
    }
    Database &upgraded = DatabaseHelper::instance().database();
    // The fixture's pointer was taken before the database was closed, so it is moved to the one
    // now open for whatever uses it afterwards.
    db = &upgraded;
    EXPECT_EQ(upgraded.userVersion(), DatabaseHelper::kSchemaVersion);
    // The one purchase bill is unpaid, so its due must exist with no month set. A table made but
    // left empty would give 0 here.
    EXPECT_EQ(
        upgraded.scalar(QStringLiteral("SELECT COUNT(*) FROM supplier_bill_dues WHERE open_from IS NULL")).toLongLong(),
        1);
    EXPECT_EQ(PartyBalanceCheck::differences(upgraded), QStringList());
}

// A file from before the kept figures gets them filled on its first open.
TEST_F(PartyBalanceLedgerTest, AnOlderFileIsFilledOnUpgrade)
{
    // The same steps as for the bill dues, starting from an older version that has no table of
    // customer balances yet.
    DatabaseHelper::instance().closeDatabase();
    const QString path = DatabaseHelper::databaseFilePath();
    QFile::remove(path);
    buildVersionFile(path, 56);
    {
        auto old = openFile(path);
        old->transaction([](Transaction &txn) {
            // An opening balance and an unpaid bill, so the count below has an account that is not
            // at zero.
            const qint64 id = txn.insert(QStringLiteral("customers"), {{QStringLiteral("name"), QStringLiteral("Anu")},
                                                                       {QStringLiteral("mobile"), QStringLiteral("9")},
                                                                       {QStringLiteral("opening_balance"), 75.5}});
            txn.insert(QStringLiteral("bills"), {{QStringLiteral("bill_number"), QStringLiteral("GST-9")},
                                                 {QStringLiteral("bill_type"), QStringLiteral("GST")},
                                                 {QStringLiteral("customer_id"), id},
                                                 {QStringLiteral("bill_date"), QStringLiteral("2026-05-01")},
                                                 {QStringLiteral("grand_total"), 640.0}});
        });
        // Confirms that the old database really lacks the table, so any figures found later come
        // from the upgrade.
        ASSERT_FALSE(old->tableExists(QStringLiteral("customer_balances")));
    }
    Database &upgraded = DatabaseHelper::instance().database();
    db = &upgraded;
    // Counted from the money rows and not from the kept table, which makes it a separate measure
    // of what the upgrade should have filled in.
    const QHash<qint64, CustomerBalanceFigures> counted = CustomerBalanceCount::all(upgraded);
    qint64 owing = 0;
    // Customers at zero are left out on both sides, so it makes no difference whether a settled
    // customer has a kept row.
    for (const CustomerBalanceFigures &figures : counted)
        owing += figures.balancePaise != 0 ? 1 : 0;
    // Without an owing customer the next check would compare zero with zero and pass on an empty
    // table.
    ASSERT_GT(owing, 0);
    EXPECT_EQ(
        upgraded.scalar(QStringLiteral("SELECT COUNT(*) FROM customer_balances WHERE balance_paise <> 0")).toLongLong(),
        owing);
    EXPECT_EQ(PartyBalanceCheck::differences(upgraded), QStringList());
}

} // namespace
} // namespace erp::test
