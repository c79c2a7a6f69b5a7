#pragma once

#include "widgets/card_list_description.h"

#include <QStringList>

namespace erp {

// One job card of the workspace list as a card: the category avatar, number
// and customer, the estimate, the badges (job type, category, status,
// invoice number), the product and mobile line and the serial number. A
// click on the invoice badge asks for the invoice; anywhere else for the
// job card.
class ServiceJobCardCard {
public:
    enum class Action { Open = CardListDescription::kOpen, Invoice };

    static CardListDescription description();

    // The texts of the badges in their order, as drawn.
    static QStringList badgeTexts(const QVariantMap &row);
};

} // namespace erp
