#include "models/customers/customer_list_lookup.h"

#include "models/customers/customer_entry_rules.h"

namespace erp {

CustomerListLookup::CustomerListLookup(QList<Customer> customers) : m_customers(std::move(customers))
{
}

QList<Customer> CustomerListLookup::suggestions(const QString &query, int offset, int limit)
{
    if (!m_answered || query != m_lastQuery) {
        m_lastAnswer = CustomerEntryRules::suggestions(m_customers, query);
        m_lastQuery = query;
        m_answered = true;
    }
    return m_lastAnswer.mid(offset, limit);
}

QList<Customer> CustomerListLookup::mobileMatches(const QString &mobile)
{
    return CustomerEntryRules::mobileMatches(m_customers, mobile);
}

} // namespace erp
