#pragma once

#include "database/sqlite/transaction.h"

#include <QString>
#include <QVariantMap>

namespace erp {

// What the purchase save and edit share about a bill's money: the paid
// amount, mode and fund of the bill map, the checks on them, and the bill's
// initial supplier_payments row.
class PurchasePaymentRows {
public:
    struct Initial {
        double paid = 0.0;
        // Trimmed; "Cash" when blank.
        QString mode;
        qint64 fundId = 0;
        bool fromSiteFund() const { return mode == QLatin1String("Site Fund"); }
    };

    // Reads paid, mode and fund; refuses a fund payment of nothing and a paid
    // amount above the grand total.
    static Initial initialPayment(const QVariantMap &bill);
    // What the bill's supplier_payments rows add up to.
    static double linkedTotal(const SqlReader &reader, qint64 billId);
    // The bill's branch, "Head Office" when missing.
    static QString branchOf(const QVariantMap &bill);
    // Paid and balance as written to the bill: to the paisa, a missing
    // balance derived as grand total - paid (not below 0).
    static double paidAmount(const QVariantMap &bill);
    static double balanceAmount(const QVariantMap &bill);

    // The notes text that marks a bill's initial payment row.
    static QString initialNotes(const QString &purchaseNumber);

    // The initial payment row's columns apart from receipt_number and
    // payment_date (which an edit keeps).
    static QVariantMap initialRow(const QVariantMap &bill, const Initial &payment, const QString &purchaseNumber,
                                  const QString &purchaseDate);

    // Inserts a new initial payment row under the next "SPAY-" number, dated
    // with the purchase; answers its id.
    static qint64 insertInitialRow(Transaction &txn, QVariantMap row, qint64 billId, const QString &purchaseDate);

    // The fund's purchase entry for the initial payment row just written,
    // when the bill is paid from a site fund.
    static void recordSiteFundPayment(Transaction &txn, const QVariantMap &bill, const Initial &payment, qint64 billId,
                                      const QString &purchaseNumber, const QString &purchaseDate, qint64 paymentId);
};

} // namespace erp
