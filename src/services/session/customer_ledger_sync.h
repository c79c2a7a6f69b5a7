#pragma once

#include "models/customers/customer_account_announcer.h"
#include "models/customers/customer_ledger_change.h"

#include <QList>

#include <functional>
#include <utility>

namespace erp {

// The in-process broadcast of customer ledger changes: ledger, dashboard and
// sync listeners hear of every committed change of a customer's money. One
// per session context; delivery is synchronous, in the order the listeners
// joined.
class CustomerLedgerSync final : public CustomerAccountAnnouncer {
public:
    using Listener = std::function<void(const CustomerLedgerChange &)>;

    // Answers a key for unlisten (never 0).
    quint64 listen(Listener listener);
    void unlisten(quint64 key);

    // Delivers one change to every listener for an id above 0; nothing for 0
    // or less. A listener that throws is logged and the others still hear
    // of the change: the change itself has already happened.
    void customerAccountChanged(qint64 customerId) noexcept override;

private:
    QList<std::pair<quint64, Listener>> m_listeners;
    quint64 m_lastKey = 0;
};

} // namespace erp
