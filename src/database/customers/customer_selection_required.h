#pragma once

#include "models/customers/customer.h"
#include "utils/erp_error.h"

#include <QList>

namespace erp {

// Raised when a typed mobile number already belongs to stored customers that
// the entry cannot be matched to on its own: the user must pick one of them.
class CustomerSelectionRequired : public ErpError {
public:
    explicit CustomerSelectionRequired(QList<Customer> matches,
                                       const std::source_location &location = std::source_location::current());

    // The stored customers with the same mobile key, in id order.
    const QList<Customer> &matches() const noexcept { return m_matches; }

private:
    QList<Customer> m_matches;
};

} // namespace erp
