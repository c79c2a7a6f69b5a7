#pragma once

#include "widgets/card_list_description.h"

#include <QString>
#include <QVariantMap>

namespace erp {

// One supplier of the supplier master as a card: name, due days, contact
// line, the edit icon and the period's purchase, paid and due. A click on
// the icon asks to edit the supplier, anywhere else to open its ledger. Rows
// carry the period figures under kPurchase, kPaid, kDue and kPreviousDue.
class SupplierCard {
public:
    enum Action { Edit = 1 };

    static inline const QString kPurchase = QStringLiteral("_period_purchase");
    static inline const QString kPaid = QStringLiteral("_period_paid");
    static inline const QString kDue = QStringLiteral("_period_due");
    static inline const QString kPreviousDue = QStringLiteral("_previous_due");
    // Below this card width the amounts stand one per line.
    static constexpr int kAmountsInRowWidth = 360;

    static CardListDescription description();

    // "Payment due: 30 days"; empty without credit days.
    static QString dueLine(const QVariantMap &supplier);
    // Mobile and GSTIN, the non-blank ones joined by "  •  ".
    static QString contactLine(const QVariantMap &supplier);
    // "Previous period due: ₹250.00"; empty unless something was owed
    // before the period.
    static QString previousDueLine(const QVariantMap &supplier);
};

} // namespace erp
