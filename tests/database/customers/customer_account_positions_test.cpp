#include "database/customers/customer_account_rows_store.h"
#include "database/returns/return_store.h"
#include "database/sales/sales_store.h"
#include "models/customers/customer.h"
#include "models/customers/customer_account_summary.h"
#include "utils/money.h"

#include "database/schema/return_schema.h"
#include "support/customer_money_fixture.h"

using namespace erp;
using namespace erp::test;

namespace {

class CustomerAccountPositionsTest : public CustomerMoneyTest {
protected:
    void SetUp() override
    {
        CustomerMoneyTest::SetUp();
        db->transaction([](Transaction &txn) { ReturnSchema::ensure(txn); });
    }

    void allocateCredit(qint64 returnId, qint64 billId, qint64 customerId, qint64 paise)
    {
        insert(*db, QStringLiteral("return_credit_allocations"),
               map({{"request_key", QStringLiteral("a-%1-%2").arg(returnId).arg(billId)},
                    {"request_body", QStringLiteral("[]")},
                    {"return_id", returnId},
                    {"kind", QStringLiteral("sale")},
                    {"target_id", billId},
                    {"party_id", customerId},
                    {"branch", QStringLiteral("Head Office")},
                    {"amount_paise", paise},
                    {"allocation_date", QStringLiteral("2026-05-11")},
                    {"actor_id", 1}}));
    }

    // Each customer's summary as the customer list computes it: its bills
    // and receipts picked out of the whole lists by customer id as text.
    struct Plain {
        double closing;
        int dueBills;
        int oldest;
    };
    Plain plainPosition(const QVariantMap &customerRow, const Rows &bills, const Rows &payments, const QDateTime &today)
    {
        const QString id = Lenient::toText(customerRow.value(QStringLiteral("id")));
        QList<QVariantMap> own, paid;
        for (const Row &bill : bills) {
            if (Lenient::toText(bill.value(QStringLiteral("customer_id"))) == id)
                own.append(bill);
        }
        for (const Row &payment : payments) {
            if (Lenient::toText(payment.value(QStringLiteral("customer_id"))) == id)
                paid.append(payment);
        }
        const CustomerAccountSummary summary =
            CustomerAccountSummary::calculate(own, Customer::fromMap(customerRow), paid);
        return {summary.closingBalance(), summary.dueBillCount(), summary.oldestDueDays(today)};
    }
};

// Every customer's position over rows read by column is the summary over
// the maps, on customers whose rows are odd in every way the file allows.
TEST_F(CustomerAccountPositionsTest, EveryCustomerMatchesTheSummaryOverMaps)
{
    const QDateTime today(QDate(2026, 6, 1), QTime(12, 0));
    // The fixture's customer: a plain due bill, a paid one, a bill paid on
    // the bill alone, cancelled bills in two spellings with receipts, a
    // zero bill, a tiny receipt and an on-account one.
    const qint64 due = addBill(QStringLiteral("GST-1"), customer, 1000, 200);
    addReceipt(due, customer, 200);
    const qint64 paid = addBill(QStringLiteral("GST-2"), customer, 500, 0);
    addReceipt(paid, customer, 500);
    addBill(QStringLiteral("GST-3"), customer, 800, 800);
    const qint64 cancelled = addBill(QStringLiteral("GST-4"), customer, 300, 300, QStringLiteral(" cancelled "));
    addReceipt(cancelled, customer, 300);
    addBill(QStringLiteral("GST-5"), customer, 300, 0, QStringLiteral("\tCANCELLED\n"));
    addBill(QStringLiteral("GST-6"), customer, 0, 0);
    addReceipt(due, customer, 0.00005);
    addReceipt(QVariant(), customer, 150);

    // A payable customer with text amounts, an unreadable and a day-first
    // date, a receipt naming its bill by text, and one naming another
    // customer's bill.
    const qint64 payable = addCustomer(QStringLiteral("Payable"), QStringLiteral("9000000001"));
    execute(*db, QStringLiteral("UPDATE customers SET opening_balance = 2500, balance_type = ' payable ' WHERE id = ?"),
            {payable});
    const qint64 textual = addBill(QStringLiteral("GST-7"), payable, 600, 0);
    execute(*db,
            QStringLiteral("UPDATE bills SET grand_total = '600.5', advance_paid = '100', received_amount = 'abc', "
                           "bill_date = '05-04-2026' WHERE id = ?"),
            {textual});
    const qint64 undated = addBill(QStringLiteral("GST-8"), payable, 90, 0);
    execute(*db, QStringLiteral("UPDATE bills SET bill_date = 'soon' WHERE id = ?"), {undated});
    const qint64 byText = addReceipt(textual, payable, 50);
    execute(*db, QStringLiteral("UPDATE customer_payments SET bill_id = ?, amount = '49.75' WHERE id = ?"),
            {QString::number(textual), byText});
    addReceipt(due, payable, 75);
    addBill(QStringLiteral("GST-9"), payable, 40, 0, QStringLiteral("Active"));

    // A customer with posted returns: a refunded one, one whose value went
    // to the due, and credit from a return moved to another bill.
    const qint64 returning = addCustomer(QStringLiteral("Returns"), QStringLiteral("9000000002"));
    execute(*db, QStringLiteral("UPDATE customers SET opening_balance = 120.5 WHERE id = ?"), {returning});
    const qint64 refunded = addBill(QStringLiteral("GST-10"), returning, 2000, 2000);
    addReceipt(refunded, returning, 2000);
    const qint64 reduced = addBill(QStringLiteral("GST-11"), returning, 1500, 0);
    const qint64 credited = addBill(QStringLiteral("GST-12"), returning, 700, 100);
    const qint64 refundNote = postReturn(QStringLiteral("sale"), refunded, returning, 40000, 40000);
    postReturn(QStringLiteral("sale"), reduced, returning, 25000, 0);
    allocateCredit(refundNote, credited, returning, 30000);

    // A customer stored under a text id on its bill, one with no rows at
    // all, and rows of no known customer.
    const qint64 texted = addCustomer(QStringLiteral("Texted"), QStringLiteral("9000000003"));
    const qint64 textBill = addBill(QStringLiteral("GST-13"), texted, 450, 0);
    execute(*db, QStringLiteral("UPDATE bills SET customer_id = ? WHERE id = ?"), {QString::number(texted), textBill});
    addCustomer(QStringLiteral("Quiet"), QStringLiteral("9000000004"));
    addBill(QStringLiteral("GST-14"), 999999, 450, 0);
    addReceipt(QVariant(), 999999, 10);

    // A regular with more bills than a short list holds: receipts on the
    // earliest and the latest, a cancelled one among them, and a receipt
    // naming the first by text.
    const qint64 regular = addCustomer(QStringLiteral("Regular"), QStringLiteral("9000000005"));
    std::vector<qint64> regularBills;
    for (int n = 0; n < 45; ++n) {
        regularBills.push_back(addBill(QStringLiteral("GST-R%1").arg(n), regular, 100 + n, n % 3 == 0 ? 30 : 0,
                                       n == 20 ? QStringLiteral("Cancelled") : QStringLiteral("ACTIVE")));
        if (n % 4 == 0)
            addReceipt(regularBills.back(), regular, 25 + n);
    }
    addReceipt(regularBills.front(), regular, 5);
    addReceipt(regularBills.back(), regular, 144);
    const qint64 firstByText = addReceipt(regularBills.front(), regular, 7);
    execute(*db, QStringLiteral("UPDATE customer_payments SET bill_id = ? WHERE id = ?"),
            {QString::number(regularBills.front()), firstByText});

    const Rows customers = db->rawQuery(QStringLiteral("SELECT * FROM customers ORDER BY id DESC"));
    const Rows bills = SalesStore(*db).getBills();
    const Rows payments = db->rawQuery(QStringLiteral("SELECT * FROM customer_payments"));
    const CustomerAccountRowsStore::Read read = CustomerAccountRowsStore(*db).read();
    const std::vector<CustomerAccountPositions::Position> positions =
        CustomerAccountPositions::calculate(read.accounts, read.bills, read.payments, today);
    ASSERT_EQ(qsizetype(positions.size()), customers.size());
    for (qsizetype i = 0; i < customers.size(); ++i) {
        const Plain plain = plainPosition(customers[i], bills, payments, today);
        const CustomerAccountPositions::Position &fast = positions[std::size_t(i)];
        const QString name = customers[i].value(QStringLiteral("name")).toString();
        EXPECT_EQ(read.accounts[std::size_t(i)].id, customers[i].value(QStringLiteral("id")).toLongLong());
        EXPECT_DOUBLE_EQ(fast.closingBalance, plain.closing) << qPrintable(name);
        EXPECT_EQ(fast.dueBillCount, plain.dueBills) << qPrintable(name);
        EXPECT_EQ(fast.oldestDueDays, plain.oldest) << qPrintable(name);
    }

    // The figures themselves, worked by hand for two of them. Ravi: 1000 +
    // 500 + 800 sold; 200 + 500 + 150 received, and 800 shown on GST-3 with
    // no receipt; GST-1 due for 30 days.
    const auto positionOf = [&](qint64 id) {
        for (std::size_t i = 0; i < read.accounts.size(); ++i) {
            if (read.accounts[i].id == id)
                return positions[i];
        }
        return CustomerAccountPositions::Position{};
    };
    EXPECT_NEAR(positionOf(customer).closingBalance, 650, Money::kTolerance);
    EXPECT_EQ(positionOf(customer).dueBillCount, 1);
    EXPECT_EQ(positionOf(customer).oldestDueDays, 30);
    // Returns: 120.5 opening + 4200 sold - 650 returned - (2000 received -
    // 400 refunded + 100 shown on GST-12).
    EXPECT_NEAR(positionOf(returning).closingBalance, 120.5 + 4200 - 650 - 1700, Money::kTolerance);
    EXPECT_EQ(positionOf(returning).dueBillCount, 2);
    EXPECT_NEAR(positionOf(texted).closingBalance, 450, Money::kTolerance);
}

TEST(CustomerAccountPositionsKeyTest, IdsCompareAsText)
{
    using Key = CustomerAccountPositions::Key;
    EXPECT_EQ(Key::of(QVariant(qint64(12))), Key::of(QVariant(QStringLiteral("12"))));
    EXPECT_EQ(Key::of(QVariant(12.0)), Key::of(QVariant(qint64(12))));
    EXPECT_EQ(Key::of(QVariant()), Key::of(QVariant(QString(QStringLiteral("")))));
    for (const QString &other : {QStringLiteral(" 12"), QStringLiteral("+12"), QStringLiteral("012"),
                                 QStringLiteral("12.5"), QStringLiteral("x")}) {
        EXPECT_FALSE(Key::of(QVariant(other)) == Key::of(QVariant(qint64(12)))) << qPrintable(other);
        EXPECT_EQ(Key::of(QVariant(other)), Key::of(QVariant(other)));
    }
}

} // namespace
