/*
 * Checks a purchase row's amounts, sale price and saved form, and the bill totals added up from
 * such rows. A row keeps quantity, prices and GST as typed text, and its amounts are read from
 * those texts when asked for. Rows come from typing, from a selected product or from a saved item,
 * and go out again as maps for saving. Sale price and markup do not follow each other by
 * themselves: the matching recalculate method has to be called after one of them changes. Most
 * amounts are compared as text with two decimals, so tiny floating-point differences do not
 * matter.
 */
#include "models/purchases/purchase_line.h"
#include "models/purchases/purchase_totals.h"
#include "support/rule_rows.h"
#include "utils/money_text.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::row;
using test::txt;

// GST defaults to 0, so unless a test passes a rate the total equals the taxable amount.
PurchaseLine typed(const QString &name, const QString &quantity, const QString &rate, const QString &gst = txt("0"))
{
    PurchaseLine line;
    line.name = name;
    line.quantityText = quantity;
    line.rateText = rate;
    line.gstText = gst;
    return line;
}

QString fixed(double amount)
{
    return MoneyText::fixed2(amount);
}

// Unit and category differ from the NOS and General that a row without a product gets, so a value
// that was not copied from the product shows up.
Product camera()
{
    Product product;
    product.id = 7;
    product.name = txt("Dome Camera");
    product.unit = txt("BOX");
    product.category = txt("CCTV");
    product.sku = txt("DC-1");
    product.barcode = txt("8901");
    product.hsnCode = txt("8525");
    product.purchasePrice = 900;
    product.salePrice = 1200;
    product.gstPercentage = 18;
    product.minimumStock = 3;
    return product;
}

TEST(PurchaseLineTest, LineAmountsAsTable)
{
    struct Case {
        const char *quantity;
        const char *rate;
        const char *gst;
        const char *taxable;
        const char *gstAmount;
        const char *half;
        const char *total;
    };
    // The price includes GST: 118 at 18 % splits into 118 / 1.18 = 100.00 taxable and 18.00 tax,
    // half of it CGST and half SGST. The row of 2 x 59 reaches the same 118. A quantity of 2.5
    // counts as 0 and is not cut to 2, so the whole row comes to nothing.
    const Case cases[] = {
        {"1", "118", "18", "100.00", "18.00", "9.00", "118.00"},
        {"3", "100", "0", "300.00", "0.00", "0.00", "300.00"},
        {"1", "", "0", "0.00", "0.00", "0.00", "0.00"},               // a new blank row
        {"2.5", "100", "18", "0.00", "0.00", "0.00", "0.00"},         // not a whole quantity
        {"ab", "100", "0", "0.00", "0.00", "0.00", "0.00"},           // letters
        {"2", "abc", "0", "0.00", "0.00", "0.00", "0.00"},            // price of letters counts 0
        {" 2 ", " 59 ", " 18 ", "100.00", "18.00", "9.00", "118.00"}, // texts are trimmed
        {"+2", "50", "x", "100.00", "0.00", "0.00", "100.00"},        // unreadable GST counts 0
    };
    for (const Case &c : cases) {
        const PurchaseLine line =
            typed(txt("Cable"), QString::fromUtf8(c.quantity), QString::fromUtf8(c.rate), QString::fromUtf8(c.gst));
        SCOPED_TRACE(std::string(c.quantity) + " x " + c.rate + " @ " + c.gst);
        EXPECT_EQ(fixed(line.taxableAmount()), QString::fromUtf8(c.taxable));
        EXPECT_EQ(fixed(line.gstAmount()), QString::fromUtf8(c.gstAmount));
        EXPECT_EQ(fixed(line.cgst()), QString::fromUtf8(c.half));
        EXPECT_EQ(fixed(line.sgst()), QString::fromUtf8(c.half));
        EXPECT_EQ(fixed(line.total()), QString::fromUtf8(c.total));
    }
    EXPECT_EQ(typed(txt("Cable"), txt("2.5"), txt("1")).quantity(), 0);
    // A blank or unreadable price reads as -1, which keeps it apart from a typed 0, a valid price
    // for a free item. The amount methods must not multiply by it; they count it as 0.
    EXPECT_EQ(typed(txt("Cable"), txt("1"), txt("abc")).purchaseRate(), -1.0);
    EXPECT_EQ(typed(txt("Cable"), txt("1"), txt("")).purchaseRate(), -1.0);
    EXPECT_EQ(typed(txt("Cable"), txt("1"), txt("118")).totalText(), txt("₹118.00"));
}

TEST(PurchaseLineTest, BillTotalsFollowTheGstTypeAndCountNamedRowsOnly)
{
    // Camera gives 100.00 taxable and 18.00 GST, Cable 300.00 without GST. Counting the nameless
    // row would add 5000 to the total.
    QList<PurchaseLine> lines{typed(txt("Camera"), txt("1"), txt("118"), txt("18")),
                              typed(txt("Cable"), txt("3"), txt("100")),
                              // A nameless row is not saved, so it counts nowhere.
                              typed(txt("   "), txt("5"), txt("1000"), txt("18"))};
    const PurchaseTotals local = PurchaseTotals::of(lines, PurchaseTotals::kCgstSgst, txt("50"));
    // Worked through: 100 + 300 = 400 subtotal, plus 9 + 9 tax = 418, less 50 paid = 368 due.
    EXPECT_EQ(fixed(local.subtotal), txt("400.00"));
    EXPECT_EQ(fixed(local.cgst), txt("9.00"));
    EXPECT_EQ(fixed(local.sgst), txt("9.00"));
    EXPECT_EQ(local.igst, 0.0);
    EXPECT_EQ(fixed(local.grandTotal), txt("418.00"));
    EXPECT_EQ(fixed(local.balanceDue), txt("368.00"));

    // The same rows under IGST put the whole 18.00 into one tax and leave both halves at 0. A paid
    // text that cannot be read counts as 0 in the totals.
    const PurchaseTotals inter = PurchaseTotals::of(lines, PurchaseTotals::kIgst, txt("abc"));
    EXPECT_EQ(fixed(inter.igst), txt("18.00"));
    EXPECT_EQ(inter.cgst, 0.0);
    EXPECT_EQ(inter.sgst, 0.0);
    EXPECT_EQ(inter.paidAmount, 0.0);
    // Paying 1000 on a bill of 418 leaves 0 due, not -582.
    EXPECT_EQ(PurchaseTotals::of(lines, PurchaseTotals::kIgst, txt("1000")).balanceDue, 0.0);

    // The maps skip the nameless row too, so three rows give two maps and an index into the maps
    // need not match one into the rows. The GST type passed in decides which tax keys carry an
    // amount.
    const QList<QVariantMap> maps = PurchaseTotals::lineMaps(lines, PurchaseTotals::kIgst);
    ASSERT_EQ(maps.size(), 2);
    EXPECT_EQ(maps[0].value(txt("cgst")).toDouble(), 0.0);
    EXPECT_EQ(maps[0].value(txt("sgst")).toDouble(), 0.0);
    EXPECT_EQ(fixed(maps[0].value(txt("igst")).toDouble()), txt("18.00"));
    const QList<QVariantMap> halves = PurchaseTotals::lineMaps(lines, PurchaseTotals::kCgstSgst);
    EXPECT_EQ(fixed(halves[0].value(txt("cgst")).toDouble()), txt("9.00"));
    EXPECT_EQ(halves[0].value(txt("igst")).toDouble(), 0.0);
}

TEST(PurchaseLineTest, SalePriceAndMarkupStayInStep)
{
    PurchaseLine line = typed(txt("Camera"), txt("1"), txt("200"));
    line.salePriceText = txt("250");
    // Markup is taken on the purchase price: (250 - 200) / 200 = 25 %. The other way round, 10 %
    // on 200 gives 220.00.
    line.recalculateMarkupFromSalePrice();
    EXPECT_EQ(line.markupText, txt("25.00"));
    line.markupText = txt("10");
    line.recalculateSalePriceFromMarkup();
    EXPECT_EQ(line.salePriceText, txt("220.00"));

    // A price of 0 cannot be divided by, so the markup stays as typed. The other direction still
    // works and overwrites 99 with 0.00.
    PurchaseLine free = typed(txt("Sample"), txt("1"), txt("0"));
    free.markupText = txt("40");
    free.salePriceText = txt("99");
    free.recalculateMarkupFromSalePrice(); // no markup on a price of 0
    EXPECT_EQ(free.markupText, txt("40"));
    free.recalculateSalePriceFromMarkup();
    EXPECT_EQ(free.salePriceText, txt("0.00"));

    // A blank price is not a price of 0: neither method has anything to work from, so both texts
    // stay as typed.
    PurchaseLine blank = typed(txt("Sample"), txt("1"), txt(""));
    blank.salePriceText = txt("150");
    blank.markupText = txt("10");
    blank.recalculateSalePriceFromMarkup();
    blank.recalculateMarkupFromSalePrice();
    EXPECT_EQ(blank.salePriceText, txt("150"));
    EXPECT_EQ(blank.markupText, txt("10"));
}

TEST(PurchaseLineTest, OptionalPricesMustReadWhenTyped)
{
    PurchaseLine line = typed(txt("Camera"), txt("1"), txt("200"));
    EXPECT_TRUE(line.hasValidOptionalPrices());
    // Only text that is present and unreadable fails; blank fields pass, as the first check shows.
    line.salePriceText = txt("12a");
    EXPECT_FALSE(line.hasValidOptionalPrices());
    line.salePriceText = txt("-5");
    EXPECT_TRUE(line.hasValidOptionalPrices()); // no range test
    // The sale price is readable again by now, so the markup alone causes the failure, and it
    // yields no value rather than 0.
    line.markupText = txt("ten");
    EXPECT_FALSE(line.hasValidOptionalPrices());
    EXPECT_FALSE(line.saleMarkupPercentage().has_value());
}

TEST(PurchaseLineTest, LineMapOfLinkedAndTypedProducts)
{
    PurchaseLine linked = typed(txt(""), txt("2"), txt(""));
    Product product = camera();
    // With the product's HSN emptied, the saved HSN must be empty as well. Falling back to the
    // typed 9999 would be wrong for a linked row.
    product.hsnCode.clear();
    // Selecting a product fills price, sale price, GST and unit from it and works out the markup:
    // (1200 - 900) / 900 = 33.33 %.
    linked.selectProduct(product);
    linked.hsnText = txt("9999"); // typed over, but the product's own HSN is saved
    // The joined serial_number skips the entry that has only a barcode, but serial_entries keeps
    // all three. The quantity is 2, so making the map does not cut the entries down to it.
    linked.serialEntries = {{txt("A1"), txt("A1")}, {txt(""), txt("B2")}, {txt("A3"), txt("")}};
    EXPECT_EQ(linked.rateText, txt("900.00"));
    EXPECT_EQ(linked.salePriceText, txt("1200.00"));
    EXPECT_EQ(linked.markupText, txt("33.33"));
    EXPECT_EQ(linked.gstText, txt("18.00"));
    EXPECT_EQ(linked.unit, txt("BOX"));
    const QVariantMap map = linked.toMap();
    EXPECT_EQ(map.value(txt("product_id")).toLongLong(), 7);
    EXPECT_EQ(map.value(txt("hsn_code")).toString(), txt(""));
    EXPECT_EQ(map.value(txt("category")).toString(), txt("CCTV"));
    EXPECT_EQ(map.value(txt("minimum_stock")).toLongLong(), 3);
    EXPECT_EQ(map.value(txt("serial_number")).toString(), txt("A1, A3"));
    EXPECT_EQ(map.value(txt("serial_entries")).toList().size(), 3);
    EXPECT_EQ(map.value(txt("sale_price")).toDouble(), 1200.0);

    // A typed product has no id and gets the category General. Spaces around the name are removed
    // and runs inside it become one. Missing serials and sale price are saved as null, not as an
    // empty text or 0.
    PurchaseLine fresh = typed(txt("  New   Switch  "), txt("1"), txt("500"));
    fresh.hsnText = txt(" 8517 ");
    const QVariantMap made = fresh.toMap();
    EXPECT_TRUE(made.value(txt("product_id")).isNull());
    EXPECT_EQ(made.value(txt("product_name")).toString(), txt("New Switch"));
    EXPECT_EQ(made.value(txt("category")).toString(), txt("General"));
    EXPECT_EQ(made.value(txt("hsn_code")).toString(), txt("8517"));
    EXPECT_TRUE(made.value(txt("serial_number")).isNull());
    EXPECT_TRUE(made.value(txt("sale_price")).isNull());

    // Renaming a linked row unlinks it: the save makes a new product.
    linked.setName(txt("Dome Camera 2"));
    EXPECT_FALSE(linked.product.has_value());
}

TEST(PurchaseLineTest, RowRebuiltFromASavedItem)
{
    // The bare 5 among the serial entries is not a map and is skipped, which leaves two. An entry
    // with only one of its two values keeps the other empty and does not copy it across.
    const QVariantMap item = row({{"product_id", qint64(7)},
                                  {"product_name", txt("Dome Camera")},
                                  {"quantity", qint64(3)},
                                  {"purchase_rate", 250.0},
                                  {"hsn_code", txt("")},
                                  {"gst_percentage", 18.0},
                                  {"sale_price", 300.5},
                                  {"sale_markup_percentage", QVariant()},
                                  {"unit", txt("pcs")},
                                  {"serial_entries", QVariantList{row({{"serial_number", txt("S1")}}), QVariant(5),
                                                                  row({{"barcode", txt("B2")}})}}});
    const PurchaseLine line = PurchaseLine::fromMap(item, camera());
    EXPECT_FALSE(line.isNew);
    EXPECT_EQ(line.quantityText, txt("3"));
    // Numbers from a saved item keep their plain form, 250.0, unlike the two decimals that
    // selecting a product writes.
    EXPECT_EQ(line.rateText, txt("250.0"));
    EXPECT_EQ(line.gstText, txt("18.0"));
    EXPECT_EQ(line.salePriceText, txt("300.5"));
    // A null markup stays blank and is not worked out from the two prices, although 250 and 300.5
    // would give one.
    EXPECT_EQ(line.markupText, txt(""));
    EXPECT_EQ(line.hsnText, txt("8525")); // the product's when the item has none
    // The item's own unit wins over the product's BOX and is folded to its canonical form.
    EXPECT_EQ(line.unit, txt("NOS"));
    ASSERT_EQ(line.serialEntries.size(), 2);
    EXPECT_EQ(line.serialEntries[0], (PurchaseSerialEntry{txt("S1"), txt("")}));
    EXPECT_EQ(line.serialEntries[1], (PurchaseSerialEntry{txt(""), txt("B2")}));

    // With neither saved values nor a product, the row falls back to quantity 1, price 0, GST 0
    // and unit NOS.
    const PurchaseLine bare = PurchaseLine::fromMap(row({{"product_name", txt("Cable")}}), std::nullopt);
    EXPECT_EQ(bare.quantityText, txt("1"));
    EXPECT_EQ(bare.rateText, txt("0"));
    EXPECT_EQ(bare.gstText, txt("0"));
    EXPECT_EQ(bare.unit, txt("NOS"));
}

TEST(PurchaseLineTest, LoweringTheQuantityDropsUnitsBeyondIt)
{
    PurchaseLine line = typed(txt("Camera"), txt("3"), txt("100"));
    line.serialEntries = {{txt("A"), txt("A")}, {txt("B"), txt("B")}, {txt("C"), txt("C")}};
    line.quantityText = txt("2");
    // Entries are dropped from the end, so A and B stay and C goes.
    line.trimSerialsToQuantity();
    EXPECT_EQ(line.serialEntries.size(), 2);
    EXPECT_EQ(line.serialEntries[1].serialNumber, txt("B"));
    // 1.5 is not a whole quantity and reads as 0, so trimming removes every entry. Calling it on a
    // half-typed quantity would therefore lose the serials already entered.
    line.quantityText = txt("1.5");
    line.trimSerialsToQuantity();
    EXPECT_TRUE(line.serialEntries.isEmpty());
}

} // namespace
} // namespace erp
