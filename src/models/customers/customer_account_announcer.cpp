/*
 * Announces a set of customers one by one, sorted by id because a QSet iterates in no fixed order.
 */
#include "models/customers/customer_account_announcer.h"

#include <QList>

#include <algorithm>

namespace erp {

void CustomerAccountAnnouncer::customerAccountsChanged(const QSet<qint64> &customerIds) noexcept
{
    QList<qint64> ordered(customerIds.cbegin(), customerIds.cend());
    std::sort(ordered.begin(), ordered.end());
    for (const qint64 id : ordered)
        customerAccountChanged(id);
}

} // namespace erp
