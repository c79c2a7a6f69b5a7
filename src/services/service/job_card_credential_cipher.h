#pragma once

#include "database/service/credential_sealer.h"
#include "services/service/installation_identity.h"

#include <QByteArray>

#include <memory>

namespace erp {

class SecureStore;
class SessionContext;

// Seals a job card's device login values with AES-256-GCM into
// "v2.<nonce>.<ciphertext>.<tag>" (base64url with padding; 12-byte nonce,
// 16-byte tag, no additional data). The key is 32 random bytes kept only in
// this user's secure store: it is created there when the store holds none,
// read once and kept in memory, and never written to a file, the database or
// a failure text. An entry that is present but unusable is left as it is and
// every seal and open fails instead.
//
// "v1" values of earlier versions still open with the key derived from their
// installation identity file, while that file is intact; nothing is ever
// sealed that way again.
class JobCardCredentialCipher : public CredentialSealer {
public:
    // The secure-store entry that holds the key.
    static inline const char *const kKeyEntry = "service_job_card_credential_key_v2";

    explicit JobCardCredentialCipher(std::shared_ptr<SecureStore> store,
                                     InstallationIdentity legacyIdentity = InstallationIdentity());
    ~JobCardCredentialCipher() override;
    JobCardCredentialCipher(const JobCardCredentialCipher &) = delete;
    JobCardCredentialCipher &operator=(const JobCardCredentialCipher &) = delete;

    // The one cipher of the program, over the session's secure store; made on
    // first use, so the key is read once per process.
    static JobCardCredentialCipher &instance(SessionContext &session);

    // The empty text stays empty without touching the secure store.
    QString encrypt(const QString &plain) override;
    QString decrypt(const QString &sealed) override;

    // The key of the earlier format for an identity (label, "|", identity).
    static QByteArray legacyKey(const QString &identity);

private:
    enum class Use { Seal, Open };
    const QByteArray &key(Use use);
    QByteArray readKey(Use use);

    std::shared_ptr<SecureStore> m_store;
    InstallationIdentity m_legacyIdentity;
    QByteArray m_key;
    bool m_keyCreated = false;
    bool m_readingKey = false;
};

} // namespace erp
