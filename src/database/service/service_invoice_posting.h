#pragma once

#include "database/sqlite/database.h"
#include "models/service/service_invoice_figures.h"
#include "models/service/service_invoice_header.h"

#include <optional>
#include <utility>

namespace erp {

class CustomerAccountAnnouncer;

// Turns a job card into a sales bill in one transaction: the card is checked
// and linked to the customer, the bill and its lines are written, the card's
// advance receipts move onto the bill, money received now becomes a receipt,
// and the card is marked invoiced. Any refusal rolls everything back; the
// customer's listeners hear of it only after the commit, when money moved.
class ServiceInvoicePosting {
public:
    static inline const QString kAdvanceMissing = QStringLiteral(
        "Job Card advance receipt is missing or lower than the saved advance. Open Customer Ledger and verify the "
        "Job Card advance before invoicing.");

    explicit ServiceInvoicePosting(Database &database, CustomerAccountAnnouncer *announcer = nullptr)
        : m_database(database), m_announcer(announcer)
    {}

    // The customer of the invoice: the card's own when it has one, else the
    // newest customer with exactly this (trimmed) mobile; none when neither.
    std::optional<qint64> resolveCustomer(qint64 cardCustomerId, const QString &mobile);
    // The advance the customer ledger still holds for the card.
    double ledgerAdvance(qint64 customerId, const QString &jobCardNumber);

    // Saves the invoice and answers its number.
    QString save(const ServiceInvoiceFigures &figures, const ServiceInvoiceHeader &header, qint64 customerId);

    // The transaction's body; answers the bill's id and number.
    std::pair<qint64, QString> write(Transaction &txn, const ServiceInvoiceFigures &figures,
                                     const ServiceInvoiceHeader &header, qint64 customerId);

private:
    Database &m_database;
    CustomerAccountAnnouncer *m_announcer;
};

} // namespace erp
