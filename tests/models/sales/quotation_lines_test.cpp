/*
 * Pins down how QuotationLines turns products, typed labour entries, a GST type and a discount
 * into totals, per-line maps and refusal sentences. Prices include GST, so tax is taken out of an
 * amount and not added on top. A parameterised test runs the totals through a table, while the
 * plain tests cover labour input, repeated products, typed edits and stored item maps. Tests share
 * no state: each builds its own QuotationLines, feeds it, then reads back lines, maps or figures.
 */
#include "models/products/product.h"
#include "models/sales/quotation_lines.h"

#include <gtest/gtest.h>

#include <cmath>

namespace erp {
namespace {

Product quotedProduct(qint64 id, const QString &name, double salePrice, double gst)
{
    Product made;
    made.id = id;
    made.name = name;
    made.salePrice = salePrice;
    made.gstPercentage = gst;
    made.hsnCode = QStringLiteral("8525");
    made.unit = QStringLiteral("NOS");
    return made;
}

// Two-decimal text hides the small binary error a division can leave: 236 / 1.18 need not be
// exactly 200 as a double, yet it prints as 200.00 and matches the table.
QString paise(double rupees)
{
    return QString::number(rupees, 'f', 2);
}

// Expected amounts are text in the form paise() produces, so 36 has to be written 36.00. There is
// no SGST column because the CGST one is compared with both halves.
struct TotalsCase {
    const char *name;
    const char *gstType;
    const char *discountText;
    double loadedDiscount;
    const char *subtotal;
    const char *taxable;
    const char *gst;
    const char *grand;
    const char *cgst;
    const char *igst;
};

class QuotationTotalsTest : public ::testing::TestWithParam<TotalsCase> {};

// Two units of 118.00 at 18 %, GST included.
TEST_P(QuotationTotalsTest, FiguresFollowTheGstTypeAndDiscount)
{
    const TotalsCase &c = GetParam();
    QuotationLines lines;
    lines.setGstType(QString::fromUtf8(c.gstType));
    lines.addProduct(quotedProduct(7, QStringLiteral("Dome Camera"), 118, 18), 2);
    // The outcome depends on both discount calls: with 50 loaded, an empty text still takes 50
    // off, while the text 0 brings the grand total back to 236.
    lines.setLoadedDiscount(c.loadedDiscount);
    lines.setDiscountText(QString::fromUtf8(c.discountText));

    EXPECT_EQ(paise(lines.grossSubtotal()), QString::fromUtf8(c.subtotal));
    EXPECT_EQ(paise(lines.taxableAmount()), QString::fromUtf8(c.taxable));
    EXPECT_EQ(paise(lines.gstTotal()), QString::fromUtf8(c.gst));
    EXPECT_EQ(paise(lines.grandTotal()), QString::fromUtf8(c.grand));
    const QVariantMap values = lines.figureValues();
    EXPECT_EQ(paise(values.value(QStringLiteral("cgst")).toDouble()), QString::fromUtf8(c.cgst));
    EXPECT_EQ(paise(values.value(QStringLiteral("sgst")).toDouble()), QString::fromUtf8(c.cgst));
    EXPECT_EQ(paise(values.value(QStringLiteral("igst")).toDouble()), QString::fromUtf8(c.igst));
    EXPECT_EQ(paise(values.value(QStringLiteral("grand_total")).toDouble()), QString::fromUtf8(c.grand));
    // The line map keeps the product's own rate whatever the type.
    ASSERT_EQ(lines.itemMaps().size(), 1);
    EXPECT_EQ(lines.itemMaps().first().value(QStringLiteral("gst_percentage")).toDouble(), 18.0);
    // The line total ignores the discount: with 50 off, the grand total is 186 but the line still
    // shows 2 x 118 = 236.
    EXPECT_EQ(paise(lines.itemMaps().first().value(QStringLiteral("total")).toDouble()), QStringLiteral("236.00"));
}

// Without a discount, 2 x 118 = 236 splits into 236 / 1.18 = 200 taxable and 36 GST. A discount of
// 50 lowers the taxable amount to 150 and leaves GST at 36, so the grand total is 150 + 36 = 186.
// A discount of 500 stops the taxable amount and the grand total at 0 instead of going negative,
// again with GST at 36. The GST type is matched with its case, so the lower-case text is still
// taxed and split into two heads.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotationTotalsTest,
    ::testing::Values(
        TotalsCase{"SplitGst", "CGST + SGST", "", 0, "236.00", "200.00", "36.00", "236.00", "18.00", "0.00"},
        TotalsCase{"DiscountLowersTaxableNotGst", "CGST + SGST", "50", 0, "236.00", "150.00", "36.00", "186.00",
                   "18.00", "0.00"},
        TotalsCase{"Igst", "IGST", "", 0, "236.00", "200.00", "36.00", "236.00", "0.00", "36.00"},
        TotalsCase{"WithoutTax", "WITHOUT TAX", "", 0, "236.00", "236.00", "0.00", "236.00", "0.00", "0.00"},
        TotalsCase{"LowerCaseIsStillGst", "without tax", "", 0, "236.00", "200.00", "36.00", "236.00", "18.00", "0.00"},
        TotalsCase{"DiscountAboveSubtotal", "CGST + SGST", "500", 0, "236.00", "0.00", "36.00", "0.00", "18.00",
                   "0.00"},
        TotalsCase{"EmptiedFieldKeepsLoadedDiscount", "CGST + SGST", "", 50, "236.00", "150.00", "36.00", "186.00",
                   "18.00", "0.00"},
        TotalsCase{"ZeroRemovesLoadedDiscount", "CGST + SGST", "0", 50, "236.00", "200.00", "36.00", "236.00", "18.00",
                   "0.00"},
        TotalsCase{"NegativeDiscountCountsAsNone", "CGST + SGST", "-40", 0, "236.00", "200.00", "36.00", "236.00",
                   "18.00", "0.00"}),
    [](const ::testing::TestParamInfo<TotalsCase> &param) { return std::string(param.param.name); });

// The untaxed type treats the rate differently in two places: the line map keeps the product's 18
// % beside zero tax, while the figures report a rate of 0.
TEST(QuotationLinesTest, WithoutTaxItemMapKeepsAmountAsTaxableAndTheRate)
{
    QuotationLines lines;
    lines.setGstType(QuotationLines::kWithoutTax);
    lines.addProduct(quotedProduct(7, QStringLiteral("Dome Camera"), 118, 18), 2);
    const QVariantMap item = lines.itemMaps().first();
    EXPECT_EQ(paise(item.value(QStringLiteral("taxable_amount")).toDouble()), QStringLiteral("236.00"));
    EXPECT_EQ(item.value(QStringLiteral("gst_percentage")).toDouble(), 18.0);
    EXPECT_EQ(item.value(QStringLiteral("cgst")).toDouble() + item.value(QStringLiteral("igst")).toDouble(), 0.0);
    EXPECT_EQ(lines.figureValues().value(QStringLiteral("gst_percentage")).toDouble(), 0.0);
}

// Unreadable text such as abc is not reported here, just numbers below zero. One object runs
// through both loops, so the error has to clear once -40 is replaced by an empty text.
TEST(QuotationLinesTest, NegativeDiscountIsRefusedWithItsSentence)
{
    QuotationLines lines;
    for (const char *text : {"-0.5", "-40"}) {
        lines.setDiscountText(QString::fromUtf8(text));
        EXPECT_EQ(lines.discountError(), QuotationLines::kNegativeDiscount) << text;
    }
    for (const char *text : {"", "0", "12.5", "abc"}) {
        lines.setDiscountText(QString::fromUtf8(text));
        EXPECT_EQ(lines.discountError(), std::nullopt) << text;
    }
}

// Quantity has to be a whole number above zero and the rate a number of zero or more, otherwise
// the entry is incomplete. An empty GST is accepted and stored as 0, but 101, -1 and x are
// refused. A refused entry adds no line.
TEST(QuotationLinesTest, LabourEntryChecksQuantityRateAndGst)
{
    struct Case {
        const char *quantity;
        const char *rate;
        const char *gst;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"0", "100", "", QuotationLines::kLabourIncomplete},
        {"2.5", "100", "", QuotationLines::kLabourIncomplete},
        {"1", "-5", "", QuotationLines::kLabourIncomplete},
        {"1", "", "", QuotationLines::kLabourIncomplete},
        {"1", "100", "101", QuotationLines::kLabourGstRange},
        {"1", "100", "x", QuotationLines::kLabourGstRange},
        {"1", "100", "-1", QuotationLines::kLabourGstRange},
        {"3", "100", "", std::nullopt},
        {"1", "0", "18", std::nullopt},
    };
    for (const Case &c : cases) {
        QuotationLines lines;
        const auto error =
            lines.addLabour({QStringLiteral("Installation"), QString::fromUtf8(c.quantity), QString::fromUtf8(c.rate),
                             QStringLiteral("9987"), QString::fromUtf8(c.gst)});
        EXPECT_EQ(error, c.error) << c.quantity << " " << c.rate << " " << c.gst;
        EXPECT_EQ(lines.lines().size(), c.error ? 0 : 1);
    }
    QuotationLines lines;
    EXPECT_EQ(lines.addLabour({QStringLiteral("  "), QStringLiteral("1"), QStringLiteral("100"), {}, {}}),
              QuotationLines::kLabourIncomplete);
    ASSERT_EQ(lines.addLabour({QStringLiteral(" Cabling "), QStringLiteral("3"), QStringLiteral("100"),
                               QStringLiteral("9987"), QString()}),
              std::nullopt);
    const QuotationLine &added = lines.lines().first();
    EXPECT_EQ(added.productName, QStringLiteral("Cabling"));
    EXPECT_EQ(added.itemType, QuotationLine::kLabour);
    EXPECT_EQ(added.unit, QStringLiteral("NOS"));
    EXPECT_EQ(added.quantity, 3);
    EXPECT_EQ(added.gstPercentage, 0.0);
    EXPECT_FALSE(added.productId.has_value());
}

// addProduct returns the index of the product's line, so the second add answers 0 again: it raises
// the quantity from 1 to 2 and keeps the typed 99.5 instead of going back to 118. A quantity of 0
// yields no index.
TEST(QuotationLinesTest, TheSameProductTwiceMergesAndKeepsTheEditedRate)
{
    QuotationLines lines;
    const Product camera = quotedProduct(7, QStringLiteral("Dome Camera"), 118, 18);
    ASSERT_EQ(lines.addProduct(camera), 0);
    ASSERT_TRUE(lines.setRateText(0, QStringLiteral("99.5")));
    // A labour line of the same name stays apart.
    ASSERT_EQ(lines.addLabour({QStringLiteral("Dome Camera"), QStringLiteral("1"), QStringLiteral("10"), {}, {}}),
              std::nullopt);
    EXPECT_EQ(lines.addProduct(camera), 0);
    ASSERT_EQ(lines.lines().size(), 2);
    EXPECT_EQ(lines.lines().first().quantity, 2);
    EXPECT_EQ(lines.lines().first().rate, 99.5);
    EXPECT_EQ(lines.addProduct(camera, 0), std::nullopt);
}

// A refused text returns false and leaves the stored number alone, so emptying a field cannot wipe
// the line. Outer spaces are accepted.
TEST(QuotationLinesTest, TypedQuantityAndRateKeepTheLastValidValue)
{
    QuotationLines lines;
    lines.addProduct(quotedProduct(7, QStringLiteral("Dome Camera"), 118, 18), 4);
    for (const char *text : {"", "0", "-2", "1.5", "x"})
        EXPECT_FALSE(lines.setQuantityText(0, QString::fromUtf8(text))) << text;
    EXPECT_EQ(lines.lines().first().quantity, 4);
    EXPECT_TRUE(lines.setQuantityText(0, QStringLiteral(" 6 ")));
    EXPECT_EQ(lines.lines().first().quantity, 6);
    for (const char *text : {"", "-1", "abc"})
        EXPECT_FALSE(lines.setRateText(0, QString::fromUtf8(text))) << text;
    EXPECT_EQ(lines.lines().first().rate, 118.0);
}

TEST(QuotationLinesTest, StoredItemMapsBecomeLinesWithDefaults)
{
    const QuotationLine bare = QuotationLine::fromItemMap({});
    EXPECT_FALSE(bare.productId.has_value());
    EXPECT_EQ(bare.unit, QStringLiteral("NOS"));
    EXPECT_EQ(bare.quantity, 1);
    EXPECT_EQ(bare.itemType, QuotationLine::kProduct);
    // The id arrives as a double, as JSON numbers do in Qt, and must still become the integer 12.
    // The quantity 2.7 is cut to 2, not rounded to 3, which gives the subtotal 2 x 50 = 100 below.
    const QuotationLine stored = QuotationLine::fromItemMap({{QStringLiteral("product_id"), 12.0},
                                                             {QStringLiteral("product_name"), QStringLiteral("கேமரா")},
                                                             {QStringLiteral("quantity"), 2.7},
                                                             {QStringLiteral("rate"), 50},
                                                             {QStringLiteral("unit"), QStringLiteral("mtr")},
                                                             {QStringLiteral("item_type"), QStringLiteral("Kit")}});
    EXPECT_EQ(stored.productId, 12);
    EXPECT_EQ(stored.quantity, 2);
    EXPECT_EQ(stored.itemType, QStringLiteral("Kit"));
    EXPECT_EQ(stored.productName, QStringLiteral("கேமரா"));
    // A line of another type still counts in every total.
    QuotationLines lines;
    lines.setLines({stored});
    EXPECT_EQ(lines.grossSubtotal(), 100.0);
}

} // namespace
} // namespace erp
