/*
 * Verifies a detached Ed25519 signature with OpenSSL and reads the PEM public key from the
 * program's resources. Each step that cannot be completed answers false, so a caller cannot tell a
 * malformed key from a wrong signature. Owning pointers free the OpenSSL objects on every return
 * path.
 */
#include "services/update/release_signature.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace erp {

namespace {

constexpr int kSignatureBytes = 64;

struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct DigestFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

QByteArray ReleaseSignature::builtInPublicKey()
{
    QFile file(QStringLiteral(":/assets/updates/release_public_key.pem"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool ReleaseSignature::verify(const QByteArray &publicKeyPem, const QByteArray &message, const QByteArray &signature)
{
    if (signature.size() != kSignatureBytes || publicKeyPem.isEmpty())
        return false;
    // The BIO reads the key text in place without copying it, so publicKeyPem must outlive it.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())));
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // PEM can carry other kinds of key, such as RSA, which would otherwise load here without
    // complaint.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    // Ed25519 does its own hashing, so OpenSSL requires the digest type to be null.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means valid: 0 is a mismatch and negative values are errors, which a plain truth test
    // would accept.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size())) == 1;
}

} // namespace erp
