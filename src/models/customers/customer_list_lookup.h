#pragma once

#include "models/customers/customer_lookup.h"

namespace erp {

// The customer look-up over a list in memory, by the customer entry rules.
// The last query's full answer is kept, so the following pages of the same
// text cost nothing.
class CustomerListLookup : public CustomerLookup {
public:
    explicit CustomerListLookup(QList<Customer> customers);

    QList<Customer> suggestions(const QString &query, int offset, int limit) override;
    QList<Customer> mobileMatches(const QString &mobile) override;

private:
    QList<Customer> m_customers;
    QString m_lastQuery;
    QList<Customer> m_lastAnswer;
    bool m_answered = false;
};

} // namespace erp
