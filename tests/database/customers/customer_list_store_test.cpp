#include "database/customers/customer_list_store.h"
#include "database/sales/sale_bill_return_projection.h"
#include "models/customers/customer_account_summary.h"
#include "models/customers/customer_dashboard_rules.h"
#include "models/customers/customer_due_rules.h"
#include "support/masters_fixture.h"
#include "utils/money.h"

#include <QSet>

using namespace erp;
using erp::test::MastersTest;

namespace {

const QDateTime kNow(QDate(2026, 9, 15), QTime(10, 30));

// The customer list's figures against the same figures worked out the long
// way: every bill and receipt of the file read and summarised one by one.
class CustomerListStoreTest : public MastersTest {
protected:
    qint64 customer(const QString &name, const QVariantMap &more = {})
    {
        QVariantMap row = more;
        row.insert(QStringLiteral("name"), name);
        if (!row.contains(QStringLiteral("mobile")))
            row.insert(QStringLiteral("mobile"), QStringLiteral("9%1").arg(++m_mobiles, 9, 10, QLatin1Char('0')));
        return erp::test::insert(db(), QStringLiteral("customers"), row);
    }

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
        qint64 total = 0;
        qint64 collection = 0;
        qint64 duePending = 0;
        QHash<qint64, qint64> collectionByCustomer;
        QHash<qint64, qint64> due;
    };
    Expected longWay(const QString &period)
    {
        const Rows bills = SaleBillReturnProjection::project(
            db(), db().rawQuery(QStringLiteral("SELECT * FROM bills ORDER BY id DESC")));
        QSet<QString> cancelled;
        Rows active;
        for (const Row &bill : bills) {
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
            if (billId.isNull() || !cancelled.contains(Lenient::toText(billId)))
                counted.append(payment);
        }
        Expected e;
        for (const Row &bill : active) {
            if (!CustomerDashboardRules::matches(period, bill.value(QStringLiteral("bill_date")), kNow))
                continue;
            e.total += Money::toPaise(Lenient::toDouble(bill.value(QStringLiteral("grand_total"))));
            e.duePending += Money::toPaise(CustomerDueRules::dueAmount(bill, counted));
        }
        for (const Row &payment : counted) {
            if (!CustomerDashboardRules::matches(period, payment.value(QStringLiteral("payment_date")), kNow))
                continue;
            const qint64 paise = Money::toPaise(Lenient::toDouble(payment.value(QStringLiteral("amount"))));
            e.collection += paise;
            bool ok = false;
            const qint64 id = Lenient::toText(payment.value(QStringLiteral("customer_id"))).toLongLong(&ok);
            if (ok)
                e.collectionByCustomer[id] += paise;
        }
        for (const Row &row : db().rawQuery(QStringLiteral("SELECT * FROM customers"))) {
            const Customer c = Customer::fromMap(row);
            const QString id = QString::number(*c.id);
            Rows own;
            Rows paid;
            for (const Row &bill : active) {
                if (Lenient::toText(bill.value(QStringLiteral("customer_id"))) == id)
                    own.append(bill);
            }
            for (const Row &payment : counted) {
                if (Lenient::toText(payment.value(QStringLiteral("customer_id"))) == id)
                    paid.append(payment);
            }
            const qint64 balance = Money::toPaise(CustomerAccountSummary::calculate(own, c, paid).closingBalance());
            if (balance > 1)
                e.due.insert(*c.id, balance);
        }
        return e;
    }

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
    receipt(QString::number(meena), settled, QStringLiteral("2026-01-21"), -40.0);
    // A due of exactly one paisa.
    const qint64 paisa = customer(QStringLiteral("Paisa"));
    bill(paisa, QStringLiteral("2025-12-31"), 100.0, 99.99);

    CustomerListStore store(db());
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
    EXPECT_EQ(month.totalPaise, (1000 + 400 + 1200 + 60) * 100);
    EXPECT_EQ(month.collectionPaise, (300 + 150 + 25) * 100);
    EXPECT_EQ(month.duePendingPaise, (700 + 400 + 1200 + 60) * 100);
    EXPECT_EQ(month.collectionByCustomer.value(advanceOnly), 15000);
    EXPECT_FALSE(month.collectionByCustomer.contains(kala));
    EXPECT_EQ(store.getPeriodFigures(QStringLiteral("Year"), kNow).collectionPaise, (300 + 150 + 25 - 40) * 100);
    EXPECT_EQ(due.value(ravi), (700 + 400 - 25) * 100);
    EXPECT_EQ(due.value(kala), (999 + 777 + 60 - 50) * 100);
    EXPECT_FALSE(due.contains(meena));
    EXPECT_FALSE(due.contains(paisa));
    EXPECT_FALSE(due.contains(advanceOnly));
}

TEST_F(CustomerListStoreTest, SearchTrimsIgnoresCaseAndLooksAtTheListedFieldsOnly)
{
    const qint64 ravi =
        customer(QStringLiteral("Ravi Kumar"), {{QStringLiteral("email"), QStringLiteral("ravi@sri.in")},
                                                {QStringLiteral("city"), QStringLiteral("Tiruppur")}});
    const qint64 older = customer(QStringLiteral("Anbu"), {{QStringLiteral("gst"), QStringLiteral("33ABCDE1234F1Z5")},
                                                           {QStringLiteral("whatsapp"), QStringLiteral("7000011111")},
                                                           {QStringLiteral("address"), QStringLiteral("Ravi Street")},
                                                           {QStringLiteral("notes"), QStringLiteral("tiruppur")}});
    const qint64 newest = customer(QStringLiteral("Kavi Ravichandran"));
    CustomerListStore store(db());
    EXPECT_EQ(store.searchCustomerIds(QString()), (QList<qint64>{newest, older, ravi}));
    EXPECT_EQ(store.searchCustomerIds(QStringLiteral(" rAVi ")), (QList<qint64>{newest, ravi}));
    EXPECT_EQ(store.searchCustomerIds(QStringLiteral("@SRI.")), (QList<qint64>{ravi}));
    EXPECT_EQ(store.searchCustomerIds(QStringLiteral("tirup")), (QList<qint64>{ravi}));
    EXPECT_EQ(store.searchCustomerIds(QStringLiteral("abcde")), (QList<qint64>{older}));
    EXPECT_EQ(store.searchCustomerIds(QStringLiteral("0001111")), (QList<qint64>{older}));
    // Wildcards of a LIKE are plain characters here.
    EXPECT_TRUE(store.searchCustomerIds(QStringLiteral("%")).isEmpty());
    EXPECT_EQ(store.countCustomers(), 3);

    const QList<Customer> page = store.getCustomersByIds({ravi, 999999, newest});
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page.at(0).name, QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(page.at(1).name, QStringLiteral("Kavi Ravichandran"));
}

TEST_F(CustomerListStoreTest, OldestDueDaysCountsWholeDaysOfTheOldestUnpaidBill)
{
    const qint64 ravi = customer(QStringLiteral("Ravi"));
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
    EXPECT_EQ(store.getOldestDueDays(ravi, kNow), 30);
}

} // namespace
