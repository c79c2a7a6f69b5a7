/*
 * Checks how the sales, Job Card and CRM call classes turn a method call into an HTTP request, and
 * its answer into a result or an ApiFailure. The tests share the fake server, config and session
 * of ApiFixture: they queue an answer for a method and path, start the call, unwrap its future
 * with resultOf or failureOf, then look at what the server recorded. An answer has to be queued
 * before its call starts, so the tables of answered calls hold lambdas. Calls refused because of
 * their arguments need no answer, and their tables hold the futures directly.
 */
#include "data/api/ostrel_crm_calls.h"
#include "data/api/ostrel_job_card_calls.h"
#include "data/api/ostrel_sales_document_calls.h"

#include "api_fixture.h"

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// Ids run from 1 to count because the sales list call rejects an item with id 0. itemsOf(0) gives
// an empty array, which still passes as a valid list.
json itemsOf(int count)
{
    json items = json::array();
    for (int i = 1; i <= count; ++i) {
        items.push_back({{"id", i}});
    }
    return json{{"items", items}};
}

// GoogleTest builds a new fixture object for each test, so the three call objects carry nothing
// over from one test to the next.
class DocumentCalls : public ApiFixture {
protected:
    OstrelSalesDocumentCalls sales;
    OstrelJobCardCalls jobCards;
    OstrelCrmCalls crm;
};

// The answers hold items but no total, so hasMore follows from the page being full. With the sales
// limit of 100, 100 items give true and 99 give false.
TEST_F(DocumentCalls, ListPagesSendTheirQueryInOrderAndCheckEveryItem)
{
    server->answerOnce("GET", QStringLiteral("api/v1/sales"), FakeAnswer::json(200, itemsOf(100)));
    // The search text is trimmed, so " ravi " arrives as q=ravi. The query is compared as text,
    // which also fixes the order of its parts.
    EXPECT_TRUE(resultOf(sales.loadSalesPage(*config, 200, QStringLiteral(" ravi "), session)).hasMore);
    EXPECT_EQ(server->requests().last().query, QStringLiteral("q=ravi&limit=100&offset=200"));

    server->answerOnce("GET", QStringLiteral("api/v1/sales"), FakeAnswer::json(200, itemsOf(99)));
    const OstrelServerDocumentPage page = resultOf(sales.loadSalesPage(*config, 0, QString(), session));
    EXPECT_FALSE(page.hasMore);
    EXPECT_EQ(page.items.size(), 99);
    // Index 98 is the last of the 99 items and holds id 99, so the page keeps the order of the
    // answer.
    EXPECT_EQ(page.items.at(98)["id"], 99);

    server->answerOnce("GET", QStringLiteral("api/v1/job-cards"), FakeAnswer::json(200, itemsOf(199)));
    // Job Cards are asked for 200 at a time, so 199 items still mean the last page. Search and
    // status are both trimmed.
    EXPECT_FALSE(resultOf(jobCards.loadJobCardsPage(*config, session, QStringLiteral(" a "), QStringLiteral(" OPEN "),
                                                    QStringLiteral("CCTV")))
                     .hasMore);
    EXPECT_EQ(server->requests().last().query, QStringLiteral("search=a&status=OPEN&category=CCTV&limit=200&offset=0"));
    server->answerOnce("GET", QStringLiteral("api/v1/job-cards"), FakeAnswer::json(200, itemsOf(200)));
    EXPECT_TRUE(resultOf(jobCards.loadJobCardsPage(*config, session, QString(), QString(), QString())).hasMore);

    server->answerOnce("GET", QStringLiteral("api/v1/quotations"), FakeAnswer::json(200, itemsOf(1)));
    // An empty status is still sent, as status= with no value, rather than left out.
    resultOf(sales.loadQuotationsPage(*config, QStringLiteral("q"), session));
    EXPECT_EQ(server->requests().last().query, QStringLiteral("search=q&status=&limit=100&offset=0"));

    server->answerOnce("GET", QStringLiteral("api/v1/crm/leads"), FakeAnswer::json(200, itemsOf(1)));
    resultOf(crm.loadCrmLeadsPage(*config, 5, QStringLiteral("s"), QStringLiteral("NEW"), QStringLiteral("HIGH"),
                                  QStringLiteral("HOT"), session));
    EXPECT_EQ(server->requests().last().query,
              QStringLiteral("search=s&status=NEW&priority=HIGH&temperature=HOT&limit=100&offset=5"));
}

TEST_F(DocumentCalls, InvalidListsAndRefusalsBeforeSending)
{
    // One bad item fails the whole list, even after a good first item. The failing rows have a
    // missing id, an id of 0, a plain number as an item, and an object in place of the items
    // array. An id given as the text "3" is accepted.
    const struct {
        json answer;
        bool valid;
    } lists[] = {{json{{"items", {{{"id", 1}}, json::object()}}}, false},
                 {json{{"items", {{{"id", 1}}, {{"id", 0}}}}}, false},
                 {json{{"items", {{{"id", 1}}, 5}}}, false},
                 {json{{"items", json::object()}}, false},
                 {json{{"items", {{{"id", "3"}}}}}, true}};
    for (const auto &c : lists) {
        server->answerOnce("GET", QStringLiteral("api/v1/sales"), FakeAnswer::json(200, c.answer));
        const ApiFailure failure = failureOf(sales.loadSalesPage(*config, 0, QString(), session));
        // failureOf also accepts a call that succeeds and then leaves failed false, so the valid
        // row can share this loop.
        EXPECT_EQ(failure.failed, !c.valid) << c.answer.dump();
        if (!c.valid) {
            EXPECT_EQ(failure.message, QStringLiteral("The server returned an invalid sales list."));
        }
    }
    // Taken before the table below, because its calls start while the array is being filled. An
    // equal count afterwards shows that no refused call reached the server.
    const qsizetype sent = server->requests().size();
    const QString long251 = QString(251, QLatin1Char('s'));
    const struct {
        QFuture<OstrelServerDocumentPage> call;
        QString message;
    } refusals[] = {
        {sales.loadSalesPage(*config, -1, QString(), session), QStringLiteral("Invalid server sales page request.")},
        {sales.loadSalesPage(*config, 0, long251, session), QStringLiteral("Invalid server sales page request.")},
        {sales.loadQuotationsPage(*config, long251, session), QStringLiteral("Invalid server quotation page request.")},
        {jobCards.loadJobCardsPage(*config, session, long251, QString(), QString()),
         QStringLiteral("Invalid server Job Card page request.")},
        {crm.loadCrmLeadsPage(*config, -1, QString(), QString(), QString(), QString(), session),
         QStringLiteral("Invalid server CRM lead page request.")},
    };
    for (const auto &c : refusals) {
        EXPECT_EQ(failureOf(c.call).message, c.message);
    }
    EXPECT_EQ(server->requests().size(), sent);
    server->answerOnce("GET", QStringLiteral("api/v1/sales"), FakeAnswer::json(200, itemsOf(0)));
    // The length limit applies to the trimmed text. Two spaces and 250 letters make 252
    // characters, yet the call is sent, while 251 letters were refused above.
    resultOf(sales.loadSalesPage(*config, 0, QStringLiteral("  ") + QString(250, QLatin1Char('s')), session));
    EXPECT_EQ(server->requests().size(), sent + 1);
}

// A loaded record is accepted only if the id inside it is the one asked for. For sale 7, a bill
// with the text id "7" passes and one with id 8 fails. The quotation row fails although its value
// is 3, because that is a bare number and not a record with an id.
TEST_F(DocumentCalls, RecordLoadsCheckTheRequestedId)
{
    const struct {
        QByteArray path;
        json answer;
        // Held as a function so that the request starts in the loop, after its answer has been
        // queued.
        std::function<QFuture<json>()> call;
        // Empty for a load that should succeed, since failureOf then gives an empty message.
        QString failure;
    } cases[] = {
        {"api/v1/sales/7", json{{"bill", {{"id", "7"}}}, {"items", json::array()}},
         [&] { return sales.loadSale(*config, 7, session); }, QString()},
        {"api/v1/sales/7", json{{"bill", {{"id", 8}}}}, [&] { return sales.loadSale(*config, 7, session); },
         QStringLiteral("The server returned an invalid invoice.")},
        {"api/v1/quotations/3", json{{"quotation", 3}}, [&] { return sales.loadQuotation(*config, 3, session); },
         QStringLiteral("The server returned an invalid quotation.")},
        {"api/v1/job-cards/4", json{{"job_card", {{"id", 4}}}},
         [&] { return jobCards.loadJobCard(*config, 4, session); }, QString()},
        {"api/v1/crm/leads/5", json{{"lead", {{"id", 6}}}}, [&] { return crm.loadCrmLead(*config, 5, session); },
         QStringLiteral("The server returned an invalid CRM lead.")},
    };
    for (const auto &c : cases) {
        server->answerOnce("GET", QString::fromLatin1(c.path), FakeAnswer::json(200, c.answer));
        const ApiFailure failure = failureOf(c.call());
        EXPECT_EQ(failure.message, c.failure) << c.path.constData();
        EXPECT_FALSE(failure.writing);
    }
    // Each row is refused for its arguments: an id of 0, an update without fields, or a service
    // category made only of spaces. The link row has a usable lead id and still fails on quotation
    // id 0.
    const struct {
        QFuture<json> call;
        QString message;
    } refusals[] = {
        {sales.loadSale(*config, 0, session), QStringLiteral("Invalid server invoice ID.")},
        {sales.loadQuotation(*config, 0, session), QStringLiteral("Invalid server quotation ID.")},
        {jobCards.loadJobCard(*config, 0, session), QStringLiteral("Invalid server Job Card ID.")},
        {jobCards.updateJobCard(*config, 2, session, json::object()), QStringLiteral("No Job Card changes supplied.")},
        {jobCards.saveJobCardCredentials(*config, 2, session, json{{"service_category", "  "}}),
         QStringLiteral("Service category is required for Job Card credentials.")},
        {crm.updateCrmLead(*config, 2, session, json::object()), QStringLiteral("No CRM lead changes supplied.")},
        {crm.completeCrmFollowup(*config, 0, session, json::object()),
         QStringLiteral("Invalid server CRM follow-up ID.")},
        {crm.updateCrmSiteVisit(*config, 3, session, json::object()),
         QStringLiteral("No CRM site visit changes supplied.")},
        {crm.linkCrmQuotation(*config, 3, 0, session), QStringLiteral("Invalid CRM lead or quotation ID.")}};
    const qsizetype sent = server->requests().size();
    for (const auto &c : refusals) {
        const ApiFailure failure = failureOf(c.call);
        EXPECT_EQ(failure.message, c.message);
        // Updates are among these rows, yet writing stays false: a refusal over the arguments
        // leaves no save in doubt.
        EXPECT_FALSE(failure.writing);
    }
    EXPECT_EQ(server->requests().size(), sent);
}

// A write can end in three ways. For createSale, 201 with id 9 succeeds. 201 with id 0 does not
// confirm the record, so it fails with writing true and no status. 200 with id 9 is not the
// expected status, so it fails with status 200 and writing false.
TEST_F(DocumentCalls, WritesAreConfirmedOrFailAsUncertain)
{
    // ordered_json keeps the keys in the order written here, which the body comparison at the end
    // of the test relies on.
    const json body = {{"customer_name", "Ravi"}, {"grand_total", 118.0}};
    // What confirms a write differs by call. Creates need a usable id of the new record, and
    // updates need the id that was sent, so Job Card 5 answered with 6 is unconfirmed. Records
    // added to a lead also need its id: for lead 3, 4 fails and the text "3" passes. Saving
    // credentials succeeds even with an unrelated body. The quotation link expects 200, unlike the
    // other POST rows, which expect 201.
    const struct {
        QByteArray method;
        QByteArray path;
        FakeAnswer answer;
        std::function<QFuture<json>()> call;
        QString failure;
        // True when the server may have stored the record although the call failed, so the caller
        // must not simply send it again.
        bool writing;
        // Filled only where the failure is about the HTTP status itself. An unconfirmed body
        // leaves it empty even though the server answered 200 or 201.
        std::optional<int> status;
    } cases[] = {
        {"POST",
         "api/v1/sales",
         FakeAnswer::json(201, {{"bill", {{"id", 9}}}}),
         [&] { return sales.createSale(*config, session, body); },
         QString(),
         false,
         {}},
        {"POST",
         "api/v1/sales",
         FakeAnswer::json(201, {{"bill", {{"id", 0}}}}),
         [&] { return sales.createSale(*config, session, body); },
         QStringLiteral(
             "Sales invoice save result could not be confirmed. Do not resubmit until server records are checked."),
         true,
         {}},
        {"POST", "api/v1/sales", FakeAnswer::json(200, {{"bill", {{"id", 9}}}}),
         [&] { return sales.createSale(*config, session, body); },
         QStringLiteral("Server sales invoice request failed with HTTP 200."), false, 200},
        {"POST",
         "api/v1/quotations",
         FakeAnswer::json(201, {{"id", 2}}),
         [&] { return sales.createQuotation(*config, session, body); },
         QStringLiteral(
             "Quotation save result could not be confirmed. Do not resubmit until server records are checked."),
         true,
         {}},
        {"POST",
         "api/v1/purchases",
         FakeAnswer::json(201, {{"purchase_bill", {{"id", 4}}}}),
         [&] { return sales.createPurchase(*config, session, body); },
         QString(),
         false,
         {}},
        {"POST",
         "api/v1/job-cards",
         FakeAnswer::json(201, {{"job_card", json::object()}}),
         [&] { return jobCards.createJobCard(*config, session, body); },
         QStringLiteral(
             "Job Card save result could not be confirmed. Do not resubmit until server records are checked."),
         true,
         {}},
        {"PATCH",
         "api/v1/job-cards/5",
         FakeAnswer::json(200, {{"id", 6}}),
         [&] { return jobCards.updateJobCard(*config, 5, session, body); },
         QStringLiteral("Job Card update could not be confirmed. Refresh before saving again."),
         true,
         {}},
        {"POST",
         "api/v1/job-cards/5/parts",
         FakeAnswer::json(201, {{"id", 0}}),
         [&] { return jobCards.addJobCardPart(*config, 5, session, body); },
         QStringLiteral("Part save result could not be confirmed. Do not resubmit until the Job Card is checked."),
         true,
         {}},
        {"POST",
         "api/v1/job-cards/5/labour",
         FakeAnswer::json(201, {{"id", 1}}),
         [&] { return jobCards.addJobCardLabour(*config, 5, session, body); },
         QString(),
         false,
         {}},
        {"PUT",
         "api/v1/job-cards/5/credentials",
         FakeAnswer::json(200, {{"anything", 1}}),
         [&] {
             // This call gets its own body because a service category is required: a blank one is
             // refused in the test above.
             return jobCards.saveJobCardCredentials(*config, 5, session, json{{"service_category", "CCTV"}});
         },
         QString(),
         false,
         {}},
        {"POST",
         "api/v1/crm/leads",
         FakeAnswer::json(201, {{"id", "x"}}),
         [&] { return crm.createCrmLead(*config, session, body); },
         QStringLiteral("CRM lead save result could not be confirmed. Refresh before saving again."),
         true,
         {}},
        {"PATCH",
         "api/v1/crm/leads/3",
         FakeAnswer::json(200, {{"id", 3}}),
         [&] { return crm.updateCrmLead(*config, 3, session, body); },
         QString(),
         false,
         {}},
        {"POST",
         "api/v1/crm/leads/3/followups",
         FakeAnswer::json(201, {{"id", 8}, {"lead_id", 4}}),
         [&] { return crm.addCrmFollowup(*config, 3, session, body); },
         QStringLiteral("CRM follow-up save result could not be confirmed."),
         true,
         {}},
        {"PATCH",
         "api/v1/crm/followups/8/complete",
         FakeAnswer::json(200, {{"id", 8}}),
         [&] { return crm.completeCrmFollowup(*config, 8, session, body); },
         QString(),
         false,
         {}},
        {"POST",
         "api/v1/crm/leads/3/site-visits",
         FakeAnswer::json(201, {{"id", 2}, {"lead_id", "3"}}),
         [&] { return crm.addCrmSiteVisit(*config, 3, session, body); },
         QString(),
         false,
         {}},
        {"PATCH",
         "api/v1/crm/site-visits/2",
         FakeAnswer::json(200, {{"id", 3}}),
         [&] { return crm.updateCrmSiteVisit(*config, 2, session, body); },
         QStringLiteral("CRM site visit update could not be confirmed."),
         true,
         {}},
        {"POST", "api/v1/crm/leads/3/quotation-link", FakeAnswer::json(201, {{"lead_id", 3}, {"quotation_id", 4}}),
         [&] { return crm.linkCrmQuotation(*config, 3, 4, session); },
         QStringLiteral("Server CRM quotation link request failed with HTTP 201."), false, 201},
        {"POST",
         "api/v1/crm/leads/3/quotation-link",
         FakeAnswer::json(200, {{"lead_id", 3}, {"quotation_id", 5}}),
         [&] { return crm.linkCrmQuotation(*config, 3, 4, session); },
         QStringLiteral("CRM quotation link could not be confirmed."),
         true,
         {}},
    };
    for (const auto &c : cases) {
        server->answerOnce(c.method, QString::fromLatin1(c.path), c.answer);
        const ApiFailure failure = failureOf(c.call());
        EXPECT_EQ(failure.message, c.failure) << c.path.constData();
        EXPECT_EQ(failure.writing, c.writing) << c.path.constData();
        EXPECT_EQ(failure.status, c.status) << c.path.constData();
        EXPECT_EQ(server->requests().last().path, QLatin1Char('/') + QString::fromLatin1(c.path));
        // No idempotency key goes out with these writes, so a repeated save carries no mark that
        // ties it to the first one.
        EXPECT_FALSE(server->requests().last().hasHeader("idempotency-key"));
    }
    // Compared byte for byte: keys in insertion order, no spaces, and 118.0 with its decimal kept.
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/sales")).first().body,
              QByteArrayLiteral("{\"customer_name\":\"Ravi\",\"grand_total\":118.0}"));
    // The lead id travels in the path, so the body holds only the quotation id.
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/crm/leads/3/quotation-link")).first().body,
              QByteArrayLiteral("{\"quotation_id\":4}"));
}

// Null credentials mean that the Job Card has none and give an empty optional. A missing key, or
// credentials that belong to card 6 when 5 was asked for, is a failure instead, so a malformed
// answer is not taken for a card without credentials.
TEST_F(DocumentCalls, CredentialsAndDeletes)
{
    server->answerOnce("GET", QStringLiteral("api/v1/job-cards/5/credentials"),
                       FakeAnswer::json(200, {{"credentials", nullptr}}));
    EXPECT_FALSE(resultOf(jobCards.loadJobCardCredentials(*config, 5, session)).has_value());
    server->answerOnce("GET", QStringLiteral("api/v1/job-cards/5/credentials"),
                       FakeAnswer::json(200, {{"credentials", {{"job_card_id", 5}, {"password", "1234"}}}}));
    EXPECT_EQ((*resultOf(jobCards.loadJobCardCredentials(*config, 5, session)))["password"], "1234");
    for (const json &other : {json{{"credentials", {{"job_card_id", 6}}}}, json::object()}) {
        server->answerOnce("GET", QStringLiteral("api/v1/job-cards/5/credentials"), FakeAnswer::json(200, other));
        EXPECT_EQ(failureOf(jobCards.loadJobCardCredentials(*config, 5, session)).message,
                  QStringLiteral("The server returned invalid Job Card credentials."));
    }
    // Only the boolean true counts as deleted. The text "true" and a missing key give false as a
    // normal result, not a failure, so a caller has to check the returned value.
    const struct {
        json answer;
        bool deleted;
    } deletes[] = {{json{{"deleted", true}}, true}, {json{{"deleted", "true"}}, false}, {json::object(), false}};
    for (const auto &c : deletes) {
        server->answerOnce("DELETE", QStringLiteral("api/v1/job-cards/5/credentials"), FakeAnswer::json(200, c.answer));
        EXPECT_EQ(resultOf(jobCards.deleteJobCardCredentials(*config, 5, session)), c.deleted);
        server->answerOnce("DELETE", QStringLiteral("api/v1/crm/site-visits/2"), FakeAnswer::json(200, c.answer));
        EXPECT_EQ(resultOf(crm.deleteCrmSiteVisit(*config, 2, session)), c.deleted);
    }
}

} // namespace
} // namespace erp::test
