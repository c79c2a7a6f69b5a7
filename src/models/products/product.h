#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// A product master record. Its map form is keyed by the columns of
// `products`; a value that is missing or NULL in a row reads as the default.
class Product {
public:
    // Throws ArgumentError when `id`, `stock` or `minimum_stock` is not an
    // integer, or a text column holds something other than text.
    static Product fromMap(const QVariantMap &row);
    // All thirteen keys, `id` null for a product not yet stored.
    QVariantMap toMap() const;

    std::optional<qint64> id;
    QString unit = QStringLiteral("NOS");
    QString name;
    QString category;
    QString sku;
    QString barcode;
    QString hsnCode;
    double purchasePrice = 0.0;
    double salePrice = 0.0;
    double gstPercentage = 0.0;
    qint64 stock = 0;
    qint64 minimumStock = 0;
    QString supplier;
};

} // namespace erp
