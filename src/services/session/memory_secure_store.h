#pragma once

#include "services/session/secure_store.h"

#include <QHash>

namespace erp {

// A secure store kept in memory, for tests. It can also play a computer
// without any secure store, so callers' refusals can be checked.
class MemorySecureStore : public SecureStore {
public:
    std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

    // While unavailable, every call throws Unavailable and nothing changes.
    void setAvailable(bool available) { m_available = available; }
    // Direct view of the contents, for assertions.
    const QHash<QString, QString> &entries() const { return m_entries; }

private:
    void requireAvailable() const;

    QHash<QString, QString> m_entries;
    bool m_available = true;
};

} // namespace erp
