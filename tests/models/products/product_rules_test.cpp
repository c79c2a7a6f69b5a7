/*
 * Checks how unit texts are folded to one canonical form, how a scanned or typed code finds
 * products in a list, and how a product is read from a map and written back. Products are built in
 * memory, and their order in the list is part of the input, since several expectations turn on a
 * later product beating an earlier one. Refused input is expected to throw ArgumentError, while a
 * search that finds nothing returns an empty result. The tests share one helper and one constant
 * and keep no state between them.
 */
#include "models/products/product.h"
#include "models/products/product_entry_rules.h"
#include "models/products/product_unit.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

using namespace erp;

namespace {

// Compared whole with the exception's message, so any change of wording must be made in both
// places.
const QString kUnitRefusal = QStringLiteral("Enter a unit using letters, numbers or spaces (maximum 24 characters).");

// Codes that are not passed stay empty, so a product can match only through the fields its test
// names.
Product productWith(qint64 id, const QString &name, const QString &barcode = {}, const QString &sku = {},
                    const QString &hsn = {})
{
    Product p;
    p.id = id;
    p.name = name;
    p.barcode = barcode;
    p.sku = sku;
    p.hsnCode = hsn;
    return p;
}

TEST(ProductUnitTest, NormalizeFoldsAliasesAndKeepsOtherUnits)
{
    // A null value or null text falls back to NOS, a listed alias is replaced, and other accepted
    // text is kept in upper case. Aliases match whole words, not stems: pieces becomes NOS but
    // piece stays PIECE.
    const std::pair<QVariant, const char *> cases[] = {
        {QVariant(), "NOS"},
        {QVariant(QString()), "NOS"},
        {QVariant(QStringLiteral("  pcs  ")), "NOS"},
        {QVariant(QStringLiteral("Pieces")), "NOS"},
        {QVariant(QStringLiteral("no")), "NOS"},
        {QVariant(QStringLiteral("meters")), "METER"},
        {QVariant(QStringLiteral("Metre")), "METER"},
        {QVariant(QStringLiteral("metres")), "METRES"}, // not an alias
        {QVariant(QStringLiteral("liter")), "LITRE"},
        {QVariant(QStringLiteral("litres")), "LITRE"},
        {QVariant(QStringLiteral("kg")), "KG"},
        {QVariant(QStringLiteral("sq.ft")), "SQ.FT"},
        {QVariant(QStringLiteral("piece")), "PIECE"},
        {QVariant(QStringLiteral("a234567890123456789012 4")), "A234567890123456789012 4"}, // 24 characters
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(ProductUnit::normalize(input), QString::fromUtf8(expected)) << input.toString().toStdString();
}

TEST(ProductUnitTest, NormalizeRefusesUnitsThatCannotBeCanonical)
{
    // Each text breaks one rule: a leading digit, a sign inside, 25 characters where 24 is the
    // limit, a leading dash, an underscore.
    for (const char *unit : {"2KG", "KG&G", "A2345678901234567890123 5", "-KG", "kg_g"}) {
        try {
            // Reaching the next line means nothing was thrown. The try block is used instead of
            // EXPECT_THROW because the caught message is compared too.
            ProductUnit::normalize(QString::fromUtf8(unit));
            ADD_FAILURE() << unit << " was accepted";
        } catch (const ArgumentError &e) {
            EXPECT_EQ(e.message(), kUnitRefusal) << unit;
            EXPECT_EQ(e.toString(), QStringLiteral("Invalid argument(s): ") + kUnitRefusal);
        }
    }
    // A number is read as its text, which starts with a digit.
    EXPECT_THROW(ProductUnit::normalize(QVariant(5)), ArgumentError);
}

TEST(ProductUnitTest, QuantityShowsTheCanonicalUnit)
{
    // The unit is folded as in normalize, so an unfit unit throws here as well. A null quantity
    // prints as 0.
    EXPECT_EQ(ProductUnit::quantity(3, QStringLiteral("pcs")), QStringLiteral("3 NOS"));
    EXPECT_EQ(ProductUnit::quantity(QVariant(), QStringLiteral("box")), QStringLiteral("0 BOX"));
    EXPECT_EQ(ProductUnit::quantity(2.5, QStringLiteral("liter")), QStringLiteral("2.5 LITRE"));
    EXPECT_THROW(ProductUnit::quantity(1, QStringLiteral("2KG")), ArgumentError);
}

TEST(ProductEntryRulesTest, ScannedCodesMatchBarcodesBeforeSkus)
{
    EXPECT_EQ(ProductEntryRules::normalizeBarcode(QStringLiteral("  ab 12\t34  ")), QStringLiteral("ab1234"));

    // Product 1 has the code as its SKU and product 3 as its barcode, so a single pass that tested
    // both fields row by row would wrongly return 1. Spaces and case in the scanned text do not
    // matter.
    const QList<Product> products{productWith(1, QStringLiteral("Sku first"), QString(), QStringLiteral("ABC123")),
                                  productWith(2, QStringLiteral("Blank"), QStringLiteral("   ")),
                                  productWith(3, QStringLiteral("Barcode"), QStringLiteral("ABC123"))};
    const auto found = ProductEntryRules::findByScannableCode(products, QStringLiteral(" abc 123 "));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, 3); // a barcode anywhere wins over an earlier SKU

    // Leaving out product 3 removes the only matching barcode, so the search falls back to the
    // SKU.
    const auto bySku = ProductEntryRules::findByScannableCode(products.mid(0, 2), QStringLiteral("abc123"));
    ASSERT_TRUE(bySku.has_value());
    EXPECT_EQ(bySku->id, 1);

    // A blank scan must stop early: product 2 has a blank barcode that would otherwise equal it.
    EXPECT_FALSE(ProductEntryRules::findByScannableCode(products, QStringLiteral("   ")).has_value());
    EXPECT_FALSE(ProductEntryRules::findByScannableCode(products, QString()).has_value());
}

TEST(ProductEntryRulesTest, SuggestionsSearchNameSkuBarcodeAndHsn)
{
    const QList<Product> products{
        productWith(1, QStringLiteral("Wire Cable"), QString(), QString(), QStringLiteral("8544")),
        productWith(2, QStringLiteral("Cable 3m")), productWith(3, QStringLiteral("Adapter"), QStringLiteral("CAB-99")),
        productWith(4, QStringLiteral("Mouse"), QString(), QStringLiteral("m-854"))};
    // One letter is too short to suggest anything, although it occurs in several names.
    EXPECT_TRUE(ProductEntryRules::suggestions(products, QStringLiteral("c")).isEmpty());
    QStringList names;
    for (const Product &p : ProductEntryRules::suggestions(products, QStringLiteral("  CAB ")))
        names << p.name;
    // Wire Cable is first in the list but last in the result: a name or barcode that starts with
    // the text ranks above a name that only contains it.
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Cable 3m"), QStringLiteral("Adapter"), QStringLiteral("Wire Cable")}));
    names.clear();
    for (const Product &p : ProductEntryRules::suggestions(products, QStringLiteral("854")))
        names << p.name;
    // An SKU containing 854 ranks above an HSN that starts with it.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Mouse"), QStringLiteral("Wire Cable")}));
}

TEST(ProductRecordTest, MapFormChecksTypes)
{
    const Product p = Product::fromMap({{QStringLiteral("id"), qint64(9)},
                                        {QStringLiteral("unit"), QVariant()},
                                        {QStringLiteral("name"), QStringLiteral("Cable")},
                                        {QStringLiteral("stock"), qint64(4)},
                                        {QStringLiteral("purchase_price"), qint64(12)}});
    EXPECT_EQ(p.id, 9);
    EXPECT_EQ(p.unit, QStringLiteral("NOS"));
    EXPECT_EQ(p.stock, 4);
    EXPECT_DOUBLE_EQ(p.purchasePrice, 12.0);
    EXPECT_EQ(p.toMap().size(), 13);
    // A product that has no id yet writes null, not 0.
    EXPECT_TRUE(Product().toMap().value(QStringLiteral("id")).isNull());

    // Values of the wrong type are refused rather than converted: 2.5 is not cut to 2, the text 3
    // is not parsed, and a numeric SKU is not turned into text.
    EXPECT_THROW(Product::fromMap({{QStringLiteral("stock"), 2.5}}), ArgumentError);
    EXPECT_THROW(Product::fromMap({{QStringLiteral("minimum_stock"), QStringLiteral("3")}}), ArgumentError);
    EXPECT_THROW(Product::fromMap({{QStringLiteral("sku"), qint64(12345)}}), ArgumentError);
}

} // namespace
