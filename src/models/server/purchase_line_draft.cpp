/*
 * Starts a purchase line from a product's JSON record and turns the user's typed texts into its
 * numbers, which ServerLineText reads. setText routes an edit to one of the four setters, so a
 * field is read alike by either way in. A setter overwrites the old number even when the text does
 * not read, so the earlier value is not kept.
 */
#include "models/server/purchase_line_draft.h"

#include "models/server/ostrel_json.h"
#include "models/server/server_line_text.h"
#include "models/server/server_value_rules.h"

namespace erp {

PurchaseLineDraft PurchaseLineDraft::fromProduct(const nlohmann::ordered_json &product)
{
    PurchaseLineDraft line;
    line.product = product;
    line.purchaseRate = ServerValueRules::_doubleOf(OstrelJson::at(product, "purchase_price"));
    line.salePrice = ServerValueRules::_doubleOf(OstrelJson::at(product, "sale_price"));
    line.gstPercentage = ServerValueRules::_doubleOf(OstrelJson::at(product, "gst_percentage"));
    return line;
}

void PurchaseLineDraft::setQuantityText(const QString &text)
{
    quantity = ServerLineText::quantity(text);
}

void PurchaseLineDraft::setPurchaseRateText(const QString &text)
{
    purchaseRate = ServerLineText::decimal(text);
}

void PurchaseLineDraft::setSalePriceText(const QString &text)
{
    salePrice = ServerLineText::decimal(text);
}

void PurchaseLineDraft::setGstText(const QString &text)
{
    gstPercentage = ServerLineText::decimal(text);
}

void PurchaseLineDraft::setText(Field field, const QString &text)
{
    // There is no default branch, so a Field added to the enum without a case here would change
    // nothing.
    switch (field) {
    case Field::quantity:
        setQuantityText(text);
        return;
    case Field::purchaseRate:
        setPurchaseRateText(text);
        return;
    case Field::salePrice:
        setSalePriceText(text);
        return;
    case Field::gst:
        setGstText(text);
        return;
    }
}

} // namespace erp
