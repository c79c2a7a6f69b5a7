#pragma once

#include "database/sqlite/database.h"
#include "models/sales/cancelled_payment_settlement.h"

#include <functional>
#include <utility>

namespace erp {

class CustomerAccountAnnouncer;

// Service invoices: the job card side of turning a card into a bill (the
// readiness check, the advance moved onto the bill, the card marked
// "Invoiced"), the save that runs the service invoice page's unit of work in
// one transaction, and the cancellation and deletion of such an invoice.
class ServiceInvoiceStore {
public:
    // Writes the bill and everything that goes with it inside the given
    // transaction; answers the bill's id and number.
    using UnitOfWork = std::function<std::pair<qint64, QString>(Transaction &)>;

    explicit ServiceInvoiceStore(Database &database, CustomerAccountAnnouncer *announcer = nullptr)
        : m_database(database), m_announcer(announcer)
    {}

    static void assertServiceJobCardInvoiceReady(Transaction &txn, qint64 jobCardId);
    static double applyServiceJobCardAdvanceToBill(Transaction &txn, qint64 billId, qint64 customerId,
                                                   const QString &jobCardNumber, double amount);
    static int convertServiceJobCardToInvoice(Transaction &txn, qint64 jobCardId, const QString &billNumber);

    // Runs the unit in one transaction; after the commit announces the
    // customer when money moved. Answers the bill number.
    QString saveServiceInvoice(const UnitOfWork &unit, bool customerMoneyChanged, qint64 customerId);
    // The advance still held for the card, never below 0.
    double getServiceJobCardAdvanceBalance(qint64 customerId, const QString &jobCardNumber);

    // 1 when cancelled now, 0 when it already was.
    int cancelServiceInvoice(qint64 billId, const CancelledPaymentSettlement &settlement);
    // The number of bills deleted; 0 for an unknown bill.
    int deleteServiceInvoice(qint64 billId);

private:
    Database &m_database;
    CustomerAccountAnnouncer *m_announcer;
};

} // namespace erp
