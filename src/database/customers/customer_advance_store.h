#pragma once

#include "database/sqlite/database.h"

#include <QString>

namespace erp {

class CustomerAccountAnnouncer;

// Customer advances: money a customer holds with the business without a bill,
// the customer_payments rows with no bill_id, beyond what pays its opening
// due. Vouchers add to it, cancelled bills may leave money in it, and
// applying it to an invoice moves or splits those rows oldest first. Each
// write is one transaction with its audit row, announced after the commit.
class CustomerAdvanceStore {
public:
    struct Voucher {
        QString branch;
        qint64 customerId = 0;
        // Empty: the stored customer name goes into the audit.
        QString customerName;
        // Empty: the financial year of the payment date.
        QString financialYear;
        QString notes;
        double amount = 0.0;
        QString paymentDate;
        // Empty: "Cash".
        QString paymentMode;
        QString purpose;
        QString referenceNumber;
    };

    explicit CustomerAdvanceStore(Database &database, CustomerAccountAnnouncer *announcer = nullptr)
        : m_database(database), m_announcer(announcer)
    {}

    // The sum of the customer's on-account rows less its receivable opening
    // balance, which that money pays first; never below 0.
    double getCustomerAdvanceBalance(qint64 customerId);

    // Records money received in advance as an "ADV-" on-account row with its
    // audit row. Answers id, voucher_number, amount, customer_id, branch,
    // financial_year and payment_mode.
    QVariantMap createCustomerAdvanceVoucher(const Voucher &voucher);

    // Applies up to `amount` of the customer's advance to an open invoice,
    // oldest advance first, splitting a row with an "ADJ-" row where only
    // part of it is used. Answers the amount applied.
    double applyCustomerAdvanceToBill(qint64 billId, qint64 customerId, double amount);

private:
    Database &m_database;
    CustomerAccountAnnouncer *m_announcer;
};

} // namespace erp
