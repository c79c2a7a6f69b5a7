#pragma once

#include "models/customers/customer_list_lookup.h"

#include <memory>

namespace erp {

// The customer look-up the billing page hands its customer block once; each
// load of the page puts a fresh look-up behind it.
class ReplaceableCustomerLookup : public CustomerLookup {
public:
    void replace(std::unique_ptr<CustomerLookup> inner) { m_inner = std::move(inner); }

    QList<Customer> suggestions(const QString &query, int offset, int limit) override
    {
        return m_inner ? m_inner->suggestions(query, offset, limit) : QList<Customer>{};
    }
    QList<Customer> mobileMatches(const QString &mobile) override
    {
        return m_inner ? m_inner->mobileMatches(mobile) : QList<Customer>{};
    }

private:
    std::unique_ptr<CustomerLookup> m_inner;
};

} // namespace erp
