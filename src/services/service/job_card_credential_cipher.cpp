/*
 * Turns text into a sealed, dot-separated string and back, with a key held in the secure store.
 * encrypt() and decrypt() get that key through key(), which calls readKey() only while m_key is
 * empty; "v1" values bypass this cache and derive their key from the legacy identity on each call.
 * seal() and open() do the cipher work and report failure by their return value, which the public
 * methods turn into exceptions. instance() shares one object, and so one cached key, for as long
 * as the session's store stays the same.
 */
#include "services/service/job_card_credential_cipher.h"

#include "services/session/secure_store.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>

namespace erp {

namespace {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
// open() asks OpenSSL for exactly this many tag bytes, so decrypt() must refuse any other tag
// length before it calls open().
constexpr int kTagBytes = 16;

const QString kCurrentTag = QStringLiteral("v2");
const QString kLegacyTag = QStringLiteral("v1");
// The fixed label earlier versions mixed into their key.
const QString kLegacyLabel = QStringLiteral("QXN_WORKSHOP_DEVICE_SECRETS_KEYRING_BLOB_LOCK_NUMBER2");

const QString kNoSecureStore =
    QStringLiteral("Device login details cannot be saved: this computer has no secure password store available.");
const QString kSecureStoreFailed =
    QStringLiteral("Device login details cannot be saved: the secure password store of this computer did not answer.");
const QString kKeyUnusable = QStringLiteral(
    "Device login details cannot be saved: the key in this computer's secure password store is unusable.");
// Shared by a wrong key, altered data, a missing identity and a store failure while opening, so
// the text does not tell them apart.
const QString kCannotDecrypt = QStringLiteral("Saved credential could not be decrypted on this installation.");
const QString kFormatInvalid = QStringLiteral("Saved credential format is invalid.");

// Owns one OpenSSL context and frees it on every return path. ctx is null when allocation failed,
// so users test it first; freeing null does nothing. Copying is deleted because two owners would
// free the same context.
struct CipherContext {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    CipherContext() = default;
    CipherContext(const CipherContext &) = delete;
    CipherContext &operator=(const CipherContext &) = delete;
};

unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

QByteArray randomBytes(int count)
{
    QByteArray data(count, '\0');
    if (RAND_bytes(bytes(data), count) != 1)
        throw GeneralError(QStringLiteral("The secure random source is not available."));
    return data;
}

// Overwrites the bytes before releasing them; OPENSSL_cleanse is used because a plain memset on a
// dying buffer may be optimised away. QByteArray shares its buffer between copies and data()
// detaches first, so only this copy is cleared and other holders keep theirs.
void wipe(QByteArray &data)
{
    if (!data.isEmpty())
        OPENSSL_cleanse(data.data(), static_cast<std::size_t>(data.size()));
    data.clear();
}

// AES-256-GCM without additional data; the ciphertext is as long as the plain bytes.
bool seal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain, QByteArray &cipherText,
          QByteArray &tag)
{
    CipherContext c;
    // The cipher is chosen first without key and nonce, because the nonce length has to be set
    // before the nonce itself is handed over in the second init call.
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        return false;
    // The 16 extra bytes are only slack for the final call; truncate() below cuts the buffer back
    // to the bytes really written.
    cipherText = QByteArray(plain.size() + 16, '\0');
    int written = 0;
    int total = 0;
    if (!plain.isEmpty()) {
        if (EVP_EncryptUpdate(c.ctx, bytes(cipherText), &written, bytes(plain), static_cast<int>(plain.size())) != 1)
            return false;
        total = written;
    }
    if (EVP_EncryptFinal_ex(c.ctx, bytes(cipherText) + total, &written) != 1)
        return false;
    total += written;
    cipherText.truncate(total);
    // The tag exists only after the final call has succeeded, so it is fetched last.
    tag = QByteArray(kTagBytes, '\0');
    return EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) == 1;
}

// The plain bytes, or none when the tag does not match (other key or altered data).
std::optional<QByteArray> open(const QByteArray &key, const QByteArray &nonce, const QByteArray &cipherText,
                               const QByteArray &tag)
{
    CipherContext c;
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        return std::nullopt;
    QByteArray plain(cipherText.size() + 16, '\0');
    int written = 0;
    int total = 0;
    if (!cipherText.isEmpty()) {
        if (EVP_DecryptUpdate(c.ctx, bytes(plain), &written, bytes(cipherText), static_cast<int>(cipherText.size())) !=
            1)
            return std::nullopt;
        total = written;
    }
    // The control call takes a non-const pointer, so it works on a copy and the caller's tag stays
    // untouched.
    QByteArray expected = tag;
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, expected.data()) != 1 ||
        EVP_DecryptFinal_ex(c.ctx, bytes(plain) + total, &written) != 1) {
        // GCM hands out plain bytes before the tag is checked. After a mismatch they are
        // unverified and must not leave this function.
        wipe(plain);
        return std::nullopt;
    }
    plain.truncate(total + written);
    return plain;
}

QByteArray encodePart(const QByteArray &data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding);
}

// Accepts the standard alphabet and missing padding as well.
std::optional<QByteArray> decodePart(const QString &part)
{
    // toLatin1() replaces characters it cannot represent, so the text is converted back and
    // compared; a part with such characters is refused instead of being decoded in altered form.
    QByteArray text = part.toLatin1();
    if (QString::fromLatin1(text) != part)
        return std::nullopt;
    text.replace('+', '-');
    text.replace('/', '_');
    if (!text.contains('=')) {
        // Base64 never leaves a single character over, so a remainder of 1 cannot be completed. A
        // 16-byte tag without padding has 22 characters, remainder 2, and gets two "=" to reach
        // 24.
        if (text.size() % 4 == 1)
            return std::nullopt;
        while (text.size() % 4 != 0)
            text.append('=');
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QString> strictUtf8(const QByteArray &data)
{
    // A leading byte order mark belongs to the value and is kept.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode() returns a lazy proxy, and the conversion runs when it becomes a QString. Declaring
    // this as auto would ask hasError() before anything was decoded.
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

JobCardCredentialCipher::JobCardCredentialCipher(std::shared_ptr<SecureStore> store,
                                                 InstallationIdentity legacyIdentity)
    : m_store(std::move(store)), m_legacyIdentity(std::move(legacyIdentity))
{}

JobCardCredentialCipher::~JobCardCredentialCipher()
{
    wipe(m_key);
}

JobCardCredentialCipher &JobCardCredentialCipher::instance(SessionContext &session)
{
    // A different store means a different key, so the cipher is rebuilt with an empty cache. That
    // destroys the old object: fetch the reference again after a change of store rather than
    // keeping it.
    static std::unique_ptr<JobCardCredentialCipher> shared;
    std::shared_ptr<SecureStore> store = session.sharedSecureStore();
    if (!shared || shared->m_store != store)
        shared = std::make_unique<JobCardCredentialCipher>(std::move(store));
    return *shared;
}

QByteArray JobCardCredentialCipher::legacyKey(const QString &identity)
{
    // Every detail counts here, including the trimming, the "|" and the UTF-8 bytes: any change
    // gives another hash, and existing "v1" values no longer open.
    return QCryptographicHash::hash((kLegacyLabel + QLatin1Char('|') + identity.trimmed()).toUtf8(),
                                    QCryptographicHash::Sha256);
}

QString JobCardCredentialCipher::encrypt(const QString &plain)
{
    if (plain.isEmpty())
        return {};
    // The key is fetched before the text is converted, so a store failure throws while no plain
    // byte copy exists yet.
    const QByteArray &sealingKey = key(Use::Seal);
    // Drawn anew for every value; using a nonce twice with the same key breaks GCM's secrecy and
    // its tag.
    const QByteArray nonce = randomBytes(kNonceBytes);
    QByteArray data = plain.toUtf8();
    QByteArray cipherText;
    QByteArray tag;
    const bool sealed = seal(sealingKey, nonce, data, cipherText, tag);
    wipe(data);
    if (!sealed)
        throw GeneralError(QStringLiteral("Device login details cannot be saved: the cipher failed."));
    // The dot is not in the Base64 alphabet, so it separates the parts without escaping. One ASCII
    // character gives 16 characters of nonce, 4 of ciphertext and 24 of tag, 49 in all with "v2"
    // and three dots.
    return kCurrentTag + QLatin1Char('.') + QString::fromLatin1(encodePart(nonce)) + QLatin1Char('.') +
           QString::fromLatin1(encodePart(cipherText)) + QLatin1Char('.') + QString::fromLatin1(encodePart(tag));
}

QString JobCardCredentialCipher::decrypt(const QString &sealed)
{
    if (sealed.isEmpty())
        return {};
    const QStringList parts = sealed.split(QLatin1Char('.'));
    // Only a wrong part count or version tag is a FormatError; later failures are StateErrors.
    if (parts.size() != 4 || (parts.at(0) != kCurrentTag && parts.at(0) != kLegacyTag))
        throw FormatError(kFormatInvalid);

    // The parts are checked before any key is fetched, so a malformed value never reaches the
    // secure store.
    const std::optional<QByteArray> nonce = decodePart(parts.at(1));
    const std::optional<QByteArray> cipherText = decodePart(parts.at(2));
    const std::optional<QByteArray> tag = decodePart(parts.at(3));
    if (!nonce || !cipherText || !tag || nonce->size() != kNonceBytes || tag->size() != kTagBytes)
        throw StateError(kCannotDecrypt);

    QByteArray openingKey;
    if (parts.at(0) == kLegacyTag) {
        const std::optional<QString> identity = m_legacyIdentity.read();
        if (!identity)
            throw StateError(kCannotDecrypt);
        openingKey = legacyKey(*identity);
    } else {
        openingKey = key(Use::Open);
    }
    std::optional<QByteArray> plain = open(openingKey, *nonce, *cipherText, *tag);
    // For a "v2" value openingKey shares its buffer with m_key; wipe() detaches first, so the
    // cached key survives.
    wipe(openingKey);
    if (!plain)
        throw StateError(kCannotDecrypt);
    const std::optional<QString> text = strictUtf8(*plain);
    wipe(*plain);
    if (!text)
        throw StateError(kCannotDecrypt);
    return *text;
}

const QByteArray &JobCardCredentialCipher::key(Use use)
{
    // Filled only when readKey() returns, so after a failure the next call asks the store again.
    // The use affects the failure text alone, not which key is read.
    if (m_key.isEmpty())
        m_key = readKey(use);
    return m_key;
}

QByteArray JobCardCredentialCipher::readKey(Use use)
{
    // Failures speak of saving when sealing; opening has one sentence for all.
    const auto fail = [use](const QString &sealingText) -> StateError {
        return StateError(use == Use::Seal ? sealingText : kCannotDecrypt);
    };
    // The platform store waits for its answer on a nested event loop; a
    // second caller arriving meanwhile must not create a key of its own.
    if (m_readingKey || !m_store)
        throw fail(m_store ? kSecureStoreFailed : kNoSecureStore);
    // Set after the check above and before the guard exists, so a refused nested call does not
    // clear the flag of the call still running. The guard resets it on exceptions too.
    m_readingKey = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_readingKey};

    const QString entry = QString::fromLatin1(kKeyEntry);
    try {
        std::optional<QString> stored = m_store->read(entry);
        if (!stored) {
            // Created once, and only where nothing is stored; then read back,
            // so the key in use is the one the store really holds.
            if (m_keyCreated)
                throw fail(kKeyUnusable);
            QByteArray fresh = randomBytes(kKeyBytes);
            // Set before the write, so a write that throws also uses up this object's one attempt;
            // later calls only read.
            m_keyCreated = true;
            m_store->write(entry, QString::fromLatin1(fresh.toBase64()));
            wipe(fresh);
            stored = m_store->read(entry);
            if (!stored)
                throw fail(kKeyUnusable);
        }
        const auto decoded =
            QByteArray::fromBase64Encoding(stored->trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // 32 bytes are 44 Base64 characters. Surrounding whitespace is tolerated, but a wrong
        // character or length is refused rather than replaced, since a new key could not open
        // values sealed with the old one.
        if (!decoded || decoded.decoded.size() != kKeyBytes)
            throw fail(kKeyUnusable);
        return decoded.decoded;
    } catch (const SecureStore::Unavailable &) {
        throw fail(kNoSecureStore);
    } catch (const StateError &) {
        // Failures already worded by fail() pass unchanged, ahead of the general handler below.
        throw;
    } catch (const ErpError &) {
        // The store's own text may name its backend; only our sentence goes on.
        throw fail(kSecureStoreFailed);
    }
}

} // namespace erp
