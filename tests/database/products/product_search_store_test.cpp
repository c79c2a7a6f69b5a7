/*
 * Checks that product lookups run by the database return the same product ids, in the same order,
 * as the in-memory rules give over the loaded products. Each test inserts its rows, reads them
 * back for the in-memory side and sends a list of search texts through both sides. The expected
 * ids come from the in-memory side, so a failure shows that the two differ but not which of them
 * changed.
 */
#include "support/masters_fixture.h"
#include "support/test_writes.h"

#include "database/products/product_search_store.h"
#include "database/products/product_store.h"
#include "models/products/product_entry_rules.h"
#include "models/products/product_list_lookup.h"

using namespace erp;
using erp::test::MastersTest;

namespace {

// Keeps list order, so comparing two results also compares how they are sorted. A product without
// an id becomes 0 and holds its place, which keeps a missing id visible in the comparison.
QList<qint64> ids(const QList<Product> &products)
{
    QList<qint64> result;
    for (const Product &product : products)
        result.append(product.id.value_or(0));
    return result;
}

class ProductSearchStoreTest : public MastersTest {
protected:
    qint64 add(const QString &name, const QString &sku, const QString &barcode, const QString &hsn,
               const QString &category)
    {
        return erp::test::insert(db(), QStringLiteral("products"),
                                 {{QStringLiteral("name"), name},
                                  {QStringLiteral("sku"), sku},
                                  {QStringLiteral("barcode"), barcode},
                                  {QStringLiteral("hsn_code"), hsn},
                                  {QStringLiteral("category"), category}});
    }
};

// The database answers as the search rules over the visible products do,
// serial numbers of purchases included.
TEST_F(ProductSearchStoreTest, AnswersAsTheSearchRulesOverTheList)
{
    // All three names contain "ca" in some letter case and both cameras share HSN code and
    // category, so several texts below match more than one row and the order of the results counts
    // too.
    const qint64 dome = add(QStringLiteral("Dome Camera"), QStringLiteral("CAM-D"), QStringLiteral("890100"),
                            QStringLiteral("8525"), QStringLiteral("CCTV"));
    add(QStringLiteral("Bullet Camera"), QStringLiteral("CAM-B"), QStringLiteral("890200"), QStringLiteral("8525"),
        QStringLiteral("CCTV"));
    add(QStringLiteral("CAT6 Cable"), QStringLiteral("CBL-6"), QString(), QStringLiteral("8544"),
        QStringLiteral("Cables"));
    const qint64 bill = erp::test::insert(db(), QStringLiteral("purchase_bills"),
                                          {{QStringLiteral("purchase_number"), QStringLiteral("PUR-00001")},
                                           {QStringLiteral("purchase_date"), QStringLiteral("2026-04-01")}});
    // No product column here contains 77, so the text "77ab" can match only through this serial
    // number. Its outer spaces and capitals also put trimming and letter case to the test.
    erp::test::insert(db(), QStringLiteral("purchase_items"),
                      {{QStringLiteral("purchase_bill_id"), bill},
                       {QStringLiteral("product_id"), dome},
                       {QStringLiteral("product_name"), QStringLiteral("Dome Camera")},
                       {QStringLiteral("serial_number"), QStringLiteral(" SN-77AB ")}});

    ProductStore products(db());
    const QMap<QString, Product> serials = products.getProductSerialMap();
    // The map is keyed by serial number, so a product's serials are found by walking the whole map
    // and comparing ids. The lambda holds the map by reference, so the map must outlive the
    // lookup.
    ProductListLookup reference(products.getProducts(), [&serials](const Product &product) {
        QStringList terms;
        for (auto it = serials.cbegin(); it != serials.cend(); ++it) {
            if (it.value().id == product.id)
                terms.append(it.key());
        }
        return terms;
    });
    ProductSearchStore store(db());
    for (const QString &text :
         {QStringLiteral("ca"), QStringLiteral("CAM"), QStringLiteral("8525"), QStringLiteral("77ab"),
          QStringLiteral("cctv"), QStringLiteral("c"), QStringLiteral("8901")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ids(store.itemMatches(text, 0, 15)), ids(reference.itemMatches(text, 0, 15)));
        EXPECT_EQ(ids(store.pickerMatches(text, 0, 50)), ids(reference.pickerMatches(text, 0, 50)));
    }
    // The calls above start at 0. This one starts at 1, so both sides must also agree on which
    // rows a later page holds.
    EXPECT_EQ(ids(store.pickerMatches(QString(), 1, 2)), ids(reference.pickerMatches(QString(), 1, 2)));
    for (const QString &code : {QStringLiteral("890100"), QStringLiteral(" cam-b "), QStringLiteral("nothing")}) {
        SCOPED_TRACE(code.toStdString());
        const auto mine = store.findByScannableCode(code);
        const auto theirs = reference.findByScannableCode(code);
        // This has to be an ASSERT: if only the store found a product, going on would dereference
        // an empty optional in theirs.
        ASSERT_EQ(mine.has_value(), theirs.has_value());
        if (mine) {
            EXPECT_EQ(mine->id, theirs->id);
        }
    }
    EXPECT_EQ(store.productById(dome)->name, QStringLiteral("Dome Camera"));
    EXPECT_FALSE(store.productById(dome + 100).has_value());
}

} // namespace

// The purchase editor's suggestions are the entry rule's, run by the database
// a page at a time: same products, same order, the same 2-character floor.
TEST_F(ProductSearchStoreTest, PurchaseSuggestionsAnswerAsTheEntryRule)
{
    add(QStringLiteral("Dome Camera"), QStringLiteral("CAM-D"), QStringLiteral("890100"), QStringLiteral("8525"),
        QStringLiteral("CCTV"));
    add(QStringLiteral("Bullet Camera"), QStringLiteral("CAM-B"), QStringLiteral("890200"), QStringLiteral("8525"),
        QStringLiteral("CCTV"));
    // These two names differ only in letter case. An order that ignores case sees them as equal,
    // so both sides must break the tie the same way.
    add(QStringLiteral("camera stand"), QStringLiteral("STD-1"), QString(), QStringLiteral("9620"),
        QStringLiteral("Mounts"));
    add(QStringLiteral("Camera Stand"), QStringLiteral("STD-2"), QString(), QStringLiteral("9620"),
        QStringLiteral("Mounts"));
    add(QStringLiteral("CAT6 Cable"), QStringLiteral("CBL-6"), QString(), QStringLiteral("8544"),
        QStringLiteral("Cables")); // category alone never matches here
    // The letters CAM stand only in the barcode of this product, so "ca" shows whether a barcode
    // hit is treated and placed alike by both sides.
    add(QStringLiteral("Hidden Mic"), QStringLiteral("MIC-9"), QStringLiteral("CAM12"), QString(),
        QStringLiteral("Audio"));

    ProductSearchStore store(db());
    const QList<Product> all = ProductStore(db()).getProducts();
    // The texts cover outer spaces, a match across two words ("era st"), one character below the
    // floor, a word found only in a category ("cables") and a text that no product contains.
    for (const QString &typed : {QStringLiteral("ca"), QStringLiteral("  CAMERA "), QStringLiteral("era st"),
                                 QStringLiteral("cam-"), QStringLiteral("8525"), QStringLiteral("890"),
                                 QStringLiteral("c"), QStringLiteral("cables"), QStringLiteral("zz")}) {
        SCOPED_TRACE(typed.toStdString());
        const QList<qint64> expected = ids(ProductEntryRules::suggestions(all, typed));
        EXPECT_EQ(ids(store.purchaseSuggestions(typed, 0, 100)), expected);
        // Paged in twos, the pages join up to the same list.
        QList<qint64> paged;
        // Ten pages of two reach 20 rows, well past the six products. The pages after the last
        // match must come back empty, or the joined list would grow longer than the expected one.
        // A larger data set needs a higher bound.
        for (int offset = 0; offset < 20; offset += 2)
            paged += ids(store.purchaseSuggestions(typed, offset, 2));
        EXPECT_EQ(paged, expected);
    }
    // The loop would also pass if both sides returned nothing for every text, so this makes sure
    // that at least one search finds products.
    EXPECT_FALSE(store.purchaseSuggestions(QStringLiteral("ca"), 0, 100).isEmpty());
}
