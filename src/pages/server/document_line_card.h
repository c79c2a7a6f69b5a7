#pragma once

#include "models/server/line_draft.h"

#include <QFrame>

#include <functional>

class QLabel;

namespace erp {

class InlineNumberField;

// One product line of the server sale or quotation form: the product's name
// with a delete button, its quantity, rate and GST % fields, and its HSN.
// Every edit goes to the owner at once; the card parses nothing. A card that
// is bound to another line (a line above it was removed) shows that line's
// stored values afresh.
class DocumentLineCard : public QFrame {
    Q_OBJECT

public:
    using Field = LineDraft::Field;

    DocumentLineCard(std::function<void(DocumentLineCard *, Field, const QString &)> onEdited,
                     std::function<void(DocumentLineCard *)> onRemove, QWidget *parent = nullptr);

    // Shows the line at this position; the fields are filled again only when
    // the card's identity (product id and position) changes.
    void bind(const LineDraft &line, int position);
    QString identity() const { return m_identity; }

private:
    QString m_identity;
    QLabel *m_name = nullptr;
    InlineNumberField *m_quantity = nullptr;
    InlineNumberField *m_rate = nullptr;
    InlineNumberField *m_gst = nullptr;
    QLabel *m_hsn = nullptr;
};

} // namespace erp
