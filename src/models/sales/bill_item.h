#pragma once

#include "models/products/product.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// One product line of a bill under entry. The rate is the GST-inclusive price
// of one unit: tax is extracted from it, never added. Nothing here rounds;
// amounts reach the store at full precision and only the screen rounds.
class BillItem {
public:
    // The unit is made canonical; without one the product's unit applies.
    BillItem(Product product, qint64 quantity, double rate, const std::optional<QString> &unit = std::nullopt);

    Product product;
    QString unit;
    qint64 quantity = 1;
    double rate = 0.0;
    // Overrides set by the HSN / GST editor; absent means the product's own.
    std::optional<QString> hsnCode;
    std::optional<double> gstPercentage;

    QString effectiveHsn() const;
    double effectiveGst() const;

    // rate x quantity.
    double total() const;
    // The GST-bill taxable amount on a GST bill, the gross otherwise.
    double taxableAmount(bool gstBill) const;
    // GST contained in the total.
    double gstAmount() const;

    // The bill_items record handed to the sale posting; an inter-state line
    // carries its tax as IGST.
    QVariantMap record(bool gstBill, bool interState = false) const;
};

} // namespace erp
