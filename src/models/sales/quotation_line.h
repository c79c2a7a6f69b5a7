#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// One line of a quotation under entry: a product or a labour line. Rates are
// GST-inclusive rupees per unit; the quantity is whole units.
struct QuotationLine {
    static inline const QString kProduct = QStringLiteral("Product");
    static inline const QString kLabour = QStringLiteral("Labour");

    std::optional<qint64> productId;
    QString productName;
    QString hsnCode;
    QString unit = QStringLiteral("NOS");
    qint64 quantity = 1;
    double rate = 0.0;
    double gstPercentage = 0.0;
    QString itemType = kProduct;

    // A stored `quotation_items` row: missing values take the defaults, the
    // unit is made canonical and a fractional quantity is cut to whole units.
    static QuotationLine fromItemMap(const QVariantMap &item);

    // Quantity x rate, GST included.
    double amount() const { return static_cast<double>(quantity) * rate; }
    // The product id, or the name for a line without one.
    QString key() const;
};

} // namespace erp
