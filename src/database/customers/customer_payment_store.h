#pragma once

#include "database/customers/customer_balance_count.h"
#include "database/sqlite/database.h"

#include <QString>

#include <optional>

namespace erp {

class CustomerAccountAnnouncer;

// Customer receipts: money received from a customer as one customer_payments
// row, linked to a sales bill, to an E-Sevai bill or developer sale through
// its pseudo id, or to nothing (on-account credit). Recording or deleting a
// receipt keeps the linked document's received amount, balance and payment
// status in step, in the same transaction.
//
// Operations that open their own transaction announce the customer to the
// announcer after the commit; those given a caller's Transaction leave that
// to the caller.
class CustomerPaymentStore {
public:
    struct Payment {
        // NULL or 0 and small negatives: on account; see CustomerPaymentReference.
        std::optional<qint64> billId;
        QString branch;
        qint64 customerId = 0;
        QString financialYear;
        QString paymentDate;
        double amount = 0.0;
        QString paymentMode;
        // Empty: the next "REC-" number, taken in the insert's transaction.
        QString receiptNumber;
        QString referenceNumber;
        QString notes;
        // Lets customer id 0 pay a bill that has no customer.
        bool allowWalkInInvoice = false;
    };

    explicit CustomerPaymentStore(Database &database, CustomerAccountAnnouncer *announcer = nullptr)
        : m_database(database), m_announcer(announcer)
    {}

    // A preview of the next "REC-" number; a receipt inserted meanwhile takes
    // it. Inside a transaction it is the number the next insert may use.
    QString generatePaymentReceiptNumber();
    static QString generatePaymentReceiptNumber(Transaction &txn);

    // Checks the receipt against its document, inserts it and brings the
    // document's received amount, balance and status in step. Answers the new
    // row id. Refusals are StateErrors with the sentence for the case.
    qint64 insertCustomerPayment(const Payment &payment);
    static qint64 insertCustomerPayment(Transaction &txn, const Payment &payment);
    // The same, committed before the disk has it (Database::
    // transactionSyncedLater): the caller runs Database::logSync(), off the
    // window's thread, before it tells anyone the receipt is saved.
    qint64 insertCustomerPaymentSyncedLater(const Payment &payment);

    // An additional payment on a sales bill, dated now, in the bill's branch,
    // referenced and noted as an invoice payment. Answers the new row id.
    qint64 recordInvoicePayment(qint64 billId, const QString &paymentMode, double amount);

    // A receipt just stored and what it moved, as a screen shows them
    // without reading the customer's whole account again.
    struct SavedReceipt {
        // The stored row; none when there is no such row.
        std::optional<Row> payment;
        // Its bill as the customer's ledger lists it (CustomerStore::
        // getCustomerBill); none for money on account.
        std::optional<Row> bill;
        // The customer's kept figures after it (PartyBalanceLedger::keptCustomer).
        std::optional<CustomerBalanceFigures> kept;
    };
    SavedReceipt savedReceipt(qint64 paymentId);

    // The sum of the receipts whose bill_id is the reference (a bill id or a
    // counter bill's pseudo id); 0 when there are none.
    static double receiptTotal(const SqlReader &db, qint64 billReference);

    // Deletes one receipt and recomputes the document it paid from what is
    // left. Settlement rows (advances, refunds, money moved on account,
    // negative rows) are refused. Answers the rows deleted (0 when unknown).
    int deleteCustomerPayment(qint64 paymentId);

private:
    qint64 insert(const Payment &payment, bool syncLater);

    Database &m_database;
    CustomerAccountAnnouncer *m_announcer;
};

} // namespace erp
