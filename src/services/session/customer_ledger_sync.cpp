/*
 * Holds the listeners in a list, each under a key from a counter that only grows, so unlisten()
 * never frees a key for reuse. A change is delivered from a copy of that list: a listener removed
 * during delivery is still called for this change, and one added hears only the next.
 */
#include "services/session/customer_ledger_sync.h"

#include <QDebug>

#include <exception>

namespace erp {

quint64 CustomerLedgerSync::listen(Listener listener)
{
    m_listeners.append({++m_lastKey, std::move(listener)});
    return m_lastKey;
}

void CustomerLedgerSync::unlisten(quint64 key)
{
    m_listeners.removeIf([key](const std::pair<quint64, Listener> &entry) { return entry.first == key; });
}

void CustomerLedgerSync::customerAccountChanged(qint64 customerId) noexcept
{
    if (customerId <= 0)
        return;
    const CustomerLedgerChange change{customerId};
    // A copy, so a listener may join or leave while it is being told.
    const QList<std::pair<quint64, Listener>> listeners = m_listeners;
    for (const auto &[key, listener] : listeners) {
        // An exception leaving this noexcept method would end the program.
        try {
            // Calling an empty std::function would throw.
            if (listener)
                listener(change);
        } catch (const std::exception &error) {
            qWarning().noquote() << "Customer ledger listener failed for customer" << customerId << ":"
                                 << QString::fromUtf8(error.what());
        } catch (...) {
            qWarning().noquote() << "Customer ledger listener failed for customer" << customerId;
        }
    }
}

} // namespace erp
