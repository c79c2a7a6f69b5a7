#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace erp {

// One product line of a server sale or quotation as the user edits it. An
// edit that does not read leaves the marker the save refuses (quantity 0,
// rate or GST percentage -1).
struct LineDraft {
    enum class Field { quantity, rate, gst };

    // The server product as the picker handed it over.
    nlohmann::ordered_json product;
    qint64 quantity = 1;
    double rate = 0;
    double gstPercentage = 0;
    QString name;
    QString hsn;

    // A new line of quantity 1 at the product's sale price and GST rate.
    static LineDraft fromProduct(const nlohmann::ordered_json &product);

    void setQuantityText(const QString &text);
    void setRateText(const QString &text);
    void setGstText(const QString &text);
    // The edit of one field, read as that field's setter reads it.
    void setText(Field field, const QString &text);
};

} // namespace erp
