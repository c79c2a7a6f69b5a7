/*
 * Checks the one request function, documentRequest, that sends a signed-in call to the server and
 * turns its answer into JSON or an ApiFailure. The tests queue an answer on the fake server of
 * ApiFixture, send through the request helper, and compare the recorded request or the failure's
 * message, status and writing flag. The same fault reads differently for a GET and for a write,
 * because a failed write may already have been stored. The last tests cover size limits, broken
 * connections and a server that stays silent.
 */
#include "data/api/ostrel_api_client.h"

#include "api_fixture.h"

#include <QTimer>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// Expected when a read gets no usable answer, whether the connection broke or the body could not
// be read as a JSON object.
const QString kLoadFailed = QStringLiteral("Server data could not be loaded. Check the tunnel and retry.");
// The counterpart for writes, where the server may have saved the data before the answer was lost.
// It comes with writing set to true.
const QString kSaveUncertain =
    QStringLiteral("Save result could not be confirmed. Check the tunnel and server records before saving again.");

class DocumentRequest : public ApiFixture {
protected:
    // The fixed word "sales" is the subject that documentRequest puts into its messages, as in
    // "Server sales request failed with HTTP 418."
    QFuture<json> request(const QByteArray &method, const QString &path, const OstrelRequestOptions &options = {})
    {
        return client.documentRequest(*config, session, method, path, QStringLiteral("sales"), options);
    }

    OstrelApiClient client;
};

TEST_F(DocumentRequest, SendsTheBearerHeadersQueryAndBodyAsWritten)
{
    server->answer("POST", QStringLiteral("api/v1/sales"), FakeAnswer::json(201, {{"bill", {{"id", 3}}}}));
    OstrelRequestOptions options;
    options.query = {{QStringLiteral("q"), QStringLiteral("ravi kumar")},
                     {QStringLiteral("limit"), QStringLiteral("100")}};
    // The keys are out of alphabetical order, 2.0 is a whole number and the text has an accent and
    // quotes. The body must keep the order, the ".0" and the accent as UTF-8, and escape only the
    // quotes.
    options.values = json{{"b", 1}, {"a", 2.0}, {"text", "naïve \"q\""}};
    options.idempotencyKey = QStringLiteral("staff-access-1234");
    const json answer = resultOf(request("POST", QStringLiteral("api/v1/sales"), options));
    EXPECT_EQ(answer["bill"]["id"], 3);

    // Stops the test here if the count is wrong, because first() needs a request to return.
    ASSERT_EQ(server->requests().size(), 1);
    const FakeRequest &sent = server->requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, QStringLiteral("/api/v1/sales"));
    EXPECT_EQ(sent.queryItems().queryItemValue(QStringLiteral("q")), QStringLiteral("ravi kumar"));
    EXPECT_TRUE(sent.query.startsWith(QStringLiteral("q=")));
    EXPECT_EQ(sent.header("authorization"), "Bearer token-1");
    EXPECT_EQ(sent.header("accept"), "application/json");
    EXPECT_EQ(sent.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(sent.header("idempotency-key"), "staff-access-1234");
    EXPECT_EQ(sent.body, QByteArray("{\"b\":1,\"a\":2.0,\"text\":\"naïve \\\"q\\\"\"}"));
}

TEST_F(DocumentRequest, AnAlreadyWrittenBodyGoesOutByteForByte)
{
    server->answer("POST", QStringLiteral("api/v1/sales"), FakeAnswer::json(201, {{"id", 1}}));
    OstrelRequestOptions options;
    // writtenBody wins over values when both are set. Its spacing and the 1.50 would not survive
    // being parsed and written again, so equality shows that the bytes pass through untouched.
    options.writtenBody = QByteArrayLiteral("{ \"frozen\" : 1.50 }");
    options.values = json{{"ignored", true}};
    resultOf(request("POST", QStringLiteral("api/v1/sales"), options));
    EXPECT_EQ(server->requests().first().body, QByteArrayLiteral("{ \"frozen\" : 1.50 }"));
}

TEST_F(DocumentRequest, WithoutATokenNothingIsSent)
{
    session.accessToken.clear();
    const ApiFailure failure = failureOf(request("GET", QStringLiteral("api/v1/sales")));
    EXPECT_EQ(failure.message, QStringLiteral("Sign in to the company server first."));
    EXPECT_FALSE(failure.status.has_value());
    EXPECT_TRUE(server->requests().isEmpty());
}

struct StatusCase {
    const char *method;
    FakeAnswer answer;
    QString message;
    // Empty when the failure is not reported by its status, such as a blocked redirect or an
    // unreadable body, even though the server did answer with one.
    std::optional<int> status;
    bool writing;
};

// The server's own detail is shown for 400, 404, 409 and 422, while 405, 407, 418 and 424 give the
// general sentence with the number. A 403 says "view" for GET and "save" for PATCH. A 500 or 503
// on a POST sets writing, but a 503 on a GET does not. A POST answered with 200 fails because 201
// is expected. A 404 whose body is not a JSON object counts as unreadable and loses its status.
TEST_F(DocumentRequest, AnswersMapToTheirSentenceStatusAndWritingFlag)
{
    // Each entry becomes one line, with the leading "body" dropped and the rest of loc joined by
    // dots: body, customer, name turns into "customer.name: field required".
    const json validation = json::array({{{"loc", {"body", "customer", "name"}}, {"msg", "field required"}},
                                         {{"loc", {"body", "qty"}}, {"msg", "must be positive"}}});
    const StatusCase cases[] = {
        {"GET",
         FakeAnswer::redirect(301, QStringLiteral("/elsewhere")),
         QStringLiteral("Server redirect blocked. Check the server address."),
         {},
         false},
        {"GET",
         FakeAnswer::redirect(302, QStringLiteral("/elsewhere")),
         QStringLiteral("Server redirect blocked. Check the server address."),
         {},
         false},
        {"GET",
         FakeAnswer::redirect(307, QStringLiteral("/elsewhere")),
         QStringLiteral("Server redirect blocked. Check the server address."),
         {},
         false},
        {"GET",
         FakeAnswer::redirect(308, QStringLiteral("/elsewhere")),
         QStringLiteral("Server redirect blocked. Check the server address."),
         {},
         false},
        {"POST",
         FakeAnswer::redirect(303, QStringLiteral("/elsewhere")),
         QStringLiteral("Server redirect blocked. Check the server address."),
         {},
         false},
        {"POST", FakeAnswer::redirect(302, QStringLiteral("/elsewhere")),
         QStringLiteral("Server sales request failed with HTTP 302."), 302, false},
        {"PUT", FakeAnswer::redirect(302, QStringLiteral("/elsewhere")),
         QStringLiteral("Server sales request failed with HTTP 302."), 302, false},
        {"GET", FakeAnswer::detail(400, "Bad search."), QStringLiteral("Bad search."), 400, false},
        {"GET", FakeAnswer::detail(418, "teapot"), QStringLiteral("Server sales request failed with HTTP 418."), 418,
         false},
        {"PUT", FakeAnswer::detail(407, "proxy"), QStringLiteral("Server sales request failed with HTTP 407."), 407,
         false},
        {"GET", FakeAnswer::detail(401, "expired"),
         QStringLiteral("The server session expired or was rejected. Sign in again."), 401, false},
        {"GET", FakeAnswer::detail(403, "no"), QStringLiteral("This ERP user is not allowed to view server sales."),
         403, false},
        {"PATCH", FakeAnswer::detail(403, "no"), QStringLiteral("This ERP user is not allowed to save server sales."),
         403, false},
        {"GET", FakeAnswer::detail(404, "Sale 9 not found."), QStringLiteral("Sale 9 not found."), 404, false},
        {"GET", FakeAnswer::raw(404, "nothing here"), kLoadFailed, {}, false},
        {"GET", FakeAnswer::json(404, json::array()), kLoadFailed, {}, false},
        {"GET", FakeAnswer::detail(405, "Method Not Allowed"),
         QStringLiteral("Server sales request failed with HTTP 405."), 405, false},
        {"POST", FakeAnswer::detail(409, {{"message", "Already billed."}}), QStringLiteral("Already billed."), 409,
         false},
        {"POST", FakeAnswer::detail(422, validation),
         QStringLiteral("customer.name: field required\nqty: must be positive"), 422, false},
        {"POST", FakeAnswer::detail(422, "   "), QStringLiteral("Server sales request failed with HTTP 422."), 422,
         false},
        {"POST", FakeAnswer::detail(424, "dependency"), QStringLiteral("Server sales request failed with HTTP 424."),
         424, false},
        {"POST", FakeAnswer::detail(500, "boom"),
         QStringLiteral("Server sales request failed with HTTP 500. Save outcome is uncertain. Check server records "
                        "before resubmitting."),
         500, true},
        {"POST", FakeAnswer::raw(503, "down"),
         QStringLiteral("Server sales request failed with HTTP 503. Save outcome is uncertain. Check server records "
                        "before resubmitting."),
         503, true},
        {"GET", FakeAnswer::raw(503, "down"), QStringLiteral("Server sales request failed with HTTP 503."), 503, false},
        {"POST", FakeAnswer::json(200, {{"id", 1}}), QStringLiteral("Server sales request failed with HTTP 200."), 200,
         false},
        {"GET", FakeAnswer::raw(200, "not json"), kLoadFailed, {}, false},
        {"GET", FakeAnswer::json(200, json::array({1, 2})), kLoadFailed, {}, false},
        {"GET", FakeAnswer::raw(200, "{\"name\":\"\xff\"}", "application/json"), kLoadFailed, {}, false},
        {"POST", FakeAnswer::raw(201, "[]", "application/json"), kSaveUncertain, {}, true},
    };
    for (const StatusCase &c : cases) {
        server->answerOnce(c.method, QStringLiteral("api/v1/sales"), c.answer);
        OstrelRequestOptions options;
        // Wrapped in QByteArray so that the text is compared; two char pointers would be compared
        // by address.
        if (QByteArray(c.method) != "GET") {
            options.values = json{{"x", 1}};
        }
        const ApiFailure failure = failureOf(request(c.method, QStringLiteral("api/v1/sales"), options));
        const QString context = QString::fromLatin1(c.method) + QLatin1Char(' ') + QString::number(c.answer.status);
        EXPECT_TRUE(failure.isApiException) << context.toStdString() << failure.message.toStdString();
        EXPECT_EQ(failure.message, c.message) << context.toStdString();
        EXPECT_EQ(failure.status, c.status) << context.toStdString();
        EXPECT_EQ(failure.writing, c.writing) << context.toStdString();
    }
    // One request per row shows that no redirect was followed and no failed call was sent again.
    EXPECT_EQ(server->requests().size(), static_cast<qsizetype>(std::size(cases)));
}

TEST_F(DocumentRequest, AnswerOfExactlyTwoMebibytesIsReadAndOneByteMoreIsNot)
{
    const qint64 limit = 2 * 1024 * 1024;
    server->answerOnce("GET", QStringLiteral("api/v1/sales"), FakeAnswer::sized(200, limit));
    const json answer = resultOf(request("GET", QStringLiteral("api/v1/sales")));
    // The wrapper {"pad":""} takes 10 bytes, so a body of 2097152 bytes carries 2097142 characters
    // of padding.
    EXPECT_EQ(answer["pad"].get<std::string>().size(), static_cast<size_t>(limit - 10));

    server->answerOnce("GET", QStringLiteral("api/v1/sales"), FakeAnswer::sized(200, limit + 1));
    EXPECT_EQ(failureOf(request("GET", QStringLiteral("api/v1/sales"))).message, kLoadFailed);

    server->answerOnce("POST", QStringLiteral("api/v1/sales"), FakeAnswer::sized(201, limit + 1));
    // The options are filled by position: an empty query first, then the values.
    const ApiFailure write =
        failureOf(request("POST", QStringLiteral("api/v1/sales"), {{}, json{{"x", 1}}, {}, {}, {}}));
    EXPECT_EQ(write.message, kSaveUncertain);
    EXPECT_TRUE(write.writing);
}

TEST_F(DocumentRequest, TransportFaultsMapByTheWriteFlag)
{
    // Both faults must end the same way, once as a read and once as a write, with no status in
    // either case.
    const FakeAnswer faults[] = {FakeAnswer::noAnswer(), FakeAnswer::closeMidBody()};
    for (const FakeAnswer &fault : faults) {
        server->answerOnce("GET", QStringLiteral("api/v1/sales"), fault);
        const ApiFailure read = failureOf(request("GET", QStringLiteral("api/v1/sales")));
        EXPECT_EQ(read.message, kLoadFailed);
        EXPECT_FALSE(read.writing);
        EXPECT_FALSE(read.status.has_value());

        server->answerOnce("POST", QStringLiteral("api/v1/sales"), fault);
        const ApiFailure write =
            failureOf(request("POST", QStringLiteral("api/v1/sales"), {{}, json{{"x", 1}}, {}, {}, {}}));
        EXPECT_EQ(write.message, kSaveUncertain);
        EXPECT_TRUE(write.writing);
        EXPECT_FALSE(write.status.has_value());
    }
}

TEST_F(DocumentRequest, NoServerListeningIsASocketFault)
{
    // Read before the server is destroyed, so that the request goes to a port where nothing
    // listens any more. The client is called directly because the request helper uses the
    // fixture's config.
    const quint16 port = server->port();
    server.reset();
    const auto closed = OstrelServerConfig::parse(QStringLiteral("http://127.0.0.1:%1/").arg(port), true);
    const ApiFailure failure = failureOf(
        client.documentRequest(closed, session, "GET", QStringLiteral("api/v1/sales"), QStringLiteral("sales")));
    EXPECT_EQ(failure.message, kLoadFailed);
}

TEST_F(DocumentRequest, TheEventLoopKeepsRunningWhileTheServerWithholdsAnAnswer)
{
    server->answerOnce("GET", QStringLiteral("api/v1/sales"), FakeAnswer::noAnswer());
    // Long enough for the ticks counted below.
    OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(1500));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    const auto future = request("GET", QStringLiteral("api/v1/sales"));
    // The call has to return before the answer is there; a blocking send would already have
    // finished with the timeout.
    EXPECT_FALSE(future.isFinished());
    EXPECT_EQ(failureOf(future).message, kLoadFailed);
    // The timer fires only while this thread's event loop runs. In 1500 ms at 50 ms a tick there
    // is room for about 30 ticks, so asking for 10 leaves a slow machine some slack.
    EXPECT_GE(ticks, 10);
}

} // namespace
} // namespace erp::test
