/*
 * Checks v9Request, the general call for paths of the version 9 API, with its rules for paths,
 * methods, save keys, expected statuses and confirmation of writes. A request passes local checks
 * first, then goes to the fake server, and its answer is judged by rules that depend on the path.
 * The later tests cover replaying a stored write under its key, and a client built for a sync
 * cycle, which keeps one connection and can be cancelled. As elsewhere, the writing flag marks
 * failures after which a save may still have taken effect.
 */
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_http_transport.h"

#include "api_fixture.h"

#include <QCryptographicHash>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// Bundles the body values and the save key, since a write without a key is refused before it is
// sent.
OstrelRequestOptions keyed(const json &values, const QString &key)
{
    OstrelRequestOptions options;
    options.values = values;
    options.idempotencyKey = key;
    return options;
}

// The key depends on the exact bytes of the body. It is 72 characters long, 8 for the prefix and
// 64 for the SHA-256 hash in hex, which lies within the accepted key length.
QString offlineKey(const QByteArray &body)
{
    return QStringLiteral("offline-") +
           QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
}

class V9Request : public ApiFixture {
protected:
    // Built without the cycle flag. The tests that need a lasting connection or cancellation
    // create their own client with true.
    OstrelApiClient client;
};

// These rows are refused locally, so they have neither a status nor an uncertain outcome, even
// where the method is a write.
TEST_F(V9Request, ChecksBeforeSendingRefuseWithoutARequest)
{
    const struct {
        qint64 apiVersion;
        // Capitals, a leading or trailing slash and an empty segment all make a path unknown. None
        // of them is corrected and sent.
        const char *path;
        QByteArray method;
        // Keys of 7 and 101 characters and one with a space are refused. The DELETE row has a
        // usable key of 8 characters, so the method is what gets it refused.
        std::optional<QString> key;
        QString message;
    } cases[] = {
        {8, "customers", "GET", {}, QStringLiteral("This module needs a newer company server.")},
        {9, "Customers", "GET", {}, QStringLiteral("Unknown server action.")},
        {9, "/customers", "GET", {}, QStringLiteral("Unknown server action.")},
        {9, "customers/", "GET", {}, QStringLiteral("Unknown server action.")},
        {9, "customers//1", "GET", {}, QStringLiteral("Unknown server action.")},
        {9, "customers", "DELETE", QStringLiteral("abcdefgh"), QStringLiteral("Unknown server action.")},
        {9, "customers", "POST", {}, QStringLiteral("A save request key is required.")},
        {9, "customers", "POST", QStringLiteral("abcdefg"), QStringLiteral("A save request key is required.")},
        {9, "customers", "PATCH", QStringLiteral("abcd efgh"), QStringLiteral("A save request key is required.")},
        {9, "customers", "PUT", QString(101, QLatin1Char('a')), QStringLiteral("A save request key is required.")},
    };
    for (const auto &c : cases) {
        // Set again for each row, because the first row lowers the version to 8 and the session is
        // shared by the loop.
        session.capabilities.baseApiVersion = c.apiVersion;
        OstrelRequestOptions options;
        options.idempotencyKey = c.key;
        const ApiFailure failure =
            failureOf(client.v9Request(*config, QString::fromLatin1(c.path), session, c.method, options));
        EXPECT_EQ(failure.message, c.message) << c.path << ' ' << c.method.constData();
        EXPECT_FALSE(failure.writing);
        EXPECT_FALSE(failure.status.has_value());
    }
    EXPECT_TRUE(server->requests().isEmpty());
}

// A 2xx answer is not enough: the path decides which code counts as success. The sync-import path
// expects 201 and refuses 200, while the apply, cancel and settle paths expect 200 and refuse 201.
TEST_F(V9Request, ExpectedStatusDependsOnThePath)
{
    const struct {
        const char *path;
        int answered;
        bool succeeds;
    } cases[] = {
        {"offline-sync/apply", 200, true},     {"offline-sync/apply", 201, false},
        {"document-returns/apply", 200, true}, {"return-credits/apply", 200, true},
        {"mobile-access/action", 200, true},   {"mobile-access/pairing", 200, true},
        {"sales/12/cancel", 200, true},        {"loans/3/settle", 200, true},
        {"sales/12/cancel", 201, false},       {"sync-import/customers", 201, true},
        {"sync-import/customers", 200, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString path = QString::fromLatin1(c.path);
        // Holds the ID under the three names that different paths look for. Confirmation can then
        // succeed on each path, which leaves the status to decide the result.
        const json answer = {{"id", 5}, {"server_return_id", 6}, {"server_allocation_id", 7}};
        server->answerOnce("POST", QStringLiteral("api/v1/") + path, FakeAnswer::json(c.answered, answer));
        const auto future = client.v9Request(*config, path, session, "POST",
                                             keyed(json{{"n", ++n}}, QStringLiteral("staff-access-%1").arg(n)));
        const ApiFailure failure = failureOf(future);
        EXPECT_EQ(!failure.failed, c.succeeds) << c.path << ' ' << c.answered << failure.message.toStdString();
        if (!c.succeeds) {
            // The sentence names the path and the code, but not the uncertain outcome that the 503
            // in the replay test adds.
            EXPECT_EQ(failure.message,
                      QStringLiteral("Server %1 request failed with HTTP %2.").arg(path).arg(c.answered));
            // The status is kept even though it is a success code, here 200 or 201.
            EXPECT_EQ(failure.status, c.answered);
        }
    }
}

// After the status is accepted, the body must show that the write took place, and each path has
// its own proof. An ID under the general name "id" does not confirm a document return, which needs
// server_return_id.
TEST_F(V9Request, WritesAreConfirmedByTheirPath)
{
    const struct {
        const char *path;
        json answer;
        // What was sent matters for opening balances: the branch in the answer must equal the
        // branch in the request, so "Annex" does not confirm "Head Office". The mobile-access
        // action needs no proof in the body.
        json values;
        // An ID has to be positive to count: server_allocation_id 0 fails and 2 passes. Text is
        // accepted, as "12" shows.
        bool confirmed;
    } cases[] = {
        {"offline-sync/apply", json::object(), json{{"x", 1}}, false},
        {"offline-sync/apply", json{{"id", "12"}}, json{{"x", 1}}, true},
        {"document-returns/apply", json{{"id", 1}}, json{{"x", 1}}, false},
        {"document-returns/apply", json{{"server_return_id", 4}}, json{{"x", 1}}, true},
        {"return-credits/apply", json{{"server_allocation_id", 0}}, json{{"x", 1}}, false},
        {"return-credits/apply", json{{"server_allocation_id", 2}}, json{{"x", 1}}, true},
        {"accounts/opening-balances", json{{"branch", "Head Office"}}, json{{"branch", "Head Office"}}, true},
        {"accounts/opening-balances", json{{"branch", "Annex"}}, json{{"branch", "Head Office"}}, false},
        {"mobile-access/action", json::object(), json{{"x", 1}}, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString path = QString::fromLatin1(c.path);
        // Opening balances are replaced with PUT, the other paths in the table use POST. The
        // answer must be set for the same method.
        const QByteArray method = path == QLatin1String("accounts/opening-balances") ? "PUT" : "POST";
        server->answerOnce(method, QStringLiteral("api/v1/") + path, FakeAnswer::json(200, c.answer));
        const ApiFailure failure = failureOf(
            client.v9Request(*config, path, session, method, keyed(c.values, QStringLiteral("key-for-%1").arg(++n))));
        EXPECT_EQ(!failure.failed, c.confirmed) << c.path << ' ' << c.answer.dump();
        if (!c.confirmed) {
            EXPECT_EQ(failure.message, QStringLiteral("Save result could not be confirmed. Retry the same request."));
            // The server reported success without proof, so the write may exist. The message
            // advises repeating the same request, which the key makes recognisable to the server.
            EXPECT_TRUE(failure.writing);
            EXPECT_FALSE(failure.status.has_value());
        }
    }
}

// Follows a write whose answer was lost, its replay, and two ways of reusing a key with a
// different body.
TEST_F(V9Request, AFrozenEnvelopeReplaysUnderItsKeyAndAnotherBodyIsRefused)
{
    // Kept as finished bytes, not as JSON values. The key is a hash of exactly this text, so
    // writing the JSON again with other spacing or order would no longer match it.
    const QByteArray envelope = QByteArrayLiteral("{\"entity\":\"customer\",\"local_id\":4,\"amount\":10.0}");
    const QString key = offlineKey(envelope);
    // The server stores the write, then the answer is lost in a 503.
    server->answerOnce("POST", QStringLiteral("api/v1/offline-sync/apply"),
                       FakeAnswer::raw(503, "busy").storing(FakeAnswer::json(200, {{"id", 81}})));
    OstrelRequestOptions options;
    options.writtenBody = envelope;
    options.idempotencyKey = key;
    const ApiFailure lost =
        failureOf(client.v9Request(*config, QStringLiteral("offline-sync/apply"), session, "POST", options));
    EXPECT_EQ(lost.message, QStringLiteral("Server offline-sync/apply request failed with HTTP 503. Save outcome is "
                                           "uncertain. Check server records before resubmitting."));
    // The flag is true, and here the write really was stored. The caller cannot see that and has
    // to treat the outcome as open.
    EXPECT_TRUE(lost.writing);

    // No new answer is set before this call, so the ID 81 comes from the result stored with the
    // first attempt.
    const json replay =
        resultOf(client.v9Request(*config, QStringLiteral("offline-sync/apply"), session, "POST", options));
    EXPECT_EQ(replay["id"], 81);
    // Two requests must have arrived before the second one is read by index.
    ASSERT_EQ(server->requests().size(), 2);
    EXPECT_EQ(server->requests().at(1).body, envelope);
    EXPECT_EQ(server->requests().at(1).header("idempotency-key"), key.toLatin1());

    // Keeps the key and changes the body, so the key is no longer the hash of what is sent. That
    // is expected to end in a 400.
    OstrelRequestOptions other = options;
    other.writtenBody = QByteArrayLiteral("{\"entity\":\"customer\",\"local_id\":5}");
    const ApiFailure mismatch =
        failureOf(client.v9Request(*config, QStringLiteral("offline-sync/apply"), session, "POST", other));
    EXPECT_EQ(mismatch.status, 400) << mismatch.message.toStdString();

    OstrelRequestOptions reused;
    reused.writtenBody = other.writtenBody;
    // This key is not derived from a body, so a changed body shows up only by comparison with the
    // first use of the key, and the expected status is 409 instead of 400.
    reused.idempotencyKey = QStringLiteral("staff-access-same");
    // Set with answer and not answerOnce, so the second call has a good answer waiting as well.
    // Its failure must come from the reused key.
    server->answer("POST", QStringLiteral("api/v1/staff-access/action"), FakeAnswer::json(201, {{"id", 1}}));
    resultOf(client.v9Request(*config, QStringLiteral("staff-access/action"), session, "POST", reused));
    reused.writtenBody = envelope;
    const ApiFailure conflict =
        failureOf(client.v9Request(*config, QStringLiteral("staff-access/action"), session, "POST", reused));
    EXPECT_EQ(conflict.message, QStringLiteral("Idempotency-Key was already used for a different request."));
    EXPECT_EQ(conflict.status, 409);
}

// Cancelling must end a request that is already waiting and also refuse those started later on the
// same client.
TEST_F(V9Request, CancellingTheCycleFailsTheRequestInFlightAndEveryLaterOne)
{
    OstrelApiClient cycle(true);
    server->answer("GET", QStringLiteral("api/v1/offline-sync/download"), FakeAnswer::noAnswer());
    // Held until the cancel ends it, not by a timeout.
    OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(kGenerousWaitMs));
    const auto inFlight = cycle.v9Request(*config, QStringLiteral("offline-sync/download"), session);
    // Shows that the request is still open after 150 ms. Without this, the cancel below might find
    // nothing in flight.
    ASSERT_FALSE(waitFor(inFlight, 150));
    cycle.cancelSyncNetwork();
    const ApiFailure read = failureOf(inFlight);
    EXPECT_EQ(read.message, QStringLiteral("Sync paused while ERP closes."));
    EXPECT_FALSE(read.writing);
    EXPECT_TRUE(cycle.isCancelled());

    // Counted after the cancel, so the comparison at the end shows that the later write was not
    // sent.
    const qsizetype sent = server->requests().size();
    const ApiFailure write = failureOf(cycle.v9Request(*config, QStringLiteral("offline-sync/apply"), session, "POST",
                                                       keyed(json{{"x", 1}}, QStringLiteral("key-12345678"))));
    EXPECT_EQ(write.message, QStringLiteral("Sync paused while ERP closes."));
    // Once the cycle is cancelled, a write is marked as uncertain even though it never left, while
    // the read above is not. The flag follows the kind of request here.
    EXPECT_TRUE(write.writing);
    EXPECT_EQ(server->requests().size(), sent);
}

// A cycle client reuses its transport from one request to the next, and gives it up after a broken
// answer.
TEST_F(V9Request, ACycleClientKeepsOneConnectionAndReplacesItAfterAFault)
{
    OstrelApiClient cycle(true);
    server->answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"), FakeAnswer::json(200, {{"ok", true}}));
    // Kept to compare with later calls: the same transport after two good requests, a different
    // one after the fault.
    const auto first = cycle.transportForSync();
    resultOf(cycle.v9Request(*config, QStringLiteral("offline-sync/capabilities"), session));
    resultOf(cycle.v9Request(*config, QStringLiteral("offline-sync/capabilities"), session));
    EXPECT_EQ(cycle.transportForSync(), first);

    // This one-time answer is used before the standing one. The request after the fault then gets
    // the standing answer again, over the new transport.
    server->answerOnce("GET", QStringLiteral("api/v1/offline-sync/capabilities"), FakeAnswer::closeMidBody());
    EXPECT_EQ(failureOf(cycle.v9Request(*config, QStringLiteral("offline-sync/capabilities"), session)).message,
              QStringLiteral("Server data could not be loaded. Check the tunnel and retry."));
    EXPECT_TRUE(first->isClosed());
    EXPECT_NE(cycle.transportForSync(), first);
    resultOf(cycle.v9Request(*config, QStringLiteral("offline-sync/capabilities"), session));
    cycle.closeSyncCycle();
    // Closing a cycle normally must not look like a cancel, because cancelled clients refuse
    // further requests.
    EXPECT_FALSE(cycle.isCancelled());
}

TEST_F(V9Request, PlainHttpCarriesNoSecretToAnotherComputer)
{
    // Parsing accepts the address, so the refusal has to come from the request, before the session
    // token is sent to another computer.
    const auto lan = OstrelServerConfig::parse(QStringLiteral("http://10.0.0.5:8000"), true);
    const ApiFailure failure = failureOf(client.v9Request(lan, QStringLiteral("customers"), session));
    EXPECT_EQ(failure.message, QStringLiteral("An unsecured address is only allowed to this computer. Use a secure "
                                              "address (https://) for a server on your network."));
    EXPECT_FALSE(failure.status.has_value());
    EXPECT_FALSE(failure.writing);

    // The contrast to the refusal above: the fixture's server also uses plain HTTP but runs on
    // this computer, so the same request is allowed.
    server->answer("GET", QStringLiteral("api/v1/customers"), FakeAnswer::json(200, {{"items", json::array()}}));
    resultOf(client.v9Request(*config, QStringLiteral("customers"), session));
    EXPECT_EQ(server->requests().size(), 1);
}

} // namespace
} // namespace erp::test
