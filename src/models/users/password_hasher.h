#pragma once

#include <QString>

namespace erp {

// Hashing of local account passwords (app_users.password_hash beside
// app_users.password_salt).
//
// Two stored forms exist:
//  - current: "pbkdf2-sha256$<iterations>$<64 hex>", PBKDF2-HMAC-SHA256 of
//    password + "::" + pepper with the salt text as salt; every new or changed
//    password is stored this way;
//  - legacy: 64 lower-case hex characters, SHA-256 of
//    salt + "::" + password + "::" + pepper; still verified so that older
//    databases and backups keep working, and flagged by needsRehash.
// The password is used exactly as typed: no trimming or case folding.
class PasswordHasher {
public:
    static constexpr const char *kDefaultPepper = "ZUL_WOKA_YIN";
    static constexpr int kDefaultIterations = 600000;
    // A stored iteration count above this is treated as damaged, so a
    // tampered row cannot stall a sign-in.
    static constexpr int kMaxIterations = 10000000;

    // Installation settings, read from the environment on every call:
    // BRIVANE_PASSWORD_PEPPER (unset or blank after trimming: the default pepper) and
    // BRIVANE_PASSWORD_PBKDF2_ITERATIONS (unset or not a whole number from 1
    // to kMaxIterations: the default count).
    static QString pepper();
    static int pbkdf2Iterations();

    // The current stored form of the password with this salt.
    static QString hash(const QString &password, const QString &salt);
    // The legacy stored form (lower-case hex SHA-256).
    static QString legacyHash(const QString &password, const QString &salt);
    // False whenever the salt or the stored hash is empty; otherwise whether
    // the password matches the stored hash in either form (constant-time).
    static bool verify(const QString &storedHash, const QString &password, const QString &salt);
    // True for a stored hash that is neither empty nor in the current form,
    // so the caller can store a fresh hash after a successful verify.
    static bool needsRehash(const QString &storedHash);
    // 24 secure-random bytes as base64url without padding (32 characters).
    static QString generateSalt();
};

} // namespace erp
