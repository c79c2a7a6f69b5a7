#pragma once

#include "database/sqlite/database.h"

namespace erp {

// The development desk's catalogue of software products.
class DeveloperProductStore {
public:
    explicit DeveloperProductStore(Database &database) : m_database(database) {}

    // By name, ignoring case; only the active ones when asked.
    Rows developerProducts(bool activeOnly = false);

private:
    Database &m_database;
};

} // namespace erp
