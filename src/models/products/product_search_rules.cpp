/*
 * Decides by case-insensitive containment whether a product answers a typed text. Callers pass the
 * text through query first, so that surrounding spaces neither count towards the length nor spoil
 * a match.
 */
#include "models/products/product_search_rules.h"

namespace erp {

namespace {

bool contains(const QString &field, const QString &query)
{
    return field.contains(query, Qt::CaseInsensitive);
}

} // namespace

QString ProductSearchRules::query(const QString &text)
{
    return text.trimmed().toLower();
}

bool ProductSearchRules::itemRowMatches(const Product &product, const QString &query, const QStringList &searchTerms)
{
    if (query.size() < kItemRowMinimumQuery)
        return false;
    // ProductListLookup searches the same five fields in its buffer; a field changed only here
    // would make ASCII and non-ASCII products answer differently.
    if (contains(product.name, query) || contains(product.sku, query) || contains(product.barcode, query) ||
        contains(product.hsnCode, query) || contains(product.category, query))
        return true;
    for (const QString &term : searchTerms) {
        if (contains(term, query))
            return true;
    }
    return false;
}

bool ProductSearchRules::pickerMatches(const Product &product, const QString &query)
{
    // The barcode is left out, matching the shorter picker slice in ProductListLookup.
    return query.isEmpty() || contains(product.name, query) || contains(product.sku, query) ||
           contains(product.hsnCode, query) || contains(product.category, query);
}

} // namespace erp
