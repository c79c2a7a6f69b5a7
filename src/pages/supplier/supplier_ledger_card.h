#pragma once

#include "widgets/card_list_description.h"

#include <QStringList>

namespace erp {

// One purchase bill of the supplier ledger as a card: its position badge,
// number with the bill's gross total, the date, invoice, branch and
// paid/balance lines. A click anywhere on the card asks for the bill's details.
class SupplierLedgerCard {
public:
    static CardListDescription description();

    // The lines under the bill's number, in order, each only when it has
    // something to say.
    static QStringList lines(const QVariantMap &bill);
    // The bill's gross total as money text (before returns).
    static QString totalText(const QVariantMap &bill);
    static QString title(const QVariantMap &bill);
};

} // namespace erp
