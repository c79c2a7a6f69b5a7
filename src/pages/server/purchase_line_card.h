#pragma once

#include "models/server/purchase_line_draft.h"

#include <QFrame>

#include <functional>

class QLabel;

namespace erp {

class InlineNumberField;

// One product line of the server purchase form: the product's name with a
// delete button, then its quantity, purchase rate, sale price and GST %. Every
// edit goes to the owner at once; the card parses nothing. A card that is
// bound to another line (a line above it was removed) shows that line's
// stored values afresh.
class PurchaseLineCard : public QFrame {
    Q_OBJECT

public:
    using Field = PurchaseLineDraft::Field;

    PurchaseLineCard(std::function<void(PurchaseLineCard *, Field, const QString &)> onEdited,
                     std::function<void(PurchaseLineCard *)> onRemove, QWidget *parent = nullptr);

    void bind(const PurchaseLineDraft &line, int position);
    QString identity() const { return m_identity; }

private:
    QString m_identity;
    QLabel *m_name = nullptr;
    InlineNumberField *m_quantity = nullptr;
    InlineNumberField *m_purchaseRate = nullptr;
    InlineNumberField *m_salePrice = nullptr;
    InlineNumberField *m_gst = nullptr;
};

} // namespace erp
