/*
 * Starts a draft line from a server product and applies the user's edits to it. Edits go through
 * ServerLineText and overwrite only the draft's own fields; the copied product keeps its original
 * values.
 */
#include "models/server/line_draft.h"

#include "models/server/ostrel_json.h"
#include "models/server/server_line_text.h"
#include "models/server/server_value_rules.h"

namespace erp {

LineDraft LineDraft::fromProduct(const nlohmann::ordered_json &product)
{
    LineDraft line;
    line.product = product;
    line.rate = ServerValueRules::_doubleOf(OstrelJson::at(product, "sale_price"));
    line.gstPercentage = ServerValueRules::_doubleOf(OstrelJson::at(product, "gst_percentage"));
    // field() gives an empty text for an absent or null key, so the name never becomes the word
    // "null".
    line.name = OstrelJson::field(product, "name");
    line.hsn = OstrelJson::field(product, "hsn_code");
    return line;
}

void LineDraft::setQuantityText(const QString &text)
{
    quantity = ServerLineText::quantity(text);
}

void LineDraft::setRateText(const QString &text)
{
    rate = ServerLineText::decimal(text);
}

void LineDraft::setGstText(const QString &text)
{
    gstPercentage = ServerLineText::decimal(text);
}

void LineDraft::setText(Field field, const QString &text)
{
    // Each case hands over to the field's own setter, so both ways of editing read a text alike.
    switch (field) {
    case Field::quantity:
        setQuantityText(text);
        return;
    case Field::rate:
        setRateText(text);
        return;
    case Field::gst:
        setGstText(text);
        return;
    }
}

} // namespace erp
