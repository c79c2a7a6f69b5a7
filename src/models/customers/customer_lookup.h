#pragma once

#include "models/customers/customer.h"

#include <QList>
#include <QString>

namespace erp {

// Where the customer entry block finds customers as the user types: a
// database look-up on the document pages, a list in memory elsewhere. The
// block fetches a page at a time and never holds the master list itself.
class CustomerLookup {
public:
    virtual ~CustomerLookup() = default;

    // The suggestions for the typed text, in suggestion order (names starting
    // with the text first, then by name key); `limit` of them from `offset`.
    // Fewer than 2 characters give none.
    virtual QList<Customer> suggestions(const QString &query, int offset, int limit) = 0;
    // The customers whose mobile key equals the typed mobile's.
    virtual QList<Customer> mobileMatches(const QString &mobile) = 0;
};

} // namespace erp
