/*
 * Runs a few SQL aggregates and short lists over the visible products and packs them into one
 * figures object. load() builds the shared FROM and WHERE text once and appends it to each product
 * query, so the counts, sums and lists cover the same set; the recent movements are read without
 * it. The two-column lists pass through entries(), which needs its SQL to name the columns name
 * and value. Nothing is kept between calls, so each load reads the database again.
 */
#include "database/products/inventory_dashboard_store.h"

#include "database/products/inventory_figure_sql.h"
#include "database/products/product_identity_store.h"
#include "database/products/product_list_store.h"
#include "models/products/inventory_stock_rules.h"
#include "utils/money.h"

namespace erp {

double InventoryDashboardFigures::profitMargin() const
{
    return InventoryStockRules::margin(saleValue, purchaseValue);
}

// Keeps a reference, not a copy, so the reader must outlive the store.
InventoryDashboardStore::InventoryDashboardStore(const SqlReader &database) : m_database(database) {}

QList<InventoryDashboardFigures::Entry> InventoryDashboardStore::entries(const QString &sql) const
{
    QList<InventoryDashboardFigures::Entry> list;
    for (const Row &row : m_database.rawQuery(sql))
        list.append({row.value(QStringLiteral("name")).toString(), row.value(QStringLiteral("value")).toDouble()});
    return list;
}

InventoryDashboardFigures InventoryDashboardStore::load() const
{
    using F = InventoryFigureSql;
    const QString visible = QStringLiteral(" FROM products WHERE ") + ProductIdentityStore::visibleProducts(m_database);
    const QString stock = F::stock();

    InventoryDashboardFigures figures;
    // Aggregates without GROUP BY give one row even when no product matches; COUNT is 0 there but
    // SUM is NULL, hence the COALESCE. A comparison is 1 or 0 in SQLite, so summing it counts
    // rows: stocks 4, 0 and -2 give in_stock 1, out_of_stock 1 and units 2. NULLIF turns a blank
    // category into NULL, which COUNT DISTINCT skips.
    const Row sums = m_database
                         .rawQuery(QStringLiteral("SELECT COUNT(*) AS products, "
                                                  "COALESCE(SUM(%1 > 0), 0) AS in_stock, "
                                                  "COALESCE(SUM(%2), 0) AS low, "
                                                  "COALESCE(SUM(%1 = 0), 0) AS out_of_stock, "
                                                  "COUNT(DISTINCT NULLIF(%3, '')) AS categories, "
                                                  "COALESCE(SUM(%1), 0) AS units, "
                                                  "%4 AS purchase_paise, %5 AS sale_paise")
                                       .arg(stock, F::lowStock(), ProductListStore::trimmedCategorySql(),
                                            F::valuePaise(F::purchase()), F::valuePaise(F::sale())) +
                                   visible)
                         .value(0);
    figures.productCount = sums.value(QStringLiteral("products")).toLongLong();
    figures.inStockCount = sums.value(QStringLiteral("in_stock")).toLongLong();
    figures.lowStockCount = sums.value(QStringLiteral("low")).toLongLong();
    figures.outOfStockCount = sums.value(QStringLiteral("out_of_stock")).toLongLong();
    figures.categoryCount = sums.value(QStringLiteral("categories")).toLongLong();
    figures.totalUnits = sums.value(QStringLiteral("units")).toLongLong();
    figures.purchaseValue = Money::fromPaise(sums.value(QStringLiteral("purchase_paise")).toLongLong());
    figures.saleValue = Money::fromPaise(sums.value(QStringLiteral("sale_paise")).toLongLong());

    const QString name = QStringLiteral("COALESCE(name, '') AS name");
    // Sale 200 and purchase 150 give 25; a product without a sale price ranks as 0, and equal
    // margins put the newest id first.
    figures.topProfitable = entries(QStringLiteral("SELECT %1, %2 AS value").arg(name, F::unitMargin()) + visible +
                                    QStringLiteral(" ORDER BY value DESC, id DESC LIMIT 5"));
    figures.lowStockProducts = entries(QStringLiteral("SELECT %1, %2 AS value").arg(name, stock) + visible +
                                       QStringLiteral(" AND %1 ORDER BY id DESC LIMIT 5").arg(F::lowStock()));
    // Equal totals keep the order in which the newest-first list first meets
    // each category.
    figures.categorySummary =
        entries(QStringLiteral("SELECT %1 AS name, SUM(%2) AS value").arg(ProductListStore::categoryKeySql(), stock) +
                visible + QStringLiteral(" GROUP BY 1 ORDER BY value DESC, MAX(id) DESC LIMIT 6"));
    // Movements are not limited to visible products, and the LEFT JOIN keeps one whose product row
    // is gone, with product_name NULL.
    figures.recentMovements = m_database.rawQuery(
        QStringLiteral("SELECT sh.entry_date, sh.entry_type, sh.quantity_change, sh.reference_number, "
                       "p.name AS product_name FROM stock_history sh LEFT JOIN products p ON p.id = sh.product_id "
                       "ORDER BY sh.entry_date DESC, sh.id DESC LIMIT 8"));
    return figures;
}

QList<InventoryDashboardFigures::Entry> InventoryDashboardStore::categoryNames() const
{
    // Position 1 means the key expression; grouping by the word name would be ambiguous, since
    // products has a column of that name too.
    return entries(QStringLiteral("SELECT %1 AS name, COUNT(*) AS value FROM products WHERE %2 GROUP BY 1 "
                                  "ORDER BY 1")
                       .arg(ProductListStore::categoryKeySql(), ProductIdentityStore::visibleProducts(m_database)));
}

} // namespace erp
