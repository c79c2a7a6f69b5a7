/*
 * Checks the customer list's period totals, due balances, search and bill ages by running the
 * store over rows written straight into the tables. The store's answers are compared with slow
 * recomputations in the test: `longWay` for the period figures and dues, a lambda for the ages.
 * Both feed projected bills and receipts to the shared rule classes. Literal numbers follow each
 * comparison, so an error shared by both ways still shows. Bills go in before the receipts that
 * name them, since a receipt needs the id its bill got.
 */
#include "database/customers/customer_list_store.h"
#include "database/sales/sale_bill_return_projection.h"
#include "models/customers/customer_account_summary.h"
#include "models/customers/customer_dashboard_rules.h"
#include "models/customers/customer_due_rules.h"
#include "support/masters_fixture.h"
#include "support/return_note_rows.h"
#include "utils/money.h"

#include <QSet>

using namespace erp;
using erp::test::MastersTest;

namespace {

// A fixed clock keeps periods and ages the same on whatever day the tests run. The time of 10:30
// also matters: ages must count calendar days, so a bill of 14 September is one day old although
// its date and this moment are not an exact multiple of 24 hours apart.
const QDateTime kNow(QDate(2026, 9, 15), QTime(10, 30));

// The customer list's figures against the same figures worked out the long
// way: every bill and receipt of the file read and summarised one by one.
class CustomerListStoreTest : public MastersTest {
protected:
    // Fields in `more` are written as given, except that `name` replaces a name found there. A
    // customer without a mobile gets a running one, 9000000001 for the first, so no two generated
    // numbers in a test are alike.
    qint64 customer(const QString &name, const QVariantMap &more = {})
    {
        QVariantMap row = more;
        row.insert(QStringLiteral("name"), name);
        if (!row.contains(QStringLiteral("mobile")))
            row.insert(QStringLiteral("mobile"), QStringLiteral("9%1").arg(++m_mobiles, 9, 10, QLatin1Char('0')));
        return erp::test::insert(db(), QStringLiteral("customers"), row);
    }

    // The customer id and the date are variants so that a test can store a text id, a null or an
    // unreadable date. `received` goes into both `advance_paid` and `received_amount`, as money
    // recorded on the bill itself with no receipt row behind it.
    qint64 bill(const QVariant &customerId, const QVariant &date, double total, double received = 0.0,
                const QString &status = QStringLiteral("ACTIVE"))
    {
        return erp::test::insert(db(), QStringLiteral("bills"),
                                 {{QStringLiteral("bill_number"), QStringLiteral("B-%1").arg(++m_bills)},
                                  {QStringLiteral("bill_type"), QStringLiteral("GST")},
                                  {QStringLiteral("customer_id"), customerId},
                                  {QStringLiteral("customer_name"), QStringLiteral("x")},
                                  {QStringLiteral("bill_date"), date},
                                  {QStringLiteral("branch"), QStringLiteral("Head Office")},
                                  {QStringLiteral("grand_total"), total},
                                  {QStringLiteral("advance_paid"), received},
                                  {QStringLiteral("received_amount"), received},
                                  {QStringLiteral("bill_status"), status}});
    }

    // A null `billId` makes the receipt an advance that names no bill. The bill's own received
    // columns are left alone, so whatever the receipt settles must be worked out from the receipt
    // rows.
    void receipt(const QVariant &customerId, const QVariant &billId, const QVariant &date, double amount)
    {
        erp::test::insert(db(), QStringLiteral("customer_payments"),
                          {{QStringLiteral("receipt_number"), QStringLiteral("R-%1").arg(++m_receipts)},
                           {QStringLiteral("customer_id"), customerId},
                           {QStringLiteral("bill_id"), billId},
                           {QStringLiteral("payment_date"), date},
                           {QStringLiteral("branch"), QStringLiteral("Head Office")},
                           {QStringLiteral("amount"), amount},
                           {QStringLiteral("payment_mode"), QStringLiteral("Cash")}});
    }

    // The dashboard summary, bill by bill and receipt by receipt.
    struct Expected {
        // Amounts are whole paise, so sums compare exactly with no rounding noise from doubles.
        // The two hashes are keyed by customer id, and a customer without an entry has no figure.
        qint64 total = 0;
        qint64 collection = 0;
        qint64 duePending = 0;
        QHash<qint64, qint64> collectionByCustomer;
        QHash<qint64, qint64> due;
    };
    // Receipts and bills are filtered by the period separately, while `due` ignores the period and
    // is the same for each call. Bills pass through the return projection first, so returns are
    // taken into account before a due is calculated.
    Expected longWay(const QString &period)
    {
        const Rows bills = SaleBillReturnProjection::project(
            db(), db().rawQuery(QStringLiteral("SELECT * FROM bills ORDER BY id DESC")));
        // Holds ids as text, because a receipt's `bill_id` may be stored as a number or as text.
        // The set must be complete before the receipts are read, as they are dropped by looking in
        // it.
        QSet<QString> cancelled;
        Rows active;
        for (const Row &bill : bills) {
            // The status is trimmed and upper-cased first, so " cancelled " is cancelled too.
            if (Lenient::toText(bill.value(QStringLiteral("bill_status"))).trimmed().toUpper() ==
                QLatin1String("CANCELLED"))
                cancelled.insert(Lenient::toText(bill.value(QStringLiteral("id"))));
            else
                active.append(bill);
        }
        Rows counted;
        for (const Row &payment :
             db().rawQuery(QStringLiteral("SELECT * FROM customer_payments ORDER BY payment_date ASC, id ASC"))) {
            const QVariant billId = payment.value(QStringLiteral("bill_id"));
            // A receipt without a bill is kept as an advance. Only one that names a cancelled bill
            // falls out, and with it its share of both the collection and the customer's balance.
            if (billId.isNull() || !cancelled.contains(Lenient::toText(billId)))
                counted.append(payment);
        }
        Expected e;
        for (const Row &bill : active) {
            if (!CustomerDashboardRules::matches(period, bill.value(QStringLiteral("bill_date")), kNow))
                continue;
            e.total += Money::toPaise(Lenient::toDouble(bill.value(QStringLiteral("grand_total"))));
            // The due of a bill in the period is lowered by its receipts of whatever date, since
            // `counted` is not cut to the period. Each bill is turned into paise before adding, so
            // rounding happens per bill and not on the sum.
            e.duePending += Money::toPaise(CustomerDueRules::dueAmount(bill, counted));
        }
        for (const Row &payment : counted) {
            if (!CustomerDashboardRules::matches(period, payment.value(QStringLiteral("payment_date")), kNow))
                continue;
            const qint64 paise = Money::toPaise(Lenient::toDouble(payment.value(QStringLiteral("amount"))));
            e.collection += paise;
            bool ok = false;
            // A receipt whose customer id does not read as a number still counts in `collection`
            // above, but is credited to nobody. The split by customer can therefore add up to less
            // than the total.
            const qint64 id = Lenient::toText(payment.value(QStringLiteral("customer_id"))).toLongLong(&ok);
            if (ok)
                e.collectionByCustomer[id] += paise;
        }
        for (const Row &row : db().rawQuery(QStringLiteral("SELECT * FROM customers"))) {
            // The whole customer row is needed here, because the opening balance and its type
            // enter the closing balance along with the bills and receipts.
            const Customer c = Customer::fromMap(row);
            const QString id = QString::number(*c.id);
            Rows own;
            Rows paid;
            for (const Row &bill : active) {
                // Ids are compared as text, so a bill written with the customer's id as a string
                // still belongs to the customer.
                if (Lenient::toText(bill.value(QStringLiteral("customer_id"))) == id)
                    own.append(bill);
            }
            for (const Row &payment : counted) {
                if (Lenient::toText(payment.value(QStringLiteral("customer_id"))) == id)
                    paid.append(payment);
            }
            const qint64 balance = Money::toPaise(CustomerAccountSummary::calculate(own, c, paid).closingBalance());
            // A balance of one paisa or less, including a negative one, counts as nothing due. A
            // bill of 100.00 with 99.99 received leaves 1 and gets no entry, while 2 would.
            if (balance > 1)
                e.due.insert(*c.id, balance);
        }
        return e;
    }

    // Applies the threshold of `longWay` to the store's balances, so that both sides of the
    // comparison leave out settled, overpaid and one-paisa customers.
    static QHash<qint64, qint64> above(const QHash<qint64, qint64> &balances)
    {
        QHash<qint64, qint64> kept;
        for (auto it = balances.cbegin(); it != balances.cend(); ++it) {
            if (it.value() > 1)
                kept.insert(it.key(), it.value());
        }
        return kept;
    }

    int m_mobiles = 0;
    int m_bills = 0;
    int m_receipts = 0;
};

TEST_F(CustomerListStoreTest, FiguresOverOddRowsMatchTheBillByBillSummary)
{
    // Each customer carries one kind of oddity, so a wrong figure points to its cause: Ravi the
    // cancelled bill and a loose advance, Meena the opening balance and text ids, Kala the odd
    // dates, Arun money without a bill.
    const qint64 ravi = customer(QStringLiteral("Ravi Kumar"));
    const qint64 meena =
        customer(QStringLiteral("Meena"), {{QStringLiteral("opening_balance"), 5000.0},
                                           {QStringLiteral("balance_type"), QStringLiteral("PAYABLE")}});
    const qint64 kala = customer(QStringLiteral("Kala"));
    const qint64 advanceOnly = customer(QStringLiteral("Arun"));

    const qint64 paid = bill(ravi, QStringLiteral("2026-09-02"), 1000.0);
    receipt(ravi, paid, QStringLiteral("2026-09-03T11:00:00"), 300.0);
    // Cancelled, with a receipt: counts in no figure.
    const qint64 cancelled = bill(ravi, QStringLiteral("2026-09-05"), 500.0, 0.0, QStringLiteral(" cancelled "));
    receipt(ravi, cancelled, QStringLiteral("2026-09-05"), 200.0);
    // Later this month still counts for the month.
    bill(ravi, QStringLiteral("2026-09-28"), 400.0);
    // An empty and a non-ISO date count in no period, but still owe.
    bill(kala, QString(), 999.0);
    bill(kala, QStringLiteral("15/09/2026"), 777.0);
    receipt(kala, QVariant(), QStringLiteral("garbage"), 50.0);
    // Irregular texts that still read as dates: a blank before the day, and
    // 24:00 of the last of August, which is the first of September.
    bill(kala, QStringLiteral(" 2026-09-16"), 60.0);
    receipt(ravi, QVariant(), QStringLiteral("2026-08-31T24:00"), 25.0);
    // An advance counts in the collection of its period.
    receipt(advanceOnly, QVariant(), QStringLiteral("2026-09-10"), 150.0);
    // A PAYABLE opening above the dues leaves nothing due.
    bill(meena, QStringLiteral("2026-09-14"), 1200.0);
    // Received in full on the bill itself, plus a refund this year.
    const qint64 settled = bill(QString::number(meena), QStringLiteral("2026-01-20 09:15"), 640.0, 640.0);
    // The negative amount lowers the collection of the year by 40 but leaves the month untouched,
    // as it is dated in January. The customer id is passed as text here and on the bill above.
    receipt(QString::number(meena), settled, QStringLiteral("2026-01-21"), -40.0);
    // A due of exactly one paisa.
    const qint64 paisa = customer(QStringLiteral("Paisa"));
    bill(paisa, QStringLiteral("2025-12-31"), 100.0, 99.99);

    CustomerListStore store(db());
    // Dues take no period, so they are asked for once and then compared with what `longWay` finds
    // under each of the four periods.
    const QHash<qint64, qint64> due = above(store.getDueBalances().value());
    for (const QString &period :
         {QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month"), QStringLiteral("Year")}) {
        const Expected e = longWay(period);
        const CustomerListStore::PeriodFigures f = store.getPeriodFigures(period, kNow);
        EXPECT_EQ(f.totalPaise, e.total) << period.toStdString();
        EXPECT_EQ(f.collectionPaise, e.collection) << period.toStdString();
        EXPECT_EQ(f.duePendingPaise, e.duePending) << period.toStdString();
        EXPECT_EQ(f.collectionByCustomer, e.collectionByCustomer) << period.toStdString();
        EXPECT_EQ(due, e.due) << period.toStdString();
    }

    // And the figures themselves, so that both ways cannot be wrong alike.
    const CustomerListStore::PeriodFigures month = store.getPeriodFigures(QStringLiteral("Month"), kNow);
    // Ravi's 1000 and 400, Meena's 1200 and Kala's 60 add up to 2660 rupees, or 266000 paise.
    // Kala's 999 and 777 are missing because their dates do not read.
    EXPECT_EQ(month.totalPaise, (1000 + 400 + 1200 + 60) * 100);
    EXPECT_EQ(month.collectionPaise, (300 + 150 + 25) * 100);
    // Only the 300 received against the first bill lowers this sum. Ravi's loose advance of 25
    // names no bill, so it stays out here, though it does reduce his balance due below.
    EXPECT_EQ(month.duePendingPaise, (700 + 400 + 1200 + 60) * 100);
    EXPECT_EQ(month.collectionByCustomer.value(advanceOnly), 15000);
    // Kala's only receipt has an unreadable date, so she has no entry at all, not an entry of
    // zero. The same 50 rupees still lower her balance due to 1786 rupees.
    EXPECT_FALSE(month.collectionByCustomer.contains(kala));
    EXPECT_EQ(store.getPeriodFigures(QStringLiteral("Year"), kNow).collectionPaise, (300 + 150 + 25 - 40) * 100);
    EXPECT_EQ(due.value(ravi), (700 + 400 - 25) * 100);
    EXPECT_EQ(due.value(kala), (999 + 777 + 60 - 50) * 100);
    // `contains` is used because `value` would give 0 for a missing key and so could not tell an
    // absent entry from a zero one.
    EXPECT_FALSE(due.contains(meena));
    EXPECT_FALSE(due.contains(paisa));
    EXPECT_FALSE(due.contains(advanceOnly));
}

TEST_F(CustomerListStoreTest, SearchTrimsIgnoresCaseAndLooksAtTheListedFieldsOnly)
{
    const qint64 ravi =
        customer(QStringLiteral("Ravi Kumar"), {{QStringLiteral("email"), QStringLiteral("ravi@sri.in")},
                                                {QStringLiteral("city"), QStringLiteral("Tiruppur")}});
    // Anbu carries "Ravi" in the address and "tiruppur" in the notes as decoys. The searches for
    // those words below must not return this customer, which shows that the two fields are not
    // looked at.
    const qint64 older = customer(QStringLiteral("Anbu"), {{QStringLiteral("gst"), QStringLiteral("33ABCDE1234F1Z5")},
                                                           {QStringLiteral("whatsapp"), QStringLiteral("7000011111")},
                                                           {QStringLiteral("address"), QStringLiteral("Ravi Street")},
                                                           {QStringLiteral("notes"), QStringLiteral("tiruppur")}});
    const qint64 newest = customer(QStringLiteral("Kavi Ravichandran"));
    CustomerListStore store(db());
    // An empty search text lists everyone, newest first. The expected lists are in order, so a
    // change of sorting fails here as well as a wrong match.
    EXPECT_EQ(store.searchCustomerIds(QString()), (QList<qint64>{newest, older, ravi}));
    EXPECT_EQ(store.searchCustomerIds(QStringLiteral(" rAVi ")), (QList<qint64>{newest, ravi}));
    EXPECT_EQ(store.searchCustomerIds(QStringLiteral("@SRI.")), (QList<qint64>{ravi}));
    EXPECT_EQ(store.searchCustomerIds(QStringLiteral("tirup")), (QList<qint64>{ravi}));
    EXPECT_EQ(store.searchCustomerIds(QStringLiteral("abcde")), (QList<qint64>{older}));
    EXPECT_EQ(store.searchCustomerIds(QStringLiteral("0001111")), (QList<qint64>{older}));
    // Wildcards of a LIKE are plain characters here.
    EXPECT_TRUE(store.searchCustomerIds(QStringLiteral("%")).isEmpty());
    EXPECT_EQ(store.countCustomers(), 3);

    // The unknown id 999999 is dropped without leaving a gap or a blank customer, so a page can
    // come back shorter than the list of ids asked for. The size is asserted first because the
    // lines after it index into the page.
    const QList<Customer> page = store.getCustomersByIds({ravi, 999999, newest});
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page.at(0).name, QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(page.at(1).name, QStringLiteral("Kavi Ravichandran"));
}

TEST_F(CustomerListStoreTest, OldestDueDaysCountsWholeDaysOfTheOldestUnpaidBill)
{
    const qint64 ravi = customer(QStringLiteral("Ravi"));
    // One store is asked again after each insert, so an answer kept from an earlier call would
    // fail. With no bills the age is 0, the same as for an unpaid bill dated today.
    CustomerListStore store(db());
    EXPECT_EQ(store.getOldestDueDays(ravi, kNow), 0);
    bill(ravi, QStringLiteral("2026-09-15"), 100.0);
    EXPECT_EQ(store.getOldestDueDays(ravi, kNow), 0);
    bill(ravi, QStringLiteral("2026-09-14"), 100.0);
    EXPECT_EQ(store.getOldestDueDays(ravi, kNow), 1);
    // A paid bill, however old, has no age; a cancelled one neither.
    bill(ravi, QStringLiteral("2026-01-01"), 100.0, 100.0);
    bill(ravi, QStringLiteral("2026-02-01"), 100.0, 0.0, QStringLiteral("CANCELLED"));
    EXPECT_EQ(store.getOldestDueDays(ravi, kNow), 1);
    bill(ravi, QStringLiteral("2026-08-16"), 100.0);
    // From 16 August to 15 September are 15 + 15 = 30 days. This bill was added last but is the
    // oldest unpaid one, so the age goes by bill date and not by order of entry.
    EXPECT_EQ(store.getOldestDueDays(ravi, kNow), 30);
}

// The ages of a page of customers read at once against the account summary
// of each customer's every bill and receipt, over rows that trip the rule.
TEST_F(CustomerListStoreTest, OldestDueDaysOfAPageMatchTheAccountSummaryOverOddRows)
{
    // Cancelled bills are passed on here, unlike in `longWay`, so the summary itself has to skip
    // them. The customer holds only an id, which keeps opening balances out of the comparison.
    auto plainOldestDueDays = [this](qint64 id) {
        const Rows bills = SaleBillReturnProjection::project(
            db(), db().rawQuery(QStringLiteral("SELECT * FROM bills WHERE customer_id = ? ORDER BY id"), {id}));
        const Rows payments = db().rawQuery(
            QStringLiteral("SELECT * FROM customer_payments WHERE customer_id = ? ORDER BY payment_date ASC, id ASC"),
            {id});
        Customer customer;
        customer.id = id;
        return CustomerAccountSummary::calculate(bills, customer, payments).oldestDueDays(kNow);
    };

    const qint64 ravi = customer(QStringLiteral("Ravi"));
    const qint64 arun = customer(QStringLiteral("Arun"));
    const qint64 vasu = customer(QStringLiteral("Vasu"));
    const qint64 kala = customer(QStringLiteral("Kala"));
    const qint64 meena = customer(QStringLiteral("Meena"));
    const qint64 none = customer(QStringLiteral("No bills"));
    // Ravi: 300 still due on a bill of 10 August, 36 days. Older bills: paid
    // by receipts (one a refund), cancelled, and one of nothing.
    const qint64 part = bill(ravi, QStringLiteral("2026-08-10"), 500.0);
    receipt(ravi, part, QStringLiteral("2026-08-11"), 200.0);
    const qint64 paid = bill(ravi, QStringLiteral("2026-06-01"), 1000.0);
    receipt(ravi, paid, QStringLiteral("2026-06-05"), 1050.0);
    receipt(ravi, paid, QStringLiteral("2026-06-06"), -50.0);
    bill(ravi, QStringLiteral("2026-01-01"), 900.0, 0.0, QStringLiteral(" cancelled "));
    bill(ravi, QStringLiteral("2026-01-02"), 0.0);
    // Arun: returned in full, and settled by return credit; only the bill of
    // 10 September owes, 5 days.
    const qint64 returned = bill(arun, QStringLiteral("2026-05-01"), 10.0);
    erp::test::insertReturnNote(db(), QStringLiteral("ret-1"), 0,
                                {{QStringLiteral("source_id"), returned}, {QStringLiteral("party_id"), arun}});
    // 200 less 190 leaves 10 rupees due, which the allocation of 1000 paise below covers exactly.
    // The credit comes from a note on another customer's bill, so the bill is settled through
    // `target_id`, not through the note's source.
    const qint64 credited = bill(arun, QStringLiteral("2026-04-01"), 200.0, 190.0);
    const qint64 note = erp::test::insertReturnNote(
        db(), QStringLiteral("ret-2"), 1000, {{QStringLiteral("source_id"), paid}, {QStringLiteral("party_id"), ravi}});
    erp::test::insert(db(), QStringLiteral("return_credit_allocations"),
                      {{QStringLiteral("request_key"), QStringLiteral("alloc-1")},
                       {QStringLiteral("request_body"), QStringLiteral("{}")},
                       {QStringLiteral("return_id"), note},
                       {QStringLiteral("kind"), QStringLiteral("sale")},
                       {QStringLiteral("target_id"), credited},
                       {QStringLiteral("party_id"), arun},
                       {QStringLiteral("branch"), QStringLiteral("Head Office")},
                       {QStringLiteral("amount_paise"), 1000},
                       {QStringLiteral("allocation_date"), QStringLiteral("2026-04-02")},
                       {QStringLiteral("actor_id"), 1}});
    bill(arun, QStringLiteral("2026-09-10"), 50.0);
    // Vasu: a return still being posted lowers nothing: 2 March, 197 days.
    const qint64 posting = bill(vasu, QStringLiteral("2026-03-02"), 10.0);
    erp::test::insertReturnNote(db(), QStringLiteral("ret-3"), 0,
                                {{QStringLiteral("source_id"), posting},
                                 {QStringLiteral("party_id"), vasu},
                                 {QStringLiteral("state"), QStringLiteral("posting")}});
    // Kala: dates that do not read have no age; her receipt naming Ravi's
    // bill pays neither bill, nor do a noise receipt and one naming a bill by
    // a text that is not its id: 1 September owes, 14 days.
    bill(kala, QString(), 999.0);
    bill(kala, QStringLiteral("15/09/2026"), 777.0);
    const qint64 kalaOld = bill(kala, QStringLiteral("2026-09-01T10:00:00"), 100.0);
    // The 300 is exactly what Ravi's bill of 10 August still owes. Were a receipt matched by bill
    // id alone, without its customer, that bill would be settled and Ravi's 36 days would be lost.
    receipt(kala, part, QStringLiteral("2026-08-12"), 300.0);
    receipt(kala, kalaOld, QStringLiteral("2026-09-02"), 0.00005);
    // The text is the bill's id with an "x" before it, and the amount equals the whole bill. A
    // loose match would settle it and turn Kala's 14 days into 0.
    receipt(kala, QStringLiteral("x%1").arg(kalaOld), QStringLiteral("2026-09-02"), 100.0);
    // Meena: received on the bill itself, and small receipts that settle a
    // bill of 0.30 only as the summary adds them.
    bill(QString::number(meena), QStringLiteral("2026-02-01"), 640.0, 640.0);
    const qint64 small = bill(meena, QStringLiteral("2026-03-01"), 0.3);
    receipt(meena, small, QStringLiteral("2026-03-02"), 0.1);
    // In doubles 0.1 + 0.2 comes out slightly above 0.3, so the bill counts as settled. Adding or
    // rounding in another way could leave a trace of due and give Meena an age from 1 March.
    receipt(meena, small, QStringLiteral("2026-03-03"), 0.2);
    receipt(meena, QVariant(), QStringLiteral("2026-03-04"), 500.0);

    CustomerListStore store(db());
    const QList<qint64> page{ravi, arun, vasu, kala, meena, none, 999999};
    const QHash<qint64, int> ages = store.getOldestDueDays(page, kNow);
    // Each id asked for must have an entry, even a customer without bills or an unknown id.
    // Without this check a missing entry would pass below, because `value` returns 0 for an absent
    // key.
    ASSERT_EQ(ages.size(), page.size());
    for (const qint64 id : page) {
        EXPECT_EQ(ages.value(id), plainOldestDueDays(id)) << id;
        // The call for one customer and the call for a page must agree, so a change to the rule
        // has to reach both.
        EXPECT_EQ(store.getOldestDueDays(id, kNow), ages.value(id)) << id;
    }
    // And the ages themselves, so that both ways cannot be wrong alike.
    EXPECT_EQ(ages.value(ravi), 36);
    EXPECT_EQ(ages.value(arun), 5);
    EXPECT_EQ(ages.value(vasu), 197);
    EXPECT_EQ(ages.value(kala), 14);
    EXPECT_EQ(ages.value(meena), 0);
    EXPECT_EQ(ages.value(none), 0);
    EXPECT_EQ(ages.value(999999), 0);
}

} // namespace
