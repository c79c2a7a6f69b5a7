#include "pages/server/purchase_line_card.h"

#include "data/api/ostrel_json.h"
#include "data/api/server_value_rules.h"
#include "models/server/server_line_text.h"
#include "pages/server/inline_number_field.h"
#include "pages/server/server_entry_parts.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace erp {

PurchaseLineCard::PurchaseLineCard(std::function<void(PurchaseLineCard *, Field, const QString &)> onEdited,
                                   std::function<void(PurchaseLineCard *)> onRemove, QWidget *parent)
    : QFrame(parent)
{
    QVBoxLayout *column = ServerEntryParts::lineCardColumn(this, QStringLiteral("purchase-line-card"));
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
    m_quantity = field("line-quantity", QStringLiteral("Qty"), true, Field::quantity);
    m_purchaseRate = field("line-purchase-rate", QStringLiteral("Purchase rate"), false, Field::purchaseRate);
    m_salePrice = field("line-sale-price", QStringLiteral("Sale price"), false, Field::salePrice);
    m_gst = field("line-gst", QStringLiteral("GST %"), false, Field::gst);
    column->addLayout(fields);
}

void PurchaseLineCard::bind(const PurchaseLineDraft &line, int position)
{
    const QString identity =
        QString::number(ServerValueRules::_idOf(line.product)) + QLatin1Char('-') + QString::number(position);
    if (identity == m_identity)
        return;
    m_identity = identity;
    m_name->setText(OstrelJson::field(line.product, "name"));
    m_quantity->setText(QString::number(line.quantity));
    m_purchaseRate->setText(ServerLineText::decimalText(line.purchaseRate));
    m_salePrice->setText(ServerLineText::decimalText(line.salePrice));
    m_gst->setText(ServerLineText::decimalText(line.gstPercentage));
}

} // namespace erp
