#pragma once

#include "database/customers/customer_delete_impact.h"
#include "database/sqlite/database.h"
#include "models/customers/customer.h"

#include <QList>

namespace erp {

// The writes of the customer master: turning a customer typed on a document
// into a stored one, saving the master form without duplicating a mobile
// number, and deleting a customer only when nothing refers to it.
class CustomerEntryStore {
public:
    // Inside the caller's transaction: the chosen customer as stored, the one
    // stored customer with the same mobile and name, or a new row. Throws
    // StateError when the chosen customer is gone, FormatError for a missing
    // or invalid name or mobile, and CustomerSelectionRequired when the
    // mobile belongs to other customers.
    static Customer resolve(Transaction &txn, const Customer &entered);

    // In a transaction of its own: the new id, the number of rows changed
    // (update), or -1 when another customer has the same mobile. The values
    // are stored as given.
    static qint64 saveMaster(Database &db, const Customer &customer, bool update = false);
    // The same inside the caller's transaction.
    static qint64 saveMaster(Transaction &txn, const Customer &customer, bool update = false);

    // In a transaction of its own; true when the row was deleted.
    static bool deleteIfUnused(Database &db, qint64 customerId);

    static CustomerDeleteImpact deleteImpact(const SqlReader &db, qint64 customerId);

    // The stored customers whose mobile has the key of `mobile`, in id order;
    // none for a mobile without digits. Reads only the candidate rows that the
    // mobile indexes give.
    static QList<Customer> findByMobileKey(const SqlReader &db, const QString &mobile);

    // The row to write for a customer: its map form without `id`, with the
    // opening-balance type also under `balance_type` where the table keeps
    // it there, reduced to the columns the table has.
    static QVariantMap storedRow(const SqlReader &db, const Customer &customer);

    // The mobile without its punctuation, as the mobile index keys it, and
    // the few mobiles that hold other characters (found through an index of
    // their own).
    static const QString &mobileDigitsExpression();
    static const QString &irregularMobileCondition();
    static bool tableHasColumn(const SqlReader &db, const QString &table);

private:
    static qint64 linkedCount(const SqlReader &db, const QString &table, qint64 customerId);
};

} // namespace erp
