// The dashboard's aggregate reads against the business rules over every row:
// the same rows must give the same figures, whatever odd values they hold.
#include "database/customers/customer_store.h"
#include "database/dashboard/dashboard_figures_store.h"
#include "database/dashboard/dashboard_month_totals.h"
#include "database/dashboard/dashboard_rows_store.h"
#include "database/sales/sales_store.h"
#include "database/service/service_job_card_store.h"
#include "pages/dashboard/dashboard_fixture.h"
#include "support/test_writes.h"

#include "models/customers/customer.h"
#include "models/customers/customer_account_summary.h"
#include "models/customers/customer_due_total.h"
#include "models/dashboard/business_dashboard_snapshot.h"
#include "utils/money.h"

#include <QDate>

#include <algorithm>
#include <functional>

namespace erp::test {
namespace {

// Checks the dashboard's SQL figures against slower reference figures worked out by applying the
// business rules to whole rows. A test seeds customers, bills, receipts, job cards and products,
// may then change some of them, and asks both sides for the same branch and month or for the total
// customers owe. The reference side reads the tables again on each call, so it follows the changes
// made so far. Seeding has to come before any use of the stored ids, which are zero until then,
// and the comparison helpers are shared so that the tests hold the figures to the same standard.
class DashboardFiguresTest : public DashboardFixture {
protected:
    // What the rules give when handed every row, as the page used to read them.
    BusinessDashboardSnapshot ruleSnapshot(const QString &branch, const QDate &month)
    {
        // Nothing is cached here: the four tables are read afresh on each call, so a snapshot
        // taken after a write reflects that write. Branch and month are left to fromRows to apply,
        // which is why the reads carry no filter.
        return BusinessDashboardSnapshot::fromRows(SalesStore(helper().database()).getBills(), branch,
                                                   ServiceJobCardStore(helper().database()).getServiceJobCards(),
                                                   db->rawQuery(QStringLiteral("SELECT * FROM customer_payments")),
                                                   db->rawQuery(QStringLiteral("SELECT * FROM products")), month);
    }

    // Every customer's account summary over its own bills and receipts; the
    // balance, rounded to paise, counts when above 0.01.
    CustomerDueTotal ruleDue()
    {
        // Bills and payments are read once, before the loop, and then sorted out per customer in
        // memory, so every account is worked out from the same state of the tables.
        const Rows bills = SalesStore(helper().database()).getBills();
        const Rows payments = db->rawQuery(QStringLiteral("SELECT * FROM customer_payments"));
        CustomerDueTotal due;
        qint64 paise = 0;
        for (const Customer &customer : CustomerStore(helper().database()).getCustomers()) {
            // The id is dereferenced just below, so a customer without one has to be passed over
            // first.
            if (!customer.id)
                continue;
            const QString id = QString::number(*customer.id);
            Rows own;
            Rows receipts;
            for (const Row &bill : bills) {
                // Ids are compared as text, so the match doesn't depend on the type in which the
                // column value comes back.
                if (Lenient::toText(bill.value(QStringLiteral("customer_id"))) == id)
                    own.append(bill);
            }
            for (const Row &payment : payments) {
                if (Lenient::toText(payment.value(QStringLiteral("customer_id"))) == id)
                    receipts.append(payment);
            }
            // An account in advance has a negative closing balance. Raising it to zero makes it
            // fail the test below, so one customer's advance never lowers what the others owe:
            // balances of -500 and 160 give 160, not -340.
            const double balance =
                std::max(0.0, CustomerAccountSummary::calculate(own, customer, receipts).closingBalance());
            // Rounding comes before the comparison because a difference such as 100.01 - 100.00
            // isn't exactly 0.01 in a double. As whole paise it is 1, which is not above 1 and is
            // left out; 2 paise is the smallest balance that counts.
            const qint64 rounded = Money::toPaise(balance);
            if (rounded > 1) {
                paise += rounded;
                ++due.count;
            }
        }
        // The sum is kept in whole paise and turned back only once, so no floating point error
        // builds up from customer to customer.
        due.total = Money::fromPaise(paise);
        return due;
    }

    // Keeps the order of the rows, so comparing two results checks the ordering and the tie-breaks
    // as well as which rows were picked. It is static so that a lambda that captures nothing can
    // call it too.
    static QList<qint64> ids(const QList<QVariantMap> &rows)
    {
        QList<qint64> result;
        for (const QVariantMap &row : rows)
            result.append(row.value(QStringLiteral("id")).toLongLong());
        return result;
    }

    // The rule's money figures are plain sums of doubles, so they are rounded to paise here before
    // the comparison, while the SQL figures are taken as they come and must already be in whole
    // paise.
    static void expectSame(const BusinessDashboardSnapshot &sql, const BusinessDashboardSnapshot &rule)
    {
        EXPECT_DOUBLE_EQ(sql.monthSales, Money::roundPaise(rule.monthSales));
        EXPECT_DOUBLE_EQ(sql.monthCollections, Money::roundPaise(rule.monthCollections));
        // Both sizes are asserted before the loop because at(i) needs a valid index. A failed
        // ASSERT leaves only this helper; the calling test carries on with its next case.
        ASSERT_EQ(sql.salesTrend.size(), 12);
        ASSERT_EQ(rule.salesTrend.size(), 12);
        for (int i = 0; i < 12; ++i)
            EXPECT_DOUBLE_EQ(sql.salesTrend.at(i), Money::roundPaise(rule.salesTrend.at(i))) << "trend month " << i;
        EXPECT_EQ(sql.activeJobCards, rule.activeJobCards);
        EXPECT_EQ(sql.workInProcessJobs, rule.workInProcessJobs);
        EXPECT_EQ(sql.waitingJobs, rule.waitingJobs);
        EXPECT_EQ(sql.readyJobs, rule.readyJobs);
        EXPECT_EQ(sql.deliveryJobs, rule.deliveryJobs);
        EXPECT_EQ(sql.awaitingApprovalJobs, rule.awaitingApprovalJobs);
        EXPECT_EQ(sql.awaitingPartsJobs, rule.awaitingPartsJobs);
        EXPECT_EQ(sql.awaitingWarrantyJobs, rule.awaitingWarrantyJobs);
        // Comparing ids first makes a wrong choice or order of rows show up as a short list of
        // numbers, ahead of the comparison of full rows further down. Stock alerts and recent
        // payments are compared by id alone.
        EXPECT_EQ(ids(sql.priorityJobCards), ids(rule.priorityJobCards));
        EXPECT_EQ(ids(sql.stockAlerts), ids(rule.stockAlerts));
        EXPECT_EQ(ids(sql.recentBills), ids(rule.recentBills));
        EXPECT_EQ(ids(sql.recentPayments), ids(rule.recentPayments));
        // The rows themselves, not only their ids.
        EXPECT_EQ(sql.recentBills, rule.recentBills);
        EXPECT_EQ(sql.priorityJobCards, rule.priorityJobCards);
    }

    // The reference is worked out first and the store is asked second, with no write between them.
    // The optional has to be checked before it is dereferenced, and a failed check ends this
    // helper but not the test that called it.
    void expectDueMatchesRules()
    {
        const CustomerDueTotal rule = ruleDue();
        const std::optional<CustomerDueTotal> sql = DashboardFiguresStore(helper().database()).getCustomerDueTotal();
        ASSERT_TRUE(sql.has_value());
        EXPECT_EQ(sql->count, rule.count);
        EXPECT_DOUBLE_EQ(sql->total, rule.total);
    }

    // Rows with the values that trip text-based shortcuts: dates in every
    // form the lenient parser reads (and some it refuses), statuses in odd
    // case, amounts stored as text, ties in every ordering.
    void seedOddRows()
    {
        // The customers differ in opening balance: none given, 100, and 50 marked payable. A
        // payable opening balance counts against the amount due, so c3 starts below zero.
        c1 = customer(QStringLiteral("Arun"));
        c2 = customer(QStringLiteral("Priya"), 100.0);
        c3 = customer(QStringLiteral("Karthik"), 50.0, QStringLiteral("payable"));
        c4 = customer(QStringLiteral("Meena"));
        c5 = customer(QStringLiteral("Vijay"));

        b1 = bill(c1, QStringLiteral("2026-04-05"), 1000.50);
        b2 = bill(c1, QStringLiteral("2026-04-05T10:15:30.250"), 200.0, QStringLiteral("South"));
        // These two share customer and minute and differ only in amount, so the order of recent
        // bills rests on the tie-break.
        bill(c2, QStringLiteral("2026-04-30 23:59"), 300.0);
        bill(c2, QStringLiteral("2026-04-30 23:59"), 301.0);
        b4 = bill(c2, QStringLiteral("2026-04-10"), 999.0, QStringLiteral("North"), 0.0, QStringLiteral("CANCELLED"));
        // Counted by the overview (upper-cased only) but not by the account (trimmed too).
        bill(c2, QStringLiteral("2026-04-11"), 50.0, QStringLiteral("North"), 0.0, QStringLiteral(" cancelled "));
        b6 = bill(c3, QStringLiteral("20260412"), 500.0, QStringLiteral("South"), 100.0);
        bill(c3, QStringLiteral(" 2026-04-13"), 60.0);
        // This day doesn't exist, though the text starts with a well-formed year and month.
        // Cutting the month out of the text would count the bill in February.
        bill(c3, QStringLiteral("2026-02-30"), 70.0);
        bill(c1, QStringLiteral("2026-04-30T24:00"), 80.0);
        // The text says March, but this instant is already 1 April in zones two or more hours
        // ahead of UTC: at +05:30 it is 03:30. The next bill is 18:00 UTC on the same day, so it
        // stays in March under both readings.
        bill(c1, QStringLiteral("2026-03-31T22:00:00Z"), 90.0, QStringLiteral("South"));
        bill(c1, QStringLiteral("2026-03-31T23:30:00+05:30"), 91.0);
        // These two lie on either side of the edge of the trend for April 2026. Its twelve months
        // run from May 2025 to April 2026, so 1 May 2025 falls in the first entry and 30 April
        // 2025 falls outside.
        bill(c4, QStringLiteral("2025-05-01"), 70.0, QStringLiteral("South"), 70.0);
        bill(c4, QStringLiteral("2025-04-30"), 80.0, QStringLiteral("South"));
        // With no customer, this bill belongs to none of the accounts in ruleDue, yet it still has
        // a date and an amount for the sales figures.
        bill(QVariant(), QStringLiteral("2026-04-02"), 40.0);
        bill(c5, QStringLiteral("2026-04-03"), 5.0);
        // The row is created with a numeric total and then overwritten, which leaves text in an
        // amount column for both sides to read in the same way.
        const qint64 textTotal = bill(c5, QStringLiteral("2026-04-03"), 0.0);
        erp::test::execute(*db, QStringLiteral("UPDATE bills SET grand_total = 'abc' WHERE id = ?"), {textTotal});
        bill(c5, QStringLiteral("2026-13-01"), 33.0);
        bill(c5, QStringLiteral("2026-04-31"), 34.0);
        // The fractions .250417 and .25 differ as text and in microseconds, but are equal at the
        // millisecond precision QDateTime holds. A text sort and a sort on parsed times can
        // therefore order these two bills differently.
        bill(c5, QStringLiteral("2026-04-20T10:15:30.250417"), 35.0);
        bill(c5, QStringLiteral("2026-04-20T10:15:30.25"), 36.0);

        payment(c1, b1, QStringLiteral("2026-04-06"), 500.0);
        payment(c1, QVariant(), QStringLiteral("2026-04-07"), 100.0, QStringLiteral("South"));
        // The receipt names customer c2 but a bill of c1. ruleDue picks receipts by customer_id,
        // so it is handed to c2's account.
        payment(c2, b1, QStringLiteral("2026-04-08"), 50.0);
        payment(c1, b2, QStringLiteral("2026-04-30T24:00"), 25.0);
        payment(c2, b4, QStringLiteral("2026-04-09"), 20.0);
        // This is far less than one paisa and rounds to zero on its own, but it is still a receipt
        // row that can be listed.
        payment(c3, QVariant(), QStringLiteral("20260410"), 0.00005);
        // This receipt is larger than the bill it names, 2000 against 500, so the customer ends up
        // in advance.
        payment(c3, b6, QStringLiteral("2026-04-10"), 2000.0);
        payment(c4, QVariant(), QStringLiteral("2026-04-10"), -30.0, QStringLiteral("South"));
        // Two receipts on the same day test the tie-break among recent payments, as the paired
        // bills do for recent bills.
        payment(c5, QVariant(), QStringLiteral("2026-04-30"), 11.0);
        payment(c5, QVariant(), QStringLiteral("2026-04-30"), 12.0);
        payment(c5, QVariant(), QStringLiteral("2026-03-15"), 13.0);

        jobCard(QStringLiteral("Waiting for Parts"), QStringLiteral("2026-04-10"));
        // This card and the next share a date but not a status, so the order of priority cards
        // can't be settled by date alone. The card after them has an empty date, which needs a
        // fixed place in that order too.
        jobCard(QStringLiteral("Waiting for Parts"), QStringLiteral("2026-04-09"));
        jobCard(QStringLiteral("Ready"), QStringLiteral("2026-04-09"));
        jobCard(QStringLiteral("Waiting for Customer Approval"), QString());
        jobCard(QStringLiteral("Waiting for Warranty"), QStringLiteral("2026-05-01"));
        // The spaces around the status matter: an exact match and a trimmed match would put this
        // card in different groups.
        jobCard(QStringLiteral(" Waiting for Parts "), QStringLiteral("2026-04-08"));
        jobCard(QStringLiteral("Completed"), QStringLiteral("2026-04-01"));
        jobCard(QStringLiteral("Invoiced"), QStringLiteral("2026-04-01"));
        jobCard(QStringLiteral("Delivered"), QStringLiteral("2026-04-01"));
        jobCard(QStringLiteral("Delivery / Done"), QStringLiteral("2026-04-01"));
        jobCard(QStringLiteral("Cancelled"), QStringLiteral("2026-04-01"));
        jobCard(QStringLiteral("Checking"), QStringLiteral("2026-04-01"));
        jobCard(QStringLiteral("New / Received"), QStringLiteral("2026-04-01"));

        // The first three pairs put the first number below, level with and above the second: 2 and
        // 5, 5 and 5, 6 and 5. Later ones add two zeros, a negative number, and 1 against 1.9,
        // which would become a tie if the fraction were cut off.
        product(QStringLiteral("Camera"), 2, 5);
        product(QStringLiteral("DVR"), 5, 5);
        product(QStringLiteral("Cable"), 6, 5);
        product(QStringLiteral("Mouse"), 0, 0);
        product(QStringLiteral("Adapter"), 1, 1.9);
        product(QStringLiteral("Router"), -1, 2);
        product(QStringLiteral("Switch"), 2, 3);
        const qint64 textStock = product(QStringLiteral("Charger"), 0, 3);
        erp::test::execute(*db, QStringLiteral("UPDATE products SET stock = 'many' WHERE id = ?"), {textStock});
    }

    // Only the ids that later code refers to are kept. They are filled by seedOddRows, and since
    // GoogleTest builds a new fixture for each test, a test that doesn't seed sees zeros.
    qint64 c1 = 0, c2 = 0, c3 = 0, c4 = 0, c5 = 0;
    qint64 b1 = 0, b2 = 0, b4 = 0, b6 = 0;
};

TEST_F(DashboardFiguresTest, AggregateReadsGiveTheRulesFiguresForEveryBranchAndMonth)
{
    seedOddRows();
    struct Case {
        const char *branch;
        QDate month;
    };
    // The cases move the twelve-month window over the seeded rows. May 2026 takes in the times
    // written as 24:00 on 30 April, and March 2027 makes April 2026 the first entry of the trend.
    // Nowhere is a branch that none of the seeded rows name, so its figures come from an empty
    // selection.
    const Case cases[] = {
        {"All Branches", QDate(2026, 4, 1)}, {"North", QDate(2026, 4, 1)},        {"South", QDate(2026, 3, 1)},
        {"All Branches", QDate(2026, 5, 1)}, {"South", QDate(2025, 5, 1)},        {"Nowhere", QDate(2026, 4, 1)},
        {"All Branches", QDate(2026, 2, 1)}, {"All Branches", QDate(2027, 3, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.branch) + " " + c.month.toString(Qt::ISODate).toStdString());
        const QString branch = QLatin1String(c.branch);
        expectSame(
            DashboardFiguresStore(helper().database()).getDashboardSnapshot(branch, c.month.year(), c.month.month()),
            ruleSnapshot(branch, c.month));
    }
}

// The snapshot over tables read by column against the same rule over every
// row as maps, over the odd rows plus a bill, a receipt and a job card whose
// branch, date or status is empty, statuses in mixed case or beyond plain
// letters, and a branch and a status stored as numbers.
TEST_F(DashboardFiguresTest, TablesReadByColumnGiveTheFiguresOfTheRowMaps)
{
    seedOddRows();
    erp::test::execute(*db, QStringLiteral("UPDATE bills SET branch = '' WHERE id = ?"), {b2});
    erp::test::execute(*db, QStringLiteral("UPDATE bills SET bill_status = 'cAnCeLlEd' WHERE id = ?"), {b1});
    // The accented letter lies outside ASCII, so this status differs from CANCELLED in any case,
    // and a comparison that handles only plain letters still has to give the same answer as the
    // rule.
    erp::test::execute(*db, QStringLiteral("UPDATE bills SET bill_status = 'Cancell\u00e9d' WHERE id = ?"), {b6});
    erp::test::execute(*db, QStringLiteral("UPDATE bills SET branch = 7 WHERE id = (SELECT MAX(id) FROM bills)"));
    erp::test::execute(*db, QStringLiteral("UPDATE service_job_cards SET job_status = 3 "
                                           "WHERE id = (SELECT MIN(id) FROM service_job_cards)"));
    erp::test::execute(*db, QStringLiteral("UPDATE customer_payments SET branch = '', payment_date = '' "
                                           "WHERE id = (SELECT MAX(id) FROM customer_payments)"));
    erp::test::execute(*db, QStringLiteral("UPDATE service_job_cards SET job_status = '', delivery_date = '' "
                                           "WHERE id = (SELECT MAX(id) FROM service_job_cards)"));
    // The tables are read once, after all the updates above, and reused for every branch and month
    // below. No write happens after this point, so they stay in step with the reference side,
    // which reads its rows again each time.
    const DashboardRowsStore read(helper().database());
    const RowTable bills = read.bills();
    const RowTable jobCards = read.jobCards();
    const RowTable payments = read.payments();
    const RowTable products = read.products();
    // The id lists must match before the rows are walked, because that also proves that plain[i]
    // exists for every i.
    const auto sameShownRows = [](const QList<QVariantMap> &fast, const QList<QVariantMap> &plain) {
        ASSERT_EQ(ids(fast), ids(plain));
        for (qsizetype i = 0; i < fast.size(); ++i) {
            // The walk goes over the columns of the fast row. The plain row may carry further
            // columns from its full read, and those are not compared.
            for (auto it = fast[i].cbegin(); it != fast[i].cend(); ++it)
                EXPECT_EQ(it.value(), plain[i].value(it.key())) << qPrintable(it.key());
        }
    };
    for (const char *branch : {"All Branches", "North", "South", "Head Office", "Nowhere"}) {
        for (const QDate &month : {QDate(2026, 4, 1), QDate(2026, 3, 1), QDate(2025, 5, 1)}) {
            SCOPED_TRACE(std::string(branch) + " " + month.toString(Qt::ISODate).toStdString());
            const BusinessDashboardSnapshot plain = ruleSnapshot(QLatin1String(branch), month);
            const BusinessDashboardSnapshot fast = BusinessDashboardSnapshot::fromTables(
                bills, QLatin1String(branch), jobCards, payments, products, month);
            // Unlike expectSame, nothing is rounded here and equality is exact. Floating point
            // sums can depend on the order of addition, so a change in the order in which
            // fromTables adds up rows can fail these lines even when the figures agree to the
            // paisa.
            EXPECT_EQ(fast.monthSales, plain.monthSales);
            EXPECT_EQ(fast.monthCollections, plain.monthCollections);
            EXPECT_EQ(fast.salesTrend, plain.salesTrend);
            EXPECT_EQ(fast.activeJobCards, plain.activeJobCards);
            EXPECT_EQ(fast.workInProcessJobs, plain.workInProcessJobs);
            EXPECT_EQ(fast.waitingJobs, plain.waitingJobs);
            EXPECT_EQ(fast.readyJobs, plain.readyJobs);
            EXPECT_EQ(fast.deliveryJobs, plain.deliveryJobs);
            EXPECT_EQ(fast.awaitingApprovalJobs, plain.awaitingApprovalJobs);
            EXPECT_EQ(fast.awaitingPartsJobs, plain.awaitingPartsJobs);
            EXPECT_EQ(fast.awaitingWarrantyJobs, plain.awaitingWarrantyJobs);
            sameShownRows(fast.priorityJobCards, plain.priorityJobCards);
            sameShownRows(fast.stockAlerts, plain.stockAlerts);
            sameShownRows(fast.recentBills, plain.recentBills);
            sameShownRows(fast.recentPayments, plain.recentPayments);
        }
    }
}

// The month figures come from the totals the file keeps as bills and
// receipts are written: after every kind of change they equal the rules over
// every row, and the kept totals equal a count of the rows.
TEST_F(DashboardFiguresTest, KeptMonthTotalsFollowEveryWrite)
{
    seedOddRows();
    // At least one kept total must be non-zero before the writes start, so that the test does not
    // run over a table that was never filled.
    ASSERT_GT(db->scalar(QStringLiteral("SELECT COUNT(*) FROM dashboard_month_totals WHERE paise <> 0")).toLongLong(),
              0);
    // Builds a write to be run later. The statement and its arguments are captured by value, since
    // the parameters are gone once run returns; the row ids in them are read while the list is
    // built, which is why seeding comes first.
    const auto run = [this](const QString &sql, const QVariantList &args = {}) {
        return [this, sql, args] { erp::test::execute(*db, sql, args); };
    };
    // Set by the write that adds two bills with fractions and read by the one after it, which
    // deletes from this id upwards. Both lambdas hold it by reference, so those two entries must
    // stay in this order.
    qint64 odd = 0;
    // The writes add up: each starts from the state the previous one left. Bill b1, for example,
    // gets a new total, then a date in March, and then a date in another format, so reordering the
    // entries changes what they test.
    const std::pair<const char *, std::function<void()>> writes[] = {
        {"a total changed", run(QStringLiteral("UPDATE bills SET grand_total = 1234.56 WHERE id = ?"), {b1})},
        {"a bill cancelled", run(QStringLiteral("UPDATE bills SET bill_status = 'Cancelled' WHERE id = ?"), {b2})},
        {"a cancelled bill restored",
         run(QStringLiteral("UPDATE bills SET bill_status = 'ACTIVE' WHERE id = ?"), {b4})},
        {"a bill moved a month", run(QStringLiteral("UPDATE bills SET bill_date = '2026-03-02' WHERE id = ?"), {b1})},
        {"a date made irregular", run(QStringLiteral("UPDATE bills SET bill_date = '05-04-2026' WHERE id = ?"), {b1})},
        {"an irregular date made plain",
         run(QStringLiteral("UPDATE bills SET bill_date = '2026-04-12' WHERE id = ?"), {b6})},
        {"a bill moved a branch", run(QStringLiteral("UPDATE bills SET branch = 'South' WHERE id = ?"), {b4})},
        {"a bill with an empty branch", run(QStringLiteral("UPDATE bills SET branch = '' WHERE id = ?"), {b4})},
        {"a total as text", run(QStringLiteral("UPDATE bills SET grand_total = 'n/a' WHERE id = ?"), {b4})},
        {"a bill deleted", run(QStringLiteral("DELETE FROM bills WHERE id = ?"), {b2})},
        // Whole paise of each would lose the paisa their sum makes.
        {"fractions of a paisa",
         [&] {
             // 10.004 and 10.004 make 20.008, which rounds to 20.01, while rounding each first
             // gives 10.00 twice and 20.00. The two bills have different days in the same month,
             // so their sum meets in one total.
             odd = bill(c1, QStringLiteral("2026-04-15"), 10.004);
             bill(c1, QStringLiteral("2026-04-16"), 10.004);
         }},
        {"the fractions taken away",
         [&] { erp::test::execute(*db, QStringLiteral("DELETE FROM bills WHERE id >= ?"), {odd}); }},
        {"a receipt changed",
         run(QStringLiteral("UPDATE customer_payments SET amount = 75.25, branch = 'South' WHERE amount = 500.0"))},
        {"a receipt moved a month",
         run(QStringLiteral("UPDATE customer_payments SET payment_date = '2026-05-01' WHERE amount = 50.0"))},
        {"a receipt deleted", run(QStringLiteral("DELETE FROM customer_payments WHERE amount = 20.0"))},
    };
    for (const auto &[name, write] : writes) {
        write();
        for (const char *branch : {"All Branches", "North", "South"}) {
            // March and May are included because the writes move a bill to 2 March and a receipt
            // to 1 May. A move has to be taken off the old month as well as added to the new one.
            for (const QDate &month : {QDate(2026, 3, 1), QDate(2026, 4, 1), QDate(2026, 5, 1)}) {
                SCOPED_TRACE(std::string("after ") + name + ", " + branch + " " +
                             month.toString(Qt::ISODate).toStdString());
                expectSame(DashboardFiguresStore(helper().database())
                               .getDashboardSnapshot(QLatin1String(branch), month.year(), month.month()),
                           ruleSnapshot(QLatin1String(branch), month));
            }
        }
        // This check takes no branch or month, so once per write is enough. An empty list means
        // that the kept totals and the recount agree.
        EXPECT_EQ(DashboardMonthTotals::differences(*db), QStringList()) << "after " << name;
    }
}

TEST_F(DashboardFiguresTest, IrregularDatesLandInTheMonthTheParserReads)
{
    // The bills below name customer 1 directly, so this must be the first customer created in the
    // test.
    customer(QStringLiteral("Only"));
    bill(1, QStringLiteral("2026-04-30T24:00"), 80.0); // the first of May
    bill(1, QStringLiteral("2026-02-30"), 70.0);       // no such day: no month
    bill(1, QStringLiteral("20260412"), 60.0);         // compact April
    bill(1, QStringLiteral("2026-04-05"), 1000.5);
    const BusinessDashboardSnapshot april =
        DashboardFiguresStore(helper().database()).getDashboardSnapshot(QStringLiteral("All Branches"), 2026, 4);
    // 1000.50 from the plain date and 60 from the compact one make 1060.50. The 80 belongs to May
    // and the 70 to no month.
    EXPECT_DOUBLE_EQ(april.monthSales, 1060.5);
    // The trend ends with the month asked for, so index 11 is April, 10 is March and 9 is
    // February. Zero here shows that the 70 dated 30 February was not counted there.
    EXPECT_DOUBLE_EQ(april.salesTrend.at(9), 0.0); // February
    const BusinessDashboardSnapshot may =
        DashboardFiguresStore(helper().database()).getDashboardSnapshot(QStringLiteral("All Branches"), 2026, 5);
    EXPECT_DOUBLE_EQ(may.monthSales, 80.0);
}

TEST_F(DashboardFiguresTest, CustomerDueMatchesEachCustomersAccount)
{
    seedOddRows();
    expectDueMatchesRules();
}

TEST_F(DashboardFiguresTest, CustomerDueLeavesOutOnePaisaAndAdvances)
{
    // 100.01 billed with 100.00 already paid leaves exactly one paisa, the largest balance that
    // still does not count.
    const qint64 onePaisa = customer(QStringLiteral("One paisa"));
    bill(onePaisa, QStringLiteral("2026-04-01"), 100.01, QStringLiteral("North"), 100.0);
    // A receipt with no bill gives a balance of -500, which must neither be counted nor reduce the
    // total of the others.
    const qint64 advance = customer(QStringLiteral("Advance"));
    payment(advance, QVariant(), QStringLiteral("2026-04-01"), 500.0);
    // 10 opening plus 250 billed less 100 paid leaves 160.
    const qint64 owes = customer(QStringLiteral("Owes"), 10.0);
    bill(owes, QStringLiteral("2026-04-01"), 250.0, QStringLiteral("South"), 100.0);
    // The payable opening of 40 is taken off the bill of 100, which leaves 60. The type is in
    // capitals here and in small letters in seedOddRows, so both spellings are covered.
    const qint64 payable = customer(QStringLiteral("Payable"), 40.0, QStringLiteral("PAYABLE"));
    bill(payable, QStringLiteral("2026-04-01"), 100.0);

    const std::optional<CustomerDueTotal> due = DashboardFiguresStore(helper().database()).getCustomerDueTotal();
    ASSERT_TRUE(due.has_value());
    // The expected figures are worked out by hand, so they hold the store to fixed numbers. The
    // call at the end then holds ruleDue to the same rows, which guards against both sides being
    // wrong in the same way.
    EXPECT_EQ(due->count, 2);
    EXPECT_DOUBLE_EQ(due->total, 160.0 + 60.0);
    expectDueMatchesRules();
}

TEST_F(DashboardFiguresTest, CustomerDueFollowsEveryKindOfChange)
{
    seedOddRows();
    // The total is read once before any change, so the later reads also show that an earlier
    // answer is not simply given again.
    ASSERT_TRUE(DashboardFiguresStore(helper().database()).getCustomerDueTotal().has_value());

    // The changes run in this order and build on each other, and the lambdas read the ids by
    // reference when they run.
    const std::vector<std::pair<const char *, std::function<void()>>> changes = {
        {"receipt added", [&] { payment(c2, QVariant(), QStringLiteral("2026-04-12"), 75.0); }},
        {"bill cancelled",
         [&] {
             erp::test::update(*db, QStringLiteral("bills"),
                               {{QStringLiteral("bill_status"), QStringLiteral("CANCELLED")}}, QStringLiteral("id = ?"),
                               {b1});
         }},
        {"opening balance changed",
         [&] {
             erp::test::update(*db, QStringLiteral("customers"), {{QStringLiteral("opening_balance"), 900.0}},
                               QStringLiteral("id = ?"), {c4});
         }},
        {"bill moved to another customer",
         [&] {
             // Moving the bill changes two accounts at once: c3 loses its 500 and c5 gains it, so
             // both balances have to be brought up to date.
             erp::test::update(*db, QStringLiteral("bills"), {{QStringLiteral("customer_id"), c5}},
                               QStringLiteral("id = ?"), {b6});
         }},
        {"receipts deleted",
         [&] { erp::test::remove(*db, QStringLiteral("customer_payments"), QStringLiteral("customer_id = ?"), {c3}); }},
        {"customer deleted",
         [&] { erp::test::remove(*db, QStringLiteral("customers"), QStringLiteral("id = ?"), {c2}); }},
        {"new customer with a bill",
         [&] { bill(customer(QStringLiteral("Late")), QStringLiteral("2026-04-20"), 410.0); }},
        {"change rolled back",
         [&] {
             try {
                 // The exception leaves the callback after the update, so the transaction is
                 // abandoned and the opening balance of 5000 must not show in the total. Only
                 // runtime_error is caught, so an exception of another type still fails the test.
                 db->transaction([&](Transaction &txn) {
                     txn.update(QStringLiteral("customers"), {{QStringLiteral("opening_balance"), 5000.0}},
                                QStringLiteral("id = ?"), {c1});
                     throw std::runtime_error("abandoned");
                 });
             } catch (const std::runtime_error &) {
             }
         }},
    };
    for (const auto &[name, change] : changes) {
        // The checks sit in a shared helper, so without this trace a failure would not say which
        // change led to it.
        SCOPED_TRACE(name);
        change();
        expectDueMatchesRules();
    }
}

// The balances are kept in the file: a new connection answers the first
// read at once, with no count in steps, and a change made between two reads
// shows in the second.
TEST_F(DashboardFiguresTest, AFreshConnectionAnswersAtOnceAndTakesChangesMadeBetweenReads)
{
    seedOddRows();
    helper().closeDatabase();
    // Closing the database leaves the old pointer unusable. It has to be taken again before
    // ruleDue or a write goes through it.
    db = &helper().database();
    const std::optional<CustomerDueTotal> first = DashboardFiguresStore(helper().database()).getCustomerDueTotal(4);
    ASSERT_TRUE(first.has_value());
    const CustomerDueTotal before = ruleDue();
    EXPECT_EQ(first->count, before.count);
    EXPECT_DOUBLE_EQ(first->total, before.total);
    erp::test::update(*db, QStringLiteral("bills"), {{QStringLiteral("bill_status"), QStringLiteral("CANCELLED")}},
                      QStringLiteral("id = ?"), {b1});
    const std::optional<CustomerDueTotal> due = DashboardFiguresStore(helper().database()).getCustomerDueTotal(4);
    ASSERT_TRUE(due.has_value());
    const CustomerDueTotal rule = ruleDue();
    // Makes sure that cancelling b1 really moves the total. If it did not, an answer left over
    // from the first read would pass the checks below.
    EXPECT_NE(rule.total, before.total);
    EXPECT_EQ(due->count, rule.count);
    EXPECT_DOUBLE_EQ(due->total, rule.total);
}

TEST_F(DashboardFiguresTest, WritesOfAnotherConnectionAreCounted)
{
    seedOddRows();
    // This connection reads the total before the other one writes, so the check at the end shows
    // that its next answer takes in a change it did not make itself.
    ASSERT_TRUE(DashboardFiguresStore(helper().database()).getCustomerDueTotal().has_value());
    {
        // The second connection opens the same database file and is closed at the end of this
        // block, so its insert is finished before the totals are compared.
        std::unique_ptr<Database> other = Database::open(DatabaseHelper::databaseFilePath());
        erp::test::insert(*other, QStringLiteral("customer_payments"),
                          {{QStringLiteral("receipt_number"), QStringLiteral("REC-OTHER")},
                           {QStringLiteral("customer_id"), c2},
                           {QStringLiteral("payment_date"), QStringLiteral("2026-04-15")},
                           {QStringLiteral("amount"), 60.0}});
    }
    expectDueMatchesRules();
}

} // namespace
} // namespace erp::test
