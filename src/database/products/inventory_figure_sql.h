#pragma once

#include <QString>

namespace erp {

// The product figures of the inventory dashboard and reports as SQL over a
// products row, read the way Product::fromMap reads the row (missing numbers
// 0, a real stock cut toward zero), so that sums and filters in SQL agree with
// InventoryStockRules on the same rows.
class InventoryFigureSql {
public:
    static QString stock() { return QStringLiteral("CAST(COALESCE(stock, 0) AS INTEGER)"); }
    static QString minimum() { return QStringLiteral("CAST(COALESCE(minimum_stock, 0) AS INTEGER)"); }
    static QString purchase() { return QStringLiteral("CAST(COALESCE(purchase_price, 0) AS REAL)"); }
    static QString sale() { return QStringLiteral("CAST(COALESCE(sale_price, 0) AS REAL)"); }
    // A low-stock product (InventoryStockRules::lowStock): at or below its
    // minimum. Every low-stock figure, list and filter counts with it, so the
    // dashboards, the inventory tiles and the stock report give one number
    // for the same products. The second form takes a file's own reading of
    // the two columns.
    static QString lowStock() { return lowStock(stock(), minimum()); }
    static QString lowStock(const QString &stock, const QString &minimum)
    {
        return QStringLiteral("(%1 <= %2)").arg(stock, minimum);
    }
    // A sum of stock × price in whole paise (each product's value rounded
    // first), so no unrounded doubles are carried across products.
    static QString valuePaise(const QString &price)
    {
        return QStringLiteral("COALESCE(SUM(CAST(ROUND(%1 * %2 * 100) AS INTEGER)), 0)").arg(stock(), price);
    }
    // A unit's cost of goods (SQL over a product id and its GST-inclusive
    // unit cost): without its GST when the purchase that priced it, the
    // product's newest stock arrival at that cost (before the stock
    // movement `beforeMovement`, when given), is one whose GST the shop
    // claims as input credit; the full cost otherwise, also when no purchase
    // priced it. Read from the arrivals the reports keep (`GoodsCostArrivals`):
    // one seek of their lookup index.
    static QString goodsCost(const QString &product, const QString &unitCost, const QString &beforeMovement = {})
    {
        const QString bound =
            beforeMovement.isEmpty() ? QString() : QStringLiteral(" AND a.id < %1").arg(beforeMovement);
        return QStringLiteral("(%1 * COALESCE((SELECT a.share FROM goods_cost_arrivals a WHERE a.product_id = %2 AND "
                              "a.cost = ROUND(%1, 2)%3 ORDER BY a.id DESC LIMIT 1), 1.0))")
            .arg(unitCost, product, bound);
    }
    // The unit margin, 0 without a sale price.
    static QString unitMargin()
    {
        return QStringLiteral("(CASE WHEN %1 > 0 THEN (%1 - %2) / %1 * 100 ELSE 0 END)").arg(sale(), purchase());
    }
};

} // namespace erp
