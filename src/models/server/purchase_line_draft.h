#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace erp {

// One product line of a server purchase as the user edits it. An edit that
// does not read leaves the marker the save refuses (quantity 0, a price or
// the GST percentage -1).
struct PurchaseLineDraft {
    enum class Field { quantity, purchaseRate, salePrice, gst };

    nlohmann::ordered_json product;
    qint64 quantity = 1;
    double purchaseRate = 0;
    double salePrice = 0;
    double gstPercentage = 0;

    // A new line of quantity 1 at the product's purchase and sale prices and GST rate.
    static PurchaseLineDraft fromProduct(const nlohmann::ordered_json &product);

    void setQuantityText(const QString &text);
    void setPurchaseRateText(const QString &text);
    void setSalePriceText(const QString &text);
    void setGstText(const QString &text);
    // The edit of one field, read as that field's setter reads it.
    void setText(Field field, const QString &text);
};

} // namespace erp
