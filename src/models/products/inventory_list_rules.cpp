/*
 * Builds the product page's title and filter chip text from the opening filter; kTotalProducts
 * means no filter, leaving the title bare and the chip empty.
 */
#include "models/products/inventory_list_rules.h"

namespace erp {

namespace {

// The category when the page shows one category, else the filter's own text.
QString shownFilter(const QString &openingFilter, const std::optional<QString> &category)
{
    // Both conditions matter: kCategory without a category falls back to the filter's own text,
    // and the optional is read only when filled.
    if (openingFilter == InventoryListRules::kCategory && category)
        return *category;
    return openingFilter;
}

} // namespace

QString InventoryListRules::pageTitle(const QString &openingFilter, const std::optional<QString> &category)
{
    const QString title = QStringLiteral("Product / Item");
    if (openingFilter == kTotalProducts)
        return title;
    return title + QStringLiteral(" • ") + shownFilter(openingFilter, category);
}

QString InventoryListRules::chipText(const QString &openingFilter, const std::optional<QString> &category)
{
    if (openingFilter == kTotalProducts)
        return {};
    if (openingFilter == kCategory && category)
        return QStringLiteral("Category: ") + *category;
    return openingFilter;
}

} // namespace erp
