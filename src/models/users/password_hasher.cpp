/*
 * Turns passwords into stored text and checks them against it. hash and verify share pbkdf2Hex:
 * hash uses the configured iteration count, verify the count read from the row. parseCurrent
 * decides what counts as the current form, so verify turns to legacyHash when it refuses and
 * needsRehash is its negation for non-empty text. Both forms mix in pepper(), which the stored
 * text does not record, so existing hashes stop matching once the pepper changes. The salt is not
 * in the text either; verify needs the same salt that went into hash.
 */
#include "models/users/password_hasher.h"

#include "utils/erp_error.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QtGlobal>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace erp {

namespace {

// 24 bytes are 192 bits, or exactly 32 base64 digits of 6 bits, so the salt text has no partial
// group at its end.
constexpr int kSaltBytes = 24;
constexpr int kDerivedKeyBytes = 32;
constexpr int kHexLength = 2 * kDerivedKeyBytes;

QLatin1String currentTag()
{
    return QLatin1String("pbkdf2-sha256");
}

// Lower case is required because toHex writes lower case and the later comparison is byte for
// byte. Empty text passes, so the caller checks the length first.
bool isLowerHex(const QByteArray &text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Both texts are compared in full whatever their contents, so the time taken
// does not reveal how many leading characters matched.
bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

QByteArray pbkdf2Hex(const QString &password, const QString &salt, int iterations)
{
    const QByteArray secret = (password + QStringLiteral("::") + PasswordHasher::pepper()).toUtf8();
    const QByteArray saltBytes = salt.toUtf8();
    QByteArray derived(kDerivedKeyBytes, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                                     reinterpret_cast<const unsigned char *>(saltBytes.constData()),
                                     static_cast<int>(saltBytes.size()), iterations, EVP_sha256(), kDerivedKeyBytes,
                                     reinterpret_cast<unsigned char *>(derived.data()));
    if (ok != 1)
        throw GeneralError(QStringLiteral("Password hashing failed."));
    return derived.toHex();
}

// Reads "pbkdf2-sha256$<iterations>$<hex>"; false for anything else.
bool parseCurrent(const QString &stored, int &iterations, QByteArray &hex)
{
    const QList<QStringView> parts = QStringView(stored).split(QLatin1Char('$'));
    if (parts.size() != 3 || parts.at(0) != currentTag())
        return false;
    const QStringView count = parts.at(1);
    // Eight digits are enough for kMaxIterations (10000000) and cannot overflow toInt. The digit
    // loop then refuses signs and blanks, which toInt alone would accept, as in "+5".
    if (count.isEmpty() || count.size() > 8)
        return false;
    for (const QChar c : count) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int value = count.toInt();
    if (value < 1 || value > PasswordHasher::kMaxIterations)
        return false;
    const QByteArray digest = parts.at(2).toLatin1();
    if (digest.size() != kHexLength || !isLowerHex(digest))
        return false;
    // The outputs are written after the last check, so a refused text leaves the caller's
    // variables untouched.
    iterations = value;
    hex = digest;
    return true;
}

} // namespace

QString PasswordHasher::pepper()
{
    const QString configured = qEnvironmentVariable("BRIVANE_PASSWORD_PEPPER");
    // A pepper of blanks only is a slip in the setting, not a secret.
    if (configured.trimmed().isEmpty())
        return QLatin1String(kDefaultPepper);
    return configured;
}

int PasswordHasher::pbkdf2Iterations()
{
    const QString configured = qEnvironmentVariable("BRIVANE_PASSWORD_PBKDF2_ITERATIONS").trimmed();
    bool ok = false;
    const int value = configured.toInt(&ok);
    if (!ok || value < 1 || value > kMaxIterations)
        return kDefaultIterations;
    return value;
}

QString PasswordHasher::hash(const QString &password, const QString &salt)
{
    // Read once, so the count written into the text is the count the key was derived with.
    const int iterations = pbkdf2Iterations();
    return QStringLiteral("%1$%2$%3")
        .arg(currentTag(), QString::number(iterations), QString::fromLatin1(pbkdf2Hex(password, salt, iterations)));
}

QString PasswordHasher::legacyHash(const QString &password, const QString &salt)
{
    const QByteArray input = (salt + QStringLiteral("::") + password + QStringLiteral("::") + pepper()).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

bool PasswordHasher::verify(const QString &storedHash, const QString &password, const QString &salt)
{
    if (salt.isEmpty() || storedHash.isEmpty())
        return false;
    int iterations = 0;
    QByteArray storedHex;
    // The row's own count is used, so a row written with 100000 iterations still verifies after
    // the setting becomes 600000.
    if (parseCurrent(storedHash, iterations, storedHex))
        return equalConstantTime(pbkdf2Hex(password, salt, iterations), storedHex);
    // Legacy rows hold exactly the 64 hex characters; anything else is damaged.
    if (storedHash.size() != kHexLength)
        return false;
    return equalConstantTime(legacyHash(password, salt).toLatin1(), storedHash.toLatin1());
}

// Judges the form alone and does not compare the row's iteration count with the setting. Damaged
// text also answers true, which is why a successful verify has to come first.
bool PasswordHasher::needsRehash(const QString &storedHash)
{
    if (storedHash.isEmpty())
        return false;
    int iterations = 0;
    QByteArray hex;
    return !parseCurrent(storedHash, iterations, hex);
}

QString PasswordHasher::generateSalt()
{
    QByteArray bytes(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), kSaltBytes) != 1)
        throw GeneralError(QStringLiteral("The secure random source is not available."));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace erp
