/*
 * Adds four number fields to the generic line card and ties each to its PurchaseLineDraft field.
 * Edits flow out through onEdited with the card itself as the key, and stored values flow back in
 * through bind().
 */
#include "pages/server/purchase_line_card.h"

#include "models/server/ostrel_json.h"
#include "models/server/server_line_text.h"
#include "pages/server/inline_number_field.h"

namespace erp {

PurchaseLineCard::PurchaseLineCard(std::function<void(PurchaseLineCard *, Field, const QString &)> onEdited,
                                   std::function<void(PurchaseLineCard *)> onRemove, QWidget *parent)
    : ServerLineCard(
          QStringLiteral("purchase-line-card"), [this, onRemove] { onRemove(this); }, parent)
{
    const auto field = [&](const char *name, const QString &label, bool wholeNumber, Field which) {
        // The inner lambda outlives the constructor, so it copies onEdited and which; the outer
        // one may capture by reference because it is used only here.
        return addField(name, label, wholeNumber,
                        [this, onEdited, which](const QString &text) { onEdited(this, which, text); });
    };
    m_quantity = field("line-quantity", QStringLiteral("Qty"), true, Field::quantity);
    m_purchaseRate = field("line-purchase-rate", QStringLiteral("Purchase rate"), false, Field::purchaseRate);
    m_salePrice = field("line-sale-price", QStringLiteral("Sale price"), false, Field::salePrice);
    m_gst = field("line-gst", QStringLiteral("GST %"), false, Field::gst);
}

void PurchaseLineCard::bind(const PurchaseLineDraft &line, int position)
{
    // When rebind() returns false the fields are left alone, so half-typed text such as "12." is
    // not overwritten.
    if (!rebind(line.product, position, OstrelJson::field(line.product, "name")))
        return;
    // InlineNumberField::setText() does not report back, so binding never triggers onEdited.
    m_quantity->setText(QString::number(line.quantity));
    m_purchaseRate->setText(ServerLineText::decimalText(line.purchaseRate));
    m_salePrice->setText(ServerLineText::decimalText(line.salePrice));
    m_gst->setText(ServerLineText::decimalText(line.gstPercentage));
}

} // namespace erp

#include "moc_purchase_line_card.cpp"
