#pragma once

#include "models/products/product.h"

#include <QList>
#include <QString>

#include <optional>

namespace erp {

// Pure rules for barcodes, product name keys, scanner look-up and search
// suggestions over a list of products the caller already holds.
class ProductEntryRules {
public:
    // Trimmed, with every whitespace character removed; case unchanged.
    static QString normalizeBarcode(const QString &barcode);
    // Trimmed, every run of whitespace one space, lower-cased: the same key a
    // customer's name gets, kept here so products need not include customers.
    static QString nameKey(const QString &name);
    // A barcode match anywhere in the list wins over an SKU match.
    static std::optional<Product> findByScannableCode(const QList<Product> &products, const QString &code);
    // Products whose name, SKU, barcode or HSN code contains the query;
    // those whose name starts with it first, each group by name.
    static QList<Product> suggestions(const QList<Product> &products, const QString &query);
};

} // namespace erp
