#pragma once

#include "widgets/card_list_description.h"

#include <QString>
#include <QVariantMap>

namespace erp {

// One purchase bill of the history as a card: its number, supplier and date,
// the bill, given and balance amounts, and a "CANCELLED" chip or the cancel
// and edit actions (icons on a wide page, "CANCEL" and "EDIT" buttons on a
// narrow one). A click on an action asks for it; anywhere else opens the bill.
class PurchaseBillCard {
public:
    enum Action { Cancel = 1, Edit = 2 };

    static CardListDescription description(bool compact);

    // Supplier ("-" when missing), separator and date.
    static QString supplierLine(const QVariantMap &bill, bool compact);
};

} // namespace erp
