/*
 * Builds the three number fields and the HSN label of a line card, reports each edit with the card
 * and the kind of field, and writes stored values back only when the base card accepts a new
 * identity.
 */
#include "pages/server/document_line_card.h"

#include "models/server/server_line_text.h"
#include "pages/server/inline_number_field.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QVBoxLayout>

namespace erp {

// The callbacks receive the card and no position, because a later bind can move the card to
// another line; the owner works out the line from the card.
DocumentLineCard::DocumentLineCard(std::function<void(DocumentLineCard *, Field, const QString &)> onEdited,
                                   std::function<void(DocumentLineCard *)> onRemove, QWidget *parent)
    : ServerLineCard(
          QStringLiteral("document-line-card"), [this, onRemove] { onRemove(this); }, parent)
{
    const auto field = [&](const char *name, const QString &label, bool wholeNumber, Field which) {
        return addField(name, label, wholeNumber,
                        [this, onEdited, which](const QString &text) { onEdited(this, which, text); });
    };
    m_quantity = field("line-quantity", QStringLiteral("Quantity"), true, Field::quantity);
    m_rate = field("line-rate", QStringLiteral("Rate"), false, Field::rate);
    m_gst = field("line-gst", QStringLiteral("GST %"), false, Field::gst);

    m_hsn = new QLabel(this);
    m_hsn->setObjectName(QStringLiteral("line-hsn"));
    m_hsn->setTextFormat(Qt::PlainText);
    m_hsn->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column()->addWidget(m_hsn);
}

void DocumentLineCard::bind(const LineDraft &line, int position)
{
    // With product and position unchanged the fields are left alone, so half-typed text such as
    // "12." is not replaced by the stored number's formatting.
    if (!rebind(line.product, position, line.name))
        return;
    m_quantity->setText(QString::number(line.quantity));
    m_rate->setText(ServerLineText::decimalText(line.rate));
    m_gst->setText(ServerLineText::decimalText(line.gstPercentage));
    m_hsn->setText(QStringLiteral("HSN: ") + (line.hsn.isEmpty() ? QStringLiteral("—") : line.hsn));
}

} // namespace erp

#include "moc_document_line_card.cpp"
