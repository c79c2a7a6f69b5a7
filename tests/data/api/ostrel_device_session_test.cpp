/*
 * Checks the calls that carry device and account credentials: restoring and enrolling a remembered
 * device, verifying an email address and changing staff access. The tests queue answers on a fake
 * server, make a call and compare its result or failure, in places also the exact request. A
 * restore has two steps: the credential is exchanged for an access token, and that token is then
 * used to ask for the server's capabilities. Enrolment, email and staff calls compare the answer
 * with what was asked, so a 200 status alone is not success.
 */
#include "data/api/ostrel_account_calls.h"
#include "data/api/ostrel_device_session.h"

#include "api_fixture.h"

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// The two values differ in letter and length, so swapping them would show in the body comparison.
const json kCredential = {{"device_id", std::string(48, 'a')}, {"secret", std::string(64, 'b')}};

// Holds what the exchange needs to succeed: a token and a user. One of the failure cases sends the
// token without the user and is refused.
json refreshAnswer()
{
    return json{{"access_token", "fresh"}, {"user", {{"id", 7}, {"role", "STAFF"}}}};
}

class DeviceSession : public ApiFixture {};

TEST_F(DeviceSession, RestoreExchangesTheCredentialAndLoadsCapabilities)
{
    server->answer("POST", QStringLiteral("api/v1/device-session/refresh"), FakeAnswer::json(200, refreshAnswer()));
    server->answer("GET", QStringLiteral("api/v1/backend-capabilities"),
                   FakeAnswer::json(200, {{"package_version", 3}, {"base_api_version", 9}, {"schema_tables", 70}}));
    const OstrelServerSession restored = resultOf(OstrelDeviceSession().restoreDevice(*config, kCredential));
    EXPECT_EQ(restored.accessToken, QStringLiteral("fresh"));
    EXPECT_EQ(restored.user.id, 7);
    EXPECT_EQ(restored.capabilities.packageVersion, 3);
    const FakeRequest refresh = server->requestsTo(QStringLiteral("api/v1/device-session/refresh")).first();
    // The comparison is byte for byte, so the order of the two fields counts and no further field
    // may be sent.
    EXPECT_EQ(refresh.body,
              QByteArray("{\"device_id\":\"" + QByteArray(48, 'a') + "\",\"secret\":\"" + QByteArray(64, 'b') + "\"}"));
    // The credential in the body stands in for a login here; an access token exists only once this
    // answer has arrived.
    EXPECT_FALSE(refresh.hasHeader("authorization"));
    // The second step must use the token just received, not one from an earlier session.
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/backend-capabilities")).first().header("authorization"),
              "Bearer fresh");
}

TEST_F(DeviceSession, RestoreFailures)
{
    // The cases fail at different points of the restore: at the exchange, in the exchange answer,
    // at the capability request or in its answer. Both refresh and capability answers are queued
    // even where the first step already fails.
    const struct {
        FakeAnswer refresh;
        FakeAnswer capabilities;
        // Matters only after a 404 on the capabilities. With the detail "Not Found" the restore
        // gets by with the health answer, so that case expects an empty message. A plain 404 text
        // fails, although the same health answer is queued.
        std::optional<FakeAnswer> health;
        QString message;
        // Set when a refusal by the server is reported with its code. Malformed answers, the
        // timeout and the plain 404 text leave it empty.
        std::optional<int> status;
    } cases[] = {
        {FakeAnswer::detail(401, "revoked"),
         FakeAnswer::json(200, json::object()),
         {},
         QStringLiteral("Device connection needs attention (refresh, HTTP 401)."),
         401},
        {FakeAnswer::redirect(302, QStringLiteral("/x")),
         FakeAnswer::json(200, json::object()),
         {},
         QStringLiteral("Device connection needs attention (refresh, HTTP 302)."),
         302},
        {FakeAnswer::json(200, {{"access_token", "x"}}),
         FakeAnswer::json(200, json::object()),
         {},
         QStringLiteral("Invalid remembered-device response."),
         {}},
        {FakeAnswer::json(200, refreshAnswer()),
         FakeAnswer::detail(401, "x"),
         {},
         QStringLiteral("The server session expired or was rejected. Sign in again."),
         401},
        {FakeAnswer::json(200, refreshAnswer()),
         FakeAnswer::json(200, {{"package_version", 1}}),
         {},
         QStringLiteral("Invalid remembered-device capability response."),
         {}},
        {FakeAnswer::json(200, refreshAnswer()),
         FakeAnswer::detail(404, "Not Found"),
         FakeAnswer::json(200, {{"api_version", 9}, {"tables", 70}}),
         QString(),
         {}},
        {FakeAnswer::json(200, refreshAnswer()),
         FakeAnswer::raw(404, "gone"),
         FakeAnswer::json(200, {{"api_version", 9}, {"tables", 70}}),
         QStringLiteral("Server data could not be loaded. Check the tunnel and retry."),
         {}},
        {FakeAnswer::noAnswer(),
         FakeAnswer::json(200, json::object()),
         {},
         QStringLiteral("Server connection timed out; will retry automatically."),
         {}},
    };
    for (const auto &c : cases) {
        server->answerOnce("POST", QStringLiteral("api/v1/device-session/refresh"), c.refresh);
        server->answerOnce("GET", QStringLiteral("api/v1/backend-capabilities"), c.capabilities);
        if (c.health) {
            server->answerOnce("GET", QStringLiteral("health"), *c.health);
        }
        const ApiFailure failure = failureOf(OstrelDeviceSession().restoreDevice(*config, kCredential));
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.status, c.status) << c.message.toStdString();
        EXPECT_FALSE(failure.writing);
        // Answers a case did not reach must not leak into the next one.
        server = std::make_unique<FakeCompanyServer>();
        // The last case waits for the client to time out, so the new server needs the short limit
        // again. The config is rebuilt as well, because the old one was made from the server just
        // replaced.
        server->shortenClientTimeoutForHeldAnswers(std::chrono::milliseconds(400));
        config = std::make_unique<OstrelServerConfig>(configFor(*server));
    }
}

TEST_F(DeviceSession, ACancelledCycleRefusesTheExchangeBeforeSending)
{
    OstrelApiClient cycle(true);
    // The cancel comes before the exchange, which must then stop with the pause message and leave
    // the request log empty.
    cycle.cancelSyncNetwork();
    EXPECT_EQ(
        failureOf(OstrelDeviceSession(cycle).deviceExchange(*config, QStringLiteral("revoke"), kCredential)).message,
        QStringLiteral("Sync paused while ERP closes."));
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(DeviceSession, EnrolmentMustConfirmTheSameUser)
{
    // The user id has to be that of the signed-in user, 7, and may arrive as a number or as text.
    // The remembered flag is read strictly: the text "true" does not count as true.
    const struct {
        json answer;
        bool confirmed;
    } cases[] = {{json{{"remembered", true}, {"user_id", 7}}, true},
                 {json{{"remembered", true}, {"user_id", "7"}}, true},
                 {json{{"remembered", true}, {"user_id", 8}}, false},
                 {json{{"remembered", "true"}, {"user_id", 7}}, false}};
    for (const auto &c : cases) {
        server->answerOnce("POST", QStringLiteral("api/v1/device-session/enroll"), FakeAnswer::json(200, c.answer));
        const ApiFailure failure = failureOf(OstrelDeviceSession().enrollDevice(*config, kCredential, session));
        EXPECT_EQ(failure.failed, !c.confirmed) << c.answer.dump();
        if (!c.confirmed) {
            EXPECT_EQ(failure.message, QStringLiteral("Device sign-in could not be confirmed. Sign in again."));
            // An unconfirmed enrolment is not flagged as a write, unlike the unconfirmed email and
            // staff changes further down.
            EXPECT_FALSE(failure.writing);
        }
    }
    // Unlike the exchange of a stored credential, enrolling acts for a signed-in user and so
    // carries the session's token.
    EXPECT_EQ(server->requests().first().header("authorization"), "Bearer token-1");
}

TEST_F(DeviceSession, CredentialCallsToAnotherComputerOverPlainHttpSendNothing)
{
    // Parsing accepts a plain http address of another computer, so the refusal has to come from
    // the calls themselves. The same text is expected from both classes; an attempt to connect
    // would end in a different message.
    const auto lan = OstrelServerConfig::parse(QStringLiteral("http://10.0.0.5:8000"), true);
    const QString refused = QStringLiteral("An unsecured address is only allowed to this computer. Use a secure "
                                           "address (https://) for a server on your network.");
    EXPECT_EQ(failureOf(OstrelDeviceSession().restoreDevice(lan, kCredential)).message, refused);
    EXPECT_EQ(failureOf(OstrelDeviceSession().enrollDevice(lan, kCredential, session)).message, refused);
    EXPECT_EQ(
        failureOf(OstrelAccountCalls().changeStaffAccess(lan, session,
                                                         json{{"request_id", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                                                              {"company_id", "c"},
                                                              {"user_id", 3},
                                                              {"action", "revoke_sessions"}}))
            .message,
        refused);
}

// Adds a second fake server, reached over https, to the plain one of the base fixture. Email
// verification demands https, while staff changes are also accepted over plain http to this
// computer, so the tests need both.
class AccountCalls : public ApiFixture {
protected:
    void SetUp() override
    {
        ApiFixture::SetUp();
        // Without this trust the calls to the https server would end in a certificate failure
        // before their answers could be judged.
        TestCertificates::trustTestAuthority();
        secure = std::make_unique<FakeCompanyServer>(FakeCompanyServer::Security::TrustedTls);
        secure->shortenClientTimeoutForHeldAnswers(std::chrono::milliseconds(400));
        // Built from the running server, so the server has to exist first.
        secureConfig = std::make_unique<OstrelServerConfig>(configFor(*secure));
    }

    std::unique_ptr<FakeCompanyServer> secure;
    std::unique_ptr<OstrelServerConfig> secureConfig;
};

TEST_F(AccountCalls, EmailVerificationRefusesBeforeAnyRequest)
{
    const QString challenge = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(failureOf(OstrelAccountCalls().startEmailVerification(
                            QStringLiteral("c"), *config, QStringLiteral("a@b.in"), QStringLiteral("pw"), session))
                  .message,
              QStringLiteral("Email verification requires a secure server address (https://)."));
    // The address is secure here, so the refusal can only come from the space inside the email.
    EXPECT_EQ(failureOf(OstrelAccountCalls().startEmailVerification(QStringLiteral("c"), *secureConfig,
                                                                    QStringLiteral("a b@c.in"), QStringLiteral("pw"),
                                                                    session))
                  .message,
              QStringLiteral("Enter your email and current ERP server password."));
    // One fault at a time: a code with five digits, a code with a letter, then a good code over
    // plain http. The message is the same for the three.
    for (const auto &[https, code] :
         {std::pair{true, QStringLiteral("12345")}, std::pair{true, QStringLiteral("12345a")},
          std::pair{false, QStringLiteral("123456")}}) {
        EXPECT_EQ(failureOf(OstrelAccountCalls().confirmEmailVerification(challenge, code, QStringLiteral("c"),
                                                                          https ? *secureConfig : *config, session))
                      .message,
                  QStringLiteral("Use a secure server address (https://) and enter the six-digit email code."));
    }
    // Both logs are checked because the calls above were aimed at both servers.
    EXPECT_TRUE(secure->requests().isEmpty());
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(AccountCalls, EmailVerificationConfirmsItsAnswers)
{
    const QString challenge = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    secure->answerOnce("POST", QStringLiteral("api/v1/cloud/email/start"),
                       FakeAnswer::json(200, {{"challenge_id", challenge.toStdString()}, {"expires_in", 600}}));
    EXPECT_EQ(resultOf(OstrelAccountCalls().startEmailVerification(QStringLiteral("Co-1"), *secureConfig,
                                                                   QStringLiteral(" Ravi@Shop.in "),
                                                                   QStringLiteral("pw"), session)),
              challenge);
    // The email is trimmed and lowercased before sending, while the company id keeps its capital
    // letter.
    EXPECT_EQ(secure->requests().last().body,
              QByteArrayLiteral("{\"company_id\":\"Co-1\",\"email\":\"ravi@shop.in\",\"password\":\"pw\"}"));
    // Only the lifetime differs from the accepted answer, 300 instead of 600, and that is enough
    // to leave the request unconfirmed.
    secure->answerOnce("POST", QStringLiteral("api/v1/cloud/email/start"),
                       FakeAnswer::json(200, {{"challenge_id", challenge.toStdString()}, {"expires_in", 300}}));
    const ApiFailure start = failureOf(OstrelAccountCalls().startEmailVerification(
        QStringLiteral("Co-1"), *secureConfig, QStringLiteral("a@b.in"), QStringLiteral("pw"), session));
    EXPECT_EQ(start.message,
              QStringLiteral("Email request could not be confirmed. Wait before requesting another code."));
    // The request did reach the server, which may have acted on it, so the failure must not be
    // taken to mean that nothing happened.
    EXPECT_TRUE(start.writing);

    // The flag, the company and the user must all agree with the request. The last three cases
    // break one of them each, so a check that was dropped would let its case through.
    const struct {
        json answer;
        bool confirmed;
    } cases[] = {{json{{"verified", true}, {"company_id", "Co-1"}, {"user_id", 7}}, true},
                 {json{{"verified", true}, {"company_id", "Co-2"}, {"user_id", 7}}, false},
                 {json{{"verified", true}, {"company_id", "Co-1"}, {"user_id", 8}}, false},
                 {json{{"verified", false}, {"company_id", "Co-1"}, {"user_id", 7}}, false}};
    for (const auto &c : cases) {
        secure->answerOnce("POST", QStringLiteral("api/v1/cloud/email/confirm"), FakeAnswer::json(200, c.answer));
        // The spaces around the code are removed before the six digits are checked, or the first
        // case could not be confirmed.
        const ApiFailure failure = failureOf(OstrelAccountCalls().confirmEmailVerification(
            challenge, QStringLiteral(" 123456 "), QStringLiteral("Co-1"), *secureConfig, session));
        EXPECT_EQ(failure.failed, !c.confirmed) << c.answer.dump();
        if (!c.confirmed) {
            EXPECT_EQ(failure.message,
                      QStringLiteral("Email verification could not be confirmed for this company user."));
            EXPECT_TRUE(failure.writing);
        }
    }
}

TEST_F(AccountCalls, StaffAccessChecksTheRequestAndItsConfirmation)
{
    const json request = {{"request_id", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                          {"company_id", "co"},
                          {"user_id", 3},
                          {"action", "deactivate"},
                          {"reason", "left"},
                          {"reauth_password", "pw"}};
    // The first id has a 1 where a version 4 UUID has its 4, at the start of the third group. The
    // others are an unknown action and a user id of zero.
    for (const auto &[key, value] : {std::pair{"request_id", json("0f8fad5b-d9cb-169f-a165-70867728950e")},
                                     std::pair{"action", json("delete")}, std::pair{"user_id", json(0)}}) {
        // Works on a copy, so the faults do not add up from one round to the next.
        json bad = request;
        bad[key] = value;
        EXPECT_EQ(failureOf(OstrelAccountCalls().changeStaffAccess(*config, session, bad)).message,
                  QStringLiteral("Invalid staff access request."));
    }
    EXPECT_TRUE(server->requests().isEmpty());

    // A deactivation must come back with active false, whereas revoking sessions leaves the user
    // active. In both, company and user must match the request, and an access version of 0 is
    // refused.
    const struct {
        const char *action;
        json answer;
        bool confirmed;
    } cases[] = {
        {"deactivate", json{{"company_id", "co"}, {"user_id", 3}, {"active", false}, {"access_version", 4}}, true},
        {"deactivate", json{{"company_id", "co"}, {"user_id", 3}, {"active", true}, {"access_version", 4}}, false},
        {"revoke_sessions", json{{"company_id", "co"}, {"user_id", 3}, {"active", true}, {"access_version", 4}}, true},
        {"revoke_sessions", json{{"company_id", "co"}, {"user_id", 3}, {"active", true}, {"access_version", 0}}, false},
        {"revoke_sessions", json{{"company_id", "co"}, {"user_id", 4}, {"active", true}, {"access_version", 2}}, false},
    };
    // Fills the last two digits of the request id: 1 becomes 01, so the first id ends in
    // 708677289501 and keeps its full length.
    int n = 0;
    for (const auto &c : cases) {
        json body = request;
        body["action"] = c.action;
        // A fresh request id per case: the same key and body would replay.
        body["request_id"] =
            QStringLiteral("0f8fad5b-d9cb-469f-a165-7086772895%1").arg(++n, 2, 10, QLatin1Char('0')).toStdString();
        server->answerOnce("POST", QStringLiteral("api/v1/staff-access/action"), FakeAnswer::json(200, c.answer));
        const ApiFailure failure = failureOf(OstrelAccountCalls().changeStaffAccess(*config, session, body));
        EXPECT_EQ(failure.failed, !c.confirmed) << c.answer.dump();
        if (!c.confirmed) {
            EXPECT_EQ(failure.message, QStringLiteral("Access change could not be confirmed. Retry the same request."));
            // The change may already have taken effect on the server, which is why the message
            // asks for the same request again and not for a new one.
            EXPECT_TRUE(failure.writing);
        }
    }
    // The key is built from the request id, so repeating a request repeats its key. The first
    // logged request is the first case of the table, because the invalid ones were never sent.
    EXPECT_EQ(server->requests().first().header("idempotency-key"),
              "staff-access-0f8fad5b-d9cb-469f-a165-708677289501");
}

} // namespace
} // namespace erp::test
