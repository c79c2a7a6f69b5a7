/*
 * Checks how device login details are sealed to text and opened again, mostly over an in-memory
 * secure store that the test and its ciphers share. A cipher takes its key from that store on
 * first need and then holds it, so a second cipher over the same store plays a restarted program,
 * and one over another store plays another user. Texts in the earlier format are opened through an
 * identity file instead. Failures are compared by their full sentence or opening words, which ties
 * these tests to the wording shown to the user.
 */
#include "services/service/installation_identity.h"
#include "services/service/job_card_credential_cipher.h"
#include "services/session/memory_secure_store.h"
#include "support/legacy_credential.h"
#include "support/secret_service_session.h"
#include "support/test_environment.h"
#include "support/test_session.h"

#include "utils/erp_error.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace erp {
namespace {

const QString kCannotDecrypt = QStringLiteral("Saved credential could not be decrypted on this installation.");
const QString kFormatInvalid = QStringLiteral("Saved credential format is invalid.");
const QString kNoStore =
    QStringLiteral("Device login details cannot be saved: this computer has no secure password store available.");
// Serves both as the content of the identity file and as the secret behind the earlier sealed
// text, so the two agree unless a test changes the file.
const QString kIdentity = QStringLiteral("BRIVANE-0A1B-2C3D-4E5F-6789-ABCD");

// The sentence of the failure, without its kind.
QString failureOf(const std::function<void()> &body)
{
    // Only ErpError is turned into text; an exception of another type leaves this function and
    // fails the test.
    try {
        body();
    } catch (const ErpError &e) {
        return e.message();
    }
    // No expected sentence equals this text, so a call that wrongly succeeds fails the comparison
    // and shows up plainly in the output.
    return QStringLiteral("(no failure)");
}

// Another character of the base64url alphabet in place of the first one of
// the part, so the decoded bytes really change.
QString alterPart(const QString &sealed, int part)
{
    // The index must name an existing part that is not empty, since its first character is read
    // below.
    QStringList parts = sealed.split(QLatin1Char('.'));
    QString &target = parts[part];
    // All six bits of the first character carry data, while the last one before the padding may
    // hold unused bits whose change would decode to the same bytes. An 'A' becomes 'B', and any
    // other character becomes 'A'.
    target[0] = target.at(0) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    return parts.join(QLatin1Char('.'));
}

class JobCardCredentialCipherTest : public ::testing::Test {
protected:
    QString identityFolder() const { return QDir(test::testHome()).filePath(QStringLiteral("identity")); }
    // Each call gives a cipher that has not read the key yet, over the store and identity folder
    // of the running test.
    JobCardCredentialCipher makeCipher()
    {
        return JobCardCredentialCipher(store, InstallationIdentity(identityFolder()));
    }

    // The test keeps its own share of the store, so it can switch availability or inspect entries
    // after a cipher was built on it. GoogleTest makes a new fixture for each test, so no key
    // carries over from one to the next.
    std::shared_ptr<MemorySecureStore> store = std::make_shared<MemorySecureStore>();
};

TEST_F(JobCardCredentialCipherTest, SealsAFreshTextEachTimeAndOpensIt)
{
    JobCardCredentialCipher cipher = makeCipher();
    // The blanks at both ends must come back too, so a cipher that trims its input would fail
    // here.
    const QString plain = QStringLiteral(" admin@123 ");
    const QString first = cipher.encrypt(plain);
    const QString second = cipher.encrypt(plain);
    // Equal inputs must not give equal texts, or stored values would reveal which credentials are
    // the same.
    EXPECT_NE(first, second);
    for (const QString &sealed : {first, second}) {
        const QStringList parts = sealed.split(QLatin1Char('.'));
        ASSERT_EQ(parts.size(), 4) << sealed.toStdString();
        EXPECT_EQ(parts.at(0), QStringLiteral("v2"));
        EXPECT_EQ(QByteArray::fromBase64(parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding).size(), 12);
        // The sealed bytes are as many as the UTF-8 bytes of the input, here 11, so the length of
        // a credential can be read from its sealed text.
        EXPECT_EQ(QByteArray::fromBase64(parts.at(2).toLatin1(), QByteArray::Base64UrlEncoding).size(),
                  plain.toUtf8().size());
        // Two padding signs mean that the byte count leaves a remainder of one when divided by
        // three, as 16 bytes do: 22 characters and "==".
        EXPECT_TRUE(parts.at(3).endsWith(QStringLiteral("==")));
        EXPECT_FALSE(sealed.contains(QStringLiteral("admin")));
        EXPECT_EQ(cipher.decrypt(sealed), plain);
    }
    // The key sits in the secure store alone: 32 random bytes.
    ASSERT_EQ(store->entries().size(), 1);
    EXPECT_EQ(QByteArray::fromBase64(
                  store->entries().value(QString::fromLatin1(JobCardCredentialCipher::kKeyEntry)).toLatin1())
                  .size(),
              32);
}

TEST_F(JobCardCredentialCipherTest, AlteredOrMalformedTextsFailWithTheirSentence)
{
    JobCardCredentialCipher cipher = makeCipher();
    const QString sealed = cipher.encrypt(QStringLiteral("1234"));
    // Opening has to accept texts whose padding was lost, although sealing writes it.
    const QString stripped = QString(sealed).remove(QLatin1Char('='));
    QString standardAlphabet = sealed;
    // The two base64 alphabets differ in these two characters only, so the dots and the version
    // mark stay as they are.
    standardAlphabet.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    EXPECT_EQ(cipher.decrypt(stripped), QStringLiteral("1234"));
    EXPECT_EQ(cipher.decrypt(standardAlphabet), QStringLiteral("1234"));

    struct Case {
        QString text;
        QString failure;
    };
    // The shape is judged before the content. A text without exactly four parts, or with another
    // mark than v2, is a format failure: the added ".AAAA" makes five parts, and dropping the mark
    // leaves three. "v2..." still splits into four parts, three of them empty, so it passes that
    // check and fails as undecryptable, like a text with one altered part.
    const Case cases[] = {
        {alterPart(sealed, 2), kCannotDecrypt},
        {alterPart(sealed, 3), kCannotDecrypt},
        {alterPart(sealed, 1), kCannotDecrypt},
        {sealed + QStringLiteral(".AAAA"), kFormatInvalid},
        {QStringLiteral("v3") + sealed.mid(2), kFormatInvalid},
        {sealed.section(QLatin1Char('.'), 1), kFormatInvalid},
        {QStringLiteral("plain text"), kFormatInvalid},
        {QStringLiteral("v2.!!.??.**"), kCannotDecrypt},
        {QStringLiteral("v2..."), kCannotDecrypt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(failureOf([&] { cipher.decrypt(c.text); }), c.failure) << c.text.toStdString();
}

TEST_F(JobCardCredentialCipherTest, TheEmptyTextNeverTouchesTheSecureStore)
{
    // With the store gone, sealing any real text fails, so success below shows that the empty text
    // is answered before a key is asked for.
    store->setAvailable(false);
    JobCardCredentialCipher cipher = makeCipher();
    EXPECT_EQ(cipher.encrypt(QString()), QString());
    EXPECT_EQ(cipher.decrypt(QString()), QString());
    store->setAvailable(true);
    // Neither call left a key behind, so saving an empty credential does not set up a key.
    EXPECT_TRUE(store->entries().isEmpty());
}

TEST_F(JobCardCredentialCipherTest, NonAsciiTextSurvivesAndARestartStillOpensIt)
{
    // The lock sign lies outside the basic plane: two UTF-16 units in a QString but four bytes in
    // UTF-8, which a conversion by single units would damage.
    const QString tamil = QStringLiteral("கடவுச்சொல் ñandú \u00e9t\u00e9 \U0001F512");
    QString sealed;
    {
        // The inner scope destroys this cipher and the key it holds, so the later one depends on
        // the store.
        JobCardCredentialCipher cipher = makeCipher();
        sealed = cipher.encrypt(tamil);
        EXPECT_EQ(cipher.decrypt(sealed), tamil);
    }
    // A new process reads the same key from the secure store.
    JobCardCredentialCipher restarted = makeCipher();
    EXPECT_EQ(restarted.decrypt(sealed), tamil);
    // Another user's secure store (another key) cannot open it.
    JobCardCredentialCipher elsewhere(std::make_shared<MemorySecureStore>(), InstallationIdentity(identityFolder()));
    // A foreign key gives the same sentence as an altered text; the message does not tell the two
    // apart.
    EXPECT_EQ(failureOf([&] { elsewhere.decrypt(sealed); }), kCannotDecrypt);
}

TEST_F(JobCardCredentialCipherTest, WithoutASecureStoreNothingIsSealedInTheClear)
{
    store->setAvailable(false);
    JobCardCredentialCipher cipher = makeCipher();
    EXPECT_EQ(failureOf([&] { cipher.encrypt(QStringLiteral("secret")); }), kNoStore);

    // A value sealed earlier (store back) cannot be opened while it is gone.
    store->setAvailable(true);
    // A second cipher seals this value on purpose. Had the first one done it, it would hold the
    // key from then on and could open the value below even without the store.
    const QString sealed = makeCipher().encrypt(QStringLiteral("secret"));
    store->setAvailable(false);
    // Opening reports the general decryption sentence, not the one about the missing store, which
    // belongs to sealing.
    EXPECT_EQ(failureOf([&] { cipher.decrypt(sealed); }), kCannotDecrypt);
    // The kind of the error is checked here because failureOf keeps only its sentence.
    EXPECT_THROW(cipher.encrypt(QStringLiteral("secret")), StateError);
}

TEST_F(JobCardCredentialCipherTest, AnUnusableKeyIsLeftAloneAndRefused)
{
    const QString entry = QString::fromLatin1(JobCardCredentialCipher::kKeyEntry);
    // Three ways to be unusable: text that is not base64, valid base64 of 16 bytes where 32 are
    // needed, and an empty entry. The last one counts as a stored key, not as a missing one, so no
    // new key is made for it.
    for (const QString &bad :
         {QStringLiteral("not base64 !!"), QString::fromLatin1(QByteArray(16, 'k').toBase64()), QString()}) {
        store->write(entry, bad);
        JobCardCredentialCipher cipher = makeCipher();
        const QString failure = failureOf([&] { cipher.encrypt(QStringLiteral("secret")); });
        EXPECT_TRUE(failure.startsWith(QStringLiteral("Device login details cannot be saved: ")))
            << failure.toStdString();
        // Whatever is stored must not be echoed in the message. Every string contains the empty
        // one, so the empty case looks for a control character instead of failing by definition.
        EXPECT_FALSE(failure.contains(bad.isEmpty() ? QStringLiteral("\x01") : bad));
        // This text has the v2 mark and four parts, so it passes the format check and is refused
        // at a later step.
        EXPECT_EQ(
            failureOf([&] { cipher.decrypt(QStringLiteral("v2.AAAAAAAAAAAAAAAA.AAAA.AAAAAAAAAAAAAAAAAAAAAA==")); }),
            kCannotDecrypt);
        // Neither sealing nor opening may write over the entry, even though it is of no use as a
        // key.
        EXPECT_EQ(store->entries().value(entry), bad);
    }
}

TEST_F(JobCardCredentialCipherTest, TheKeyIsReadOnceAndCreatedOnlyWhereNoneIsStored)
{
    const QString entry = QString::fromLatin1(JobCardCredentialCipher::kKeyEntry);
    // A fixed key of the right length, so a replacement by a random one would show in the
    // comparison below.
    const QString kept = QString::fromLatin1(QByteArray(32, '\x07').toBase64());
    store->write(entry, kept);
    JobCardCredentialCipher cipher = makeCipher();
    const QString sealed = cipher.encrypt(QStringLiteral("value"));
    EXPECT_EQ(store->entries().value(entry), kept);

    // Read once: the store may go away afterwards and the process still works.
    store->setAvailable(false);
    // The encryption above already loaded the key into this cipher, unlike the cipher that met a
    // missing store before its first read.
    EXPECT_EQ(cipher.decrypt(sealed), QStringLiteral("value"));
    EXPECT_FALSE(cipher.encrypt(QStringLiteral("more")).isEmpty());
}

// A secure store that, like the platform one waiting on its nested event
// loop, lets another caller in while the first read is still pending.
class ReenteringStore : public MemorySecureStore {
public:
    std::optional<QString> read(const QString &key) override
    {
        ++reads;
        if (whileReading) {
            // The hook is emptied before it runs, so a read made from inside it goes straight to
            // the base class instead of calling the hook again without end.
            auto pending = std::exchange(whileReading, nullptr);
            pending();
        }
        // The outer read happens after the hook has returned and so sees whatever the inner caller
        // left in the store.
        return MemorySecureStore::read(key);
    }
    std::function<void()> whileReading;
    int reads = 0;
};

TEST_F(JobCardCredentialCipherTest, ACallerArrivingWhileTheKeyIsReadMakesNoKeyOfItsOwn)
{
    auto reentering = std::make_shared<ReenteringStore>();
    JobCardCredentialCipher cipher(reentering, InstallationIdentity(identityFolder()));
    QString inner;
    // The inner call uses the same cipher while its first read is unfinished. failureOf keeps its
    // error from travelling up through the outer read.
    reentering->whileReading = [&] { inner = failureOf([&] { cipher.encrypt(QStringLiteral("second")); }); };
    const QString sealed = cipher.encrypt(QStringLiteral("first"));
    EXPECT_TRUE(inner.startsWith(QStringLiteral("Device login details cannot be saved: "))) << inner.toStdString();
    // Two keys made at once would let the later overwrite the earlier and strand the value sealed
    // with it.
    EXPECT_EQ(reentering->entries().size(), 1);
    EXPECT_EQ(cipher.decrypt(sealed), QStringLiteral("first"));
    // Created once, read back once; nothing read after that.
    EXPECT_EQ(reentering->reads, 2);
    // The refused inner call did not read the store, which would have raised the count to three,
    // and this later call works with the key already held.
    cipher.encrypt(QStringLiteral("third"));
    EXPECT_EQ(reentering->reads, 2);
}

TEST_F(JobCardCredentialCipherTest, EarlierValuesOpenWithTheirIdentityFileWhichIsOnlyRead)
{
    // The file ends in blanks and a newline while the text is sealed with the bare identity, so
    // opening works only if the surrounding blanks are ignored.
    const QByteArray content = kIdentity.toUtf8() + "  \n";
    const QString path = test::writeLegacyIdentityFile(identityFolder(), content);
    const QString legacy = test::sealLegacyCredential(kIdentity, QStringLiteral("பழைய 1111"));
    JobCardCredentialCipher cipher = makeCipher();
    EXPECT_EQ(cipher.decrypt(legacy), QStringLiteral("பழைய 1111"));
    // Opening an earlier value needs no key of the secure store, and new
    // values are never sealed the old way.
    EXPECT_TRUE(store->entries().isEmpty());
    EXPECT_TRUE(cipher.encrypt(QStringLiteral("x")).startsWith(QStringLiteral("v2.")));

    // The content is not used where the file is meant to be missing; an empty file and no file are
    // separate cases.
    struct Case {
        QByteArray content;
        bool exists;
    };
    const Case broken[] = {
        {kIdentity.toLower().toUtf8(), true}, // lower case is not an identity
        {"BRIVANE-XXXX", true},
        {QByteArray(), true},
        {QByteArray(), false},
    };
    for (const Case &c : broken) {
        // Removing the file first keeps the content of the previous round from reaching the case
        // without a file.
        QFile::remove(path);
        if (c.exists)
            test::writeLegacyIdentityFile(identityFolder(), c.content);
        // A new cipher for each round, so nothing held from the valid file can open the text.
        EXPECT_EQ(failureOf([&] { makeCipher().decrypt(legacy); }), kCannotDecrypt);
        // Left byte for byte, never created.
        QFile file(path);
        // Looked at after the attempt to open, so a file created along the way would be noticed.
        EXPECT_EQ(file.exists(), c.exists);
        if (c.exists && file.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(file.readAll(), c.content);
        }
    }
    // Another identity: the derived key differs.
    test::writeLegacyIdentityFile(identityFolder(), "BRIVANE-0000-0000-0000-0000-0000");
    // This identity is well formed, so the failure comes from the key and not from the file being
    // rejected.
    EXPECT_EQ(failureOf([&] { makeCipher().decrypt(legacy); }), kCannotDecrypt);
}

TEST_F(JobCardCredentialCipherTest, TheProgramCipherFollowsTheSessionsSecureStore)
{
    auto session = test::makeSession(store);
    JobCardCredentialCipher &shared = JobCardCredentialCipher::instance(*session);
    EXPECT_EQ(&shared, &JobCardCredentialCipher::instance(*session));
    const QString sealed = shared.encrypt(QStringLiteral("9876"));
    // Built separately over the same store, it can open the text only if the session's cipher kept
    // its key there.
    JobCardCredentialCipher own(store);
    EXPECT_EQ(own.decrypt(sealed), QStringLiteral("9876"));
}

// Device login details sealed with a key kept in each kind of secure store:
// the in-memory one and the program's QtKeychain store over a real Secret
// Service.
class JobCardCredentialStoreKindTest : public ::testing::TestWithParam<test::SecureStoreKind> {
protected:
    void SetUp() override
    {
        ERP_REQUIRE_SECURE_STORE(GetParam());
        store = test::makeSecureStore(GetParam());
    }

    QString identityFolder() const { return QDir(test::testHome()).filePath(QStringLiteral("identity")); }

    // Held by its base type because the kinds differ, so the test reads the key by its entry name
    // instead of listing the entries.
    std::shared_ptr<SecureStore> store;
};

INSTANTIATE_TEST_SUITE_P(Stores, JobCardCredentialStoreKindTest,
                         ::testing::Values(test::SecureStoreKind::InMemory, test::SecureStoreKind::SecretService),
                         test::secureStoreKindName);

TEST_P(JobCardCredentialStoreKindTest, TheKeyLivesInTheSecureStoreAndARestartOpensEveryValue)
{
    // Blanks at the ends, text beyond ASCII, and a value of 600 characters to go well past the
    // length of a usual password.
    const QString values[] = {QStringLiteral(" admin@123 "), QStringLiteral("கடவுச்சொல் 🔒"),
                              QString(600, QLatin1Char('p'))};
    QStringList sealed;
    {
        JobCardCredentialCipher cipher(store, InstallationIdentity(identityFolder()));
        for (const QString &value : values)
            sealed.append(cipher.encrypt(value));
    }
    // The key: 32 random bytes, in the secure store and nowhere else.
    const std::optional<QString> key = store->read(QString::fromLatin1(JobCardCredentialCipher::kKeyEntry));
    // Stops the test here when no key is stored, since the next check looks inside the optional.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(QByteArray::fromBase64(key->toLatin1()).size(), 32);

    JobCardCredentialCipher restarted(store, InstallationIdentity(identityFolder()));
    // A separately made store of the same kind has to hold another key, or the refusals in the
    // loop would not occur.
    JobCardCredentialCipher elsewhere(test::makeSecureStore(GetParam()), InstallationIdentity(identityFolder()));
    for (qsizetype i = 0; i < sealed.size(); ++i) {
        // Only the first 12 characters name the round, which keeps the long value out of the
        // output.
        SCOPED_TRACE(values[i].left(12).toStdString());
        EXPECT_FALSE(sealed.at(i).contains(values[i].trimmed()));
        EXPECT_EQ(restarted.decrypt(sealed.at(i)), values[i]);
        EXPECT_EQ(failureOf([&] { elsewhere.decrypt(sealed.at(i)); }), kCannotDecrypt);
    }
    // The program's cipher reads the same key through the session.
    auto session = test::makeSession(store);
    EXPECT_EQ(JobCardCredentialCipher::instance(*session).decrypt(sealed.first()), values[0]);
}

} // namespace
} // namespace erp
