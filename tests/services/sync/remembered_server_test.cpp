/*
 * Checks how a device sign-in is remembered for a local user: enrolling sends a credential to the
 * server and keeps it with the server's address and user in a secure store, while the installation
 * id lies in a text file. The fixture joins a fake company server, a store and a folder, and
 * prepare() must run before a test uses them. Each call goes through a new RememberedServer, so a
 * result passes to the next call through the store or the folder. Tests of stored entries run over
 * two kinds of store, the others on the in-memory one. Throughout, 3 is the local user and 7 the
 * server user.
 */
#include "services/sync/remembered_server.h"
#include "support/event_wait.h"

#include "data/api/ostrel_http_transport.h"
#include "services/session/memory_secure_store.h"
#include "support/api_failure.h"
#include "support/fake_company_server.h"
#include "support/secret_service_session.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// Reads the raw stored entry, past the parsing of RememberedServer. If the user has no entry, the
// JSON parser throws and the test fails there.
json entryOf(SecureStore &store, qint64 user)
{
    return json::parse(store.read(RememberedServer::key(user)).value_or(QString()).toStdString());
}

class RememberedServerFixture : public ::testing::Test {
protected:
    // Both SetUp functions call this with their own store. The server is made before the
    // configuration, which needs its address.
    void prepare(std::shared_ptr<SecureStore> secureStore)
    {
        OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(kGenerousWaitMs));
        folder = QDir(testHome()).filePath(QStringLiteral("support"));
        store = std::move(secureStore);
        server = std::make_unique<FakeCompanyServer>();
        // A held request ends only by the client's timeout.
        server->shortenClientTimeoutForHeldAnswers(std::chrono::milliseconds(400));
        config = std::make_unique<OstrelServerConfig>(OstrelServerConfig::parse(server->address(), true));
        session.accessToken = QStringLiteral("token-1");
        session.user.id = 7;
        // The standard enrolment answer names user 7, the same as the session. A test that wants a
        // refusal has to replace it.
        server->answer("POST", QStringLiteral("api/v1/device-session/enroll"),
                       FakeAnswer::json(200, {{"remembered", true}, {"user_id", 7}}));
    }

    // Both timeouts are static settings that outlive the fixture, so they are set back to 0 here
    // and do not carry over into the next test.
    void TearDown() override
    {
        OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(0));
        FakeCompanyServer::shortenClientTimeoutForHeldAnswers(std::chrono::milliseconds(0));
    }

    RememberedServer remembered() const { return RememberedServer(store, folder); }

    QString folder;
    std::shared_ptr<SecureStore> store;
    std::unique_ptr<FakeCompanyServer> server;
    std::unique_ptr<OstrelServerConfig> config;
    OstrelServerSession session;
};

// Remembered sign-ins kept in the in-memory store and in the program's own
// QtKeychain store over a real Secret Service.
class RememberedServerTest : public RememberedServerFixture, public ::testing::WithParamInterface<SecureStoreKind> {
protected:
    void SetUp() override
    {
        ERP_REQUIRE_SECURE_STORE(GetParam());
        prepare(makeSecureStore(GetParam()));
    }
};

// Each TEST_P below runs once for each of the two kinds, with the kind's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Stores, RememberedServerTest,
                         ::testing::Values(SecureStoreKind::InMemory, SecureStoreKind::SecretService),
                         secureStoreKindName);

// The in-memory store, which can also play a computer without a secure store.
class RememberedServerMemoryTest : public RememberedServerFixture {
protected:
    void SetUp() override
    {
        // The same object is held as memory and as the base's store, so a change of its
        // availability reaches the store that RememberedServer uses.
        memory = std::make_shared<MemorySecureStore>();
        prepare(memory);
    }

    std::shared_ptr<MemorySecureStore> memory;
};

TEST_P(RememberedServerTest, EnrollingTwiceReplacesTheEntryWithANewSecret)
{
    EXPECT_EQ(remembered().read(3), std::nullopt);
    // An entry for the current address with an old secret and a former address. Since the address
    // has not changed, enrolling replaces the entry as a whole, and none of these older values may
    // survive.
    const json older = {{"endpoint", config->endpointText().toStdString()},
                        {"server_user", 7},
                        {"credential", {{"device_id", std::string(48, 'a')}, {"secret", "old"}}},
                        {"previous_endpoint", "https://old.example/"}};
    store->write(RememberedServer::key(3), QString::fromStdString(older.dump()));

    ASSERT_FALSE(failureOf(remembered().enroll(3, *config, session)).failed);
    const json first = entryOf(*store, 3);
    ASSERT_FALSE(failureOf(remembered().enroll(3, *config, session)).failed);
    const json second = entryOf(*store, 3);

    const QString device = remembered().installationId();
    const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    for (const json &entry : {first, second}) {
        // The dumps are compared as text, so an extra key or another order of keys also fails. The
        // secret is new each time and cannot be predicted; it is taken from the entry itself and
        // its form is checked on its own.
        EXPECT_EQ(
            entry.dump(),
            json({{"endpoint", config->endpointText().toStdString()},
                  {"server_user", 7},
                  {"credential", {{"device_id", device.toStdString()}, {"secret", entry["credential"]["secret"]}}}})
                .dump());
        EXPECT_TRUE(hex64.match(QString::fromStdString(entry["credential"]["secret"].get<std::string>())).hasMatch());
    }
    EXPECT_NE(first["credential"]["secret"], second["credential"]["secret"]);
    const QList<FakeRequest> enrolments = server->requestsTo(QStringLiteral("api/v1/device-session/enroll"));
    ASSERT_EQ(enrolments.size(), 2);
    // The body of the second request must equal the second stored credential, or the device would
    // later present a secret that the server was not given.
    EXPECT_EQ(enrolments.at(1).json(), second["credential"]);
    EXPECT_EQ(enrolments.at(1).header("authorization"), QByteArray("Bearer token-1"));
}

TEST_P(RememberedServerTest, AFailedRegistrationLeavesNoRememberedDevice)
{
    ASSERT_FALSE(failureOf(remembered().enroll(3, *config, session)).failed);
    // The server accepts the request but names user 8, while the session belongs to user 7.
    // Success alone is therefore not enough for a confirmation.
    server->answerOnce("POST", QStringLiteral("api/v1/device-session/enroll"),
                       FakeAnswer::json(200, {{"remembered", true}, {"user_id", 8}}));
    EXPECT_EQ(failureOf(remembered().enroll(3, *config, session)).message,
              QStringLiteral("Device sign-in could not be confirmed. Sign in again."));
    // The entry from the first, successful enrolment is gone too, so a failed renewal does not
    // leave an older credential in use.
    EXPECT_EQ(remembered().read(3), std::nullopt);
}

TEST_P(RememberedServerTest, AMovedServerKeepsTheCredentialOfTheSameServerUser)
{
    const json stored = {{"endpoint", "https://old.example.com/"},
                         {"server_user", 7},
                         {"credential", {{"device_id", std::string(48, 'a')}, {"secret", std::string(64, 'b')}}}};
    // The stored entry belongs to user 7. The address moves when both the user restored by the new
    // server and the signed-in user are 7; a difference in either one refuses the move.
    const struct {
        qint64 restoredUser;
        qint64 signedInUser;
        bool moved;
    } cases[] = {{7, 7, true}, {8, 7, false}, {7, 8, false}};
    for (const auto &c : cases) {
        store->write(RememberedServer::key(3), QString::fromStdString(stored.dump()));
        // A new server for each case gives a new request list, so the request checks below see
        // this case alone.
        server = std::make_unique<FakeCompanyServer>();
        config = std::make_unique<OstrelServerConfig>(OstrelServerConfig::parse(server->address(), true));
        server->answer("POST", QStringLiteral("api/v1/device-session/refresh"),
                       FakeAnswer::json(200, {{"access_token", "fresh"}, {"user", {{"id", c.restoredUser}}}}));
        server->answer("GET", QStringLiteral("api/v1/backend-capabilities"),
                       FakeAnswer::json(200, {{"package_version", 9}, {"base_api_version", 9}, {"schema_tables", 70}}));
        session.user.id = c.signedInUser;

        const ApiFailure outcome = failureOf(remembered().enroll(3, *config, session));
        // The expected entry starts as the stored one. After a refusal it must be found unchanged;
        // after a move the address is new and the former one is added, while device id and secret
        // stay.
        json expected = stored;
        if (c.moved) {
            EXPECT_FALSE(outcome.failed) << outcome.message.toStdString();
            expected["previous_endpoint"] = "https://old.example.com/";
            expected["endpoint"] = config->endpointText().toStdString();
        } else {
            EXPECT_EQ(outcome.message, QStringLiteral("Bad state: Changed server address requires identity review"));
        }
        EXPECT_EQ(entryOf(*store, 3), expected);
        // The existing credential is tried with a refresh instead of being replaced, so no case
        // may send an enrolment. value(0) gives a default request if none arrived, where at(0)
        // would be out of range.
        EXPECT_TRUE(server->requestsTo(QStringLiteral("api/v1/device-session/enroll")).isEmpty());
        EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/device-session/refresh")).value(0).json(),
                  stored["credential"]);
    }
}

TEST_P(RememberedServerTest, RevokeForgetsFirstAndWithdrawsTheCredential)
{
    // Without an entry there is no credential to withdraw, so revoking succeeds and sends nothing.
    ASSERT_FALSE(failureOf(remembered().revoke(3)).failed);
    EXPECT_TRUE(server->requests().isEmpty());

    ASSERT_FALSE(failureOf(remembered().enroll(3, *config, session)).failed);
    // The credential is read beforehand, because the entry no longer exists once revoke() has run.
    const json credential = entryOf(*store, 3)["credential"];
    server->answerOnce("POST", QStringLiteral("api/v1/device-session/revoke"), FakeAnswer::detail(500, "down"));
    // The server's error reaches the caller, yet the entry is already gone. A server that is down
    // cannot keep this device signed in locally.
    EXPECT_EQ(failureOf(remembered().revoke(3)).status, 500);
    EXPECT_EQ(remembered().read(3), std::nullopt);
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/device-session/revoke")).value(0).json(), credential);
}

TEST_F(RememberedServerMemoryTest, WithoutASecureStoreNothingIsEnrolled)
{
    // The missing store has to be noticed before the first request, or the server would hold a
    // credential that the device could not keep.
    memory->setAvailable(false);
    const ApiFailure outcome = failureOf(remembered().enroll(3, *config, session));
    EXPECT_TRUE(outcome.failed);
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_P(RememberedServerTest, AStoredEntryThatIsNotAnObjectFails)
{
    // This is valid JSON but an array. It must raise an error and not read as nullopt, which
    // stands for a user without an entry.
    store->write(RememberedServer::key(3), QStringLiteral("[1]"));
    EXPECT_THROW(remembered().read(3), FormatError);
}

TEST_F(RememberedServerMemoryTest, TheInstallationIdIsCreatedOnceAndNeverRepaired)
{
    const QString id = RememberedServer::installationId(folder);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-f0-9]{48}$")).match(id).hasMatch());
    QFile file(QDir(folder).filePath(QStringLiteral("brivane_client_offline_installation.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll()), id);
    file.close();
    // The same id comes back with the file removed, so a repeated call in one process does not
    // depend on the file still being there.
    ASSERT_TRUE(file.remove());
    EXPECT_EQ(RememberedServer::installationId(folder), id);

    const QString good = QString(48, QLatin1Char('c'));
    // Upper-case digits and a length of 47 are refused, while white space around 48 lower-case
    // digits is ignored.
    const struct {
        const char *name;
        QString content;
        QString outcome;
    } cases[] = {
        {"upper", good.toUpper(), QStringLiteral("Bad state: Device identity needs review")},
        {"47 digits", good.left(47), QStringLiteral("Bad state: Device identity needs review")},
        {"line break", good + QStringLiteral("\n"), good},
        {"blanks around", QStringLiteral("  ") + good + QStringLiteral(" \r\n"), good},
    };
    for (const auto &c : cases) {
        // Each case has its own folder, so the id already known for another folder cannot answer
        // for it.
        const QString other = QDir(testHome()).filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(other));
        QFile idFile(QDir(other).filePath(QStringLiteral("brivane_client_offline_installation.txt")));
        ASSERT_TRUE(idFile.open(QIODevice::WriteOnly));
        idFile.write(c.content.toLatin1());
        idFile.close();
        // The second call shows that the first left nothing behind that changes the result: a
        // refused file is refused again and no new id takes its place.
        for (int call = 0; call < 2; ++call) {
            QString outcome;
            try {
                // An id and an error text end up in the same string, so accepted and refused files
                // are checked by one comparison.
                outcome = RememberedServer::installationId(other);
            } catch (const ErpError &error) {
                outcome = error.toString();
            }
            EXPECT_EQ(outcome, c.outcome) << c.name;
        }
        // The file must hold exactly what was written. Neither a refused id nor the white space
        // around a good one is corrected on disk.
        ASSERT_TRUE(idFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLatin1(idFile.readAll()), c.content) << c.name;
        idFile.close();
    }
}

} // namespace
} // namespace erp::test
