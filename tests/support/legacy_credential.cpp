/*
 * Makes credential texts and identity files in the older layout for tests to read. Sealing derives
 * a key from the identity, encrypts the text and joins nonce, ciphertext and tag with dots. A
 * failed cipher step or a file that cannot be opened throws.
 */
#include "support/legacy_credential.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace erp::test {

QString sealLegacyCredential(const QString &identity, const QString &plain)
{
    // The identity is trimmed first, so a trailing newline does not change the key. SHA-256 gives
    // the 32 bytes that AES-256 takes.
    const QByteArray key = QCryptographicHash::hash(
        (QStringLiteral("QXN_WORKSHOP_DEVICE_SECRETS_KEYRING_BLOB_LOCK_NUMBER2|") + identity.trimmed()).toUtf8(),
        QCryptographicHash::Sha256);
    QByteArray nonce(12, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), 12);
    const QByteArray data = plain.toUtf8();
    QByteArray cipherText(data.size() + 16, '\0');
    QByteArray tag(16, '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int written = 0;
    int finalWritten = 0;
    // The chain stops at the first failing step, and the tag can be fetched only after the final
    // call.
    const bool ok =
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(nonce.constData())) == 1 &&
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(cipherText.data()), &written,
                          reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(cipherText.data()) + written, &finalWritten) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data()) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        throw std::runtime_error("legacy seal failed");
    // Cuts off the spare room: 5 bytes of text get a 21-byte buffer and leave 5.
    cipherText.truncate(written + finalWritten);
    // This alphabet has no dot, so the dots separate the parts clearly.
    const auto part = [](const QByteArray &bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
    };
    return QStringLiteral("v1.") + part(nonce) + QLatin1Char('.') + part(cipherText) + QLatin1Char('.') + part(tag);
}

QString writeLegacyIdentityFile(const QString &folder, const QByteArray &content)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("installation_id.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write the identity file");
    return path;
}

} // namespace erp::test
