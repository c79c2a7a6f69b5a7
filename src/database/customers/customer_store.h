#pragma once

#include "database/sqlite/database.h"

#include <QList>
#include <optional>

namespace erp {

class Customer;
class CustomerDeleteImpact;

// Customer masters and the reads of a customer's ledger.
class CustomerStore {
public:
    explicit CustomerStore(Database &database) : m_database(database) {}

    // Every customer, newest first.
    QList<Customer> getCustomers();
    std::optional<Customer> getCustomer(qint64 customerId);
    // The customer's `mobile` and `whatsapp` as stored, without reading the
    // rest of the record; none when there is no such customer.
    std::optional<Row> getCustomerPhones(qint64 customerId);
    // The newest customer whose trimmed mobile is exactly this text.
    std::optional<qint64> getNewestCustomerIdByMobile(const QString &mobile);
    // The new id / rows changed, or -1 when another customer has the mobile.
    qint64 insertCustomer(const Customer &customer);
    qint64 updateCustomer(const Customer &customer);
    bool deleteCustomerIfUnused(qint64 customerId);
    CustomerDeleteImpact getCustomerDeleteImpact(qint64 customerId);
    // Receipts by date, with `server_receipt_number` where the server renumbered them.
    Rows getCustomerPayments(qint64 customerId);
    // Sales bills plus E-Sevai and developer sales under negative ids, by date
    // then id. Developer sales carry no branch of their own; they are listed
    // under the company's first active branch.
    Rows getCustomerBills(qint64 customerId);
    // The one document of the customer's that a receipt's bill_id names, as
    // getCustomerBills lists it; none for money on account or another
    // customer's document.
    std::optional<Row> getCustomerBill(qint64 customerId, const QVariant &billId);

private:
    Database &m_database;
};

} // namespace erp
