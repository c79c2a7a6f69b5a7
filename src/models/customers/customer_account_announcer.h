#pragma once

#include <QtGlobal>

#include <QSet>

namespace erp {

// Where a store tells, after its commit, which customers' money changed. The
// session's ledger broadcast implements it; stores only see this interface.
class CustomerAccountAnnouncer {
public:
    virtual ~CustomerAccountAnnouncer() = default;

    // Ids of 0 or less are ignored. Never throws.
    virtual void customerAccountChanged(qint64 customerId) noexcept = 0;

    // Each id once, in ascending order.
    void customerAccountsChanged(const QSet<qint64> &customerIds) noexcept;
};

} // namespace erp
