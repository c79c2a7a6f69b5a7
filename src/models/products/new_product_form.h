#pragma once

#include "models/products/product.h"

#include <QString>

#include <optional>

namespace erp {

// The add-product form read into a new product: what the user typed, field by
// field, and either the product to store or the sentence that refuses it.
class NewProductForm {
public:
    struct Texts {
        QString name;
        QString category;
        QString sku;
        QString barcode;
        QString unit = QStringLiteral("NOS");
        QString hsnCode;
        QString gstPercentage;
        QString purchasePrice;
        QString salePrice;
        QString openingStock;
        QString minimumStock;
        QString supplier;
    };

    struct Result {
        std::optional<Product> product;
        // Set when the form is refused; nothing is stored then.
        QString refusal;
    };

    // An empty number field counts as 0; a non-empty one must read as a
    // (finite) number, the two stock fields as a whole number, so a typo never
    // becomes a tax rate or a stock of 0 unseen.
    static Result read(const Texts &texts);
};

} // namespace erp
