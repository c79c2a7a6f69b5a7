/*
 * Checks the figures of the inventory dashboard and the stock report against InventoryStockRules
 * and against totals worked out by hand. Tests insert odd product rows through add(), ask a store
 * for its result, and read the same rows back as Product records to apply the rules one by one.
 * That ties the stores' results to the rules, so a change to a boundary such as stock equal to
 * minimum has to be made in both. The last test pins the rules themselves, with no database.
 */
#include "database/products/inventory_dashboard_store.h"
#include "database/products/inventory_report_store.h"
#include "models/products/inventory_stock_rules.h"
#include "models/products/product.h"
#include "support/masters_fixture.h"

#include <algorithm>

using namespace erp;
using erp::test::MastersTest;

namespace {

class InventoryFiguresTest : public MastersTest {
protected:
    // The tests fill this by position, so the order of the fields matters: a seventh value is the
    // SKU, an eighth the HSN code, then supplier and barcode. Figures and category are QVariant so
    // that a row can also hold a null, as "No figures" does for its category.
    struct Spec {
        QString name;
        QVariant stock;
        QVariant minimum;
        QVariant purchase;
        QVariant sale;
        QVariant category = QString();
        QString sku = {};
        QString hsn = {};
        QString supplier = {};
        QString barcode = {};
    };

    // Writes the row directly rather than through product code, which lets a test store negative
    // stock or a category of blanks. The returned id is what stock_history rows refer to.
    static qint64 add(const Spec &spec)
    {
        return erp::test::insert(db(), QStringLiteral("products"),
                                 {{QStringLiteral("name"), spec.name},
                                  {QStringLiteral("stock"), spec.stock},
                                  {QStringLiteral("minimum_stock"), spec.minimum},
                                  {QStringLiteral("purchase_price"), spec.purchase},
                                  {QStringLiteral("sale_price"), spec.sale},
                                  {QStringLiteral("category"), spec.category},
                                  {QStringLiteral("sku"), spec.sku},
                                  {QStringLiteral("hsn_code"), spec.hsn},
                                  {QStringLiteral("supplier"), spec.supplier},
                                  {QStringLiteral("barcode"), spec.barcode}});
    }

    // Reads each row through Product::fromMap, so sums over this list rest on the record's own
    // conversions and not on the store under test. Newest come first.
    static QList<Product> allProducts()
    {
        QList<Product> list;
        for (const Row &row : db().rawQuery(QStringLiteral("SELECT * FROM products ORDER BY id DESC")))
            list.append(Product::fromMap(row));
        return list;
    }

    // Keeps the order of the entries, so comparing the result with a list checks sorting and
    // membership at once.
    static QStringList names(const QList<InventoryDashboardFigures::Entry> &entries)
    {
        QStringList list;
        for (const auto &entry : entries)
            list << entry.name;
        return list;
    }
};

TEST_F(InventoryFiguresTest, AnEmptyFileGivesZeroFiguresAndEmptyLists)
{
    const InventoryDashboardFigures figures = InventoryDashboardStore(db()).load();
    EXPECT_EQ(figures.productCount, 0);
    // Counts cannot be negative, so a sum of zero means that each of the four is zero.
    EXPECT_EQ(figures.inStockCount + figures.lowStockCount + figures.outOfStockCount + figures.categoryCount, 0);
    EXPECT_EQ(figures.totalUnits, 0);
    EXPECT_EQ(InventoryStockRules::money(figures.purchaseValue), QStringLiteral("₹0.00"));
    // With no sales the margin has a zero divisor; it must come out as 0 and not as a NaN in the
    // text.
    EXPECT_EQ(InventoryStockRules::percent(figures.profitMargin()), QStringLiteral("0.00%"));
    EXPECT_TRUE(figures.topProfitable.isEmpty());
    EXPECT_TRUE(figures.lowStockProducts.isEmpty());
    EXPECT_TRUE(figures.categorySummary.isEmpty());
    EXPECT_TRUE(figures.recentMovements.isEmpty());
    EXPECT_TRUE(InventoryDashboardStore(db()).categoryNames().isEmpty());
}

TEST_F(InventoryFiguresTest, StockStatesAndValuesFollowTheRulesOverOddRows)
{
    // The rows sit on the edges of the rules: stock below, at and above the minimum, zero,
    // negative, and a sale price of 0. The categories differ by outer spaces, by case, and by
    // being empty, null or just whitespace.
    add({QStringLiteral("Three of five"), 3, 5, 10.0, 13.0, QStringLiteral(" Tools ")});
    add({QStringLiteral("One of none"), 1, 0, 100.0, 0.0, QStringLiteral("Tools")});
    add({QStringLiteral("Empty of five"), 0, 5, 7.0, 9.0, QStringLiteral("tools")});
    add({QStringLiteral("Minus two"), -2, 5, 40.0, 50.0, QString()});
    add({QStringLiteral("No figures"), 0, 0, 0.0, 0.0, QVariant()});
    add({QStringLiteral("Two of two"), 2, 2, 0.335, 0.345, QStringLiteral(" \t ")});

    const InventoryDashboardFigures figures = InventoryDashboardStore(db()).load();

    // The same figures worked out from the records as the page would.
    const QList<Product> products = allProducts();
    qint64 inStock = 0, low = 0, out = 0, units = 0;
    double purchase = 0, sale = 0;
    for (const Product &p : products) {
        // The rules return a yes or no that adds 1 or 0. The states are tested separately because
        // they overlap: 3 of 5 is both in stock and low, while -2 is low but neither in stock nor
        // out of stock.
        inStock += InventoryStockRules::inStock(p.stock);
        low += InventoryStockRules::lowStock(p.stock, p.minimumStock);
        out += InventoryStockRules::outOfStock(p.stock);
        units += p.stock;
        purchase += p.purchasePrice * static_cast<double>(p.stock);
        sale += static_cast<double>(p.stock) * p.salePrice;
    }
    EXPECT_EQ(figures.productCount, products.size());
    EXPECT_EQ(figures.inStockCount, inStock);
    EXPECT_EQ(figures.lowStockCount, low);
    EXPECT_EQ(figures.outOfStockCount, out);
    EXPECT_EQ(figures.totalUnits, units);
    EXPECT_NEAR(figures.purchaseValue, purchase, 0.01);
    EXPECT_NEAR(figures.saleValue, sale, 0.01);

    // And by hand: 3/5 is in stock and low, 1/0 in stock only, 0/5 out and
    // low, -2 low only and lowers the units and values.
    EXPECT_EQ(figures.inStockCount, 3);
    EXPECT_EQ(figures.lowStockCount, 5);   // all but 1 of 0
    EXPECT_EQ(figures.outOfStockCount, 2); // 0 of 5 and 0 of 0
    EXPECT_EQ(figures.totalUnits, 3 + 1 + 0 - 2 + 0 + 2);
    // Three at 10 give 30, one at 100 gives 100, minus two at 40 take off 80, and two at 0.335 add
    // 0.67, which makes 50.67. The tight tolerance would expose unit prices rounded to two
    // decimals before multiplying.
    EXPECT_NEAR(figures.purchaseValue, 30 + 100 - 80 + 0.67, 0.001);
    // " Tools " and "Tools" are one, "tools" another; blanks are not counted.
    EXPECT_EQ(figures.categoryCount, 2);

    // Sale 0 over purchase 100 is a margin of 0, not a negative one: no
    // margin in the top five is below 0 although purchase exceeds sale.
    ASSERT_EQ(figures.topProfitable.size(), 5);
    EXPECT_EQ(figures.topProfitable.first().name, QStringLiteral("Three of five"));
    // (13 - 10) / 13 as a percentage, about 23.08: the margin is measured against the sale price,
    // not the purchase price, which would give 30.
    EXPECT_NEAR(figures.topProfitable.first().value, 300.0 / 13.0, 1e-9);
    // Six products compete for five places. Four have a margin above 0, so the fifth place falls
    // to one of the two at 0; a negative margin for "One of none" would leave "No figures" there
    // and still read 0.00%, so this line alone does not tell them apart.
    EXPECT_EQ(InventoryStockRules::percent(figures.topProfitable.last().value), QStringLiteral("0.00%"));

    // The five newest low ones: empty and negative stock are low too.
    EXPECT_EQ(names(figures.lowStockProducts),
              (QStringList{QStringLiteral("Two of two"), QStringLiteral("No figures"), QStringLiteral("Minus two"),
                           QStringLiteral("Empty of five"), QStringLiteral("Three of five")}));

    const auto dialog = InventoryDashboardStore(db()).categoryNames();
    // The order follows character codes, in which capitals precede small letters: Tools,
    // Uncategorized, tools. A sort that ignores case would put both spellings of tools together.
    EXPECT_EQ(names(dialog),
              (QStringList{QStringLiteral("Tools"), QStringLiteral("Uncategorized"), QStringLiteral("tools")}));
    // The value here is a number of products, not units: two rows trim to "Tools", and three have
    // an empty, null or whitespace category.
    EXPECT_EQ(dialog.at(0).value, 2);
    EXPECT_EQ(dialog.at(1).value, 3);
    // The summary lists blanks as "Uncategorized" too: Tools 4, tools 0, blank 0.
    ASSERT_EQ(figures.categorySummary.size(), 3);
    EXPECT_EQ(figures.categorySummary.first().name, QStringLiteral("Tools"));
    // In the summary the value is units, 3 + 1 for Tools. The blank group sums -2, 0 and 2 to 0
    // and is still listed.
    EXPECT_EQ(figures.categorySummary.first().value, 4);
}

TEST_F(InventoryFiguresTest, TheSummaryKeepsTheSixCategoriesWithMostUnits)
{
    // Category C1 gets 10 units and C7 gets 70, so the order by units is the reverse of the order
    // of insertion, and C1 is the one to drop out.
    for (int i = 1; i <= 7; ++i)
        add({QStringLiteral("P%1").arg(i), i * 10, 0, 1.0, 2.0, QStringLiteral("C%1").arg(i)});
    const InventoryDashboardFigures figures = InventoryDashboardStore(db()).load();
    EXPECT_EQ(names(figures.categorySummary),
              (QStringList{QStringLiteral("C7"), QStringLiteral("C6"), QStringLiteral("C5"), QStringLiteral("C4"),
                           QStringLiteral("C3"), QStringLiteral("C2")}));
    // The limit of six cuts the list and not the count, which still covers C1.
    EXPECT_EQ(figures.categoryCount, 7);
}

TEST_F(InventoryFiguresTest, RecentMovementsAreTheEightLatestWithTiesByHigherId)
{
    const qint64 product = add({QStringLiteral("Moved"), 1, 0, 1.0, 1.0, QString()});
    for (int i = 0; i < 10; ++i) {
        // R0 to R7 fall on the 10th to the 17th, and R8 and R9 share the 20th. R9 is inserted last
        // and so has the higher id, which puts it before R8. It also points at a product id that
        // does not exist, so an inner join to products would lose it.
        erp::test::insert(db(), QStringLiteral("stock_history"),
                          {{QStringLiteral("product_id"), i == 9 ? product + 100 : product},
                           {QStringLiteral("entry_type"), QStringLiteral("adjustment")},
                           {QStringLiteral("quantity_change"), i},
                           {QStringLiteral("stock_before"), 0},
                           {QStringLiteral("stock_after"), 0},
                           {QStringLiteral("reference_number"), QStringLiteral("R%1").arg(i)},
                           // Two on the latest day; the earliest two drop out.
                           {QStringLiteral("entry_date"), QStringLiteral("2025-01-%1").arg(i >= 8 ? 20 : 10 + i)}});
    }
    const Rows rows = InventoryDashboardStore(db()).load().recentMovements;
    QStringList references;
    for (const Row &row : rows)
        references << row.value(QStringLiteral("reference_number")).toString();
    EXPECT_EQ(references,
              (QStringList{QStringLiteral("R9"), QStringLiteral("R8"), QStringLiteral("R7"), QStringLiteral("R6"),
                           QStringLiteral("R5"), QStringLiteral("R4"), QStringLiteral("R3"), QStringLiteral("R2")}));
    // The movement of a product that is gone still shows, without a name.
    EXPECT_TRUE(rows.first().value(QStringLiteral("product_name")).isNull());
}

TEST_F(InventoryFiguresTest, ReportFiltersSearchesAndTotalsMatchTheRulesOnTheSameRows)
{
    // Each row is there for one filter or search edge: zero and negative stock, a sale price equal
    // to or below the purchase price, and "abc" placed in the category, the SKU, the HSN code, or
    // just the supplier and barcode.
    add({QStringLiteral("Zero of zero"), 0, 0, 10.0, 12.0, QStringLiteral("Cables")});
    add({QStringLiteral("Minus two"), -2, 5, 50.0, 0.0, QStringLiteral("Tools")});
    add({QStringLiteral("Five of five"), 5, 5, 20.0, 20.0, QStringLiteral("abc kit")});
    add({QStringLiteral("Six of five"), 6, 5, 98765.5, 100000.0, QString(), QStringLiteral("XaBcY")});
    add({QStringLiteral("By hsn"), 1, 0, 1.0, 2.0, QString(), QString(), QStringLiteral("00ABC")});
    add({QStringLiteral("Supplier only"), 1, 0, 1.0, 2.0, QString(), QString(), QString(), QStringLiteral("ABC Ltd"),
         QStringLiteral("ABC123")});

    InventoryReportStore store(db());
    // Asks for the first 100 rows, far more than the six inserted, so paging cannot hide a match.
    // The names keep the store's order, which the expectations below show to be newest first.
    auto listed = [&](const QString &filter, const QString &search = {}) {
        QStringList list;
        for (const Row &row : store.page({filter, search}, 0, 100))
            list << row.value(QStringLiteral("name")).toString();
        return list;
    };
    // Stock of -2 is not listed here: out of stock means exactly zero, and negative stock turns up
    // under LOW instead.
    EXPECT_EQ(listed(QStringLiteral("OUT_OF_STOCK")), QStringList{QStringLiteral("Zero of zero")});
    EXPECT_EQ(listed(QStringLiteral("LOW")), (QStringList{QStringLiteral("Five of five"), QStringLiteral("Minus two"),
                                                          QStringLiteral("Zero of zero")}));
    EXPECT_EQ(listed(QStringLiteral("IN_STOCK")), listed(QStringLiteral("STOCK")));
    EXPECT_FALSE(listed(QStringLiteral("IN_STOCK")).contains(QStringLiteral("Minus two")));
    // Equal prices count as no profit: 20 against 20 is listed beside 0 against 50. The filter
    // compares prices and leaves stock aside, which is why "Zero of zero" at 12 against 10 is
    // among the four under PROFIT.
    EXPECT_EQ(listed(QStringLiteral("NO_PROFIT")),
              (QStringList{QStringLiteral("Five of five"), QStringLiteral("Minus two")}));
    EXPECT_EQ(listed(QStringLiteral("PROFIT")).size(), 4);
    // Name, category, SKU or HSN in any case; never supplier or barcode.
    EXPECT_EQ(listed(QStringLiteral("ALL"), QStringLiteral(" ABC ")),
              (QStringList{QStringLiteral("By hsn"), QStringLiteral("Six of five"), QStringLiteral("Five of five")}));
    // "Ltd" occurs in a supplier name and nowhere else, so an empty result shows that suppliers
    // are not searched.
    EXPECT_TRUE(listed(QStringLiteral("ALL"), QStringLiteral("ltd")).isEmpty());

    // Totals over the listed rows equal the rules worked over the same rows.
    for (const QString &filter : {QStringLiteral("ALL"), QStringLiteral("LOW"), QStringLiteral("NO_PROFIT")}) {
        SCOPED_TRACE(filter.toStdString());
        // Totals and page must apply the same filter. LOW is the telling case, as it includes the
        // negative row, which lowers both units and purchase value.
        const InventoryReportTotals totals = store.totals({filter, QString()});
        qint64 units = 0, low = 0, out = 0;
        double purchase = 0, sale = 0;
        const Rows rows = store.page({filter, QString()}, 0, 100);
        for (const Row &row : rows) {
            const Product p = Product::fromMap(row);
            units += p.stock;
            low += InventoryStockRules::lowStock(p.stock, p.minimumStock);
            out += InventoryStockRules::outOfStock(p.stock);
            purchase += p.purchasePrice * static_cast<double>(p.stock);
            sale += static_cast<double>(p.stock) * p.salePrice;
        }
        EXPECT_EQ(totals.products, rows.size());
        EXPECT_EQ(totals.units, units);
        EXPECT_EQ(totals.lowCount, low);
        EXPECT_EQ(totals.outOfStockCount, out);
        EXPECT_NEAR(totals.purchaseValue, purchase, 0.001);
        EXPECT_NEAR(totals.saleValue, sale, 0.001);
    }
    EXPECT_EQ(store.totals().products, 6);
    // Paging continues where the last page ended.
    EXPECT_EQ(store.page({QStringLiteral("ALL"), QString()}, 4, 10).size(), 2);
}

TEST(InventoryStockRulesTest, WordsStatusesMoneyMarginsAndShares)
{
    using R = InventoryStockRules;
    // Zero stock is also at its minimum here, so the out of stock wording has to take precedence
    // over low stock.
    EXPECT_EQ(R::stockStatus(0, 0), QStringLiteral("OUT OF STOCK"));
    EXPECT_EQ(R::stockStatus(-2, 5), QStringLiteral("LOW STOCK"));
    EXPECT_EQ(R::stockStatus(5, 5), QStringLiteral("LOW STOCK"));
    EXPECT_EQ(R::stockStatus(6, 5), QStringLiteral("OK"));
    EXPECT_EQ(R::money(98765.5), QStringLiteral("₹98765.50"));
    EXPECT_EQ(R::money(-250), QStringLiteral("₹-250.00"));
    // An amount that rounds to zero must lose its minus sign, or the page would show ₹-0.00.
    EXPECT_EQ(R::money(-0.001), QStringLiteral("₹0.00"));
    // The sale figure comes first: (1300 - 1000) / 1300 is 23.08%. With a sale of 0 the division
    // is impossible, and the next line expects 0 for it.
    EXPECT_EQ(R::percent(R::margin(1300, 1000)), QStringLiteral("23.08%"));
    EXPECT_EQ(R::percent(R::margin(0, 100)), QStringLiteral("0.00%"));
    // 4 of 12 is 33.3%; a total of 0 gives 0.0% in place of a division by zero.
    EXPECT_EQ(R::countShare(4, 12), QStringLiteral("4 (33.3%)"));
    EXPECT_EQ(R::countShare(0, 0), QStringLiteral("0 (0.0%)"));
    // Fractions are cut off towards zero, so -2.7 becomes -2 and not -3, and a null value counts
    // as 0.
    EXPECT_EQ(R::movementQuantity(2.7), 2);
    EXPECT_EQ(R::movementQuantity(-2.7), -2);
    EXPECT_EQ(R::movementQuantity(QVariant()), 0);
    // The flag matters for zero alone: a positive quantity gets its plus sign even when it is
    // false, and a negative one keeps its minus when it is true.
    EXPECT_EQ(R::signedQuantity(0, true), QStringLiteral("+0"));
    EXPECT_EQ(R::signedQuantity(0, false), QStringLiteral("0"));
    EXPECT_EQ(R::signedQuantity(2, false), QStringLiteral("+2"));
    EXPECT_EQ(R::signedQuantity(-3, true), QStringLiteral("-3"));
}

} // namespace
