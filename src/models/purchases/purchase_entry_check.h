#pragma once

#include "models/purchases/purchase_line.h"
#include "models/purchases/purchase_totals.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// What the purchase editor holds when the user saves, as the checks read it.
struct PurchaseEntry {
    bool supplierChosen = false;
    QString purchaseNumber;
    QString paidText;
    QString paymentMode;
    std::optional<qint64> siteFundId;
    std::optional<QVariantMap> selectedSiteFund;
    double siteFundAvailable = 0.0;
    const QList<PurchaseLine> *lines = nullptr;
    PurchaseTotals totals;
};

// The checks a purchase bill or order passes before it is handed to its
// store, in a fixed order; the first failure is the one message shown.
// Money is compared in whole paise, so a payment typed as the total shown
// passes and one paisa more does not.
class PurchaseEntryCheck {
public:
    // Empty when everything passes.
    static QString firstProblem(const PurchaseEntry &entry);
};

} // namespace erp
