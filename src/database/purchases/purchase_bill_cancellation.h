#pragma once

#include "database/sqlite/database.h"

#include <QString>

namespace erp {

// Cancelling a purchase bill: its goods leave stock again, its serial rows go,
// site-fund payments return to their fund, and the rest of the money paid is
// settled as the supplier's advance or as a refund from the supplier, with
// one settlement audit row. Refused while any of the goods is gone.
class PurchaseBillCancellation {
public:
    explicit PurchaseBillCancellation(Database &database) : m_database(database) {}

    // settlement "REFUND" (trimmed, any case); anything else keeps the money
    // as an advance. Answers 1, or 0 for a bill already cancelled.
    int cancelPurchaseBill(qint64 purchaseBillId, const QString &notes, const QString &paymentMode,
                           const QString &referenceNumber, const QString &settlement);

    // The money the cancellation would settle (0 for a missing bill).
    double getPurchaseCancellationPaymentTotal(qint64 purchaseBillId) const;

private:
    Database &m_database;
};

} // namespace erp
