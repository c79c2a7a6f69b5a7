#pragma once

#include "database/sqlite/database.h"

#include <QString>

#include <optional>

namespace erp {

// Money paid to suppliers (supplier_payments): rows linked to a purchase bill
// pay it; unlinked rows are the supplier's advance. A bill's paid amount is
// legacy + linked, where legacy is what older bills recorded on the bill
// without payment rows.
class SupplierPaymentStore {
public:
    struct Payment {
        double amount = 0.0;
        QString branch;
        QString financialYear;
        QString notes;
        QString paymentDate;
        QString paymentMode;
        // None: a payment on account (advance).
        std::optional<qint64> purchaseBillId;
        // A preview; an empty or already used one is replaced by the next.
        QString receiptNumber;
        QString referenceNumber;
        qint64 supplierId = 0;
    };

    explicit SupplierPaymentStore(Database &database) : m_database(database) {}

    // The supplier's rows by payment date, then the refunds of posted
    // purchase returns (negative ids), both filtered alike.
    Rows getSupplierPayments(qint64 supplierId, const QString &branch = {}, const QString &financialYear = {}) const;
    // Preview of the next "SPAY-" number.
    QString generateSupplierPaymentReceiptNumber() const;
    qint64 insertSupplierPayment(const Payment &payment);
    // Rows deleted; settlement rows (negative or advance/refund texts) are
    // refused.
    int deleteSupplierPayment(qint64 paymentId);
    double getSupplierAdvanceBalance(qint64 supplierId) const;
    // Applies the oldest advance rows first; answers the amount applied.
    double applySupplierAdvanceToPurchase(qint64 purchaseBillId, qint64 supplierId, double amount);

    // Legacy, linked, payable and due of a bill inside a transaction.
    struct BillDue {
        double legacy = 0.0;
        double linked = 0.0;
        double payable = 0.0;
        double due() const;
    };
    static BillDue billDue(Transaction &txn, const QVariantMap &bill);
    // Rewrites the bill's paid and balance from its linked rows.
    static void refreshBillPaid(Transaction &txn, qint64 billId, double legacy, double payable);

private:
    Database &m_database;
};

} // namespace erp
