/*
 * Checks both ways of signing in, by user name and by company email, up to the session they
 * return. A sign-in posts the credentials, takes the token from the answer and uses it to ask for
 * the server's capabilities; if that endpoint is missing, the health answer decides which
 * capabilities apply. The tests set fake answers for these steps and compare the resulting session
 * or the sentence shown on failure. Loops that can leave an answer unused replace the server
 * between rows. Company sign-in has a fixture of its own, because it needs a TLS server and a
 * trusted test authority.
 */
#include "data/api/ostrel_sign_in.h"

#include "api_fixture.h"

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// Written in lower case, the form the request body must carry. The same value is returned by
// loginAnswer, so a sign-in with another Company ID meets a mismatch.
const QString kCompany = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// A successful login answer with uneven input: the user ID is text, one permission is a number,
// and there is a key the session has no use for. The sign-in must accept all three.
json loginAnswer()
{
    return json{{"access_token", "tok-9"},
                {"company_id", kCompany.toStdString()},
                {"user",
                 {{"id", "12"},
                  {"username", "ravi"},
                  {"full_name", "Ravi Kumar"},
                  {"role", "MANAGER"},
                  {"branch_scope", "All Branches"},
                  {"permissions", {"sales", 5}},
                  {"extra", true}}}};
}

// A capability answer in which "excluded" is text where a list is expected. The session must end
// up with an empty list there, and the sign-in must not fail because of it.
json capabilityAnswer()
{
    return json{{"package_version", 9},    {"base_api_version", 9},  {"schema_tables", 70},
                {"create", {"customer"}},  {"update", {"customer"}}, {"job_card_scope", "API v9"},
                {"excluded", "not a list"}};
}

class SignIn : public ApiFixture {};

// Follows a complete sign-in and then looks at both requests, so it covers what is sent as well as
// what is read.
TEST_F(SignIn, LoadsTheUserAndTheCapabilityContract)
{
    server->answer("POST", QStringLiteral("api/v1/login"), FakeAnswer::json(200, loginAnswer()));
    server->answer("GET", QStringLiteral("api/v1/backend-capabilities"), FakeAnswer::json(200, capabilityAnswer()));
    // The user name has spaces around it and the password is nothing but spaces. The name is
    // trimmed and the password is not, since spaces can be a real part of it.
    const OstrelServerSession signedIn =
        resultOf(OstrelSignIn::signInAndLoadCapabilities(*config, QStringLiteral("  ravi "), QStringLiteral("  ")));
    EXPECT_EQ(signedIn.accessToken, QStringLiteral("tok-9"));
    EXPECT_EQ(signedIn.user.id, 12);
    EXPECT_EQ(signedIn.user.fullName, QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(signedIn.user.branchScope, QStringLiteral("All Branches"));
    // The number 5 among the permissions is turned into the text "5" and keeps its place after
    // "sales".
    EXPECT_EQ(signedIn.user.permissions, QStringList({QStringLiteral("sales"), QStringLiteral("5")}));
    EXPECT_EQ(signedIn.capabilities.baseApiVersion, 9);
    EXPECT_TRUE(signedIn.capabilities.excluded.isEmpty());
    EXPECT_TRUE(signedIn.signedInAt.isValid());

    const FakeRequest login = server->requestsTo(QStringLiteral("api/v1/login")).first();
    // The body is compared as bytes, so the key order, user name before password, is part of the
    // check.
    EXPECT_EQ(login.body, QByteArrayLiteral("{\"username\":\"ravi\",\"password\":\"  \"}"));
    // There is no token yet at this point. The capability request below must carry the one the
    // login answer just supplied, which fixes the order of the two requests.
    EXPECT_FALSE(login.hasHeader("authorization"));
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/backend-capabilities")).first().header("authorization"),
              "Bearer tok-9");
}

// A user name of spaces is empty after trimming and is refused. A password is refused when it is
// empty, but one of spaces passed in the test above.
TEST_F(SignIn, BlankUserNameOrEmptyPasswordFailsBeforeAnyRequest)
{
    for (const auto &[name, password] :
         {std::pair{QStringLiteral("   "), QStringLiteral("x")}, std::pair{QStringLiteral("ravi"), QString()}}) {
        EXPECT_EQ(failureOf(OstrelSignIn::signInAndLoadCapabilities(*config, name, password)).message,
                  QStringLiteral("Enter the ERP username and password."));
    }
    EXPECT_TRUE(server->requests().isEmpty());
}

// Covers a failure at either step. Login and capability answers have separate sentences for the
// same status: a 401 means wrong credentials in the first step and a rejected session in the
// second.
TEST_F(SignIn, LoginAndCapabilityAnswersMapToTheirSentences)
{
    // A row holds answers for both steps. Where the login fails, the capability answer is a good
    // one, so the expected sentence can come from nothing but the login.
    const struct {
        FakeAnswer login;
        FakeAnswer capabilities;
        QString message;
    } cases[] = {
        {FakeAnswer::redirect(303, QStringLiteral("/x")), FakeAnswer::json(200, capabilityAnswer()),
         QStringLiteral("The server redirected the sign-in request. Check the server address.")},
        {FakeAnswer::detail(401, "bad"), FakeAnswer::json(200, capabilityAnswer()),
         QStringLiteral("Invalid ERP username or password.")},
        {FakeAnswer::detail(500, "bad"), FakeAnswer::json(200, capabilityAnswer()),
         QStringLiteral("Server sign-in failed with HTTP 500.")},
        {FakeAnswer::json(200, {{"access_token", ""}, {"user", json::object()}}),
         FakeAnswer::json(200, capabilityAnswer()),
         QStringLiteral("The company server returned an unexpected response.")},
        {FakeAnswer::raw(200, "<html>"), FakeAnswer::json(200, capabilityAnswer()),
         QStringLiteral("The company server returned an unexpected response.")},
        {FakeAnswer::json(200, loginAnswer()), FakeAnswer::redirect(302, QStringLiteral("/x")),
         QStringLiteral("The server redirected the capability request. Check the server address.")},
        {FakeAnswer::json(200, loginAnswer()), FakeAnswer::detail(401, "x"),
         QStringLiteral("The server session was rejected. Sign in again.")},
        {FakeAnswer::json(200, loginAnswer()), FakeAnswer::detail(403, "x"),
         QStringLiteral("This ERP user is not allowed to view server capabilities.")},
        {FakeAnswer::json(200, loginAnswer()), FakeAnswer::detail(503, "x"),
         QStringLiteral("Capability check failed with HTTP 503.")},
        {FakeAnswer::json(200, loginAnswer()),
         FakeAnswer::json(200, {{"package_version", 0}, {"base_api_version", 9}, {"schema_tables", 70}}),
         QStringLiteral("The company server returned an unexpected response.")},
        {FakeAnswer::noAnswer(), FakeAnswer::json(200, capabilityAnswer()),
         QStringLiteral("Server sign-in timed out. Check that the connection to the company server is open.")},
        {FakeAnswer::closeMidBody(), FakeAnswer::json(200, capabilityAnswer()),
         QStringLiteral("The company server did not complete the request.")},
    };
    for (const auto &c : cases) {
        server->answerOnce("POST", QStringLiteral("api/v1/login"), c.login);
        server->answerOnce("GET", QStringLiteral("api/v1/backend-capabilities"), c.capabilities);
        const ApiFailure failure =
            failureOf(OstrelSignIn::signInAndLoadCapabilities(*config, QStringLiteral("ravi"), QStringLiteral("pw")));
        EXPECT_EQ(failure.message, c.message);
        // Confirms that the failure arrived as the API's own exception type, whatever its cause:
        // redirect, status, unreadable body, timeout or broken connection.
        EXPECT_TRUE(failure.isApiException);
        // Sign-in failures carry no status even when a 401 or 503 caused them. A caller has to go
        // by the message, unlike with the master calls.
        EXPECT_FALSE(failure.status.has_value()) << c.message.toStdString();
        // The login is a POST, yet it saves no record, so its failure must not be reported as an
        // uncertain write.
        EXPECT_FALSE(failure.writing);
        // A failed login leaves its capability answer unused. A new server starts without such
        // leftovers, so the next row sees nothing but its own two answers.
        server = std::make_unique<FakeCompanyServer>();
        // The setting is repeated after the server is replaced. The row without an answer has to
        // run into the client's time limit, and 400 ms keeps that wait short.
        server->shortenClientTimeoutForHeldAnswers(std::chrono::milliseconds(400));
        // The old config names the server that was just destroyed, so it has to be rebuilt from
        // the new one.
        config = std::make_unique<OstrelServerConfig>(configFor(*server));
    }
}

// A 404 from the capability endpoint leads on to the health check, whereas the 503 in the test
// above ended the sign-in. Version and table count together then choose the capabilities or refuse
// the server.
TEST_F(SignIn, WithoutACapabilityEndpointTheHealthAnswerDecides)
{
    const struct {
        json health;
        // The version the session must report, which can be lower than the one the server states.
        // Version 7 with 63 tables is treated as 6, while version "7" with 64 tables stays 7, also
        // when sent as text.
        qint64 api;
        qint64 tables;
        // The expected number of entries in the create list, which stands in for the chosen
        // capability set: 27 for version 9, 13 for 8, 9 for 7 and 8 for 6.
        qsizetype creates;
        // Null means the sign-in succeeds. Rows with a message keep zeros in the other columns,
        // which are not read.
        const char *message;
    } cases[] = {
        {json{{"api_version", 9}, {"tables", 70}}, 9, 70, 27, nullptr},
        {json{{"api_version", 8}, {"tables", 64}}, 8, 64, 13, nullptr},
        {json{{"api_version", 7}, {"tables", 63}}, 6, 63, 8, nullptr},
        {json{{"api_version", "7"}, {"tables", 64}}, 7, 64, 9, nullptr},
        {json{{"api_version", 5}, {"tables", 63}}, 0, 0, 0,
         "This company server is not one this program can work with."},
        {json{{"api_version", 9}, {"tables", 62}}, 0, 0, 0,
         "This company server is not one this program can work with."},
    };
    for (const auto &c : cases) {
        // The server can stay the same through this loop. Success and refusal both depend on the
        // health answer, so a row uses up all three of its answers.
        server->answerOnce("POST", QStringLiteral("api/v1/login"), FakeAnswer::json(200, loginAnswer()));
        server->answerOnce("GET", QStringLiteral("api/v1/backend-capabilities"), FakeAnswer::raw(404, "gone"));
        server->answerOnce("GET", QStringLiteral("health"), FakeAnswer::json(200, c.health));
        const auto future =
            OstrelSignIn::signInAndLoadCapabilities(*config, QStringLiteral("ravi"), QStringLiteral("pw"));
        if (c.message) {
            EXPECT_EQ(failureOf(future).message, QString::fromUtf8(c.message));
            // A refused server yields no session, so the checks below must be skipped for it.
            continue;
        }
        const OstrelServerSession signedIn = resultOf(future);
        EXPECT_EQ(signedIn.capabilities.baseApiVersion, c.api);
        // The health answer gives no package version, so the session repeats the API version
        // there.
        EXPECT_EQ(signedIn.capabilities.packageVersion, c.api);
        EXPECT_EQ(signedIn.capabilities.schemaTables, c.tables);
        EXPECT_EQ(signedIn.capabilities.create.size(), c.creates);
    }
    server->answerOnce("POST", QStringLiteral("api/v1/login"), FakeAnswer::json(200, loginAnswer()));
    server->answerOnce("GET", QStringLiteral("api/v1/backend-capabilities"), FakeAnswer::raw(404, "gone"));
    // A health check that fails has its own sentence. It says the server could not be verified,
    // not that its version is unsuitable.
    server->answerOnce("GET", QStringLiteral("health"), FakeAnswer::raw(503, "down"));
    EXPECT_EQ(
        failureOf(OstrelSignIn::signInAndLoadCapabilities(*config, QStringLiteral("ravi"), QStringLiteral("pw")))
            .message,
        QStringLiteral("The deployed API has no capability endpoint and its health contract could not be verified."));
}

TEST_F(SignIn, NoServerListeningCannotBeReached)
{
    // The port has to be read while the server still exists. Destroying the server then leaves an
    // address on this computer where the connection attempt fails.
    const quint16 port = server->port();
    server.reset();
    const auto closed = OstrelServerConfig::parse(QStringLiteral("http://127.0.0.1:%1").arg(port), true);
    EXPECT_EQ(failureOf(OstrelSignIn::signInAndLoadCapabilities(closed, QStringLiteral("ravi"), QStringLiteral("pw")))
                  .message,
              QStringLiteral("Could not reach the company server. Check the connection and the server address."));
}

// Adds a TLS server beside the plain one from ApiFixture. Having both lets a test show that a
// company sign-in uses the secure address and leaves the plain server untouched.
class CompanySignIn : public ApiFixture {
protected:
    void SetUp() override
    {
        // Must be called explicitly, because overriding SetUp replaces the base version, and the
        // tests below also use the plain server and its config.
        ApiFixture::SetUp();
        // Without this trust the client would reject the certificate of the secure server, and the
        // sign-ins below would fail before reaching the login.
        TestCertificates::trustTestAuthority();
        secure = std::make_unique<FakeCompanyServer>(FakeCompanyServer::Security::TrustedTls);
        secure->shortenClientTimeoutForHeldAnswers(std::chrono::milliseconds(400));
        secureConfig = std::make_unique<OstrelServerConfig>(configFor(*secure));
    }

    std::unique_ptr<FakeCompanyServer> secure;
    std::unique_ptr<OstrelServerConfig> secureConfig;
};

// Company ID and email are trimmed and put in lower case before sending. The ID returned by the
// login is in lower case too, so the two match although the user typed capitals.
TEST_F(CompanySignIn, LowerCasesTheCompanyAndEmailOverHttps)
{
    secure->answer("POST", QStringLiteral("api/v1/cloud/login"), FakeAnswer::json(200, loginAnswer()));
    secure->answer("GET", QStringLiteral("api/v1/backend-capabilities"), FakeAnswer::json(200, capabilityAnswer()));
    const OstrelServerSession signedIn =
        resultOf(OstrelSignIn::signInCompany(QStringLiteral(" 0F8FAD5B-D9CB-469F-A165-70867728950E "), *secureConfig,
                                             QStringLiteral(" Ravi@Shop.IN "), QStringLiteral("pw")));
    EXPECT_EQ(signedIn.accessToken, QStringLiteral("tok-9"));
    // Comparing the bytes covers the key order as well as the changed spelling: company, email,
    // then password.
    EXPECT_EQ(secure->requestsTo(QStringLiteral("api/v1/cloud/login")).first().body,
              QByteArrayLiteral("{\"company_id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"email\":\"ravi@shop.in\","
                                "\"password\":\"pw\"}"));
}

// The first four rows are refused because of the address or the input, the others because of what
// the server answers.
TEST_F(CompanySignIn, RefusalsAndFailures)
{
    const struct {
        // Selects the secure or the plain server. The single plain row has valid input throughout,
        // so the address is the reason for its refusal.
        bool https;
        QString company;
        QString email;
        // A password of 257 characters is refused with the same sentence as a missing or malformed
        // entry.
        QString password;
        FakeAnswer login;
        // A well-formed Company ID that differs from the one in the login answer blocks the
        // connection even though the login itself returned 200. The broken connection and the "[]"
        // body share one sentence here, unlike in the plain sign-in.
        QString message;
    } cases[] = {
        {false, kCompany, QStringLiteral("a@b.in"), QStringLiteral("pw"), FakeAnswer::json(200, loginAnswer()),
         QStringLiteral("Company email sign-in requires a secure server address (https://).")},
        {true, QStringLiteral("not-a-uuid"), QStringLiteral("a@b.in"), QStringLiteral("pw"),
         FakeAnswer::json(200, loginAnswer()), QStringLiteral("Enter your Company ID, verified email and password.")},
        {true, kCompany, QStringLiteral("a@b"), QStringLiteral("pw"), FakeAnswer::json(200, loginAnswer()),
         QStringLiteral("Enter your Company ID, verified email and password.")},
        {true, kCompany, QStringLiteral("a@b.in"), QString(257, QLatin1Char('p')), FakeAnswer::json(200, loginAnswer()),
         QStringLiteral("Enter your Company ID, verified email and password.")},
        {true, kCompany, QStringLiteral("a@b.in"), QStringLiteral("pw"), FakeAnswer::detail(401, "no"),
         QStringLiteral("Invalid company, email or password.")},
        {true, QStringLiteral("00000000-0000-4000-8000-000000000000"), QStringLiteral("a@b.in"), QStringLiteral("pw"),
         FakeAnswer::json(200, loginAnswer()),
         QStringLiteral("The server returned a different company. Connection was blocked.")},
        {true, kCompany, QStringLiteral("a@b.in"), QStringLiteral("pw"), FakeAnswer::closeMidBody(),
         QStringLiteral("Company sign-in could not finish. Check the secure server address and connection.")},
        {true, kCompany, QStringLiteral("a@b.in"), QStringLiteral("pw"), FakeAnswer::raw(200, "[]"),
         QStringLiteral("Company sign-in could not finish. Check the secure server address and connection.")},
    };
    for (const auto &c : cases) {
        FakeCompanyServer &target = c.https ? *secure : *server;
        target.answerOnce("POST", QStringLiteral("api/v1/cloud/login"), c.login);
        target.answerOnce("GET", QStringLiteral("api/v1/backend-capabilities"),
                          FakeAnswer::json(200, capabilityAnswer()));
        // Counted before the call and compared after it. The plain server must see no request in
        // either case: secure rows go elsewhere, and the plain row is refused before sending.
        const qsizetype before = server->requests().size();
        EXPECT_EQ(
            failureOf(OstrelSignIn::signInCompany(c.company, c.https ? *secureConfig : *config, c.email, c.password))
                .message,
            c.message);
        EXPECT_EQ(server->requests().size(), before);
        // Replaced after a row for the same reason as in the plain sign-in test: a refused row
        // leaves answers behind that the next row must not receive.
        secure = std::make_unique<FakeCompanyServer>(FakeCompanyServer::Security::TrustedTls);
        secure->shortenClientTimeoutForHeldAnswers(std::chrono::milliseconds(400));
        secureConfig = std::make_unique<OstrelServerConfig>(configFor(*secure));
    }
}

// The test authority is already trusted by SetUp, and this certificate must be refused all the
// same.
TEST_F(CompanySignIn, AnUntrustedCertificateIsNeverAccepted)
{
    FakeCompanyServer untrusted(FakeCompanyServer::Security::UntrustedTls);
    // A good login answer is ready, so the sign-in would get past this step if the certificate
    // were accepted.
    untrusted.answer("POST", QStringLiteral("api/v1/login"), FakeAnswer::json(200, loginAnswer()));
    EXPECT_EQ(failureOf(OstrelSignIn::signInAndLoadCapabilities(configFor(untrusted), QStringLiteral("ravi"),
                                                                QStringLiteral("pw")))
                  .message,
              QStringLiteral("The server certificate could not be verified."));
    // TLS is checked before HTTP begins, so the user name and password must not have reached the
    // server.
    EXPECT_TRUE(untrusted.requests().isEmpty());
}

} // namespace
} // namespace erp::test
