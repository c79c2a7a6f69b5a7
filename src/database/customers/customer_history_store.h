#pragma once

#include "database/sqlite/database.h"

namespace erp {

class CredentialSealer;

// Everything recorded for one customer, read by the customer's id (an id
// stored as text matches too): sales documents, receipts, job cards with
// their device logins opened, quotations, CRM leads and their follow-ups.
class CustomerHistoryStore {
public:
    // A job card's login record that cannot be opened here is marked with
    // this key (true) instead of failing the whole history.
    static inline const QString kLoginUnavailable = QStringLiteral("_credential_unavailable");

    struct History {
        Rows sales;
        Rows payments;
        Rows jobCards;
        Rows quotations;
        Rows leads;
        Rows followups;
    };

    CustomerHistoryStore(Database &database, CredentialSealer &sealer) : m_database(database), m_sealer(sealer) {}

    History getCustomerHistory(qint64 customerId);
    // The two long parts, sales and payments, which need no sealer (a screen
    // reads them off the window's thread); and the rest into the same history.
    static void readSalesAndPayments(Database &database, qint64 customerId, History &into);
    void readRecords(qint64 customerId, History &into);
    // Job cards and quotations of the customer, newest first.
    Rows getCustomerJobCards(qint64 customerId);
    Rows getCustomerQuotations(qint64 customerId);

private:
    Rows customerRows(const QString &table, qint64 customerId);

    Database &m_database;
    CredentialSealer &m_sealer;
};

} // namespace erp
