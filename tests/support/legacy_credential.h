#pragma once

#include <QString>

namespace erp::test {

// A credential text as earlier versions sealed it ("v1.<nonce>.<ciphertext>.
// <tag>"), made here straight with OpenSSL: AES-256-GCM under the SHA-256 of
// their fixed label, "|" and the installation identity.
QString sealLegacyCredential(const QString &identity, const QString &plain);

// Writes an identity file as earlier versions did, into `folder` (created),
// and answers its path.
QString writeLegacyIdentityFile(const QString &folder, const QByteArray &content);

} // namespace erp::test
