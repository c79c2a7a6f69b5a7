/*
 * Checks which amounts a sale accepts and which it refuses. The first test plants a single bad
 * value in an otherwise good line or bill, and expects a sentence naming the field, with row
 * counts and stock unchanged. The second posts good amounts and checks payment status, balance and
 * the number of receipts. Both loop over a table of cases on one product, and in the second the
 * sales and receipts pile up from case to case.
 */
#include "support/sales_fixture.h"

#include <cmath>
#include <limits>

namespace erp::test {
namespace {

class SaleAmountRefusalTest : public SalesDatabaseTest {
protected:
    // One sum over the five tables is enough for a before-and-after comparison: a row left behind
    // in one of them raises it. It does not say which table grew.
    qint64 written()
    {
        return count("bills") + count("bill_items") + count("customer_payments") + count("stock_history") +
               count("customers");
    }
};

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN needs cases of its own because each ordered comparison with it is false, so a check such as
// "less than zero" does not catch it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(SaleAmountRefusalTest, NonFiniteOrNegativePaymentsAreRefusedWithNothingWritten)
{
    const qint64 productId = addProduct(QStringLiteral("Camera"), 10);
    // onLine picks the map that receives the bad value: the item line or the bill. Amounts given
    // as text must be judged like numbers, so "inf" and "-1" are refused too. Negative infinity
    // expects the "valid amount" sentence, not the "negative" one.
    const struct {
        const char *name;
        const char *key;
        QVariant value;
        bool onLine;
        QString message;
    } cases[] = {
        {"infinite advance", "advance_paid", kInf, false,
         QStringLiteral("Advance paid must be a valid amount. Correct it and save again.")},
        {"NaN advance", "advance_paid", kNaN, false,
         QStringLiteral("Advance paid must be a valid amount. Correct it and save again.")},
        {"advance as text inf", "advance_paid", QStringLiteral("inf"), false,
         QStringLiteral("Advance paid must be a valid amount. Correct it and save again.")},
        {"negative advance", "advance_paid", -50.0, false,
         QStringLiteral("Advance paid cannot be negative. Correct it and save again.")},
        {"NaN received", "received_amount", kNaN, false,
         QStringLiteral("Received amount must be a valid amount. Correct it and save again.")},
        {"negative received", "received_amount", QStringLiteral("-1"), false,
         QStringLiteral("Received amount cannot be negative. Correct it and save again.")},
        {"infinite grand total", "grand_total", -kInf, false,
         QStringLiteral("Grand total must be a valid amount. Correct it and save again.")},
        {"NaN subtotal", "subtotal", kNaN, false,
         QStringLiteral("Subtotal must be a valid amount. Correct it and save again.")},
        {"infinite rate", "rate", kInf, true,
         QStringLiteral("Item rate must be a valid amount. Correct it and save again.")},
        {"NaN line total", "total", kNaN, true,
         QStringLiteral("Item total must be a valid amount. Correct it and save again.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both maps are rebuilt for each case, so a bad value cannot carry over into the next one.
        // The insert below replaces the key where the helper has already set it.
        QVariantMap line = productLine(productId, QStringLiteral("Camera"), 1, 100.0);
        QVariantMap values = billValues(QStringLiteral("BILL"), 100.0);
        (c.onLine ? line : values).insert(QString::fromLatin1(c.key), c.value);
        const qint64 before = written();
        EXPECT_EQ(failureOf([&] { sell({line}, values); }), c.message);
        EXPECT_EQ(written(), before);
        // Stock is a value inside the product's row, so written() would not notice a change to it.
        EXPECT_EQ(stockOf(productId), 10);
    }
}

TEST_F(SaleAmountRefusalTest, RealPaymentsStillPost)
{
    const qint64 productId = addProduct(QStringLiteral("Camera"), 10);
    // The total is 100 in each case. An advance of 40 leaves 100 - 40 = 60, and 150 leaves 0, not
    // -50. Each case sells one camera out of a stock of 10, so the five cases cannot run short;
    // more than ten would.
    const struct {
        const char *name;
        QVariant advance;
        QVariant received;
        QString status;
        double balance;
        qint64 receipts;
    } cases[] = {
        {"nothing paid", QVariant(), QVariant(), QStringLiteral("DUE"), 0.0, 0},
        {"zero advance", 0.0, QVariant(), QStringLiteral("DUE"), 0.0, 0},
        {"part paid", 40.0, QVariant(), QStringLiteral("PARTIAL"), 60.0, 1},
        {"paid above the total", 150.0, QVariant(), QStringLiteral("PAID"), 0.0, 1},
        {"received as text", QVariant(), QStringLiteral("100"), QStringLiteral("PAID"), 0.0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 receiptsBefore = count("customer_payments");
        const CustomerDocumentResult result = sell({productLine(productId, QStringLiteral("Camera"), 1, 100.0)},
                                                   billValues(QStringLiteral("BILL"), 100.0, c.advance, c.received));
        const Row bill = rowOf("bills", result.document.value(QStringLiteral("id")).toLongLong());
        EXPECT_EQ(bill.value(QStringLiteral("payment_status")).toString(), c.status);
        // The balance is compared only where a receipt is expected. In the unpaid cases the 0.0 in
        // the table is a filler and says nothing about the stored balance.
        if (c.receipts > 0) {
            EXPECT_NEAR(bill.value(QStringLiteral("balance_amount")).toDouble(), c.balance, 0.001);
        }
        // Receipts of earlier cases stay in the table, so the difference is checked and not the
        // count itself.
        EXPECT_EQ(count("customer_payments") - receiptsBefore, c.receipts);
    }
}

} // namespace
} // namespace erp::test
