#pragma once

#include "services/session/secure_store.h"

namespace erp {

// The secure store of the operating system through QtKeychain: the Secret
// Service on Linux, the Credential Manager on Windows. QtKeychain's jobs are
// asynchronous; each call here waits for its job on a local event loop. The
// plain-text fallback of QtKeychain is never enabled: without a backend every
// call refuses with Unavailable.
class KeychainSecureStore : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("BRIVANE ZURI ERP"));

    std::optional<QString> read(const QString &key) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    QString m_service;
};

} // namespace erp
