/*
 * Describes a product's card as data instead of painting it. description() returns texts, colours
 * and one action, mostly as callbacks that receive a row's map and build a Product from it when
 * they are called. Those callbacks go through lines() and stockMark(), so the description and
 * direct callers of these two get the same text.
 */
#include "pages/inventory/product_card.h"

#include "models/products/inventory_stock_rules.h"
#include "models/products/product.h"
#include "models/sales/bill_figures.h"

namespace erp {

CardListDescription ProductCard::description()
{
    using Description = CardListDescription;
    // Makes a callback for one entry of lines(); value() gives an empty string for an index
    // outside the list.
    const auto line = [](int at) { return [at](const QVariantMap &row) { return lines(row).value(at); }; };
    Description card;
    card.leading = Description::Leading::Position;
    // The name takes up to two lines.
    Description::Line name{line(0), {}, true};
    name.maxLines = 2;
    card.lines = {name,
                  {line(1), Description::themed(ThemeColor::TextSecondary)},
                  {line(2), Description::themed(ThemeColor::TextSecondary)},
                  {line(3)}};
    // The colour is chosen by whether stockMark() is empty, so a red figure and the "LOW" mark
    // appear together.
    card.side = Description::Figure{
        QStringLiteral("Stock"), [](const QVariantMap &row) { return QString::number(Product::fromMap(row).stock); },
        [](const QVariantMap &row) {
            return ThemePalette::color(stockMark(row).isEmpty() ? ThemeColor::Success : ThemeColor::Error);
        },
        &stockMark};
    card.actions = {{static_cast<int>(Action::Adjust),
                     {},
                     QStringLiteral("Adjust"),
                     QStringLiteral("Adjust stock"),
                     Description::themed(ThemeColor::Primary)}};
    return card;
}

QStringList ProductCard::lines(const QVariantMap &row)
{
    const Product product = Product::fromMap(row);
    // The order is fixed, as description() picks entries by index. A GST of 18 reads "GST:
    // 18.00%".
    return {product.name, product.category + QStringLiteral(" • SKU: ") + product.sku,
            QStringLiteral("HSN: ") + product.hsnCode + QStringLiteral(" • GST: ") +
                QString::number(product.gstPercentage, 'f', 2) + QLatin1Char('%'),
            QStringLiteral("Sale Price: ") + BillFigures::shown(product.salePrice)};
}

QString ProductCard::stockMark(const QVariantMap &row)
{
    const Product product = Product::fromMap(row);
    return InventoryStockRules::lowStock(product.stock, product.minimumStock) ? QStringLiteral("LOW") : QString();
}

} // namespace erp
