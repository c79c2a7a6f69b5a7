#pragma once

#include <QString>

namespace erp {

// Seals one short text for storage and opens it again. The credential store
// holds only what this gives back; the key and how it is kept stay with the
// implementation. The empty text stays empty both ways.
class CredentialSealer {
public:
    virtual ~CredentialSealer() = default;

    virtual QString encrypt(const QString &plain) = 0;
    virtual QString decrypt(const QString &sealed) = 0;

protected:
    CredentialSealer() = default;
    CredentialSealer(const CredentialSealer &) = default;
    CredentialSealer &operator=(const CredentialSealer &) = default;
};

} // namespace erp
