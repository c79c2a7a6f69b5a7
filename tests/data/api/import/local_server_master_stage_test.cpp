/*
 * Checks the stage that creates the customers and products the server lacks. It loads the server's
 * customers, matches local ones by mobile, creates the missing ones, then does the same for
 * products by barcode or SKU. Records it cannot decide on are counted for review, and some of them
 * also get a detail line. The tests fix the exact bodies, the stored links, the effect of
 * permissions, the handling of lost answers and the failures that end the run.
 */
#include "data/api/import/local_server_master_stage.h"
#include "data/api/import/local_server_sync_overrides.h"
#include "data/api/ostrel_http_transport.h"

#include "import_fixture.h"

#include <QTimer>

#include <cmath>
#include <limits>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// Expected tail of a review line when a create got no answer and the search afterwards did not
// find exactly one matching record.
const QString kUncertain = QStringLiteral(
    "Save result could not be confirmed. Check the tunnel, then return to the list and search before saving again.");

class MasterStage : public ImportTest {
protected:
    // Leaves the outbox alone, unlike the fixtures of the later stages. The result is waited for,
    // and a null pointer drops the progress lines.
    LocalServerSyncResult runStage(QStringList *lines = nullptr)
    {
        return resultOf(service().syncMissingMasters(*config, session, [lines](const QString &line) {
            if (lines) {
                lines->append(line);
            }
        }));
    }
};

TEST_F(MasterStage, CreatesOnlyWhatTheServerLacksAndCountsTheRest)
{
    // The first two are one mobile in different forms, so a local customer with that number has
    // two possible matches. The third carries a leading zero and must still match 9222222222.
    serverCustomer(QStringLiteral("Dup A"), QStringLiteral("9111111111"));
    serverCustomer(QStringLiteral("Dup B"), QStringLiteral("+91 91111 11111"));
    serverCustomer(QStringLiteral("Known"), QStringLiteral("09222222222"));
    serverProduct(QStringLiteral("Scanned"), QStringLiteral("ab12"), {});

    // Both local records have the same mobile once the country code and spaces are removed. One is
    // created and the other then counts as existing.
    addCustomer(QStringLiteral("Old Same"), QStringLiteral("9333333333"));
    addCustomer(QStringLiteral("New Same"), QStringLiteral("+91 93333 33333"));
    addCustomer(QStringLiteral("Dup"), QStringLiteral("9111111111"));
    addCustomer(QStringLiteral("Known"), QStringLiteral("9222222222"));
    // Too short for a mobile. It is counted for review without a detail line.
    addCustomer(QStringLiteral("Bad"), QStringLiteral("12345"));
    addProduct(QStringLiteral("Sku Only"), {}, QStringLiteral(" SK-1 "));
    // The spaced barcode is usable, so the negative stock is what stops this product. The next one
    // has neither barcode nor SKU and is counted for review without a line.
    addProduct(QStringLiteral("Neg"), QStringLiteral("N 1"), {}, {{QStringLiteral("stock"), -2}});
    addProduct(QStringLiteral("Nothing"), {}, {});
    // Matches the server's "ab12" once spaces and case are ignored, although the names differ.
    addProduct(QStringLiteral("Scanned here"), QStringLiteral("AB 12"), {});

    QStringList lines;
    const LocalServerSyncResult result = runStage(&lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Loading server customers…"), QStringLiteral("Customers 1/5"),
                                  QStringLiteral("Customers 2/5"), QStringLiteral("Customers 3/5"),
                                  QStringLiteral("Customers 4/5"), QStringLiteral("Customers 5/5"),
                                  QStringLiteral("Loading server products…"), QStringLiteral("Products 1/4"),
                                  QStringLiteral("Products 2/4"), QStringLiteral("Products 3/4"),
                                  QStringLiteral("Products 4/4"), QStringLiteral("Sync complete")}));
    EXPECT_EQ(result.customersCreated, 1);
    // These are Known, which the server had from the start, and Old Same, whose mobile was created
    // a moment earlier in this run.
    EXPECT_EQ(result.customersExisting, 2);
    EXPECT_EQ(result.customersReview, 2);
    EXPECT_EQ(result.productsCreated, 1);
    EXPECT_EQ(result.productsExisting, 1);
    EXPECT_EQ(result.productsReview, 2);
    // Four records are in review but two have a line; the unusable mobile and the product without
    // a code appear in the counters alone.
    EXPECT_EQ(result.reviewDetails, (QStringList{QStringLiteral("Dup: multiple server customers use the same mobile."),
                                                 QStringLiteral("Neg: Enter a nonnegative whole number.")}));

    // The newest local customer of a mobile is the one created.
    ASSERT_EQ(creates(QStringLiteral("customers")).size(), 1);
    EXPECT_EQ(creates(QStringLiteral("customers")).first().json()["name"], "New Same");
    ASSERT_EQ(creates(QStringLiteral("products")).size(), 1);
    // Comparing raw bytes fixes the field order and the number format: money as 0.0, stock as a
    // plain 0.
    EXPECT_EQ(creates(QStringLiteral("products")).first().body,
              QByteArrayLiteral(R"({"name":"Sku Only","category":"","sku":"SK-1","barcode":"","hsn_code":"",)"
                                R"("purchase_price":0.0,"sale_price":0.0,"gst_percentage":0.0,"stock":0,)"
                                R"("minimum_stock":0,"supplier":""})"));

    // A second run finds what the first created and creates nothing.
    const qsizetype requestsBefore = server->requests().size();
    const LocalServerSyncResult again = runStage();
    EXPECT_EQ(again.customersCreated, 0);
    // The three are Old Same, New Same and Known. Both local records of the shared mobile now
    // match the one server customer.
    EXPECT_EQ(again.customersExisting, 3);
    EXPECT_EQ(again.productsCreated, 0);
    EXPECT_EQ(again.productsExisting, 2);
    // Looks at the requests of the second run alone; a GET cannot create anything, so no write was
    // even attempted.
    for (const FakeRequest &request : server->requests().mid(requestsBefore)) {
        EXPECT_EQ(request.method, QByteArray("GET"));
    }
}

TEST_F(MasterStage, CustomerBodyIsWrittenByteForByte)
{
    // Outer spaces are stored on purpose. They are removed on sending, while the spaces and the
    // country code inside the mobile are kept as typed.
    addCustomer(QStringLiteral(" Ravi Kumar "), QStringLiteral(" +91 98765 43210 "),
                {{QStringLiteral("whatsapp"), QStringLiteral(" 9876543210 ")},
                 {QStringLiteral("email"), QStringLiteral("r@x.in")},
                 {QStringLiteral("address"), QStringLiteral(" 4 Main St ")},
                 {QStringLiteral("city"), QStringLiteral("Salem")},
                 {QStringLiteral("gst"), QStringLiteral("33ABCDE1234F1Z5")},
                 {QStringLiteral("customer_type"), QStringLiteral(" Dealer ")},
                 {QStringLiteral("opening_balance"), 1250.5},
                 {QStringLiteral("balance_type"), QStringLiteral("PAYABLE")},
                 {QStringLiteral("credit_limit"), 5000},
                 {QStringLiteral("notes"), QStringLiteral("\"VIP\"\n")}});
    EXPECT_EQ(runStage().customersCreated, 1);
    ASSERT_EQ(creates(QStringLiteral("customers")).size(), 1);
    // The balance type is sent twice, in lower case under one key and in upper case under the
    // other. The whole credit limit is written as 5000.0, and the note loses its line break but
    // keeps its quotes, escaped.
    EXPECT_EQ(creates(QStringLiteral("customers")).first().body,
              QByteArrayLiteral(R"({"name":"Ravi Kumar","mobile":"+91 98765 43210","whatsapp":"9876543210",)"
                                R"("email":"r@x.in","address":"4 Main St","city":"Salem","gst":"33ABCDE1234F1Z5",)"
                                R"("customer_type":"Dealer","opening_balance":1250.5,"balance_type":"payable",)"
                                R"("opening_balance_type":"PAYABLE","credit_limit":5000.0,"notes":"\"VIP\""})"));
}

// A stored link is tried before the mobile. The first customer's mobile is unusable, yet the link
// to a live server record makes it existing. The second is linked to 999, which the server does
// not have, so its own mobile decides and it goes to review.
TEST_F(MasterStage, LinksCountAsExistingWhileTheirServerRecordLives)
{
    const qint64 serverId = serverCustomer(QStringLiteral("Server"), QStringLiteral("9444444444"));
    const qint64 linked = addCustomer(QStringLiteral("Linked"), QStringLiteral("bad"));
    const qint64 gone = addCustomer(QStringLiteral("Gone"), QStringLiteral("123"));
    // The stage is not handed these links, so they must be saved before the run for it to find
    // them.
    LocalServerSyncOverrides().withCustomerLink(linked, serverId).withCustomerLink(gone, 999).save();
    const LocalServerSyncResult result = runStage();
    EXPECT_EQ(result.customersExisting, 1);
    EXPECT_EQ(result.customersReview, 1);
    EXPECT_TRUE(result.reviewDetails.isEmpty());
}

TEST_F(MasterStage, UncertainCreatesAreSettledByOneSearch)
{
    // Each row gives the copies the server kept, the expected created count and the review lines.
    // One copy proves the create worked. Two cannot be told apart and none proves nothing, so both
    // end in review.
    const struct {
        int copies;
        qint64 created;
        QStringList lines;
    } cases[] = {
        {1, 1, {}},
        {2, 0, {QStringLiteral("Lost: ") + kUncertain}},
        {0, 0, {QStringLiteral("Lost: ") + kUncertain}},
    };
    for (const auto &c : cases) {
        // Each round starts from an empty server and a single local customer; copies left from the
        // round before would change what the search finds.
        masters = FakeServerMasters();
        execute(db(), QStringLiteral("DELETE FROM customers"));
        addCustomer(QStringLiteral("Lost"), QStringLiteral("+91 95555 55555"));
        masters.loseNextCreateAnswer(Kind::customers, FakeAnswer::noAnswer(), c.copies);
        // The create's answer is lost: only the client's timeout ends it.
        OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(400));
        const qsizetype before = server->requests().size();
        const LocalServerSyncResult result = runStage();
        EXPECT_EQ(result.customersCreated, c.created) << c.copies;
        // There is one customer per round, so it is either created or in review.
        EXPECT_EQ(result.customersReview, 1 - c.created) << c.copies;
        EXPECT_EQ(result.reviewDetails, c.lines) << c.copies;
        // Requests are counted from the start of the round: the customer list is at +0, the create
        // at +1 and the search at +2. The create is not sent a second time.
        const FakeRequest search = server->requests().at(before + 2);
        EXPECT_EQ(search.queryItems().queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
                  QStringLiteral("+91 95555 55555"));
    }
    // A refusal that is sure not to have written is not searched for.
    masters = FakeServerMasters();
    // The local customer from the last round is still there and the server is empty again, so this
    // run tries to create it once more.
    server->answerOnce("POST", QStringLiteral("api/v1/customers"), FakeAnswer::detail(422, "Mobile already exists."));
    const qsizetype before = server->requests().size();
    const LocalServerSyncResult refused = runStage();
    EXPECT_EQ(refused.reviewDetails, QStringList{QStringLiteral("Lost: Mobile already exists.")});
    EXPECT_EQ(server->requests().size() - before, 3); // customers list, create, products list
}

// The same data is run under different permissions. A master without access is not read or
// written, and its local records are counted for review.
TEST_F(MasterStage, AccessDecidesWhichMastersAreTouched)
{
    addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    addProduct(QStringLiteral("Cam"), QStringLiteral("C1"), {});
    addProduct(QStringLiteral("Lens"), QStringLiteral("L1"), {});
    session.user.role = QStringLiteral("staff");
    session.user.permissions = {QStringLiteral("crm")};
    const LocalServerSyncResult result = runStage();
    EXPECT_EQ(result.customersCreated, 1);
    EXPECT_EQ(result.productsCreated, 0);
    EXPECT_EQ(result.productsExisting, 0);
    // Both products are counted, but the missing access is reported in a single line instead of
    // once per record.
    EXPECT_EQ(result.productsReview, 2);
    EXPECT_EQ(result.reviewDetails, QStringList{QStringLiteral("Server account has no Product access.")});
    EXPECT_TRUE(server->requestsTo(QStringLiteral("api/v1/products")).isEmpty());

    session.user.permissions = {QStringLiteral("inventory")};
    const LocalServerSyncResult products = runStage();
    EXPECT_EQ(products.customersReview, 1);
    EXPECT_EQ(products.productsCreated, 2);
    EXPECT_EQ(products.reviewDetails.first(), QStringLiteral("Server account has no Customer access."));

    session.accessToken.clear();
    const qsizetype before = server->requests().size();
    const ApiFailure failure = failureOf(service().syncMissingMasters(*config, session, {}));
    EXPECT_EQ(failure.message, QStringLiteral("Sign in to the company server first."));
    // The failure comes before any request, so it must not be flagged as one that happened during
    // a write.
    EXPECT_FALSE(failure.writing);
    EXPECT_EQ(server->requests().size(), before);
}

// Without the server's list the stage cannot know which customers are missing. It fails as a whole
// and creates none, since guessing could make duplicates. The message is the client's own wording,
// not the server's "no".
TEST_F(MasterStage, AListFailureEndsTheStage)
{
    addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    server->answerOnce("GET", QStringLiteral("api/v1/customers"), FakeAnswer::detail(403, "no"));
    const ApiFailure failure = failureOf(service().syncMissingMasters(*config, session, {}));
    EXPECT_EQ(failure.message, QStringLiteral("This ERP user is not allowed to view server customers."));
    EXPECT_TRUE(creates(QStringLiteral("customers")).isEmpty());
}

TEST_F(MasterStage, AFailingProgressCallbackEndsTheRun)
{
    addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const ApiFailure failure = failureOf(service().syncMissingMasters(*config, session, [](const QString &line) {
        // The loading line passes, and the callback throws at the first per-customer line. No
        // create follows, so that line is reported before the request and an exception there stops
        // it.
        if (line.startsWith(QLatin1String("Customers"))) {
            throw StateError(QStringLiteral("screen closed"));
        }
    }));
    EXPECT_EQ(failure.message, QStringLiteral("Bad state: screen closed"));
    EXPECT_TRUE(creates(QStringLiteral("customers")).isEmpty());
}

TEST_F(MasterStage, ANonFiniteNumberIsNeverSent)
{
    // SQLite stores NaN as NULL, so the value could not come through the database. The customer is
    // built in memory and handed to the stage directly.
    Customer customer;
    customer.id = 4;
    customer.name = QStringLiteral("Nan");
    customer.mobile = QStringLiteral("9876543210");
    customer.creditLimit = std::numeric_limits<double>::quiet_NaN();
    const LocalServerSyncResult result =
        resultOf(LocalServerMasterStage::run(*config, session, {customer}, {}, LocalServerSyncOverrides(), {}));
    EXPECT_EQ(result.customersReview, 1);
    EXPECT_EQ(result.reviewDetails, QStringList{QStringLiteral("Nan: Credit limit is not a finite number.")});
    EXPECT_TRUE(creates(QStringLiteral("customers")).isEmpty());
}

TEST_F(MasterStage, TheEventLoopRunsWhileTheStageWaits)
{
    addCustomer(QStringLiteral("Slow"), QStringLiteral("9876543210"));
    // The server keeps one copy but never answers, so the stage has to sit out the timeout and
    // then find the record by searching.
    masters.loseNextCreateAnswer(Kind::customers, FakeAnswer::noAnswer(), 1);
    // The create's answer is lost: only the client's timeout ends it.
    OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(400));
    int ticks = 0;
    QTimer timer;
    // The counter is declared before the timer and so outlives it; the lambda's reference stays
    // valid for as long as the timer can fire.
    QObject::connect(&timer, &QTimer::timeout, [&ticks]() { ++ticks; });
    timer.start(10);
    const auto future = service().syncMissingMasters(*config, session, {});
    // The call must return while the work is still going on. The ticks are then gathered while the
    // result is awaited.
    EXPECT_FALSE(future.isFinished());
    EXPECT_EQ(resultOf(future).customersCreated, 1);
    // The create waited 400 ms for its lost answer; the timer kept firing.
    EXPECT_GE(ticks, 10);
}

} // namespace
} // namespace erp::test
