/*
 * Runs the paged product list, and the edits of a single barcode or unit, against a real products
 * table. The list tests insert rows, walk every page through the names helper and compare the
 * names with countProducts for the same query, so paging and counting have to agree on what a
 * filter means. The edit tests call ProductStore and then read the row back with plain SQL, so a
 * wrong return value and a wrong write show up separately. Merged products appear in both halves:
 * they are left out of the list and refused by the edits.
 */
#include "database/products/product_list_store.h"
#include "database/products/product_store.h"
#include "support/legacy_alias.h"
#include "support/masters_fixture.h"

#include "models/products/product.h"
#include "utils/erp_error.h"

using namespace erp;
using erp::test::MastersTest;

namespace {

// Turns a query into the plain list of names it selects, so a case can state its expected result
// as names in order.
class ProductListStoreTest : public MastersTest {
protected:
    // Inserts past ProductStore, so stock, category and SKU reach the table exactly as given,
    // including values such as -2 or a padded category. The result is the new row's id, which the
    // merge test needs. Pass QVariant() to store a NULL category, which is a different case from
    // the default empty string.
    static qint64 add(const QString &name, qint64 stock, qint64 minimum, const QVariant &category = QString(),
                      const QString &sku = {})
    {
        return erp::test::insert(db(), QStringLiteral("products"),
                                 {{QStringLiteral("name"), name},
                                  {QStringLiteral("stock"), stock},
                                  {QStringLiteral("minimum_stock"), minimum},
                                  {QStringLiteral("category"), category},
                                  {QStringLiteral("sku"), sku}});
    }

    // The small default page makes even a short list cross page borders. Six products come as
    // pages of 2, 2, 2 and 0, so a row skipped or repeated at a border changes the result.
    static QStringList names(const ProductListQuery &query, int pageSize = 2)
    {
        // Read the whole list a page at a time, as the page's model does.
        ProductListStore store(db());
        QStringList listed;
        // Left unset for the first page; after that it holds the id of the last row read.
        std::optional<qint64> before;
        for (;;) {
            const Rows page = store.getProductPage(query, before, pageSize);
            for (const Row &row : page)
                listed << row.value(QStringLiteral("name")).toString();
            // A page that is not full is the last one. The check has to come before page.last(),
            // because the final page is empty when the row count is a multiple of the page size.
            if (page.size() < pageSize)
                break;
            // The next page continues from this id, so the order of the pages has to follow the
            // ids; the newest product comes first.
            before = page.last().value(QStringLiteral("id")).toLongLong();
        }
        return listed;
    }

    // A category of nullopt means none was chosen, which is not the same as choosing a category by
    // name.
    static ProductListQuery query(const QString &filter, std::optional<QString> category = std::nullopt,
                                  const QString &search = {})
    {
        return {filter, std::move(category), search};
    }
};

TEST_F(ProductListStoreTest, OpeningFiltersCategoriesAndSearchSelectTheSameRowsTheyCount)
{
    // The six rows sit on the borders of the stock states: below zero, zero with and without a
    // minimum, exactly at the minimum and one above it. Their categories add padding, a difference
    // in case, an empty string, blanks only and NULL.
    add(QStringLiteral("Minus two"), -2, 0, QStringLiteral("Tools"));
    add(QStringLiteral("Empty no minimum"), 0, 0, QStringLiteral(" Cables "));
    add(QStringLiteral("Empty"), 0, 5, QStringLiteral("cables"));
    add(QStringLiteral("Five of five"), 5, 5, QString());
    // Stock 6 over a minimum of 5 keeps this one out of Low Stock, and the category of a blank and
    // a tab has to count as uncategorized. It is the one row with an SKU, so the search for abc
    // can find nothing else.
    add(QStringLiteral("Six of five"), 6, 5, QStringLiteral(" \t "), QStringLiteral("XYZABC12"));
    add(QStringLiteral("Null category"), 1, 0, QVariant());

    // The expected names are in list order, newest first, so they run opposite to the inserts
    // above.
    struct Case {
        ProductListQuery query;
        QStringList expected;
    };
    const QString uncategorized = QStringLiteral("Uncategorized");
    // Category names are compared after trimming but with their case kept, so Cables finds the
    // padded row and cables the other one. Search ignores case and looks at the category too, so
    // CABLES finds both.
    const Case cases[] = {
        {query(QStringLiteral("Total Products")),
         {QStringLiteral("Null category"), QStringLiteral("Six of five"), QStringLiteral("Five of five"),
          QStringLiteral("Empty"), QStringLiteral("Empty no minimum"), QStringLiteral("Minus two")}},
        {query(QStringLiteral("In Stock Products")),
         {QStringLiteral("Null category"), QStringLiteral("Six of five"), QStringLiteral("Five of five")}},
        // At or below the minimum: 0 of minimum 0 and -2 are low too.
        {query(QStringLiteral("Low Stock")),
         {QStringLiteral("Five of five"), QStringLiteral("Empty"), QStringLiteral("Empty no minimum"),
          QStringLiteral("Minus two")}},
        // Exactly 0; -2 is in none of the states.
        {query(QStringLiteral("Out of Stock")), {QStringLiteral("Empty"), QStringLiteral("Empty no minimum")}},
        {query(QStringLiteral("Category"), QStringLiteral("Cables")), {QStringLiteral("Empty no minimum")}},
        {query(QStringLiteral("Category"), QStringLiteral("cables")), {QStringLiteral("Empty")}},
        {query(QStringLiteral("Category"), uncategorized),
         {QStringLiteral("Null category"), QStringLiteral("Six of five"), QStringLiteral("Five of five")}},
        // No category given: every product.
        {query(QStringLiteral("Category")), names(query(QStringLiteral("Total Products")))},
        {query(QStringLiteral("Something else")), names(query(QStringLiteral("Total Products")))},
        // Case-insensitive substring of the SKU; a search of blanks is no search.
        {query(QStringLiteral("Total Products"), std::nullopt, QStringLiteral(" abc ")),
         {QStringLiteral("Six of five")}},
        {query(QStringLiteral("Total Products"), std::nullopt, QStringLiteral("   ")),
         names(query(QStringLiteral("Total Products")))},
        {query(QStringLiteral("Out of Stock"), std::nullopt, QStringLiteral("CABLES")),
         {QStringLiteral("Empty"), QStringLiteral("Empty no minimum")}},
        {query(QStringLiteral("In Stock Products"), std::nullopt, QStringLiteral("nothing like it")), {}},
    };
    ProductListStore store(db());
    // Listing and counting are checked with the same query, so a condition changed in one and not
    // in the other fails here.
    for (const Case &c : cases) {
        // Names the failing case as filter, category and search, with a dash where no category was
        // given.
        const QString label = c.query.openingFilter + QLatin1Char('/') +
                              c.query.category.value_or(QStringLiteral("-")) + QLatin1Char('/') + c.query.search;
        EXPECT_EQ(names(c.query), c.expected) << label.toStdString();
        EXPECT_EQ(store.countProducts(c.query), c.expected.size()) << label.toStdString();
    }
}

TEST_F(ProductListStoreTest, SearchCoversEveryListedTextAndFoldsNonAsciiCase)
{
    // Has neither SKU nor category, so the searches below can match only its barcode 8901234
    // (0123) or its HSN code 85444999 (4449).
    erp::test::insert(db(), QStringLiteral("products"),
                      {{QStringLiteral("name"), QStringLiteral("Plain")},
                       {QStringLiteral("barcode"), QStringLiteral("8901234")},
                       {QStringLiteral("hsn_code"), QStringLiteral("85444999")}});
    erp::test::insert(db(), QStringLiteral("products"), {{QStringLiteral("name"), QStringLiteral("ÉCRAN Médical")}});
    // The two accented searches differ from the stored name in case, in opposite directions.
    // SQLite's built-in case folding covers ASCII only, so these need folding that knows Unicode.
    const std::pair<const char *, const char *> searches[] = {
        {"0123", "Plain"}, {"4449", "Plain"}, {"écran", "ÉCRAN Médical"}, {"MÉDICAL", "ÉCRAN Médical"}};
    for (const auto &[search, expected] : searches) {
        EXPECT_EQ(names(query(QStringLiteral("Total Products"), std::nullopt, QString::fromUtf8(search))),
                  QStringList{QString::fromUtf8(expected)})
            << search;
    }
    // Wildcards of LIKE mean nothing here.
    EXPECT_TRUE(names(query(QStringLiteral("Total Products"), std::nullopt, QStringLiteral("%"))).isEmpty());
}

TEST_F(ProductListStoreTest, MergedProductsAreNeitherListedNorCounted)
{
    // Both products have zero stock, so without the alias row both would be listed as out of stock
    // and counted in the total.
    const qint64 alias = add(QStringLiteral("Old cable"), 0, 0);
    const qint64 kept = add(QStringLiteral("Cable"), 0, 0);
    erp::test::insertLegacyAlias(db(), alias, kept);
    EXPECT_EQ(names(query(QStringLiteral("Out of Stock"))), QStringList{QStringLiteral("Cable")});
    EXPECT_EQ(ProductListStore(db()).countProducts(query(QStringLiteral("Total Products"))), 1);
}

TEST_F(ProductListStoreTest, RowsReadAsTheProductRecordDoes)
{
    erp::test::insert(db(), QStringLiteral("products"),
                      {{QStringLiteral("name"), QStringLiteral("Bare")},
                       {QStringLiteral("unit"), QStringLiteral("BOX")},
                       {QStringLiteral("gst_percentage"), 18}});
    // With one product and a page of 5 there is a single row. Should the page be empty, value(0)
    // gives an empty row and the checks fail instead of reading past the end.
    const Row row =
        ProductListStore(db()).getProductPage(query(QStringLiteral("Total Products")), std::nullopt, 5).value(0);
    EXPECT_EQ(row.value(QStringLiteral("unit")), QStringLiteral("BOX"));
    // The insert named neither SKU nor stock; they have to read as an empty text and 0, as they
    // would in a Product.
    EXPECT_EQ(row.value(QStringLiteral("sku")), QString());
    EXPECT_EQ(row.value(QStringLiteral("stock")), 0);
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("gst_percentage")).toDouble(), 18.0);
}

class ProductMasterEditsTest : public MastersTest {
protected:
    // Reads the table directly, so merged products can be read too. The row must exist, since
    // first() is called without a check.
    static Product stored(qint64 id)
    {
        return Product::fromMap(db().rawQuery(QStringLiteral("SELECT * FROM products WHERE id = ?"), {id}).first());
    }
    // Gives the text of the refusal, or a marker when the action went through. Exceptions other
    // than ErpError pass on and fail the test.
    static QString refusal(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const ErpError &e) {
            return e.toString();
        }
        return QStringLiteral("(accepted)");
    }
};

TEST_F(ProductMasterEditsTest, ABarcodeChangeWritesTheBarcodeAloneAndKeepsLaterChanges)
{
    const qint64 cable = addProduct(QStringLiteral("Cable"), QString(), 3, 10.0);
    const qint64 plug = addProduct(QStringLiteral("Plug"), QStringLiteral("ab12cd"));
    // Stock and price change after the page read the product.
    db().transaction([&](Transaction &txn) {
        // The product was created with stock 3 and price 10. Writing back a whole record read
        // earlier would undo this update, which the checks on 7 and 99.5 would show.
        txn.rawUpdate(QStringLiteral("UPDATE products SET stock = 7, sale_price = 99.5 WHERE id = ?"), {cable});
    });
    ProductStore store(db());
    // Blanks inside the barcode go as well as those around it, and the stored form is returned.
    EXPECT_EQ(store.updateProductBarcode(cable, QStringLiteral(" 89 01 23 ")), QStringLiteral("890123"));
    const Product after = stored(cable);
    EXPECT_EQ(after.barcode, QStringLiteral("890123"));
    EXPECT_EQ(after.stock, 7);
    EXPECT_DOUBLE_EQ(after.salePrice, 99.5);

    // AB 12CD becomes AB12CD, which matches ab12cd of Plug because the comparison ignores case.
    // The message shows the barcode as entered, without its blanks.
    EXPECT_EQ(refusal([&] { store.updateProductBarcode(cable, QStringLiteral("AB 12CD")); }),
              QStringLiteral("Bad state: Barcode AB12CD is already linked to Plug."));
    EXPECT_EQ(stored(cable).barcode, QStringLiteral("890123"));
    // Its own barcode in another case is no clash; an empty one clears.
    EXPECT_EQ(store.updateProductBarcode(plug, QStringLiteral("AB12CD")), QStringLiteral("AB12CD"));
    EXPECT_EQ(store.updateProductBarcode(cable, QStringLiteral("   ")), QString());
    EXPECT_EQ(stored(cable).barcode, QString());
    // A product deleted meanwhile is not reported as changed.
    const qint64 gone = addProduct(QStringLiteral("Gone"));
    // Deleting the row leaves an id that was valid once; both edits have to throw for it and not
    // pass silently over an update of no rows.
    db().transaction(
        [&](Transaction &txn) { txn.execute(QStringLiteral("DELETE FROM products WHERE id = ?"), {gone}); });
    EXPECT_EQ(refusal([&] { store.updateProductBarcode(gone, QStringLiteral("555")); }),
              QStringLiteral("Bad state: Product was not found."));
    EXPECT_EQ(refusal([&] { store.updateProductUnit(gone, QStringLiteral("BOX")); }),
              QStringLiteral("Bad state: Product was not found."));
}

TEST_F(ProductMasterEditsTest, UnitsAreCanonicalAndMergedProductsAreRefused)
{
    const qint64 alias = addProduct(QStringLiteral("Old wire"));
    const qint64 kept = addProduct(QStringLiteral("Wire"));
    ProductStore store(db());
    // The plural in lower case is turned into the one stored spelling, and that spelling is what
    // the caller gets back.
    EXPECT_EQ(store.updateProductUnit(kept, QStringLiteral(" meters ")), QStringLiteral("METER"));
    EXPECT_EQ(stored(kept).unit, QStringLiteral("METER"));
    EXPECT_EQ(refusal([&] { store.updateProductUnit(kept, QStringLiteral("2KG")); }),
              QStringLiteral("Invalid argument(s): Enter a unit using letters, numbers or spaces (maximum 24 "
                             "characters)."));
    EXPECT_EQ(stored(kept).unit, QStringLiteral("METER"));

    // The alias is added only now, after the edits of the kept product, and only the product
    // merged away is locked by it.
    erp::test::insertLegacyAlias(db(), alias, kept);
    const QString consolidated =
        QStringLiteral("Bad state: Product was consolidated. Refresh Product / Item before editing.");
    EXPECT_EQ(refusal([&] { store.updateProductUnit(alias, QStringLiteral("BOX")); }), consolidated);
    EXPECT_EQ(refusal([&] { store.updateProductBarcode(alias, QStringLiteral("777")); }), consolidated);
    // Both refused edits left the row as addProduct made it.
    EXPECT_EQ(stored(alias).unit, QStringLiteral("NOS"));
    EXPECT_EQ(stored(alias).barcode, QString());
}

} // namespace
