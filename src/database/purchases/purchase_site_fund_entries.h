#pragma once

#include "database/sqlite/transaction.h"

#include <QString>

namespace erp {

// The fund side of a purchase paid from a site fund: one ACTIVE "PURCHASE"
// spending entry per paying supplier_payments row, reversed (never deleted)
// when the bill is edited or cancelled. Everything runs inside the caller's
// transaction.
class PurchaseSiteFundEntries {
public:
    struct Payment {
        QString billBranch;
        qint64 purchaseBillId = 0;
        QString purchaseDate;
        QString purchaseNumber;
        double amount = 0.0;
        qint64 fundId = 0;
        QString supplierName;
        qint64 supplierPaymentId = 0;
    };

    // Checks the fund (open, same branch, enough balance) and answers the new
    // entry's id. Failures are StateError with the user's sentence.
    static qint64 insertPurchaseSiteFundEntry(Transaction &txn, const Payment &payment);

    // Reverses the bill's ACTIVE purchase entries (refused once their fund is
    // no longer OPEN), deleting their payment rows when asked; answers the
    // amount reversed.
    static double reversePurchaseSiteFundEntries(Transaction &txn, qint64 purchaseBillId, const QString &reason,
                                                 bool deleteSupplierPayment = false);

    // "Site Fund #<id>" when the fund has no reference number.
    static QString fundReference(const QVariantMap &fund);
};

} // namespace erp
