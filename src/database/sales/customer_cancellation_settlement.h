#pragma once

#include "database/sqlite/sql_executor.h"
#include "models/sales/cancelled_payment_settlement.h"

#include <QSet>
#include <QString>

namespace erp {

class Transaction;

// What cancelling a customer bill (a sales bill or a service invoice) does
// with the money received on it, inside the cancelling transaction: money
// recorded on the bill without a receipt row gets one, every receipt of the
// bill moves to the customer's on-account credit, a refund adds a negative
// "CREF-" row against that credit, and the decision is audited.
class CustomerCancellationSettlement {
public:
    enum class DocumentKind { SalesBill, ServiceInvoice };

    // Settles the bill's money; answers the customers whose money moved, to
    // be announced after the commit. `now` is the operation's timestamp.
    static QSet<qint64> settle(Transaction &txn, const Row &bill, DocumentKind kind,
                               const CancelledPaymentSettlement &settlement, const QString &now);

    // The bill's customer, else the customer of its first receipt, else 0.
    static qint64 resolvedCancellationCustomerId(const SqlReader &db, const Row &bill);
    static const QSet<QString> &paymentTableColumns(const SqlReader &db);
    // Inserts a "REC-" receipt for money recorded on the bill beyond its
    // receipts; answers the amount received on the bill (0 when the bill or
    // its customer is unknown).
    static double ensureCustomerCancellationPaymentRows(Transaction &txn, const Row &bill, const QString &now);
    // Every receipt of the bill to on-account credit; answers their customers.
    static QSet<qint64> moveLinkedCustomerPaymentsToOnAccount(Transaction &txn, qint64 billId,
                                                              const QString &billNumber);
    // A negative "CREF-" on-account row; nothing for 0.01 or less.
    static void insertCustomerRefund(Transaction &txn, const QString &billNumber, const QString &branch,
                                     qint64 customerId, const QString &date, double amount,
                                     const QString &financialYear, const QString &notes, const QString &paymentMode,
                                     const QString &reference);
    // The columns of a cancelled bill that the bills table has.
    static QVariantMap cancelledBillPaymentUpdate(const SqlReader &db);
};

} // namespace erp
