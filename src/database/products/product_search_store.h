#pragma once

#include "models/products/product_lookup.h"

#include <optional>

namespace erp {

class Database;

// The product look-up of the document pages: each keystroke asks the
// database (visible products, newest first), so no page holds the product
// master or the serial map on the UI thread. The item row also finds a
// product by the serial number of one of its purchases.
class ProductSearchStore : public ProductLookup {
public:
    explicit ProductSearchStore(Database &database) : m_database(database) {}

    QList<Product> itemMatches(const QString &text, int offset, int limit) override;
    QList<Product> pickerMatches(const QString &text, int offset, int limit) override;
    std::optional<Product> findByScannableCode(const QString &code) override;
    qint64 position(const Product &product) override;

    // The purchase editor's suggestions: the ProductEntryRules::suggestions
    // rule run by the database (at least 2 characters; name, SKU, barcode or
    // HSN; names starting with the text first, then by name), a page at a time.
    QList<Product> purchaseSuggestions(const QString &text, int offset, int limit);

    // One visible product as stored now; none when unknown or merged away.
    std::optional<Product> productById(qint64 id);

private:
    QList<Product> products(const QString &where, const QVariantList &args, int offset, int limit);

    Database &m_database;
};

} // namespace erp
