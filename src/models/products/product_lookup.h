#pragma once

#include "models/products/product.h"

#include <QList>
#include <QString>

#include <optional>

namespace erp {

// Where the item entry row and the bulk picker find products as the user
// types: a database look-up on the document pages, a list in memory
// elsewhere. Both fetch a page at a time and keep the look-up's order.
class ProductLookup {
public:
    virtual ~ProductLookup() = default;

    // The item row's matches for the typed text (at least 2 characters).
    virtual QList<Product> itemMatches(const QString &text, int offset, int limit) = 0;
    // The bulk picker's list for the typed text (every product when empty).
    virtual QList<Product> pickerMatches(const QString &text, int offset, int limit) = 0;
    // An exact barcode, else an exact SKU, typed or scanned.
    virtual std::optional<Product> findByScannableCode(const QString &code) = 0;
    // The product's place in the look-up's order, so picks come back in it.
    virtual qint64 position(const Product &product) = 0;
};

} // namespace erp
