#pragma once

#include "models/server/line_draft.h"
#include "pages/server/server_line_card.h"

#include <functional>

class QLabel;

namespace erp {

class InlineNumberField;

// One product line of the server sale or quotation form: the product's name
// with a delete button, its quantity, rate and GST % fields, and its HSN.
// Every edit goes to the owner at once; the card parses nothing. A card that
// is bound to another line (a line above it was removed) shows that line's
// stored values afresh.
class DocumentLineCard : public ServerLineCard {
    Q_OBJECT

public:
    using Field = LineDraft::Field;

    DocumentLineCard(std::function<void(DocumentLineCard *, Field, const QString &)> onEdited,
                     std::function<void(DocumentLineCard *)> onRemove, QWidget *parent = nullptr);

    // Shows the line at this position; the fields are filled again only when
    // the card's identity (product id and position) changes.
    void bind(const LineDraft &line, int position);

private:
    InlineNumberField *m_quantity = nullptr;
    InlineNumberField *m_rate = nullptr;
    InlineNumberField *m_gst = nullptr;
    QLabel *m_hsn = nullptr;
};

} // namespace erp
