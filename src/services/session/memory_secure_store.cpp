/*
 * Keeps key and value pairs in a hash behind the secure store interface. Reading, writing and
 * removing check the availability flag first, so a refused call throws before the hash is touched.
 */
#include "services/session/memory_secure_store.h"

namespace erp {

void MemorySecureStore::requireAvailable() const
{
    if (!m_available)
        throw Unavailable(QStringLiteral("No secure store is available on this computer."));
}

std::optional<QString> MemorySecureStore::read(const QString &key)
{
    requireAvailable();
    const auto it = m_entries.constFind(key);
    // An absent key gives no value, while a stored empty string still comes back as a value.
    if (it == m_entries.constEnd())
        return std::nullopt;
    return it.value();
}

void MemorySecureStore::write(const QString &key, const QString &value)
{
    requireAvailable();
    m_entries.insert(key, value);
}

void MemorySecureStore::remove(const QString &key)
{
    requireAvailable();
    m_entries.remove(key);
}

} // namespace erp
