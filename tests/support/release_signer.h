/*
 * Makes a fresh Ed25519 key pair for each object, signs bytes with its private half and gives out
 * the public half as PEM. A signature therefore verifies only against the key of the same object.
 */
#pragma once

#include <QByteArray>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace erp::test {

// An Ed25519 key pair made when the test runs (no key is kept in the
// repository), to sign release descriptions as the publisher would.
class ReleaseSigner {
public:
    ReleaseSigner()
    {
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY *key = nullptr;
        // The chain stops at the first step that fails, and the context is freed before the throw,
        // so a failure does not leak it.
        const bool made = context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &key) == 1;
        EVP_PKEY_CTX_free(context);
        if (!made)
            throw std::runtime_error("could not make an Ed25519 test key");
        m_key.reset(key);
    }

    QByteArray publicKeyPem() const
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), m_key.get());
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        // The data pointer belongs to the BIO, so the bytes are copied out before the BIO is freed
        // on return.
        return QByteArray(data, qsizetype(size));
    }

    // The 64 signature bytes over the message.
    QByteArray sign(const QByteArray &message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        QByteArray signature(64, '\0');
        size_t length = size_t(signature.size());
        // No digest is named because Ed25519 does its own hashing and signs the message in one
        // call. `length` goes in as the room available and comes back as the size written.
        if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1 ||
            EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                           reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size())) != 1)
            throw std::runtime_error("could not sign with the test key");
        signature.resize(qsizetype(length));
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key{nullptr, &EVP_PKEY_free};
};

} // namespace erp::test
