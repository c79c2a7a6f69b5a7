#pragma once

#include <QByteArray>

namespace erp {

// The detached Ed25519 signature that makes a release description
// trustworthy: 64 raw signature bytes over the description's exact bytes.
class ReleaseSignature {
public:
    // The public key built into the program (a PEM resource).
    static QByteArray builtInPublicKey();

    // Whether the signature is valid for the message under the PEM public
    // key; false for a key that does not read as an Ed25519 key.
    static bool verify(const QByteArray &publicKeyPem, const QByteArray &message, const QByteArray &signature);
};

} // namespace erp
