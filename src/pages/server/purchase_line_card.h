#pragma once

#include "models/server/purchase_line_draft.h"
#include "pages/server/server_line_card.h"

#include <functional>

namespace erp {

class InlineNumberField;

// One product line of the server purchase form: the product's name with a
// delete button, then its quantity, purchase rate, sale price and GST %. Every
// edit goes to the owner at once; the card parses nothing. A card that is
// bound to another line (a line above it was removed) shows that line's
// stored values afresh.
class PurchaseLineCard : public ServerLineCard {
    Q_OBJECT

public:
    using Field = PurchaseLineDraft::Field;

    PurchaseLineCard(std::function<void(PurchaseLineCard *, Field, const QString &)> onEdited,
                     std::function<void(PurchaseLineCard *)> onRemove, QWidget *parent = nullptr);

    void bind(const PurchaseLineDraft &line, int position);

private:
    InlineNumberField *m_quantity = nullptr;
    InlineNumberField *m_purchaseRate = nullptr;
    InlineNumberField *m_salePrice = nullptr;
    InlineNumberField *m_gst = nullptr;
};

} // namespace erp
