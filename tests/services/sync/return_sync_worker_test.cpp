/*
 * Tests the rules of the return sync worker through the controller, with recording stores on the
 * local side and a fake server on the other. A cycle asks for the capabilities, uploads pending
 * notes and credits, then downloads the return and credit streams, and the tests check which of
 * these steps a refusal or failure stops. Rows are inserted straight into the tables, and the
 * outcome is read from the stores' lists, the request log, the messages, issues and cursors.
 * Handlers, pages and refusals take effect at the next connect() or runCycle(), so they are set
 * before it.
 */
#include "services/sync/return_sync_worker.h"

#include "return_sync_doubles.h"
#include "sync_controller_fixture.h"

#include <QCryptographicHash>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

const QString kReturnCapabilities = QStringLiteral("api/v1/document-returns/capabilities");
const QString kWorkerReturnApply = QStringLiteral("api/v1/document-returns/apply");
const QString kCreditApply = QStringLiteral("api/v1/return-credits/apply");
const QString kWorkerReturnDownload = QStringLiteral("api/v1/document-returns/download");
const QString kWorkerCreditDownload = QStringLiteral("api/v1/return-credits/download");
const QString kWorkerReady = QStringLiteral("Automatic sync ready");
const QString kWorkerOffline = QStringLiteral("Offline — automatic retry; local work remains available");

FakeAnswer page(const char *kind, const json &items, bool complete, qint64 next)
{
    return FakeAnswer::json(
        200, {{"protocol", 1}, {"kind", kind}, {"items", items}, {"complete", complete}, {"next_id", next}});
}

class ReturnSyncWorkerTest : public SyncControllerFixture {
protected:
    void SetUp() override
    {
        SyncControllerFixture::SetUp();
        stores = std::make_shared<RecordingReturnStores>();
        // The fixture keeps a share of the same object, so a test can set refusals and read the
        // records while the controller uses it.
        controller->stores().setReturnStores(stores);
        server->answer("GET", kReturnCapabilities,
                       FakeAnswer::json(
                           200, {{"protocol", 1}, {"upload", true}, {"download", true}, {"credit_allocations", true}}));
        for (const QString &path : {kWorkerReturnDownload, kWorkerCreditDownload}) {
            server->answerWith("GET", path, [this, path](const FakeRequest &request) {
                const QString kind = request.queryItems().queryItemValue(QStringLiteral("kind"));
                // Builds the name under which the worker keeps the cursor, such as credit-sale, so
                // pages and cursors share one set of keys.
                const QString stream =
                    (path == kWorkerReturnDownload ? QStringLiteral("return-") : QStringLiteral("credit-")) + kind;
                // Looked up at request time, so a test may add or replace a page after SetUp. The
                // page is not removed and answers again in the next cycle.
                if (pages.contains(stream)) {
                    return pages.value(stream);
                }
                return FakeAnswer::json(200, {{"protocol", 1},
                                              {"kind", kind.toStdString()},
                                              {"items", json::array()},
                                              {"complete", true},
                                              {"next_id", 0}});
            });
        }
        server->answerWith("POST", kWorkerReturnApply, [this](const FakeRequest &) {
            // Ids come from one counter for notes and credits: a note followed by its credit gets
            // 501 and 502.
            return FakeAnswer::json(200, {{"server_return_id", ++serverIds}, {"receipt_version", "v1"}});
        });
        server->answerWith("POST", kCreditApply, [this](const FakeRequest &) {
            return FakeAnswer::json(200, {{"server_allocation_id", ++serverIds}});
        });
    }

    // Inserts a posted note without going through the return store. An actor of 0 means the
    // fixture's user. sync_status is not set, so the column's default applies and the tests find
    // it as pending. The amounts add up: 0 due reduction + 500 credit + 0 refund = 500 paise.
    qint64 addReturn(qint64 actor = 0)
    {
        return insert(*db, QStringLiteral("document_returns"),
                      {{QStringLiteral("request_key"), QStringLiteral("rk-%1").arg(++documents)},
                       {QStringLiteral("request_body"), QStringLiteral("{}")},
                       {QStringLiteral("kind"), QStringLiteral("sale")},
                       {QStringLiteral("source_id"), 1},
                       {QStringLiteral("source_number"), QStringLiteral("B-1")},
                       {QStringLiteral("party_id"), 1},
                       {QStringLiteral("branch"), QStringLiteral("Main")},
                       {QStringLiteral("return_date"), QStringLiteral("2026-03-01")},
                       {QStringLiteral("financial_year"), QStringLiteral("2025-26")},
                       {QStringLiteral("reason"), QStringLiteral("Damaged")},
                       {QStringLiteral("actor_id"), actor ? actor : user},
                       {QStringLiteral("settlement"), QStringLiteral("credit")},
                       {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                       {QStringLiteral("reference"), QString()},
                       {QStringLiteral("total_paise"), 500},
                       {QStringLiteral("due_reduction_paise"), 0},
                       {QStringLiteral("credit_paise"), 500},
                       {QStringLiteral("refund_paise"), 0},
                       {QStringLiteral("state"), QStringLiteral("posted")}});
    }

    // Allocates 200 of the note's 500 paise; the note must be inserted first, as its id goes into
    // return_id.
    qint64 addCredit(qint64 returnId)
    {
        return insert(*db, QStringLiteral("return_credit_allocations"),
                      {{QStringLiteral("request_key"), QStringLiteral("ck-%1").arg(++documents)},
                       {QStringLiteral("request_body"), QStringLiteral("{}")},
                       {QStringLiteral("return_id"), returnId},
                       {QStringLiteral("kind"), QStringLiteral("sale")},
                       {QStringLiteral("target_id"), 1},
                       {QStringLiteral("party_id"), 1},
                       {QStringLiteral("branch"), QStringLiteral("Main")},
                       {QStringLiteral("amount_paise"), 200},
                       {QStringLiteral("allocation_date"), QStringLiteral("2026-03-02")},
                       {QStringLiteral("actor_id"), user}});
    }

    QString syncStatus(const QString &table, qint64 id) const
    {
        return db->scalar(QStringLiteral("SELECT sync_status FROM %1 WHERE id = ?").arg(table), {id}).toString();
    }
    // Returns an empty string when the document has no message, which is how a test sees that one
    // was cleared.
    QString message(const QString &entity, qint64 id) const
    {
        return db
            ->scalar(QStringLiteral("SELECT message FROM return_sync_messages WHERE entity = ? AND local_id = ?"),
                     {entity, id})
            .toString();
    }
    // A null result means the stream has no saved cursor, which differs from a cursor of 0 after
    // the stream's end.
    QVariant cursor(const QString &stream) const
    {
        return db->scalar(QStringLiteral("SELECT cursor FROM return_download_state WHERE stream = ?"), {stream});
    }
    // Lists download requests in the order they arrived and keeps repeats, so a comparison checks
    // both the order of streams and that none was asked twice. The suffix test leaves out the
    // capabilities and apply requests.
    QStringList streamsAsked() const
    {
        QStringList out;
        for (const FakeRequest &request : server->requests()) {
            if (request.path.endsWith(QLatin1String("/download"))) {
                out << (request.path.contains(QLatin1String("return-credits")) ? QStringLiteral("credit-")
                                                                               : QStringLiteral("return-")) +
                           request.queryItems().queryItemValue(QStringLiteral("kind"));
            }
        }
        return out;
    }
    std::shared_ptr<RecordingReturnStores> stores;
    QHash<QString, FakeAnswer> pages;
    int serverIds = 500;
    int documents = 0;
};

// An empty capabilities field keeps the full support that SetUp offers. uploads also stands for
// downloads, because the test expects both or neither.
struct AvailabilityCase {
    const char *name;
    bool registered;
    std::optional<FakeAnswer> capabilities;
    int capabilityRequests;
    bool uploads;
};

class ReturnAvailabilityTest : public ReturnSyncWorkerTest, public ::testing::WithParamInterface<AvailabilityCase> {};

TEST_P(ReturnAvailabilityTest, ReturnTrafficOnlyWithLocalStoresAndAServerThatSupportsIt)
{
    const AvailabilityCase &c = GetParam();
    if (!c.registered) {
        // Only the controller loses the stores; the fixture's own pointer stays valid for the
        // check of acknowledged below.
        controller->stores().setReturnStores(nullptr);
    }
    if (c.capabilities) {
        server->answer("GET", kReturnCapabilities, *c.capabilities);
    }
    const qint64 note = addReturn();
    connect();
    // A server or device without return sync is not an error, so the status is the same in all the
    // cases.
    EXPECT_EQ(controller->statusText(), kWorkerReady);
    EXPECT_EQ(server->requestsTo(kReturnCapabilities).size(), c.capabilityRequests);
    EXPECT_EQ(server->requestsTo(kWorkerReturnApply).size(), c.uploads ? 1 : 0);
    // With upload off and download on, no stream is asked for either, so notes are not fetched
    // unless they can also be sent.
    EXPECT_EQ(streamsAsked().isEmpty(), !c.uploads);
    EXPECT_EQ(syncStatus(QStringLiteral("document_returns"), note),
              c.uploads ? QStringLiteral("synced") : QStringLiteral("pending"));
    EXPECT_EQ(stores->acknowledged, c.uploads ? QStringList{QStringLiteral("return %1").arg(note)} : QStringList());
}

// NoLocalStores expects no capabilities request at all, since without stores there is nothing to
// ask about; the other cases expect one. The lambda makes the case name part of the test's name,
// so the names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReturnAvailabilityTest,
    ::testing::Values(AvailabilityCase{"NoLocalStores", false, std::nullopt, 0, false},
                      AvailabilityCase{"ServerWithoutReturnSync", true, FakeAnswer::detail(404, "Not Found"), 1, false},
                      AvailabilityCase{"OtherProtocol", true,
                                       FakeAnswer::json(200, {{"protocol", 2}, {"upload", true}, {"download", true}}),
                                       1, false},
                      AvailabilityCase{"UploadOff", true,
                                       FakeAnswer::json(200, {{"protocol", 1}, {"upload", false}, {"download", true}}),
                                       1, false},
                      AvailabilityCase{"Supported", true, std::nullopt, 1, true}),
    [](const auto &test) { return std::string(test.param.name); });

// A null flag means the field is left out of the answer, which must count as no support.
struct CreditCase {
    const char *name;
    json flag;
    bool credits;
};

class ReturnCreditsTest : public ReturnSyncWorkerTest, public ::testing::WithParamInterface<CreditCase> {};

TEST_P(ReturnCreditsTest, AllocationsTravelOnlyWhenTheServerTakesThem)
{
    const CreditCase &c = GetParam();
    json caps = {{"protocol", 1}, {"upload", true}, {"download", true}};
    if (!c.flag.is_null()) {
        caps["credit_allocations"] = c.flag;
    }
    server->answer("GET", kReturnCapabilities, FakeAnswer::json(200, caps));
    const qint64 note = addReturn();
    const qint64 credit = addCredit(note);
    connect();
    EXPECT_EQ(server->requestsTo(kWorkerReturnApply).size(), 1);
    EXPECT_EQ(server->requestsTo(kCreditApply).size(), c.credits ? 1 : 0);
    QStringList streams = {QStringLiteral("return-sale"), QStringLiteral("return-purchase")};
    if (c.credits) {
        streams << QStringLiteral("credit-sale") << QStringLiteral("credit-purchase");
    }
    EXPECT_EQ(streamsAsked(), streams);
    EXPECT_EQ(stores->acknowledged.contains(QStringLiteral("credit %1").arg(credit)), c.credits);
    EXPECT_EQ(syncStatus(QStringLiteral("return_credit_allocations"), credit),
              c.credits ? QStringLiteral("synced") : QStringLiteral("pending"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReturnCreditsTest,
                         ::testing::Values(CreditCase{"Offered", true, true}, CreditCase{"Refused", false, false},
                                           CreditCase{"Absent", nullptr, false}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST_F(ReturnSyncWorkerTest, ARefusedNoteGoesToReviewAndIsNotSentAgain)
{
    const qint64 refused = addReturn();
    const qint64 next = addReturn();
    // Answers the first POST only; the second note falls through to the handler from SetUp and is
    // accepted.
    server->answerOnce("POST", kWorkerReturnApply, FakeAnswer::detail(409, "Source bill changed on the server"));
    connect();

    const QList<FakeRequest> sent = server->requestsTo(kWorkerReturnApply);
    ASSERT_EQ(sent.size(), 2);
    for (const FakeRequest &request : sent) {
        // The key is return- followed by the SHA-256 of the exact body in hex, so the same bytes
        // give the same key and a different note gives another.
        EXPECT_EQ(request.header("idempotency-key"),
                  "return-" + QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex());
    }
    EXPECT_EQ(stores->reviews, QStringList{QStringLiteral("%1: Source bill changed on the server").arg(refused)});
    EXPECT_EQ(syncStatus(QStringLiteral("document_returns"), refused), QStringLiteral("review"));
    EXPECT_EQ(message(QStringLiteral("document-return"), refused), QStringLiteral("Source bill changed on the server"));
    EXPECT_EQ(stores->acknowledged, QStringList{QStringLiteral("return %1").arg(next)});
    ASSERT_FALSE(stores->identities.isEmpty());
    EXPECT_EQ(stores->identities.first().address, config().endpointText());
    EXPECT_EQ(stores->identities.first().localUserId, user);
    EXPECT_EQ(stores->identities.first().serverUserId, 7);

    // One note is in review and the other synced, so the second cycle finds nothing pending and
    // the count stays at 2.
    runCycle();
    EXPECT_EQ(server->requestsTo(kWorkerReturnApply).size(), 2);
}

TEST_F(ReturnSyncWorkerTest, AReceiptRefusalKeepsTheNotePendingAndResendsTheSameRequest)
{
    const qint64 note = addReturn();
    // The server accepts the note, but the store rejects its receipt, so nothing is marked as
    // synced.
    stores->refuseAcknowledge << QStringLiteral("return %1").arg(note);
    connect();
    EXPECT_EQ(syncStatus(QStringLiteral("document_returns"), note), QStringLiteral("pending"));
    EXPECT_EQ(message(QStringLiteral("document-return"), note),
              QStringLiteral("Server return receipt does not match the frozen request"));
    // A local refusal concerns one note and does not count as a lost connection.
    EXPECT_EQ(controller->statusText(), kWorkerReady);

    stores->refuseAcknowledge.clear();
    runCycle();
    const QList<FakeRequest> sent = server->requestsTo(kWorkerReturnApply);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(1).body, sent.at(0).body);
    EXPECT_EQ(sent.at(1).header("idempotency-key"), sent.at(0).header("idempotency-key"));
    EXPECT_EQ(stores->acknowledged, QStringList{QStringLiteral("return %1").arg(note)});
    EXPECT_TRUE(message(QStringLiteral("document-return"), note).isEmpty());
}

TEST_F(ReturnSyncWorkerTest, APreparationRefusalWaitsAndOtherUsersNotesAreLeftAlone)
{
    // The waiting note comes first, so the upload of ready shows that a refusal does not block
    // later notes.
    const qint64 waiting = addReturn();
    const qint64 otherUsers = addReturn(user + 40);
    const qint64 ready = addReturn();
    stores->refusePrepare << QStringLiteral("return %1").arg(waiting);
    connect();
    EXPECT_EQ(message(QStringLiteral("document-return"), waiting), QStringLiteral("Waiting for original bill upload"));
    // A refused preparation is not listed, and the other user's note is not even offered to the
    // store: a call would show up here.
    EXPECT_EQ(stores->prepared, QStringList{QStringLiteral("return %1").arg(ready)});
    EXPECT_EQ(syncStatus(QStringLiteral("document_returns"), otherUsers), QStringLiteral("pending"));
    EXPECT_EQ(server->requestsTo(kWorkerReturnApply).size(), 1);
}

TEST_F(ReturnSyncWorkerTest, AServerFailureOnTheFirstOfThreeNotesLeavesTheOthersUntried)
{
    addReturn();
    addReturn();
    addReturn();
    // Unlike a 409, which settles one note, a 500 says nothing about the note and ends the cycle:
    // one request, no downloads and the offline status.
    server->answerOnce("POST", kWorkerReturnApply, FakeAnswer::detail(500, "Internal error"));
    connect();
    EXPECT_EQ(server->requestsTo(kWorkerReturnApply).size(), 1);
    EXPECT_EQ(controller->statusText(), kWorkerOffline);
    EXPECT_TRUE(stores->acknowledged.isEmpty());
    EXPECT_TRUE(streamsAsked().isEmpty());
}

TEST_F(ReturnSyncWorkerTest, AForbiddenStreamIsSkippedAndTheNextIsStillFetched)
{
    pages.insert(QStringLiteral("credit-sale"), FakeAnswer::detail(403, "Not allowed"));
    // Left incomplete, so the cursor is saved as 31 instead of going back to 0.
    pages.insert(QStringLiteral("credit-purchase"),
                 page("purchase", json::array({{{"server_allocation_id", 31}}}), false, 31));
    connect();
    // credit-purchase appears once although its page is incomplete, so the next page waits for a
    // later cycle.
    EXPECT_EQ(streamsAsked(), QStringList({QStringLiteral("return-sale"), QStringLiteral("return-purchase"),
                                           QStringLiteral("credit-sale"), QStringLiteral("credit-purchase")}));
    EXPECT_EQ(stores->applied, QStringList{QStringLiteral("credit 31")});
    EXPECT_TRUE(cursor(QStringLiteral("credit-sale")).isNull());
    EXPECT_EQ(cursor(QStringLiteral("credit-purchase")).toLongLong(), 31);
    EXPECT_EQ(controller->statusText(), kWorkerReady);
}

TEST_F(ReturnSyncWorkerTest, RefusedItemsBecomeIssuesThatTheCycleCounts)
{
    // This row belongs to the other download's table and is there to show that the count adds up
    // both tables.
    test::execute(*db, QStringLiteral("INSERT INTO offline_download_issues (entity, server_id, message) "
                                      "VALUES ('customer', 3, 'Bad state: kept')"));
    // Item 11 applies this time, which has to delete its earlier issue.
    test::execute(*db, QStringLiteral("INSERT INTO return_download_issues (kind, server_id, message) "
                                      "VALUES ('sale', 11, 'Earlier refusal')"));
    stores->refuseApply << QStringLiteral("return 12");
    pages.insert(QStringLiteral("return-sale"),
                 page("sale", json::array({{{"server_return_id", 11}}, {{"server_return_id", 12}}}), false, 12));
    connect();

    EXPECT_EQ(stores->applied, QStringList{QStringLiteral("return 11")});
    const Rows issues = db->rawQuery(QStringLiteral("SELECT kind, server_id, message FROM return_download_issues"));
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(issues.first().value(QStringLiteral("server_id")).toLongLong(), 12);
    EXPECT_EQ(issues.first().value(QStringLiteral("message")).toString(),
              QStringLiteral("Return source bill is not known on this device"));
    // The cursor passes item 12 although it was refused; the issue row keeps track of it.
    EXPECT_EQ(cursor(QStringLiteral("return-sale")).toLongLong(), 12);
    // 1 customer issue + 1 refused note = 2.
    EXPECT_EQ(controller->downloadIssueCount(), 2);

    // The stream's end sends the cursor back to the start.
    pages.insert(QStringLiteral("return-sale"), page("sale", json::array(), true, 12));
    runCycle();
    // next_id is 12, but complete takes precedence and the cursor becomes 0.
    EXPECT_EQ(cursor(QStringLiteral("return-sale")).toLongLong(), 0);
    EXPECT_EQ(controller->downloadIssueCount(), 2);
}

struct BadPageCase {
    const char *name;
    FakeAnswer answer;
};

class ReturnBadPageTest : public ReturnSyncWorkerTest, public ::testing::WithParamInterface<BadPageCase> {};

TEST_P(ReturnBadPageTest, ABadPageEndsTheDownloadWithoutMovingTheCursor)
{
    // A saved cursor of 20 gives the pages something to move: 19 would go back and 25 forward.
    test::execute(*db, QStringLiteral("INSERT INTO return_download_state (stream, cursor) VALUES ('return-sale', 20)"));
    pages.insert(QStringLiteral("return-sale"), GetParam().answer);
    connect();
    EXPECT_EQ(controller->statusText(), kWorkerOffline);
    EXPECT_EQ(cursor(QStringLiteral("return-sale")).toLongLong(), 20);
    EXPECT_TRUE(stores->applied.isEmpty());
    // The bad page ends the whole download, so the three streams after it are not asked for.
    EXPECT_EQ(streamsAsked(), QStringList{QStringLiteral("return-sale")});
}

// Each page breaks one rule: a next_id of 19 below the cursor 20, the wrong kind, complete as
// text, a server id as the text "7", and a server id of 0. The last four offer 25, a valid step
// forward, so the cursor cannot be what gets them refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReturnBadPageTest,
    ::testing::Values(
        BadPageCase{"CursorGoesBack", page("sale", json::array(), false, 19)},
        BadPageCase{"OtherKind", page("purchase", json::array(), false, 25)},
        BadPageCase{"CompleteNotABoolean", FakeAnswer::json(200, {{"protocol", 1},
                                                                  {"kind", "sale"},
                                                                  {"items", json::array()},
                                                                  {"complete", "yes"},
                                                                  {"next_id", 25}})},
        BadPageCase{"ItemWithoutServerId", page("sale", json::array({{{"server_return_id", "7"}}}), false, 25)},
        BadPageCase{"ItemWithServerIdZero", page("sale", json::array({{{"server_return_id", 0}}}), false, 25)}),
    [](const auto &test) { return std::string(test.param.name); });

} // namespace
} // namespace erp::test
