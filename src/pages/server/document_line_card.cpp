#include "pages/server/document_line_card.h"

#include "data/api/server_value_rules.h"
#include "models/server/server_line_text.h"
#include "pages/server/inline_number_field.h"
#include "pages/server/server_entry_parts.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace erp {

DocumentLineCard::DocumentLineCard(std::function<void(DocumentLineCard *, Field, const QString &)> onEdited,
                                   std::function<void(DocumentLineCard *)> onRemove, QWidget *parent)
    : QFrame(parent)
{
    QVBoxLayout *column = ServerEntryParts::lineCardColumn(this, QStringLiteral("document-line-card"));
    m_name = ServerEntryParts::lineCardHead(this, column, [this, onRemove] { onRemove(this); });

    auto *fields = new QHBoxLayout;
    fields->setSpacing(ThemePalette::kSpaceMedium);
    const auto field = [&](const char *name, const QString &label, bool wholeNumber, Field which) {
        auto *input = new InlineNumberField(
            label, QString(), true, wholeNumber,
            [this, onEdited, which](const QString &text) { onEdited(this, which, text); }, this);
        input->setObjectName(QString::fromLatin1(name));
        fields->addWidget(input, 1);
        return input;
    };
    m_quantity = field("line-quantity", QStringLiteral("Quantity"), true, Field::quantity);
    m_rate = field("line-rate", QStringLiteral("Rate"), false, Field::rate);
    m_gst = field("line-gst", QStringLiteral("GST %"), false, Field::gst);
    column->addLayout(fields);

    m_hsn = new QLabel(this);
    m_hsn->setObjectName(QStringLiteral("line-hsn"));
    m_hsn->setTextFormat(Qt::PlainText);
    m_hsn->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(m_hsn);
}

void DocumentLineCard::bind(const LineDraft &line, int position)
{
    const QString identity =
        QString::number(ServerValueRules::_idOf(line.product)) + QLatin1Char('-') + QString::number(position);
    if (identity == m_identity)
        return;
    m_identity = identity;
    m_name->setText(line.name);
    m_quantity->setText(QString::number(line.quantity));
    m_rate->setText(ServerLineText::decimalText(line.rate));
    m_gst->setText(ServerLineText::decimalText(line.gstPercentage));
    m_hsn->setText(QStringLiteral("HSN: ") + (line.hsn.isEmpty() ? QStringLiteral("—") : line.hsn));
}

} // namespace erp
