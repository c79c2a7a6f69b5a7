/*
 * Describes how a lead is drawn as a card, as data and small functions instead of painting code.
 * The row function copies the model's roles into a map, and the other parts look their values up
 * in that map by key. The keys must therefore match on both sides: a misspelt one yields an empty
 * value, not an error.
 */
#include "pages/crm/after_service_card.h"

#include "pages/crm/after_service_list_model.h"
#include "widgets/theme_palette.h"

namespace erp {

CardListDescription AfterServiceCard::description()
{
    using Description = CardListDescription;
    using Model = AfterServiceListModel;
    CardListDescription card;
    card.leading = Description::Leading::Icon;
    card.leadingIconOf = [](const QVariantMap &row) {
        return row.value(QStringLiteral("whatsapp")).toBool() ? QStringLiteral("chat")
                                                              : QStringLiteral("support_agent");
    };
    card.leadingColour = Description::themed(ThemeColor::Primary);
    Description::Line title{Description::field(QStringLiteral("title"))};
    title.bold = true;
    card.lines = {title, {Description::field(QStringLiteral("facts")), Description::themed(ThemeColor::TextSecondary)}};
    // The comparison is exact and case-sensitive; any other chip text, even an empty one, gets the
    // alert colour.
    card.badges = {{Description::field(QStringLiteral("chip")), [](const QVariantMap &row) {
                        return ThemePalette::color(row.value(QStringLiteral("chip")).toString() ==
                                                           QLatin1String("Completed")
                                                       ? ThemeColor::Success
                                                       : ThemeColor::Alert);
                    }}};
    // A new value on the card needs an entry here first, since the functions above see only this
    // map and not the model index.
    card.row = [](const QModelIndex &index) {
        return QVariantMap{{QStringLiteral("title"), index.data(Model::TitleRole)},
                           {QStringLiteral("chip"), index.data(Model::ChipRole)},
                           {QStringLiteral("facts"), index.data(Model::FactsRole)},
                           {QStringLiteral("whatsapp"), index.data(Model::WhatsAppRole)}};
    };
    return card;
}

} // namespace erp
