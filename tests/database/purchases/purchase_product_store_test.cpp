/*
 * Checks how a purchase line is turned into a product id. A line is first matched against existing
 * products, becomes a new product when nothing matches, and is refused when it has no name or an
 * unusable unit. Each line is resolved in a transaction of its own, and the tests then count the
 * products or read the new row back to see what was written.
 */
#include "support/masters_fixture.h"
#include "support/test_writes.h"

#include "database/purchases/purchase_product_store.h"
#include "utils/erp_error.h"

using namespace erp;
using erp::test::MastersTest;

namespace {

class PurchaseProductStoreTest : public MastersTest {
protected:
    // Passes the product id out through the transaction. An exception takes the same way out, so a
    // refused line must leave no product behind. Without a bill there is no supplier name to copy.
    static qint64 resolve(const QVariantMap &line, const QVariantMap &bill = {})
    {
        return db().transaction(
            [&](Transaction &txn) { return PurchaseProductStore::resolveProductId(txn, line, bill); });
    }
    static qint64 productCount() { return count(QStringLiteral("SELECT COUNT(*) FROM products")); }
};

// Stored and typed values differ in case and blanks throughout, so a match needs both sides
// brought to the same form.
TEST_F(PurchaseProductStoreTest, ExistingProductsAreFoundByIdBarcodeNameOrSku)
{
    const qint64 cable = addProduct(QStringLiteral("cable 3m"));
    const qint64 scanned = addProduct(QStringLiteral("Scanner Item"), QStringLiteral("AB 12"));
    // Inserted directly so that the stored sku keeps its outer blanks and capitals.
    const qint64 bySku = erp::test::insert(
        db(), QStringLiteral("products"),
        {{QStringLiteral("name"), QStringLiteral("Mouse")}, {QStringLiteral("sku"), QStringLiteral(" MS-01 ")}});

    EXPECT_EQ(resolve({{QStringLiteral("product_id"), 77}}), 77); // taken as given
    // The text "0" counts as no id. The barcode " ab12 " then finds "AB 12", with case and all
    // blanks ignored, even though the typed name fits no product.
    EXPECT_EQ(resolve({{QStringLiteral("product_id"), QStringLiteral("0")},
                       {QStringLiteral("barcode"), QStringLiteral(" ab12 ")},
                       {QStringLiteral("product_name"), QStringLiteral("Typed differently")}}),
              scanned);
    // Outer blanks go and inner runs shrink to one, which gives "Cable 3M" and matches "cable 3m"
    // regardless of case.
    EXPECT_EQ(
        resolve({{QStringLiteral("product_id"), 0}, {QStringLiteral("product_name"), QStringLiteral("  Cable   3M ")}}),
        cable);
    // The name is unknown and there is no barcode, so the sku decides.
    EXPECT_EQ(resolve({{QStringLiteral("product_name"), QStringLiteral("Optical mouse")},
                       {QStringLiteral("sku"), QStringLiteral("ms-01")}}),
              bySku);
    // Still the three products set up above: finding a product does not add one.
    EXPECT_EQ(productCount(), 3);
}

// The first line gives its numbers partly as text and its texts with stray blanks, to show what is
// cleaned on the way into the new product.
TEST_F(PurchaseProductStoreTest, UnknownLinesCreateAProductWithCanonicalUnit)
{
    const qint64 id = resolve({{QStringLiteral("product_name"), QStringLiteral("  Patch   Cord ")},
                               {QStringLiteral("unit"), QStringLiteral("pcs")},
                               {QStringLiteral("barcode"), QStringLiteral(" PC 77 ")},
                               {QStringLiteral("hsn_code"), QStringLiteral(" 8544 ")},
                               {QStringLiteral("purchase_rate"), QStringLiteral("12.5")},
                               {QStringLiteral("sale_price"), 20},
                               {QStringLiteral("gst_percentage"), QStringLiteral("18")},
                               {QStringLiteral("minimum_stock"), -3},
                               {QStringLiteral("quantity"), 5}},
                              {{QStringLiteral("supplier_name"), QStringLiteral("Acme Traders")}});
    const Row row = db().rawQuery(QStringLiteral("SELECT * FROM products WHERE id = ?"), {id}).first();
    // A name keeps single blanks between its words.
    EXPECT_EQ(row.value(QStringLiteral("name")), QStringLiteral("Patch Cord"));
    EXPECT_EQ(row.value(QStringLiteral("unit")), QStringLiteral("NOS"));
    EXPECT_EQ(row.value(QStringLiteral("category")), QStringLiteral("General"));
    // A barcode loses its inner blank too, so " PC 77 " becomes PC77, the form that later scans
    // are compared in.
    EXPECT_EQ(row.value(QStringLiteral("barcode")), QStringLiteral("PC77"));
    EXPECT_EQ(row.value(QStringLiteral("hsn_code")), QStringLiteral("8544"));
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("purchase_price")).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("sale_price")).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("gst_percentage")).toDouble(), 18.0);
    // The line's quantity of 5 does not become stock; the new product starts at zero.
    EXPECT_EQ(row.value(QStringLiteral("stock")), 0);
    // A negative minimum of -3 is raised to 0.
    EXPECT_EQ(row.value(QStringLiteral("minimum_stock")), 0);
    EXPECT_EQ(row.value(QStringLiteral("supplier")), QStringLiteral("Acme Traders"));

    // A second line with a category, another unit and a minimum given as text. Here " meters "
    // becomes METER and "4" becomes 4.
    const qint64 meters = resolve({{QStringLiteral("product_name"), QStringLiteral("Wire")},
                                   {QStringLiteral("unit"), QStringLiteral(" meters ")},
                                   {QStringLiteral("category"), QStringLiteral(" Electrical ")},
                                   {QStringLiteral("minimum_stock"), QStringLiteral("4")}});
    const Row wire = db().rawQuery(QStringLiteral("SELECT * FROM products WHERE id = ?"), {meters}).first();
    EXPECT_EQ(wire.value(QStringLiteral("unit")), QStringLiteral("METER"));
    EXPECT_EQ(wire.value(QStringLiteral("category")), QStringLiteral("Electrical"));
    EXPECT_EQ(wire.value(QStringLiteral("minimum_stock")), 4);
    // No bill was passed, so no supplier is recorded.
    EXPECT_EQ(wire.value(QStringLiteral("supplier")), QString());
}

TEST_F(PurchaseProductStoreTest, LinesWithoutAProductOrAValidUnitAreRefused)
{
    // Caught by hand because the text is checked as well as the type. The barcode matches no
    // product and cannot stand in for the missing name.
    try {
        resolve({{QStringLiteral("product_name"), QStringLiteral("   ")},
                 {QStringLiteral("barcode"), QStringLiteral("NOPE")}});
        FAIL() << "a nameless line was accepted";
    } catch (const GeneralError &e) {
        EXPECT_EQ(e.toString(), QStringLiteral("Exception: Every purchase item needs a product name."));
    }
    // A bad unit is an argument failure, a different type from the one for a missing name, so
    // callers can tell them apart.
    EXPECT_THROW(resolve({{QStringLiteral("product_name"), QStringLiteral("Rope")},
                          {QStringLiteral("unit"), QStringLiteral("2KG")}}),
                 ArgumentError);
    // Neither refused line left a product behind.
    EXPECT_EQ(productCount(), 0);
}

} // namespace
