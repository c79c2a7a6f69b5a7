/*
 * Checks how tax-inclusive prices become line records, bill totals and a payment status. The two
 * helpers build a product and a labour line. A test either asks a line for its record, passing
 * whether the bill carries GST, or hands product lines, labour lines, a bill type and the received
 * text to BillFigures and reads the totals back. The received amount goes in as text, so reading
 * that text is part of what is tested. The tests share no state and can run in any order.
 */
#include "models/sales/bill_figures.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

// The name, unit and stock are fixed; a test varies only what affects the figures. The sale price
// set here is separate from the rate passed to BillItem, so callers give the same number twice.
Product product(qint64 id, double salePrice, double gst, const QString &hsn = QStringLiteral("8525"))
{
    Product p;
    p.id = id;
    p.name = QStringLiteral("Camera %1").arg(id);
    p.unit = QStringLiteral("pcs");
    p.hsnCode = hsn;
    p.salePrice = salePrice;
    p.gstPercentage = gst;
    p.stock = 10;
    return p;
}

// Labour has no product behind it, so the description, HSN code and rate sit on the item itself.
// gstEntered is set together with the percentage.
LabourItem labour(double quantity, double rate, double gst)
{
    LabourItem item;
    item.description = QStringLiteral("Fitting");
    item.quantity = quantity;
    item.rate = rate;
    item.hsnCode = QStringLiteral("9987");
    item.gstPercentage = gst;
    item.gstEntered = true;
    return item;
}

// Two units at 118 cost 236 on both bill types. With GST the price is split: 236 / 1.18 = 200
// taxable and 36 tax, half CGST and half SGST. Without GST the whole 236 is taxable, the line's
// rate is recorded as 0 although the product has 18, and the customer still pays 236.
TEST(BillFiguresTest, ProductLineOnBothBillTypes)
{
    struct Case {
        const char *name;
        QString billType;
        // One cgst figure serves for the SGST check too, because the two halves must be equal;
        // lineCgst does the same for the line record.
        double subtotal, cgst, gstTotal, grand;
        double lineTaxable, lineGst, lineCgst;
    };
    const QList<Case> cases{
        {"gst", BillFigures::kGst, 200, 18, 36, 236, 200, 18, 18},
        {"plain", BillFigures::kNonGst, 236, 0, 0, 236, 236, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BillItem item(product(1, 118, 18), 2, 118);
        const BillFigures figures({item}, {}, c.billType, QStringLiteral("0"));
        EXPECT_DOUBLE_EQ(figures.subtotal(), c.subtotal);
        EXPECT_DOUBLE_EQ(figures.cgst(), c.cgst);
        EXPECT_DOUBLE_EQ(figures.sgst(), c.cgst);
        EXPECT_DOUBLE_EQ(figures.gstTotal(), c.gstTotal);
        EXPECT_DOUBLE_EQ(figures.grandTotal(), c.grand);
        const QVariantMap record = item.record(figures.isGstBill());
        EXPECT_DOUBLE_EQ(record.value(QStringLiteral("taxable_amount")).toDouble(), c.lineTaxable);
        EXPECT_DOUBLE_EQ(record.value(QStringLiteral("gst_percentage")).toDouble(), c.lineGst);
        EXPECT_DOUBLE_EQ(record.value(QStringLiteral("cgst")).toDouble(), c.lineCgst);
        EXPECT_DOUBLE_EQ(record.value(QStringLiteral("sgst")).toDouble(), c.lineCgst);
        EXPECT_DOUBLE_EQ(record.value(QStringLiteral("total")).toDouble(), 236);
        // The product was built with the unit "pcs", yet the record is expected to say "NOS", so
        // the product's own unit does not reach the bill line.
        EXPECT_EQ(record.value(QStringLiteral("unit")).toString(), QStringLiteral("NOS"));
        EXPECT_EQ(record.value(QStringLiteral("item_type")).toString(), QStringLiteral("Product"));
        EXPECT_EQ(record.value(QStringLiteral("product_id")).toLongLong(), 1);
    }
}

// 500 / 1.18 is about 423.7288. Rounding the line to 423.73 would add an error that grows when
// lines are summed, so the record has to keep the full double.
TEST(BillFiguresTest, AmountsStayUnrounded)
{
    const BillItem item(product(2, 500, 18), 1, 500);
    const QVariantMap record = item.record(true);
    EXPECT_DOUBLE_EQ(record.value(QStringLiteral("taxable_amount")).toDouble(), 500 / 1.18);
    EXPECT_NE(record.value(QStringLiteral("taxable_amount")).toDouble(), 423.73);
}

// At 0 % the divisor is 1, so 3 x 100 stays 300 and no tax appears, even though the line is
// recorded as a GST line.
TEST(BillFiguresTest, ZeroRateKeepsGrossAsTaxable)
{
    const BillItem item(product(3, 100, 0), 3, 100);
    const QVariantMap record = item.record(true);
    EXPECT_DOUBLE_EQ(record.value(QStringLiteral("taxable_amount")).toDouble(), 300);
    EXPECT_DOUBLE_EQ(record.value(QStringLiteral("cgst")).toDouble(), 0);
}

// 1.5 x 200 = 300, so the fraction must survive both in the total and in the stored quantity. A
// labour record has no unit key at all, while its product_id reads as null. Recorded without GST,
// the same line gets rate 0 and the full 300 as taxable amount.
TEST(BillFiguresTest, LabourLineWithFractionalQuantity)
{
    const LabourItem item = labour(1.5, 200, 18);
    const QVariantMap record = item.record(true);
    EXPECT_DOUBLE_EQ(record.value(QStringLiteral("total")).toDouble(), 300);
    EXPECT_DOUBLE_EQ(record.value(QStringLiteral("quantity")).toDouble(), 1.5);
    EXPECT_EQ(record.value(QStringLiteral("item_type")).toString(), QStringLiteral("Service"));
    EXPECT_FALSE(record.contains(QStringLiteral("unit")));
    EXPECT_TRUE(record.value(QStringLiteral("product_id")).isNull());
    EXPECT_DOUBLE_EQ(item.record(false).value(QStringLiteral("gst_percentage")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(item.record(false).value(QStringLiteral("taxable_amount")).toDouble(), 300);
}

// The product says 12 %, the line says 5 %. With the line's rate 105 / 1.05 = 100 and the tax is
// 5, or 2.5 for each half; with the product's rate the taxable amount would be 93.75. The bill
// total is checked as well, so that record and totals cannot use different rates.
TEST(BillFiguresTest, OverrideRateBeatsProductRateEverywhere)
{
    BillItem item(product(4, 105, 12), 1, 105);
    item.gstPercentage = 5;
    item.hsnCode = QStringLiteral("1234");
    const QVariantMap record = item.record(true);
    EXPECT_DOUBLE_EQ(record.value(QStringLiteral("gst_percentage")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(record.value(QStringLiteral("taxable_amount")).toDouble(), 100);
    EXPECT_DOUBLE_EQ(record.value(QStringLiteral("cgst")).toDouble(), 2.5);
    EXPECT_EQ(record.value(QStringLiteral("hsn_code")).toString(), QStringLiteral("1234"));
    const BillFigures figures({item}, {}, BillFigures::kGst, QString());
    EXPECT_DOUBLE_EQ(figures.gstTotal(), 5);
}

// Text that is no number and negative amounts both count as 0 received. Blanks around a number are
// ignored: " 36 " leaves 536 - 36 = 500 to pay. With 536.01 the status is still PAID and the
// balance stops at 0 instead of going to -0.01; only receivedExceedsTotal tells the caller that
// too much was entered.
TEST(BillFiguresTest, ReceivedAndPaymentStatus)
{
    struct Case {
        const char *name;
        QString received;
        double amount;
        QString status;
        double balance;
        bool refused;
    };
    // Grand total 236 + 300 = 536.
    const QList<Case> cases{
        {"text", QStringLiteral("abc"), 0, QStringLiteral("DUE"), 536, false},
        {"negative", QStringLiteral("-50"), 0, QStringLiteral("DUE"), 536, false},
        {"zero", QStringLiteral("0"), 0, QStringLiteral("DUE"), 536, false},
        {"part", QStringLiteral(" 36 "), 36, QStringLiteral("PARTIAL"), 500, false},
        {"whole", QStringLiteral("536"), 536, QStringLiteral("PAID"), 0, false},
        {"paisa over", QStringLiteral("536.01"), 536.01, QStringLiteral("PAID"), 0, true},
    };
    const BillItem item(product(1, 118, 18), 2, 118);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BillFigures figures({item}, {labour(1.5, 200, 18)}, BillFigures::kGst, c.received);
        EXPECT_DOUBLE_EQ(figures.received(), c.amount);
        EXPECT_EQ(figures.paymentStatus(), c.status);
        EXPECT_DOUBLE_EQ(figures.balance(), c.balance);
        EXPECT_EQ(figures.receivedExceedsTotal(), c.refused);
        // 31 March is the last day of the financial year, so the bill still belongs to 2025-26.
        // The 250 ms show that the stored date keeps its milliseconds.
        const QVariantMap bill =
            figures.record(QStringLiteral("Head Office"), QDateTime(QDate(2026, 3, 31), QTime(10, 15, 30, 250)),
                           QStringLiteral("UPI"));
        EXPECT_EQ(bill.value(QStringLiteral("bill_date")).toString(), QStringLiteral("2026-03-31T10:15:30.250"));
        EXPECT_EQ(bill.value(QStringLiteral("financial_year")).toString(), QStringLiteral("2025-26"));
        EXPECT_EQ(bill.value(QStringLiteral("payment_status")).toString(), c.status);
        // A payment date is stored only when money was received; otherwise the field stays null.
        EXPECT_EQ(bill.value(QStringLiteral("payment_date")).isNull(), c.amount <= 0);
        EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("received_amount")).toDouble(), c.amount);
        EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("advance_paid")).toDouble(), c.amount);
    }
}

// The customer types the amount as shown, 99.99, which need not equal the computed double. An
// exact comparison could refuse the payment or leave it PARTIAL, so a tiny difference has to be
// tolerated, but a whole paisa more, 100.00, is still refused.
TEST(BillFiguresTest, TotalFromUnevenTaxAcceptsTheShownAmount)
{
    // 3 x 33.33 at 18 %: the total is 99.99 with floating-point noise.
    const BillItem item(product(5, 33.33, 18), 3, 33.33);
    const BillFigures figures({item}, {}, BillFigures::kGst, QStringLiteral("99.99"));
    EXPECT_FALSE(figures.receivedExceedsTotal());
    EXPECT_EQ(figures.paymentStatus(), QStringLiteral("PAID"));
    EXPECT_TRUE(BillFigures({item}, {}, BillFigures::kGst, QStringLiteral("100.00")).receivedExceedsTotal());
}

} // namespace
} // namespace erp
