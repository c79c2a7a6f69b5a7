#pragma once

#include "models/customers/customer_lookup.h"

#include <optional>

namespace erp {

class Database;

// The customer look-up of the document pages: each keystroke asks the
// database, so no page holds the customer master on the UI thread. Answers
// follow the customer entry rules (names starting with the text first, then
// by name key, ties newest first), a page at a time.
class CustomerSearchStore : public CustomerLookup {
public:
    explicit CustomerSearchStore(Database &database) : m_database(database) {}

    QList<Customer> suggestions(const QString &query, int offset, int limit) override;
    QList<Customer> mobileMatches(const QString &mobile) override;

    // One stored customer; none when the id is unknown.
    std::optional<Customer> customerById(qint64 id);

private:
    Database &m_database;
};

} // namespace erp
