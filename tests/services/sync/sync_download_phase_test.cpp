/*
 * Checks which pages a cycle fetches and in what order, and which cursors remain when a page is
 * refused, malformed or interrupted. One handler answers the entity streams, and tests steer it
 * through forbidden and pageEdit. capabilities() has to be called before connect(), since the
 * cycle decides from that answer what to ask for. The order comes from the server's request log,
 * the handled pages from the recording stores and the cursors from offline_download_state.
 */
#include "services/sync/sync_download_phase.h"

#include "sync_controller_fixture.h"
#include "sync_download_doubles.h"

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

const QString kOfflineCapabilities = QStringLiteral("api/v1/offline-sync/capabilities");
const QString kDownload = QStringLiteral("api/v1/offline-sync/download");
const QString kReady = QStringLiteral("Automatic sync ready");
const QString kOffline = QStringLiteral("Offline — automatic retry; local work remains available");

class SyncDownloadPhaseTest : public SyncControllerFixture {
protected:
    void SetUp() override
    {
        SyncControllerFixture::SetUp();
        // Created here but not registered: a test has to hand it to the controller, and without
        // that no entity is downloaded.
        entities = std::make_shared<RecordingEntityStore>();
        // Every stream answers one page that echoes the entity asked for.
        server->answerWith("GET", kDownload, [this](const FakeRequest &request) {
            const QString entity = request.queryItems().queryItemValue(QStringLiteral("entity"));
            // Both forbidden and pageEdit are read at each request, so a test can set them after
            // SetUp and change them between cycles.
            if (forbidden.contains(entity)) {
                return FakeAnswer::detail(403, "Not allowed");
            }
            json page = {{"entity", entity.toStdString()},
                         {"protocol", 2},
                         {"items", json::array({{{"id", 1}}, {{"id", 2}}})},
                         {"complete", false},
                         {"next_id", 2},
                         {"upper_id", 40}};
            // Runs last, so an edit can override or remove any field of the default page.
            if (pageEdit) {
                pageEdit(entity, page);
            }
            return FakeAnswer::json(200, page);
        });
    }

    // Replaces the whole answer. A key the test leaves out is absent, even if the base fixture had
    // sent it.
    void capabilities(const json &answer)
    {
        server->answer("GET", kOfflineCapabilities, FakeAnswer::json(200, answer));
    }

    // The entities asked for, in order, with the pre-steps between them.
    QStringList downloadTrail() const
    {
        QStringList trail;
        for (const FakeRequest &request : server->requests()) {
            if (request.path.endsWith(QLatin1String("offline-sync/download"))) {
                trail << request.queryItems().queryItemValue(QStringLiteral("entity"));
            } else if (request.path.contains(QLatin1String("offline-sync/"))) {
                // Pre-steps have their own path, so its last part names them:
                // "api/v1/offline-sync/loan-identities" adds "loan-identities". Capabilities and
                // apply share the prefix but are not downloads.
                const QString step = request.path.section(QLatin1Char('/'), -1);
                if (step != QLatin1String("capabilities") && step != QLatin1String("apply")) {
                    trail << step;
                }
            }
        }
        return trail;
    }

    // Looks for the row and not for its cursor value. The tests read a missing row as a stream of
    // which no page was committed.
    bool hasState(const QString &name) const
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM offline_download_state WHERE entity = ?"), {name})
                   .toLongLong() > 0;
    }

    std::shared_ptr<RecordingEntityStore> entities;
    QStringList forbidden;
    std::function<void(const QString &, json &)> pageEdit;
};

// The download value is JSON so that a case can send something other than a boolean.
struct ConsentCase {
    const char *name;
    bool registered;
    json download;
    QStringList expected;
};

class SyncDownloadConsentTest : public SyncDownloadPhaseTest, public ::testing::WithParamInterface<ConsentCase> {};

TEST_P(SyncDownloadConsentTest, NothingIsFetchedWithoutTheServersConsentOrAStoreThatAppliesIt)
{
    const ConsentCase &c = GetParam();
    json caps = {{"entities", {"customer", "product"}}};
    // A null stands for a missing key and is not sent as null.
    if (!c.download.is_null()) {
        caps["download"] = c.download;
    }
    capabilities(caps);
    if (c.registered) {
        controller->stores().setEntityDownloads(entities);
    }
    connect();
    EXPECT_EQ(controller->statusText(), kReady);
    EXPECT_EQ(downloadTrail(), c.expected);
    // Equal to the request trail, which shows that each page fetched was also handed to the store,
    // and none without a request.
    EXPECT_EQ(entities->pages, c.expected);
    // No page said "complete", so no download has finished yet.
    EXPECT_EQ(controller->lastDownloadCompleted(), QString());
}

// The text "true" is refused, so only the JSON boolean counts as consent. The first case has
// consent but no store, the last has both.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncDownloadConsentTest,
    ::testing::Values(ConsentCase{"NoStoreRegistered", false, true, {}},
                      ConsentCase{"DownloadAbsent", true, nullptr, {}},
                      ConsentCase{"DownloadNotExactlyTrue", true, "true", {}},
                      ConsentCase{"Both", true, true, {QStringLiteral("customer"), QStringLiteral("product")}}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(SyncDownloadPhaseTest, TheEntitiesListLimitsThePagesAndTheirPreSteps)
{
    auto loans = std::make_shared<RecordingPageApplier>();
    auto esavai = std::make_shared<RecordingPageApplier>();
    controller->stores().setEntityDownloads(entities);
    controller->stores().setLoanIdentities(loans);
    controller->stores().setEsavaiBills(esavai);
    // Both pre-step flags are on and both appliers are registered, so only the entities list can
    // explain why neither pre-step is requested.
    capabilities({{"download", true},
                  {"entities", {"customer", "product"}},
                  {"loan_identities", true},
                  {"esavai_download", true}});
    connect();

    EXPECT_EQ(downloadTrail(), QStringList({QStringLiteral("customer"), QStringLiteral("product")}));
    EXPECT_TRUE(loans->received.isEmpty());
    EXPECT_TRUE(esavai->received.isEmpty());
    EXPECT_EQ(entities->applied, QStringList({QStringLiteral("customer#1"), QStringLiteral("customer#2"),
                                              QStringLiteral("product#1"), QStringLiteral("product#2")}));
    // The applier works for the connected pair of users, which the cycle bound.
    ASSERT_FALSE(entities->users.isEmpty());
    // The first number is the server's user and the second the local one, in the order in which
    // the store records them.
    EXPECT_EQ(entities->users.first(), qMakePair(qint64(7), user));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT download_user FROM offline_sync_meta WHERE id = 1")).toLongLong(), 7);

    // A first page starts at 0 without an upper bound; the next cycle goes on
    // from the cursor the page left.
    const QList<FakeRequest> first = server->requestsTo(kDownload);
    // One request for each entity, although the pages said "complete": false. The rest of a stream
    // waits for the next cycle.
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first.at(0).query, QStringLiteral("entity=customer&device_id=%1&after_id=0").arg(deviceId()));
    runCycle();
    const QList<FakeRequest> second = server->requestsTo(kDownload);
    // The log still holds the first two requests, so index 2 is where the second cycle begins.
    ASSERT_EQ(second.size(), 4);
    // Both numbers come from the stored page: after_id from next_id 2, upper_id from 40.
    EXPECT_EQ(second.at(2).query,
              QStringLiteral("entity=customer&device_id=%1&after_id=2&upper_id=40").arg(deviceId()));
}

TEST_F(SyncDownloadPhaseTest, AForbiddenStreamOrPreStepIsSkippedAndTheRestFollowInOrder)
{
    auto loans = std::make_shared<RecordingPageApplier>();
    auto esavai = std::make_shared<RecordingPageApplier>();
    controller->stores().setEntityDownloads(entities);
    controller->stores().setLoanIdentities(loans);
    controller->stores().setEsavaiBills(esavai);
    // With no entities key there is no limit, so the streams run in the full entityOrder().
    capabilities({{"download", true}, {"loan_identities", true}, {"esavai_download", true}});
    forbidden = {QStringLiteral("sale")};
    server->answer("GET", QStringLiteral("api/v1/offline-sync/loan-identities"),
                   FakeAnswer::json(200, {{"protocol", 1}, {"items", json::array()}}));
    server->answer("GET", QStringLiteral("api/v1/offline-sync/esavai-download"), FakeAnswer::detail(403, "No"));
    // Complete pages let the cycle record a finished download, which the last checks expect even
    // though one stream and one pre-step were refused.
    pageEdit = [](const QString &, json &page) { page["complete"] = true; };
    connect();

    QStringList expected = SyncDownloadPhase::entityOrder();
    // Each pre-step belongs directly before its stream. The position of "payment" is looked up
    // after the first insertion, so the shift by one is already included.
    expected.insert(expected.indexOf(QStringLiteral("loan")), QStringLiteral("loan-identities"));
    expected.insert(expected.indexOf(QStringLiteral("payment")), QStringLiteral("esavai-download"));
    EXPECT_EQ(downloadTrail(), expected);
    QStringList applied = SyncDownloadPhase::entityOrder();
    // The request for "sale" is in the trail, but its 403 never reaches the store.
    applied.removeAll(QStringLiteral("sale"));
    EXPECT_EQ(entities->pages, applied);
    EXPECT_EQ(loans->received.size(), 1);
    EXPECT_EQ(loans->addresses.value(0), config().endpointText());
    EXPECT_TRUE(esavai->received.isEmpty());
    // A refused step leaves no row, so no cursor moves past data the device did not get.
    EXPECT_FALSE(hasState(QStringLiteral("esavai")));
    EXPECT_FALSE(hasState(QStringLiteral("sale")));
    EXPECT_EQ(controller->statusText(), kReady);
    EXPECT_FALSE(controller->lastDownloadCompleted().isEmpty());
    const QUrlQuery loanQuery =
        server->requestsTo(QStringLiteral("api/v1/offline-sync/loan-identities")).value(0).queryItems();
    EXPECT_EQ(loanQuery.queryItemValue(QStringLiteral("device_id")), deviceId());
}

// The edit spoils one property of an otherwise valid page, so a failing case points to the one
// check concerned.
struct InvalidPageCase {
    const char *name;
    std::function<void(json &)> edit;
};

class SyncDownloadInvalidPageTest : public SyncDownloadPhaseTest,
                                    public ::testing::WithParamInterface<InvalidPageCase> {};

TEST_P(SyncDownloadInvalidPageTest, APageThatDoesNotAnswerTheStreamEndsTheCycleWithoutACursor)
{
    controller->stores().setEntityDownloads(entities);
    capabilities({{"download", true}});
    pageEdit = [](const QString &entity, json &page) {
        // Only the customer page is spoiled. The streams after it would answer normally, which
        // gives meaning to the check that they are not asked.
        if (entity == QLatin1String("customer")) {
            GetParam().edit(page);
        }
    };
    connect();
    EXPECT_EQ(controller->statusText(), kOffline);
    EXPECT_FALSE(controller->ready());
    EXPECT_TRUE(entities->pages.isEmpty());
    EXPECT_FALSE(hasState(QStringLiteral("customer")));
    // Unlike a 403, which skips one stream, a page that does not fit its request stops the cycle
    // before the next stream.
    EXPECT_EQ(downloadTrail(), QStringList{QStringLiteral("customer")});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SyncDownloadInvalidPageTest,
    ::testing::Values(InvalidPageCase{"OtherEntity", [](json &page) { page["entity"] = "product"; }},
                      InvalidPageCase{"Protocol1", [](json &page) { page["protocol"] = 1; }},
                      InvalidPageCase{"NoItems", [](json &page) { page.erase("items"); }},
                      InvalidPageCase{"ItemsNotAList", [](json &page) { page["items"] = json::object(); }}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(SyncDownloadPhaseTest, PausingWhileAPageAppliesStopsBeforeTheNextItemAndKeepsTheCursor)
{
    controller->stores().setEntityDownloads(entities);
    capabilities({{"download", true}});
    // Called from inside applyPage() once item 1 is done. The store then finds stillCurrent()
    // false before item 2 and returns without moving the cursor.
    entities->afterItem = [this](const QString &) { controller->pause(); };
    connect();
    EXPECT_EQ(entities->applied, QStringList{QStringLiteral("customer#1")});
    EXPECT_FALSE(hasState(QStringLiteral("customer")));
    EXPECT_EQ(downloadTrail(), QStringList{QStringLiteral("customer")});

    // Must be cleared before resume(), or the next cycle would pause itself again after its first
    // item.
    entities->afterItem = nullptr;
    controller->resume();
    settle();
    // Index 0 is the interrupted request and index 1 the one after resuming. It starts at 0 again,
    // so item 1 is delivered a second time; a store has to cope with an item it has already
    // applied.
    EXPECT_EQ(server->requestsTo(kDownload).value(1).queryItems().queryItemValue(QStringLiteral("after_id")),
              QStringLiteral("0"));
    EXPECT_TRUE(hasState(QStringLiteral("customer")));
}

TEST_F(SyncDownloadPhaseTest, AFailingApplyEndsTheCycle)
{
    controller->stores().setEntityDownloads(entities);
    capabilities({{"download", true}});
    // The store notes the product page and then returns a failed future, before it has gone
    // through an item.
    entities->failOn = QStringLiteral("product");
    connect();
    EXPECT_EQ(controller->statusText(), kOffline);
    EXPECT_EQ(downloadTrail(), QStringList({QStringLiteral("customer"), QStringLiteral("product")}));
    // The customer cursor was committed with its own page, so a later failure does not take it
    // back.
    EXPECT_TRUE(hasState(QStringLiteral("customer")));
    EXPECT_FALSE(hasState(QStringLiteral("product")));
}

// The flag is the serial_issue_download value, with null for a missing key; protocol is the number
// the request must then carry.
struct SerialCase {
    const char *name;
    json flag;
    const char *protocol;
};

class SyncDownloadSerialTest : public SyncDownloadPhaseTest, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(SyncDownloadSerialTest, SerialInventoryAsksForTheIssueProtocolOnlyWhenTheServerOffersIt)
{
    const SerialCase &c = GetParam();
    auto serials = std::make_shared<RecordingPageApplier>();
    controller->stores().setEntityDownloads(entities);
    controller->stores().setSerialInventory(serials);
    // The empty list keeps the entity streams out but does not hold back serial inventory, which
    // has a flag of its own.
    json caps = {{"download", true}, {"entities", json::array()}, {"serial_inventory_download", true}};
    if (!c.flag.is_null()) {
        caps["serial_issue_download"] = c.flag;
    }
    capabilities(caps);
    // The page says protocol 3 in all three cases, and the recording applier takes it as it is.
    // What the cases tell apart is the request.
    server->answer(
        "GET", QStringLiteral("api/v1/offline-sync/serial-inventory"),
        FakeAnswer::json(
            200,
            {{"protocol", 3}, {"items", json::array()}, {"complete", false}, {"next_id", 12}, {"upper_id", nullptr}}));
    connect();
    const QList<FakeRequest> asked = server->requestsTo(QStringLiteral("api/v1/offline-sync/serial-inventory"));
    ASSERT_EQ(asked.size(), 1);
    // A first request starts at 0 and carries no upper_id, as with the entity streams.
    EXPECT_EQ(asked.first().query,
              QStringLiteral("device_id=%1&protocol=%2&after_id=0").arg(deviceId(), QLatin1String(c.protocol)));
    EXPECT_EQ(serials->received.size(), 1);
    // The recording applier writes no cursor, so the 12 from next_id must have been stored by the
    // code that called it.
    EXPECT_EQ(OfflineDownloadStore(*db).state(QStringLiteral("serial-inventory")).value(QStringLiteral("cursor")),
              QVariant(qint64(12)));
    EXPECT_EQ(controller->statusText(), kReady);
}

// A missing flag is treated like false: both ask for protocol 2.
INSTANTIATE_TEST_SUITE_P(Cases, SyncDownloadSerialTest,
                         ::testing::Values(SerialCase{"IssueDownloadOn", true, "3"},
                                           SerialCase{"IssueDownloadOff", false, "2"},
                                           SerialCase{"IssueDownloadAbsent", nullptr, "2"}),
                         [](const auto &test) { return std::string(test.param.name); });

// The flag is the capability that switches the step on, and path is where its request goes.
struct ForbiddenStepCase {
    const char *name;
    const char *path;
    const char *flag;
    QString status;
};

class SyncDownloadForbiddenStepTest : public SyncDownloadPhaseTest,
                                      public ::testing::WithParamInterface<ForbiddenStepCase> {};

TEST_P(SyncDownloadForbiddenStepTest, AForbiddenSerialInventoryIsSkippedButForbiddenProductIdentitiesEndTheCycle)
{
    const ForbiddenStepCase &c = GetParam();
    auto applier = std::make_shared<RecordingPageApplier>();
    controller->stores().setEntityDownloads(entities);
    // One applier serves both steps, so a single check on it shows that neither was given a page.
    // The flag in the capabilities turns on only the step under test.
    controller->stores().setSerialInventory(applier);
    controller->stores().setProductIdentities(applier);
    capabilities({{"download", true}, {"entities", json::array()}, {c.flag, true}});
    server->answer("GET", QString::fromLatin1(c.path), FakeAnswer::detail(403, "Not for this user"));
    connect();
    EXPECT_EQ(server->requestsTo(QString::fromLatin1(c.path)).size(), 1);
    EXPECT_EQ(controller->statusText(), c.status);
    EXPECT_TRUE(applier->received.isEmpty());
}

// The same 403 has two outcomes. Without serial inventory the cycle carries on and ends ready;
// without product identities it stops and reports offline.
INSTANTIATE_TEST_SUITE_P(Cases, SyncDownloadForbiddenStepTest,
                         ::testing::Values(ForbiddenStepCase{"SerialInventory", "api/v1/offline-sync/serial-inventory",
                                                             "serial_inventory_download", kReady},
                                           ForbiddenStepCase{"ProductIdentities",
                                                             "api/v1/offline-sync/product-identities",
                                                             "product_identities", kOffline}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST_F(SyncDownloadPhaseTest, DownloadsBelongToTheFirstBoundPairOfUsers)
{
    controller->stores().setEntityDownloads(entities);
    capabilities({{"download", true}, {"entities", {"customer"}}});
    // Binds the downloads to server user 99 before connecting, while the session belongs to user
    // 7. The update relies on the row with id 1 being there already.
    test::execute(*db, QStringLiteral("UPDATE offline_sync_meta SET download_user = 99 WHERE id = 1"));
    const qint64 customer = addCustomer(QStringLiteral("Asha"));
    // The upload would be accepted if it were sent, so the empty request list shows that the cycle
    // stopped before it.
    server->answer("POST", kApply, accepted());
    connect();
    EXPECT_EQ(controller->statusText(), kOffline);
    EXPECT_TRUE(server->requestsTo(kApply).isEmpty());
    EXPECT_TRUE(server->requestsTo(kDownload).isEmpty());
    // The mismatch costs no local work: the customer stays queued.
    EXPECT_EQ(rowStatus(customer), QStringLiteral("pending"));
}

} // namespace
} // namespace erp::test
