#pragma once

#include "database/sqlite/database.h"
#include "models/customers/customer.h"

#include <QList>
#include <QString>

#include <optional>

namespace erp {

// The customers that the side businesses' bills link to: found by mobile,
// created when new, and suggested while the counter types.
class InternalCustomerStore {
public:
    explicit InternalCustomerStore(Database &database) : m_database(database) {}

    // The text with every character other than 0 to 9 removed.
    static QString digits(const QString &text);

    // The newest customer whose mobile, reduced to its digits, is exactly the
    // given mobile's digits; none for a mobile without digits.
    std::optional<Customer> findCustomerByMobile(const QString &mobile);

    // The selected customer when it has an id; else the one with these exact
    // mobile digits; else the newest one with the same 10-digit mobile key;
    // else a new "Regular" customer ("Customer name and mobile number are
    // required." when either is blank). The answer's id is -1 when the new
    // customer could not be stored.
    Customer ensureCustomer(const QString &mobile, const QString &name,
                            const std::optional<Customer> &selected = std::nullopt);

    // Up to 20 customers, newest first, whose name contains the query (any
    // case) or, for a query of at least 2 digits, whose mobile digits contain
    // them; empty for a query shorter than 2 characters.
    QList<Customer> customerSuggestions(const QString &query);

private:
    Database &m_database;
};

} // namespace erp
