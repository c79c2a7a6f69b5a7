/*
 * Turns stock counts, prices and movement quantities into the figures and labels shown for
 * inventory. The functions are static and keep no state, and the number and money helpers do the
 * rounding and formatting.
 */
#include "models/products/inventory_stock_rules.h"

#include "utils/money.h"
#include "utils/money_text.h"

#include <cmath>

namespace erp {

QString InventoryStockRules::stockStatus(qint64 stock, qint64 minimumStock)
{
    // Zero is tested first because it also passes lowStock whenever the minimum is 0 or more. A
    // stock of -3 with a minimum of 5 skips this line and reads as LOW STOCK.
    if (stock == 0)
        return QStringLiteral("OUT OF STOCK");
    if (lowStock(stock, minimumStock))
        return QStringLiteral("LOW STOCK");
    return QStringLiteral("OK");
}

double InventoryStockRules::margin(double sale, double purchase)
{
    return sale > 0 ? (sale - purchase) / sale * 100.0 : 0.0;
}

QString InventoryStockRules::money(double amount)
{
    return MoneyText::screen(amount);
}

QString InventoryStockRules::percent(double value)
{
    const double rounded = Money::roundPaise(value);
    // Negative zero compares equal to 0.0, so it is swapped for plain zero and no stray minus is
    // printed.
    return MoneyText::fixed2(rounded == 0.0 ? 0.0 : rounded) + QLatin1Char('%');
}

QString InventoryStockRules::countShare(qint64 count, qint64 whole)
{
    const double share = whole > 0 ? static_cast<double>(count) / static_cast<double>(whole) * 100.0 : 0.0;
    // 3 of 8 gives "3 (37.5%)".
    return QStringLiteral("%1 (%2%)").arg(count).arg(share, 0, 'f', 1);
}

qint64 InventoryStockRules::movementQuantity(const QVariant &quantityChange)
{
    return Lenient::toInt(quantityChange);
}

QString InventoryStockRules::signedQuantity(qint64 quantity, bool plusOnZero)
{
    if (quantity > 0 || (quantity == 0 && plusOnZero))
        return QLatin1Char('+') + QString::number(quantity);
    return QString::number(quantity);
}

} // namespace erp
