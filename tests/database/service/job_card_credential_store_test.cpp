/*
 * Checks how ServiceJobCardCredentialStore keeps the login details of a job card: one row per
 * card, each field sealed by itself through JobCardCredentialCipher. A save cleans the fields and
 * drops those its category does not use, then writes the row, or deletes it when nothing is left.
 * The tests also go past the store to read raw columns, plant values of an earlier form and damage
 * a stored one. Cipher and secure store last for the whole test while each call gets a new store
 * object, so a load has to work from the database and the key alone.
 */
#include "database/service/service_job_card_credential_store.h"
#include "services/service/installation_identity.h"
#include "services/service/job_card_credential_cipher.h"
#include "services/session/memory_secure_store.h"
#include "support/legacy_credential.h"
#include "support/masters_fixture.h"
#include "support/test_environment.h"

#include "utils/erp_error.h"
#include "utils/row_value.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <functional>

namespace erp {
namespace {

using test::MastersTest;

// Earlier values are sealed under this identity. The same text has to go into the identity file
// and into sealLegacyCredential, or the planted values would not open.
const QString kIdentity = QStringLiteral("BRIVANE-0A1B-2C3D-4E5F-6789-ABCD");

// Runs the body and gives the full text of its ErpError, prefix such as "Bad state: " included. A
// body that succeeds gives a fixed text, so a comparison with the expected message fails readably.
// Other exceptions pass through and fail the test.
QString failureOf(const std::function<void()> &body)
{
    try {
        body();
    } catch (const ErpError &e) {
        return e.toString();
    }
    return QStringLiteral("(no failure)");
}

// Details with every field filled, some with outer blanks. The tests expect username and
// cctvMobileLoginId to be trimmed and the password to keep its blanks, since they may belong to
// it.
ServiceJobCardCredential everything()
{
    ServiceJobCardCredential details;
    details.username = QStringLiteral("  admin  ");
    details.password = QStringLiteral("  pass word  ");
    details.videoEncryptionPassword = QStringLiteral("VIDEO-KEY-77");
    details.cctvMobileLoginId = QStringLiteral(" owner@example.in ");
    details.cctvMobileLoginPassword = QStringLiteral("app-secret-55");
    // Point 5 comes twice and only its first visit counts: 1, 5, 9, 6, 5 becomes 1, 5, 9, 6. That
    // leaves exactly the four points a pattern needs.
    details.pattern = {1, 5, 9, 6, 5};
    return details;
}

class JobCardCredentialStoreTest : public MastersTest {
protected:
    // Where the identity file of the earlier form is looked up. Only the test with earlier values
    // writes there and removes it again.
    QString identityFolder() const { return InstallationIdentity::defaultFolder(); }
    ServiceJobCardCredentialStore store() { return ServiceJobCardCredentialStore(db(), cipher); }
    // Reads the row as stored, without the store or the cipher. No row gives an empty optional,
    // which is how the tests tell a deleted row from an emptied one.
    static std::optional<Row> storedRow(qint64 jobCardId)
    {
        return RowValue::first(db().rawQuery(
            QStringLiteral("SELECT * FROM service_job_card_credentials WHERE job_card_id = ?"), {jobCardId}));
    }
    static qint64 rowCount() { return count(QStringLiteral("SELECT COUNT(*) FROM service_job_card_credentials")); }

    // Has to be declared before cipher, whose initializer uses it: members are built in this
    // order. The pointer is shared so that a test can look at the entries or switch the store off
    // while the cipher uses it.
    std::shared_ptr<MemorySecureStore> secureStore = std::make_shared<MemorySecureStore>();
    JobCardCredentialCipher cipher{secureStore};
};

// Saves the same full details under three categories and checks both what comes back and what the
// columns hold.
TEST_F(JobCardCredentialStoreTest, EachCategoryKeepsOnlyItsOwnFields)
{
    struct Case {
        qint64 id;
        const char *category;
        ServiceJobCardCredential expected;
        const char *label;
    };
    // The category is matched and stored without outer blanks, so " CCTV " counts as CCTV. The
    // label is a text of its own: "Computer & Laptop" is stored as given but labelled "Computer /
    // Laptop Login". Mobile keeps password and pattern and drops the username.
    const Case cases[] = {
        {1,
         " CCTV ",
         {QStringLiteral("admin"),
          QStringLiteral("  pass word  "),
          QStringLiteral("VIDEO-KEY-77"),
          QStringLiteral("owner@example.in"),
          QStringLiteral("app-secret-55"),
          {1, 5, 9, 6}},
         "CCTV Login Details"},
        {2,
         "Computer & Laptop",
         {QStringLiteral("admin"), QStringLiteral("  pass word  "), {}, {}, {}, {}},
         "Computer / Laptop Login"},
        {3, "Mobile", {{}, QStringLiteral("  pass word  "), {}, {}, {}, {1, 5, 9, 6}}, "Mobile Lock"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category);
        // The card number is passed with blanks around it, and JC-1 is expected in the column for
        // card 1.
        store().save(c.id, QStringLiteral(" JC-%1 ").arg(c.id), QString::fromUtf8(c.category), everything());
        const std::optional<ServiceJobCardCredential> loaded = store().load(c.id);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->username, c.expected.username);
        EXPECT_EQ(loaded->password, c.expected.password);
        EXPECT_EQ(loaded->videoEncryptionPassword, c.expected.videoEncryptionPassword);
        EXPECT_EQ(loaded->cctvMobileLoginId, c.expected.cctvMobileLoginId);
        EXPECT_EQ(loaded->cctvMobileLoginPassword, c.expected.cctvMobileLoginPassword);
        EXPECT_EQ(loaded->pattern, c.expected.pattern);

        const Row row = *storedRow(c.id);
        EXPECT_EQ(row.value(QStringLiteral("job_card_number")), QStringLiteral("JC-%1").arg(c.id));
        EXPECT_EQ(row.value(QStringLiteral("category")), QString::fromUtf8(c.category).trimmed());
        EXPECT_EQ(row.value(QStringLiteral("credential_label")), QString::fromUtf8(c.label));
        // Sealed, each on its own: a field the category does not show is empty.
        const std::pair<const char *, QString> sealed[] = {
            {"username_encrypted", c.expected.username},
            {"password_encrypted", c.expected.password},
            {"video_encryption_password_encrypted", c.expected.videoEncryptionPassword},
            {"cctv_mobile_login_id_encrypted", c.expected.cctvMobileLoginId},
            {"cctv_mobile_login_password_encrypted", c.expected.cctvMobileLoginPassword},
            {"pattern_encrypted", c.expected.pattern.isEmpty() ? QString() : QStringLiteral("1-5-9-6")},
        };
        // The pattern is sealed as text with hyphens between its points, 1-5-9-6 here.
        for (const auto &[column, plain] : sealed) {
            const QString stored = row.value(QString::fromLatin1(column)).toString();
            // Holds in both directions: a kept field must not be stored empty, and a dropped one
            // stays an empty text instead of being sealed.
            EXPECT_EQ(stored.isEmpty(), plain.isEmpty()) << column;
            if (!plain.isEmpty()) {
                EXPECT_TRUE(stored.startsWith(QStringLiteral("v2."))) << column;
                // Searches for the trimmed value, so the password is found even if its outer
                // blanks were lost on the way.
                EXPECT_FALSE(stored.contains(plain.trimmed())) << column;
                // Each column opens without the help of the others, and the password comes back
                // with its blanks.
                EXPECT_EQ(cipher.decrypt(stored), plain) << column;
            }
        }
    }
}

TEST_F(JobCardCredentialStoreTest, NothingToKeepDeletesTheRow)
{
    // Blanks in a trimmed field count as nothing. A password of two blanks does count, because
    // passwords are not trimmed, so that row is kept.
    ServiceJobCardCredential blanks;
    blanks.username = QStringLiteral("   ");
    blanks.cctvMobileLoginId = QStringLiteral(" ");
    ServiceJobCardCredential blankPassword;
    blankPassword.password = QStringLiteral("  ");
    struct Case {
        const char *category;
        ServiceJobCardCredential details;
        bool kept;
    };
    // Full details are still dropped when the category has no login fields. Letter case matters:
    // "cctv" is not taken as CCTV, so saving under it deletes the row.
    const Case cases[] = {
        {"CCTV", {}, false},           {"CCTV", blanks, false},
        {"CCTV", blankPassword, true}, {"App & Web Development", everything(), false},
        {"cctv", everything(), false}, {"Mobile", blanks, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category);
        // Puts a full row back before each case, so that a missing row afterwards proves a delete
        // and not merely a skipped write.
        store().save(7, QStringLiteral("JC-CCTV-007"), QStringLiteral("CCTV"), everything());
        ASSERT_TRUE(storedRow(7).has_value());
        store().save(7, QStringLiteral("JC-CCTV-007"), QString::fromUtf8(c.category), c.details);
        EXPECT_EQ(storedRow(7).has_value(), c.kept);
    }
    store().save(7, QStringLiteral("JC-CCTV-007"), QStringLiteral("CCTV"), everything());
    store().remove(7);
    EXPECT_FALSE(storedRow(7).has_value());
    // Removing a card without a row has to pass without an error.
    store().remove(7);
}

TEST_F(JobCardCredentialStoreTest, ASecondSaveKeepsTheFirstCreationTime)
{
    store().save(4, QStringLiteral("JC-MOB-004"), QStringLiteral("Mobile"), everything());
    const Row first = *storedRow(4);
    EXPECT_EQ(first.value(QStringLiteral("created_at")), first.value(QStringLiteral("updated_at")));
    // The T shows the ISO form; SQLite's own default would have a blank there.
    EXPECT_TRUE(first.value(QStringLiteral("created_at")).toString().contains(QLatin1Char('T')));
    // Times are stored to the millisecond. Without the pause both saves could fall into the same
    // one and the comparison below would fail.
    QThread::msleep(3);
    ServiceJobCardCredential changed;
    changed.password = QStringLiteral("0000");
    store().save(4, QStringLiteral("JC-MOB-004"), QStringLiteral("Mobile"), changed);
    const Row second = *storedRow(4);
    EXPECT_EQ(second.value(QStringLiteral("created_at")), first.value(QStringLiteral("created_at")));
    // Comparing texts works because ISO times of equal form sort in time order.
    EXPECT_GT(second.value(QStringLiteral("updated_at")).toString(),
              first.value(QStringLiteral("updated_at")).toString());
    // A save replaces all fields instead of merging them: the second one had only a password, so
    // the earlier pattern is gone.
    EXPECT_TRUE(store().load(4)->pattern.isEmpty());
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(JobCardCredentialStoreTest, LoadGivesNoneWithoutARowAndEmptyForEmptyTexts)
{
    EXPECT_FALSE(store().load(99).has_value());
    // Only card and category are given, so the sealed columns keep the table's defaults. Such a
    // row loads as empty details, unlike a card with no row at all.
    test::insert(db(), QStringLiteral("service_job_card_credentials"),
                 {{QStringLiteral("job_card_id"), 99}, {QStringLiteral("category"), QStringLiteral("CCTV")}});
    const std::optional<ServiceJobCardCredential> loaded = store().load(99);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->isEmpty());
    // Opening empty texts needs no key.
    EXPECT_TRUE(secureStore->entries().isEmpty());
}

TEST_F(JobCardCredentialStoreTest, RefusedSavesWriteAndDeleteNothing)
{
    store().save(5, QStringLiteral("JC-CCTV-005"), QStringLiteral("CCTV"), everything());
    // A copy of the whole row, times and sealed texts included, so even a rewrite of the same
    // details would show.
    const Row before = *storedRow(5);

    ServiceJobCardCredential threePoints = everything();
    // Points 0 and 10 are outside the grid and the second 2 is a repeat, so 1, 2 and 3 remain, one
    // short of the four required.
    threePoints.pattern = {0, 1, 2, 3, 2, 10};
    EXPECT_EQ(failureOf([&] { store().save(5, QStringLiteral("JC-CCTV-005"), QStringLiteral("CCTV"), threePoints); }),
              QStringLiteral("Invalid argument(s): Pattern must contain at least 4 points."));
    ServiceJobCardCredential emptyThree;
    // A pattern that is too short is refused even when it is the only detail. It must not be taken
    // for nothing to keep, which would delete the row.
    emptyThree.pattern = {4, 5, 6};
    EXPECT_THROW(store().save(5, QStringLiteral("JC-CCTV-005"), QStringLiteral("Mobile"), emptyThree), ArgumentError);
    EXPECT_EQ(*storedRow(5), before);

    // Card ids start at 1. The message is checked in parts: its prefix, the name of the argument
    // and the refused value.
    for (const qint64 id : {qint64(0), qint64(-3)}) {
        const QString failure =
            failureOf([&] { store().save(id, QStringLiteral("JC"), QStringLiteral("CCTV"), everything()); });
        EXPECT_TRUE(failure.startsWith(QStringLiteral("Invalid argument(s): "))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QStringLiteral("jobCardId"))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QString::number(id))) << failure.toStdString();
    }
    EXPECT_EQ(rowCount(), 1);

    // Without a secure store nothing is written, not even in the clear.
    secureStore->setAvailable(false);
    // The fixture's cipher has already worked with the key. A new one has to ask the secure store,
    // which is now switched off.
    JobCardCredentialCipher fresh(secureStore);
    ServiceJobCardCredentialStore noStore(db(), fresh);
    EXPECT_EQ(failureOf([&] { noStore.save(6, QStringLiteral("JC-CCTV-006"), QStringLiteral("CCTV"), everything()); }),
              QStringLiteral("Bad state: Device login details cannot be saved: this computer has no secure password "
                             "store available."));
    EXPECT_FALSE(storedRow(6).has_value());
    // Card 5 still has its sealed row. Without the key the load has to fail, since empty details
    // would look like a card with nothing saved.
    EXPECT_EQ(failureOf([&] { noStore.load(5); }),
              QStringLiteral("Bad state: Saved credential could not be decrypted on this installation."));
}

TEST_F(JobCardCredentialStoreTest, EarlierValuesOpenAndTheNextSaveSealsThemAnew)
{
    // The identity file has to be there before the load, because the earlier values open only with
    // the identity it holds.
    test::writeLegacyIdentityFile(identityFolder(), kIdentity.toUtf8());
    test::insert(
        db(), QStringLiteral("service_job_card_credentials"),
        {{QStringLiteral("job_card_id"), 12},
         {QStringLiteral("job_card_number"), QStringLiteral("JC-CCTV-012")},
         {QStringLiteral("category"), QStringLiteral("CCTV")},
         {QStringLiteral("username_encrypted"), test::sealLegacyCredential(kIdentity, QStringLiteral("dvr"))},
         {QStringLiteral("password_encrypted"), test::sealLegacyCredential(kIdentity, QStringLiteral("12 34"))},
         {QStringLiteral("pattern_encrypted"), test::sealLegacyCredential(kIdentity, QStringLiteral("3-2-1-4"))},
         {QStringLiteral("created_at"), QStringLiteral("2024-01-02T03:04:05.000")}});
    const std::optional<ServiceJobCardCredential> loaded = store().load(12);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->username, QStringLiteral("dvr"));
    EXPECT_EQ(loaded->password, QStringLiteral("12 34"));
    EXPECT_EQ(loaded->pattern, (QList<int>{3, 2, 1, 4}));

    // Saving the loaded details unchanged is enough to move them to the current form.
    store().save(12, QStringLiteral("JC-CCTV-012"), QStringLiteral("CCTV"), *loaded);
    const Row row = *storedRow(12);
    for (const char *column : {"username_encrypted", "password_encrypted", "pattern_encrypted"})
        EXPECT_TRUE(row.value(QString::fromLatin1(column)).toString().startsWith(QStringLiteral("v2."))) << column;
    // The creation time of the planted row survives the new sealing.
    EXPECT_EQ(row.value(QStringLiteral("created_at")), QStringLiteral("2024-01-02T03:04:05.000"));
    // The earlier identity is no longer needed.
    QFile::remove(QDir(identityFolder()).filePath(QStringLiteral("installation_id.txt")));
    // With the identity file gone, this opens only if the save really sealed the value under the
    // key in the secure store.
    EXPECT_EQ(store().load(12)->password, QStringLiteral("12 34"));
}

TEST_F(JobCardCredentialStoreTest, TheKeyAndPlainValuesStayOutOfFilesAndLogs)
{
    QStringList logged;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture the list. It
    // reaches it through this static pointer instead.
    static QStringList *sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { sink->append(message); });
    QStringList failures;
    store().save(21, QStringLiteral("JC-CCTV-021"), QStringLiteral("CCTV"), everything());
    store().load(21);
    // Replaces the sealed password by one that has the current prefix but does not open, so the
    // load fails and yields an error text to search.
    test::execute(db(),
                  QStringLiteral("UPDATE service_job_card_credentials SET password_encrypted = ? "
                                 "WHERE job_card_id = 21"),
                  {QStringLiteral("v2.AAAAAAAAAAAAAAAA.AAAA.AAAAAAAAAAAAAAAAAAAAAA==")});
    failures << failureOf([&] { store().load(21); });
    ServiceJobCardCredential shortPattern = everything();
    shortPattern.pattern = {1, 2};
    failures << failureOf([&] { store().save(21, QStringLiteral("JC"), QStringLiteral("CCTV"), shortPattern); });
    // The handler is put back before sink is cleared. In the other order a message in between
    // would go through a null pointer.
    qInstallMessageHandler(previous);
    sink = nullptr;

    const QString keyText = secureStore->entries().value(QString::fromLatin1(JobCardCredentialCipher::kKeyEntry));
    const QByteArray key = QByteArray::fromBase64(keyText.toLatin1());
    // Makes sure that a real key of 32 bytes is searched for below.
    ASSERT_EQ(key.size(), 32);
    const QStringList plainValues = {QStringLiteral("pass word"),        QStringLiteral("VIDEO-KEY-77"),
                                     QStringLiteral("owner@example.in"), QStringLiteral("app-secret-55"),
                                     QStringLiteral("1-5-9-6"),          keyText};
    // Log lines and error texts are treated alike: neither may show a plain value, the key or even
    // a sealed text.
    for (const QString &text : logged + failures) {
        for (const QString &plain : plainValues)
            EXPECT_FALSE(text.contains(plain)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("v2."))) << text.toStdString();
    }

    // Every file of the application-support folder, the database with its
    // journal among them, is free of the key in any form.
    helper().closeDatabase();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    int files = 0;
    // Includes hidden files and subfolders, so nothing in the folder is passed over.
    QDirIterator it(base, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        ++files;
        EXPECT_FALSE(content.contains(key)) << file.fileName().toStdString();
        EXPECT_FALSE(content.contains(keyText.toLatin1())) << file.fileName().toStdString();
        // The third form of the key, after the raw bytes and the stored text: Base64 with the URL
        // alphabet and no padding.
        EXPECT_FALSE(content.contains(key.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)))
            << file.fileName().toStdString();
        EXPECT_FALSE(content.contains(QByteArrayLiteral("app-secret-55"))) << file.fileName().toStdString();
    }
    // An empty folder would pass the loop without checking anything.
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace erp
