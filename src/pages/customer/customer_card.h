#pragma once

#include "widgets/card_list_description.h"

namespace erp {

// A customer of the customer list as a card: the initial in a round avatar,
// the name, the mobile and city, the type and opening-balance chips, the due
// badge with its WhatsApp button, and the payment, ledger and menu buttons.
// A click on a button asks for its action; anywhere else on the card asks
// for the details. Rows carry the customer's columns plus `_due_paise` (due
// balance above 0.01) and `_due_days` (its oldest age).
class CustomerCard {
public:
    enum class Action { View = CardListDescription::kOpen, WhatsApp, Payment, Ledger, Menu };

    // The least height of a card; every card of the list is as high.
    static constexpr int kCardHeight = 112;

    static CardListDescription description();

    // The due badge's text: "₹1250.00 • 5 days" or "₹1250.00 • Due today".
    static QString dueBadgeText(qint64 duePaise, int days);
    // The age band colour of a due: 0 days teal, 1-7 orange, 8-30 deep orange, then red.
    static QColor dueBandColor(int days);
};

} // namespace erp
