#pragma once

#include "models/customers/customer_account_positions.h"

#include <vector>

namespace erp {

class Database;

// Every customer, bill (with its return figures) and receipt, read by column
// for CustomerAccountPositions, at one point in time. Bills come newest
// first, as the bill list reads them; receipts in the order stored.
class CustomerAccountRowsStore {
public:
    struct Read {
        std::vector<CustomerAccountPositions::Account> accounts;
        std::vector<CustomerAccountPositions::Bill> bills;
        std::vector<CustomerAccountPositions::Payment> payments;
    };

    explicit CustomerAccountRowsStore(Database &database) : m_database(database) {}

    Read read() const;

private:
    Database &m_database;
};

} // namespace erp
