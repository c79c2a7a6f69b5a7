#pragma once

#include "database/sqlite/database.h"
#include "models/sales/cancelled_payment_settlement.h"

#include <QSet>

namespace erp {

class CustomerAccountAnnouncer;

// Cancelling a posted sales bill: the bill stays with status "CANCELLED", the
// money received is settled as customer advance or refunded, the sold
// quantities return to stock, the sold serials become available again and the
// CRM conversion that produced the bill is marked cancelled, all in one
// transaction. Service invoices are refused here; they keep their job card
// in step through their own cancellation.
class SalesBillCancellationStore {
public:
    struct Result {
        // Bills changed: 1 when cancelled now, 0 when it already was.
        int changed = 0;
        // Customers whose money moved, to announce after the commit.
        QSet<qint64> customerIds;
    };

    explicit SalesBillCancellationStore(Database &database, CustomerAccountAnnouncer *announcer = nullptr)
        : m_database(database), m_announcer(announcer)
    {}

    // The money a cancellation must settle: the largest of the bill's
    // receipts, advance_paid and received_amount; 0 for an unknown bill.
    double getBillCancellationPaymentTotal(qint64 billId);

    // Cancels in a transaction of its own and announces the customers after
    // the commit. Answers 1, or 0 for a bill already cancelled.
    int cancelSalesBill(qint64 billId, const CancelledPaymentSettlement &settlement = {});
    // The same inside a caller's transaction (a job card cancellation); the
    // caller announces the answered customers after its commit.
    static Result cancelSalesBill(Transaction &txn, qint64 billId, const CancelledPaymentSettlement &settlement);

private:
    Database &m_database;
    CustomerAccountAnnouncer *m_announcer;
};

} // namespace erp
