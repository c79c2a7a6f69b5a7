/*
 * Checks how a server's health answer is judged as ready, reachable or unavailable, and which
 * users may load customers and products. The probe tests put an answer on a fake server, run the
 * check and compare the message, in the main table the state too. Further tests cover the size
 * limit of the answer, an unverified certificate and a port where nothing listens. The last test
 * needs no server and compares a table of roles and permissions.
 */
#include "data/api/ostrel_api_probe.h"
#include "data/api/ostrel_server_master.h"

#include "api_fixture.h"

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;
using State = OstrelApiProbe::State;

const QString kReady = QStringLiteral("The company server is ready. This computer still saves its ERP data itself.");
const QString kReachable = QStringLiteral(
    "The server answered, but it is not confirmed to be your company server. ERP data stays on this computer.");
const QString kUnexpected = QStringLiteral("The server gave an unexpected answer to the connection test.");

// The defaults describe a server that counts as ready once the version is high enough, so a case
// changes only what it tests. The version is passed as JSON so that the text "9" can be sent in
// place of the number.
json health(const json &apiVersion, bool databaseReady = true, const char *service = "brivane-ostrel-erp")
{
    return json{{"status", "ok"}, {"service", service}, {"api_version", apiVersion}, {"database_ready", databaseReady}};
}

class ApiProbe : public ApiFixture {};

TEST_F(ApiProbe, JudgesTheHealthAnswer)
{
    // Ready needs a numeric version, a ready database and the expected service name: 1.5 is
    // enough, while 0.5 and the text "9" are not. An ok status that misses one of these is
    // reachable. Another status, an array, broken JSON or broken UTF-8 is unavailable, and a
    // redirect is reported as error 301.
    const struct {
        FakeAnswer answer;
        State state;
        QString message;
    } cases[] = {
        {FakeAnswer::json(200, health(9)), State::ready, kReady},
        {FakeAnswer::json(200, health(1.5)), State::ready, kReady},
        {FakeAnswer::json(200, health(0.5)), State::reachable, kReachable},
        {FakeAnswer::json(200, health("9")), State::reachable, kReachable},
        {FakeAnswer::json(200, health(9, false)), State::reachable, kReachable},
        {FakeAnswer::json(200, health(9, true, "other")), State::reachable, kReachable},
        {FakeAnswer::json(200, {{"status", "degraded"}}), State::unavailable, kUnexpected},
        {FakeAnswer::json(200, json::array({"ok"})), State::unavailable, kUnexpected},
        {FakeAnswer::raw(200, "ok"), State::unavailable, kUnexpected},
        {FakeAnswer::raw(200, "{\"status\":\"ok\xc3\"}", "application/json"), State::unavailable, kUnexpected},
        {FakeAnswer::redirect(301, QStringLiteral("/health2")), State::unavailable,
         QStringLiteral("The server answered with error 301. Check the server address.")},
        {FakeAnswer::raw(503, "down"), State::unavailable,
         QStringLiteral("The server answered with error 503. Check the server address.")},
        {FakeAnswer::noAnswer(), State::unavailable,
         QStringLiteral("Connection timed out. Your ERP data is still local.")},
        {FakeAnswer::closeMidBody(), State::unavailable,
         QStringLiteral("The server did not complete the connection test.")},
    };
    for (const auto &c : cases) {
        server->answerOnce("GET", QStringLiteral("health"), c.answer);
        const OstrelApiProbe::Result result = resultOf(OstrelApiProbe::check(*config));
        // Comparing the texts makes a failed case print state names instead of raw enum values.
        EXPECT_EQ(OstrelApiProbe::stateText(result.state), OstrelApiProbe::stateText(c.state))
            << c.message.toStdString();
        EXPECT_EQ(result.message, c.message);
    }
    const FakeRequest first = server->requests().first();
    EXPECT_EQ(first.header("accept"), "application/json");
    // No token may go out with the probe, since nothing has yet shown whose server is answering.
    EXPECT_FALSE(first.hasHeader("authorization"));
}

TEST_F(ApiProbe, SixtyFourKibibytesExactlyIsReadAsAnAnswer)
{
    // A padded object of exactly 64 KiB is still a health answer; the padding
    // makes it "reachable" only because it is not this system's server.
    json padded = health(9, true, "x");
    // The 9 counts what the pad field adds besides its content: a comma, five characters for the
    // quoted name, a colon and two quotes. Filling up to 65536 minus this sum makes the whole text
    // exactly 64 KiB.
    const qint64 overhead = static_cast<qint64>(padded.dump().size()) + 9; // ,"pad":""
    padded["pad"] = std::string(static_cast<size_t>(65536 - overhead), 'x');
    ASSERT_EQ(padded.dump().size(), 65536u);
    server->answerOnce("GET", QStringLiteral("health"), FakeAnswer::json(200, padded));
    EXPECT_EQ(resultOf(OstrelApiProbe::check(*config)).message, kReachable);
    // Only the padding grows, by one byte, so the size alone turns the reachable answer into an
    // unexpected one.
    padded["pad"] = std::string(static_cast<size_t>(65537 - overhead), 'x');
    server->answerOnce("GET", QStringLiteral("health"), FakeAnswer::json(200, padded));
    EXPECT_EQ(resultOf(OstrelApiProbe::check(*config)).message, kUnexpected);
}

TEST_F(ApiProbe, TransportFailuresOfHttpsAndOfNoServer)
{
    // The test authority must be trusted before the first check, or the trusted server would be
    // refused like the untrusted one below.
    TestCertificates::trustTestAuthority();
    FakeCompanyServer trusted(FakeCompanyServer::Security::TrustedTls);
    trusted.answer("GET", QStringLiteral("health"), FakeAnswer::json(200, health(9)));
    EXPECT_EQ(resultOf(OstrelApiProbe::check(configFor(trusted))).message, kReady);

    FakeCompanyServer untrusted(FakeCompanyServer::Security::UntrustedTls);
    // The answer is the same good one as above, so only the certificate can cause the failure.
    untrusted.answer("GET", QStringLiteral("health"), FakeAnswer::json(200, health(9)));
    EXPECT_EQ(resultOf(OstrelApiProbe::check(configFor(untrusted))).message,
              QStringLiteral("The server certificate could not be verified."));

    // The port is read first because the reset destroys the server. Nothing listens there
    // afterwards, and the fixture's pointer is null for the rest of the test.
    const quint16 port = server->port();
    server.reset();
    EXPECT_EQ(resultOf(OstrelApiProbe::check(
                           OstrelServerConfig::parse(QStringLiteral("http://127.0.0.1:%1").arg(port), true)))
                  .message,
              QStringLiteral("Could not reach the server. Check its address and network connection."));
}

TEST(OstrelServerMasterRule, RoleOrPermissionAllowsAKind)
{
    using M = OstrelServerMaster;
    // Roles and permissions are compared without regard to case or outer spaces. The first three
    // roles open both kinds by themselves; for STAFF the permission decides, with sales giving
    // both, crm only customers and purchase only products. An unknown permission such as "x" does
    // not cancel a valid one.
    const struct {
        const char *role;
        QStringList permissions;
        bool customers;
        bool products;
    } cases[] = {
        {" manager ", {}, true, true},
        {"md", {}, true, true},
        {"CEO", {}, true, true},
        {"STAFF", {QStringLiteral(" Sales ")}, true, true},
        {"STAFF", {QStringLiteral("crm")}, true, false},
        {"STAFF", {QStringLiteral("PURCHASE")}, false, true},
        {"STAFF", {QStringLiteral("customer_ledger"), QStringLiteral("x")}, true, false},
        {"STAFF", {}, false, false},
        {"ACCOUNTANT", {QStringLiteral("accounts")}, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(M::allows(M::customers, QString::fromLatin1(c.role), c.permissions), c.customers) << c.role;
        EXPECT_EQ(M::allows(M::products, QString::fromLatin1(c.role), c.permissions), c.products) << c.role;
    }
    EXPECT_EQ(M::text(M::customers), QStringLiteral("OstrelServerMaster.customers"));
    EXPECT_EQ(OstrelApiProbe::stateText(OstrelApiProbe::State::reachable), QStringLiteral("ApiProbeState.reachable"));
}

} // namespace
} // namespace erp::test
