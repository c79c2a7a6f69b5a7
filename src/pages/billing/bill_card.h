#pragma once

#include "widgets/card_list_description.h"

namespace erp {

// One bill of the invoice list as a card: position, number, customer,
// mobile, branch, type, received and balance, the status chip, the total and
// the card's action icons. A click on an icon asks for that action; anywhere
// else opens the bill.
class BillCard {
public:
    enum class Action { Open = CardListDescription::kOpen, Cancel, Delete };

    // A bill without a branch shows `defaultBranch`.
    static CardListDescription description(const QString &defaultBranch);

    // What a card shows, as text (for the screen and its tests).
    static QString typeLine(const QVariantMap &bill);
    static double receivedShown(const QVariantMap &bill);
    static double balanceShown(const QVariantMap &bill);
};

} // namespace erp
