#pragma once

#include "database/sqlite/database.h"

#include <QString>

#include <optional>

namespace erp {

class CustomerAccountAnnouncer;

// The development desk's sales ("DEV-SALE-" bills): saved with their lead's
// conversion and the first receipt in one transaction.
class DeveloperSaleStore {
public:
    static inline const QString kAmountNotPositive = QStringLiteral("Sale amount must be greater than zero.");
    static inline const QString kBadReceived = QStringLiteral("Check received amount.");

    struct NewSale {
        std::optional<qint64> customerId;
        QString customerMobile;
        QString customerName;
        QString notes;
        QString paymentMode = QStringLiteral("Cash");
        std::optional<qint64> productId;
        QString productName;
        QString saleDate;
        double amount = 0.0;
        double receivedAmount = 0.0;
        std::optional<qint64> leadId;
    };

    explicit DeveloperSaleStore(Database &database, CustomerAccountAnnouncer *announcer = nullptr)
        : m_database(database), m_announcer(announcer)
    {}

    // The sales not cancelled, newest sale date first, then newest id.
    Rows developerSales();

    // developerSales() narrowed to the sales whose number, customer, mobile
    // or product contains the trimmed search in any case (every sale for a
    // blank one), `limit` rows from `offset` on; `total` counts them all.
    struct SalePage {
        qint64 total = 0;
        Rows rows;
    };
    SalePage developerSalePage(const QString &search, qint64 limit, qint64 offset);
    // The next rows of the same search, without counting again.
    Rows developerSaleRows(const QString &search, qint64 limit, qint64 offset);
    QString nextDeveloperSaleNumber();
    // Refuses an amount not above 0 and a received amount below 0 or above
    // the amount + 0.01 (StateError). The number is drawn inside the write
    // transaction, so two saves never draw one number. A lead id above 0 is
    // marked "Won" with the sale; a customer with money received gets the
    // "Initial Developer payment" receipt; the customer's account is
    // announced after the commit. Answers the new sale id.
    qint64 saveDeveloperSale(const NewSale &sale);

private:
    Database &m_database;
    CustomerAccountAnnouncer *m_announcer;
};

} // namespace erp
