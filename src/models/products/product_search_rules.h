#pragma once

#include "models/products/product.h"

#include <QStringList>

namespace erp {

// Which products a typed text finds on the entry screens. Both keep the
// caller's list order (no sorting).
class ProductSearchRules {
public:
    // The item entry row's search text: trimmed and lower-cased.
    static QString query(const QString &text);
    // The item entry row: a query of at least 2 characters contained in the
    // name, SKU, barcode, HSN code or category, or in one of the further
    // search terms (serial numbers, on the billing page), without case.
    static bool itemRowMatches(const Product &product, const QString &query, const QStringList &searchTerms);
    // The bulk picker: an empty query lists every product; otherwise the
    // name, SKU, HSN code or category contains it, without case.
    static bool pickerMatches(const Product &product, const QString &query);

    static constexpr int kItemRowMinimumQuery = 2;
    static constexpr int kItemRowMaximumMatches = 15;
};

} // namespace erp
