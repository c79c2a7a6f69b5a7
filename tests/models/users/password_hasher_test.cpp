/*
 * Tests how passwords are hashed and checked in two stored forms: an older plain SHA-256 digest,
 * and PBKDF2 text that carries its own iteration count. Both mix in a pepper read from the
 * environment, and the count for new hashes comes from there as well, so the fixture and ScopedEnv
 * control those variables around each test. Expected digests were computed with other tools, so an
 * error in the hasher cannot confirm itself. Order matters in several tests: a hash is made under
 * one setting, then checked after the setting has changed.
 */
#include "models/users/password_hasher.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace erp {
namespace {

// Sets or clears one environment variable for the life of a test.
class ScopedEnv {
public:
    // m_had is read before qputenv runs, since afterwards the variable may exist in either case.
    // It is needed because qgetenv returns an empty array both for an unset and for an empty
    // variable.
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    // Nested instances unwind in reverse order, so an inner one puts back the value its outer one
    // had set.
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// GoogleTest builds a new fixture for each test, so both variables are set before the body runs
// and restored after it, even when a check fails.
class PasswordHasherTest : public ::testing::Test {
protected:
    // Low work factor so the suite stays fast; the stored text carries it.
    ScopedEnv m_iterations{"BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000"};
    // Empty selects the default pepper, which keeps the fixed digests valid on a machine that has
    // its own setting.
    ScopedEnv m_pepper{"BRIVANE_PASSWORD_PEPPER", QByteArray()};
};

// Computed outside the program: printf '%s' 'abc::secret::ZUL_WOKA_YIN' | sha256sum
const QString kLegacyAbcSecret = QStringLiteral("7be5afaf1fe7cb8f3e2c69e47d4a2fd9956aa42c1aae9b5a019fdf5ce3484727");

// The older form hashes salt, password and pepper joined by "::" and writes the result as
// lower-case hex.
TEST_F(PasswordHasherTest, LegacyHashMatchesIndependentSha256)
{
    EXPECT_EQ(PasswordHasher::legacyHash(QStringLiteral("secret"), QStringLiteral("abc")), kLegacyAbcSecret);
    // UTF-8 bytes of a non-ASCII password, blanks kept as typed.
    EXPECT_EQ(PasswordHasher::legacyHash(QStringLiteral("p@ss w\u00f6rd"), QStringLiteral("Xy9-_salt")),
              QStringLiteral("206a388ae9d2c8ca7d1d60840e063672c43d5eddc715ccbd61f6b18f27d9deb3"));
}

// verify takes stored hash, password, salt. All three are QString, so a wrong order compiles and
// merely fails to verify. needsRehash marks this form so that it can be replaced by the newer one.
TEST_F(PasswordHasherTest, LegacyStoredHashStillVerifiesAndAsksForRehash)
{
    EXPECT_TRUE(PasswordHasher::verify(kLegacyAbcSecret, QStringLiteral("secret"), QStringLiteral("abc")));
    EXPECT_FALSE(PasswordHasher::verify(kLegacyAbcSecret, QStringLiteral("Secret"), QStringLiteral("abc")));
    EXPECT_FALSE(PasswordHasher::verify(kLegacyAbcSecret, QStringLiteral("secret"), QStringLiteral("abd")));
    // Exact text comparison: the same digest in upper case is not the stored form.
    EXPECT_FALSE(PasswordHasher::verify(kLegacyAbcSecret.toUpper(), QStringLiteral("secret"), QStringLiteral("abc")));
    EXPECT_TRUE(PasswordHasher::needsRehash(kLegacyAbcSecret));
}

// The text is scheme, iteration count and hex digest, separated by "$". Here the salt is the
// PBKDF2 salt and is not joined to the password; only the pepper is.
TEST_F(PasswordHasherTest, NewFormatMatchesIndependentPbkdf2)
{
    // python3: hashlib.pbkdf2_hmac('sha256', b'secret::ZUL_WOKA_YIN', b'abc', 1000).hex()
    EXPECT_EQ(PasswordHasher::hash(QStringLiteral("secret"), QStringLiteral("abc")),
              QStringLiteral("pbkdf2-sha256$1000$05390ec039ffcfc9a0f8900000a7fbd6f8c32eab0293cd3918ddcb9a03947425"));
}

TEST_F(PasswordHasherTest, NewFormatRoundTrip)
{
    const QString salt = PasswordHasher::generateSalt();
    const QString stored = PasswordHasher::hash(QStringLiteral("Open Sesame 1"), salt);
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    EXPECT_FALSE(PasswordHasher::needsRehash(stored));
    EXPECT_TRUE(PasswordHasher::verify(stored, QStringLiteral("Open Sesame 1"), salt));
    EXPECT_FALSE(PasswordHasher::verify(stored, QStringLiteral("open sesame 1"), salt));
    // A new salt with the right password must fail, so the salt has to be stored along with the
    // hash.
    EXPECT_FALSE(PasswordHasher::verify(stored, QStringLiteral("Open Sesame 1"), PasswordHasher::generateSalt()));

    // The same password under two salts gives two hashes.
    EXPECT_NE(PasswordHasher::hash(QStringLiteral("same"), QStringLiteral("salt-one")),
              PasswordHasher::hash(QStringLiteral("same"), QStringLiteral("salt-two")));
}

// verify takes the count from the stored text (1000) and not from the setting, which drops to 2
// below. Otherwise each change of the setting would lock out existing users.
TEST_F(PasswordHasherTest, StoredIterationCountWinsOverCurrentSetting)
{
    const QString stored = PasswordHasher::hash(QStringLiteral("secret"), QStringLiteral("abc"));
    ScopedEnv raised("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "2");
    EXPECT_TRUE(PasswordHasher::verify(stored, QStringLiteral("secret"), QStringLiteral("abc")));
    // python3: hashlib.pbkdf2_hmac('sha256', b'secret::ZUL_WOKA_YIN', b'abc', 2).hex()
    EXPECT_EQ(PasswordHasher::hash(QStringLiteral("secret"), QStringLiteral("abc")),
              QStringLiteral("pbkdf2-sha256$2$84da935ba77a984ffa4ab012298c69ebce7b1053339055ca7816d1810bb09c5d"));
}

// Blanks are part of the password in both forms; trimming input on one path only would break
// logins.
TEST_F(PasswordHasherTest, TrailingBlankDoesNotVerify)
{
    const QString salt = PasswordHasher::generateSalt();
    const QString stored = PasswordHasher::hash(QStringLiteral("secret"), salt);
    EXPECT_FALSE(PasswordHasher::verify(stored, QStringLiteral("secret "), salt));
    EXPECT_FALSE(PasswordHasher::verify(stored, QStringLiteral(" secret"), salt));
    EXPECT_FALSE(PasswordHasher::verify(kLegacyAbcSecret, QStringLiteral("secret "), QStringLiteral("abc")));
}

TEST_F(PasswordHasherTest, EmptySaltOrHashNeverVerifies)
{
    // Made with an empty password and salt, so the first pass of the loop offers matching input
    // and only the rule against empty salts can refuse it.
    const QString stored = PasswordHasher::hash(QString(), QString());
    for (const QString &password : {QString(), QStringLiteral("secret"), QStringLiteral(" ")}) {
        SCOPED_TRACE(password.toStdString());
        EXPECT_FALSE(PasswordHasher::verify(QString(), password, QStringLiteral("abc")));
        EXPECT_FALSE(PasswordHasher::verify(QString(), password, QString()));
        // Even a hash that really was made with the empty salt is refused.
        EXPECT_FALSE(PasswordHasher::verify(stored, password, QString()));
        EXPECT_FALSE(PasswordHasher::verify(PasswordHasher::legacyHash(password, QString()), password, QString()));
    }
    // With no stored hash there is nothing to upgrade, so an empty string does not ask for a
    // rehash.
    EXPECT_FALSE(PasswordHasher::needsRehash(QString()));
}

TEST_F(PasswordHasherTest, DamagedStoredHashesAreRefused)
{
    const QString good = PasswordHasher::hash(QStringLiteral("secret"), QStringLiteral("abc"));
    // Field 2 counted from zero, after the scheme and the count.
    const QString digest = good.section(QLatin1Char('$'), 2);
    // The PBKDF2 rows start from the true digest for 1000 iterations and spoil one thing. "+1000"
    // would verify if the count were read by a lenient number parser, and so would the upper-case
    // digest if hex were compared by value. The last two rows miss the 64-character length of the
    // older form by one.
    const QStringList damaged = {
        QStringLiteral("pbkdf2-sha256$0$") + digest,
        QStringLiteral("pbkdf2-sha256$-1000$") + digest,
        QStringLiteral("pbkdf2-sha256$+1000$") + digest,
        QStringLiteral("pbkdf2-sha256$99999999$") + digest, // above the cap: never computed
        QStringLiteral("pbkdf2-sha256$1000$") + digest.toUpper(),
        QStringLiteral("pbkdf2-sha256$1000$") + digest.left(63),
        QStringLiteral("pbkdf2-sha256$1000$") + digest + QStringLiteral("$x"),
        QStringLiteral("pbkdf2-sha512$1000$") + digest,
        kLegacyAbcSecret.left(63),
        kLegacyAbcSecret + QLatin1Char('0'),
    };
    for (const QString &stored : damaged) {
        SCOPED_TRACE(stored.toStdString());
        EXPECT_FALSE(PasswordHasher::verify(stored, QStringLiteral("secret"), QStringLiteral("abc")));
    }
}

TEST_F(PasswordHasherTest, PepperSettingReplacesDefault)
{
    EXPECT_EQ(PasswordHasher::pepper(), QStringLiteral("ZUL_WOKA_YIN"));
    // Made under the default pepper, before the inner scope replaces it.
    const QString newFormat = PasswordHasher::hash(QStringLiteral("secret"), QStringLiteral("abc"));
    {
        ScopedEnv pepper("BRIVANE_PASSWORD_PEPPER", "OTHER_PEPPER");
        // python3: hashlib.sha256(b'abc::secret::OTHER_PEPPER').hexdigest()
        EXPECT_EQ(PasswordHasher::legacyHash(QStringLiteral("secret"), QStringLiteral("abc")),
                  QStringLiteral("579db1990da3cf20157039dd22120deea8d07a1cc4aa653493c02ea652a61283"));
        // The pepper is not stored with the hash, so changing the setting makes existing hashes of
        // both forms fail until the old value returns, as the check after the scope shows.
        EXPECT_FALSE(PasswordHasher::verify(kLegacyAbcSecret, QStringLiteral("secret"), QStringLiteral("abc")));
        EXPECT_FALSE(PasswordHasher::verify(newFormat, QStringLiteral("secret"), QStringLiteral("abc")));
    }
    EXPECT_TRUE(PasswordHasher::verify(newFormat, QStringLiteral("secret"), QStringLiteral("abc")));
}

// Trimming only decides whether the setting is blank. A value with content is used untrimmed, so "
// spaced pepper " keeps its outer blanks and gives other hashes than the trimmed text would.
TEST_F(PasswordHasherTest, BlankPepperSettingFallsBackToDefault)
{
    const struct {
        QByteArray value;
        QString expected;
    } cases[] = {
        {"", QStringLiteral("ZUL_WOKA_YIN")},
        {" ", QStringLiteral("ZUL_WOKA_YIN")},
        {" \t\n ", QStringLiteral("ZUL_WOKA_YIN")},
        {"OTHER_PEPPER", QStringLiteral("OTHER_PEPPER")},
        {" spaced pepper ", QStringLiteral(" spaced pepper ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        ScopedEnv env("BRIVANE_PASSWORD_PEPPER", c.value);
        EXPECT_EQ(PasswordHasher::pepper(), c.expected);
    }
    // A blank setting hashes exactly as the default does.
    const QString withDefault = PasswordHasher::hash(QStringLiteral("secret"), QStringLiteral("abc"));
    ScopedEnv blank("BRIVANE_PASSWORD_PEPPER", "   ");
    EXPECT_TRUE(PasswordHasher::verify(withDefault, QStringLiteral("secret"), QStringLiteral("abc")));
    EXPECT_TRUE(PasswordHasher::verify(kLegacyAbcSecret, QStringLiteral("secret"), QStringLiteral("abc")));
}

TEST_F(PasswordHasherTest, NewHashesUseSixHundredThousandIterationsByDefault)
{
    const QString storedAtLowCount = PasswordHasher::hash(QStringLiteral("secret"), QStringLiteral("abc"));
    // Hides the fixture's 1000 for the rest of this test; the hash below then really runs 600000
    // rounds, which makes this test slower than the others.
    ScopedEnv unset("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", QByteArray());
    EXPECT_EQ(PasswordHasher::pbkdf2Iterations(), 600000);
    const QString stored = PasswordHasher::hash(QStringLiteral("secret"), QStringLiteral("abc"));
    // python3: hashlib.pbkdf2_hmac('sha256', b'secret::ZUL_WOKA_YIN', b'abc', 600000).hex()
    EXPECT_EQ(stored,
              QStringLiteral("pbkdf2-sha256$600000$98bcc6437fe29f07725daeddd716e83f61da369595e4bd388777961c94c72147"));
    // A hash stored at an older count still verifies at that count.
    EXPECT_TRUE(PasswordHasher::verify(storedAtLowCount, QStringLiteral("secret"), QStringLiteral("abc")));
    // needsRehash does not react to a low count, so raising the default leaves older PBKDF2 hashes
    // as they are.
    EXPECT_FALSE(PasswordHasher::needsRehash(storedAtLowCount));
}

// Outer blanks are ignored, as in " 5000 ". Zero, negative, non-numeric and too large values
// select the default; 99999999 is not cut down to the cap.
TEST_F(PasswordHasherTest, IterationSettingFallsBackOnBadValues)
{
    const struct {
        QByteArray value;
        int expected;
    } cases[] = {
        {"1000", 1000},
        {" 5000 ", 5000},
        {"", PasswordHasher::kDefaultIterations},
        {"0", PasswordHasher::kDefaultIterations},
        {"-5", PasswordHasher::kDefaultIterations},
        {"many", PasswordHasher::kDefaultIterations},
        {"99999999", PasswordHasher::kDefaultIterations},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        ScopedEnv env("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", c.value);
        EXPECT_EQ(PasswordHasher::pbkdf2Iterations(), c.expected);
    }
}

// 24 bytes are 192 bits, and at 6 bits a character that makes exactly 32 characters with no "="
// padding.
TEST_F(PasswordHasherTest, SaltIsThirtyTwoBase64UrlCharactersAndFresh)
{
    static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]{32}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString salt = PasswordHasher::generateSalt();
        // ASSERT ends the test at the first malformed salt, so the decoding below is not tried on
        // it.
        ASSERT_TRUE(alphabet.match(salt).hasMatch()) << salt.toStdString();
        // Decodes back to 24 bytes.
        EXPECT_EQ(QByteArray::fromBase64(salt.toLatin1(), QByteArray::Base64UrlEncoding).size(), 24);
        seen.insert(salt);
    }
    // A repeated salt would leave the set smaller than 200. With 192 random bits a chance repeat
    // is negligible, so a failure points to the generator.
    EXPECT_EQ(seen.size(), 200);
}

} // namespace
} // namespace erp
