#pragma once

#include <QString>
#include <QVariant>

namespace erp {

// How the inventory dashboard and its reports read a product's stock and
// prices. The stores apply the same rules in SQL; these are the one
// statement of them that the screens and the tests share.
class InventoryStockRules {
public:
    // Stock state: in stock above 0; out of stock at exactly 0.
    static bool inStock(qint64 stock) { return stock > 0; }
    static bool outOfStock(qint64 stock) { return stock == 0; }
    // Low stock: at or below the minimum, so an empty or negative stock is
    // low too. The one rule of every low-stock figure, list, filter and red
    // "LOW" mark (InventoryFigureSql::lowStock states it in SQL).
    static bool lowStock(qint64 stock, qint64 minimumStock) { return stock <= minimumStock; }
    // "OUT OF STOCK", "LOW STOCK" or "OK".
    static QString stockStatus(qint64 stock, qint64 minimumStock);

    // (sale − purchase) / sale × 100 when the sale figure is above 0, else 0;
    // the same for one product's prices and for sums of stock × price.
    static double margin(double sale, double purchase);

    // "₹" directly followed by two decimals, no grouping, the minus after the
    // sign.
    static QString money(double amount);
    // Two decimals and "%".
    static QString percent(double value);
    // "<count> (<share>%)" with one decimal; a share of nothing is 0.0%.
    static QString countShare(qint64 count, qint64 whole);

    // A movement's quantity: the stored number cut toward zero, 0 when NULL.
    static qint64 movementQuantity(const QVariant &quantityChange);
    // "+2" for 0 and above on the dashboard; the report writes 0 without a sign.
    static QString signedQuantity(qint64 quantity, bool plusOnZero);
};

} // namespace erp
