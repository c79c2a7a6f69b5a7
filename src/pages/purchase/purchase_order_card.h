#pragma once

#include "widgets/card_list_description.h"

namespace erp {

// One purchase order as a card: "<number> • <supplier>" with the total with
// two decimals, the date and status, and its buttons: "Print / PDF" always;
// "Edit", "Create Purchase Bill" and "Cancel Order" while the order is
// exactly "OPEN". The card itself opens the details.
class PurchaseOrderCard {
public:
    enum class Action { Details = CardListDescription::kOpen, Print, Edit, Bill, Cancel };

    static CardListDescription description();

    static QString title(const QVariantMap &order);
    static QString subtitle(const QVariantMap &order);
    static QString amount(const QVariantMap &order);
};

} // namespace erp
