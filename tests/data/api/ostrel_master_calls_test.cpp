/*
 * Checks the calls that save, load, list and pick customer and product records, and the field
 * rules behind them, against a fake HTTP server. A test first sets the answer for a method and
 * path, then runs a call and reads its future through resultOf or failureOf. Failures are compared
 * by message, HTTP status and the writing flag, which tells a save that may have reached the
 * records from one that was refused. Values the rules reject must fail before a request leaves, so
 * those tests also look at the server's request log. The last test needs no server and asks the
 * field rules directly.
 */
#include "data/api/ostrel_master_calls.h"
#include "data/api/ostrel_server_field.h"

#include "api_fixture.h"

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;
using M = OstrelServerMaster;

// Expected when the connection breaks while a save's answer is still arriving. It differs from the
// sentence for a complete answer that carries the wrong ID, which does not mention the tunnel.
const QString kUncertain = QStringLiteral(
    "Save result could not be confirmed. Check the tunnel, then return to the list and search before saving again.");

// IDs start at 1 because an item with ID 0 makes the whole page invalid, as the list test shows.
// With count 2 the result is items with IDs 1 and 2.
json masterItemsOf(int count)
{
    json items = json::array();
    for (int i = 1; i <= count; ++i) {
        items.push_back({{"id", i}});
    }
    return json{{"items", items}};
}

class MasterCalls : public ApiFixture {};

// Runs saveMaster with values it must refuse and compares the first message reported. A key the
// master does not have refuses the whole save even beside a good one: a customer with a name and a
// stock value is not sent with the stock left out.
TEST_F(MasterCalls, SaveChecksEveryValueBeforeSending)
{
    // The rows sit just past a limit or use the wrong JSON type. A GST of 100.5 fails against the
    // limit of 100, a customer name of 201 characters fails against 200, and a stock of "5" fails
    // because it is text and not a number.
    const struct {
        M::Kind master;
        json values;
        // Empty means a new record, a value means a change to that record. A new product without a
        // name is refused, while the next test changes just the SKU of product 11 without sending
        // a name.
        std::optional<qint64> id;
        // One message is expected even where two values are bad. In the last row both the credit
        // limit and the name are wrong, and the credit limit is the one reported.
        QString message;
    } cases[] = {
        {M::customers,
         json{{"name", "Ravi"}, {"stock", 5}},
         {},
         QStringLiteral("No supported server changes supplied.")},
        {M::customers, json::object(), 4, QStringLiteral("No supported server changes supplied.")},
        {M::products, json{{"sku", "A1"}}, {}, QStringLiteral("Name is required.")},
        {M::products,
         json{{"name", "Cam"}, {"gst_percentage", 100.5}},
         {},
         QStringLiteral("Enter a nonnegative number up to 100.")},
        {M::products,
         json{{"name", "Cam"}, {"gst_percentage", -1}},
         {},
         QStringLiteral("Enter a nonnegative number up to 100.")},
        {M::products, json{{"name", "Cam"}, {"stock", 5.5}}, {}, QStringLiteral("Enter a nonnegative whole number.")},
        {M::products, json{{"name", "Cam"}, {"stock", "5"}}, {}, QStringLiteral("Stock has an invalid type.")},
        {M::customers,
         json{{"name", "Ravi"}, {"mobile", 9876543210LL}},
         {},
         QStringLiteral("Mobile has an invalid type.")},
        {M::customers,
         json{{"name", std::string(201, 'n')}},
         {},
         QStringLiteral("Name must be at most 200 characters.")},
        {M::customers,
         json{{"name", "Ravi"}, {"opening_balance", nullptr}},
         {},
         QStringLiteral("Enter a nonnegative number.")},
        {M::customers, json{{"name", "  "}}, {}, QStringLiteral("Name is required.")},
        {M::customers, json{{"credit_limit", "x"}, {"name", ""}}, 3, QStringLiteral("Enter a nonnegative number.")},
    };
    for (const auto &c : cases) {
        const ApiFailure failure = failureOf(OstrelMasterCalls::saveMaster(*config, c.master, session, c.values, c.id));
        EXPECT_EQ(failure.message, c.message) << c.values.dump();
        // No status, because no HTTP answer was involved. Code that shows or branches on the
        // status must therefore cope with an empty one.
        EXPECT_FALSE(failure.status.has_value());
        // The flag stays false although the call is a save: nothing was sent, so the user can
        // correct the value and save again without searching first.
        EXPECT_FALSE(failure.writing);
    }
    // Checked once after the loop, so a single request from one of the rows fails the test.
    EXPECT_TRUE(server->requests().isEmpty());
}

// Covers saves the server accepts: a POST for a new record, a PATCH for an existing one, and the
// check that the answer names the record that was meant.
TEST_F(MasterCalls, SavesAreSentAndConfirmed)
{
    server->answerOnce("POST", QStringLiteral("api/v1/products"), FakeAnswer::json(201, {{"id", 11}}));
    // These values lie on the accepted side of the limits: a GST of exactly 100 passes, and a
    // product name may have 250 characters although a customer name stops at 200.
    const json product = {{"name", std::string(250, 'p')}, {"gst_percentage", 100}, {"stock", 5}};
    EXPECT_EQ(resultOf(OstrelMasterCalls::saveMaster(*config, M::products, session, product))["id"], 11);
    // The body must match byte for byte. That holds because ordered_json keeps the keys in the
    // order they were inserted, so name comes before gst_percentage and stock in both texts.
    EXPECT_EQ(server->requests().last().body, QByteArray(QByteArray::fromStdString(product.dump())));

    // The ID comes back as the text "11" and still confirms the save of record 11, so the
    // comparison must accept both forms.
    server->answerOnce("PATCH", QStringLiteral("api/v1/products/11"), FakeAnswer::json(200, {{"id", "11"}}));
    resultOf(OstrelMasterCalls::saveMaster(*config, M::products, session, json{{"sku", "A1"}}, 11));
    EXPECT_EQ(server->requests().last().method, "PATCH");

    // A 200 alone does not confirm a change. An answer for record 12 and an answer with no ID are
    // both treated as an unknown outcome for record 11.
    for (const json &answer : {json{{"id", 12}}, json::object()}) {
        server->answerOnce("PATCH", QStringLiteral("api/v1/products/11"), FakeAnswer::json(200, answer));
        const ApiFailure failure =
            failureOf(OstrelMasterCalls::saveMaster(*config, M::products, session, json{{"sku", "A1"}}, 11));
        EXPECT_EQ(
            failure.message,
            QStringLiteral("Save result could not be confirmed. Return to the list and search before saving again."));
        // The server answered with success, so the record may already have changed. The flag must
        // be true to keep a caller from treating this as a plain refusal.
        EXPECT_TRUE(failure.writing);
    }
}

// Maps server answers to the sentence the user sees, for a save and for a load. The same status
// can read differently by direction: 403 speaks of saving or of viewing, and 503 adds the advice
// to search first only for the save.
TEST_F(MasterCalls, AnswersMapToTheMasterWording)
{
    // Two validation entries become two lines. The first drops "body" from its location and gives
    // "name: too short". The second has a location that is not a list and no message, so it falls
    // back to "Field: Invalid value".
    const json validation = json::array({{{"loc", {"body", "name"}}, {"msg", "too short"}}, {{"loc", "x"}}});
    const struct {
        bool write;
        FakeAnswer answer;
        // A 409 adds the existing customer ID only when it is a JSON number: 42 extends the
        // sentence, the text "42" does not. A 422 whose detail is two spaces is passed on
        // unchanged.
        QString message;
        // Empty for the redirect, the broken connection and the 200 with an unusable body. The 308
        // is therefore not reported as a status, although the server did send it.
        std::optional<int> status;
        // True for the two saves whose outcome is open, the 503 and the connection cut after a
        // 201. The 4xx answers are definite refusals and leave it false, and so do failed loads.
        bool writing;
    } cases[] = {
        {true, FakeAnswer::detail(409, {{"message", "Mobile already used."}, {"existing_customer_id", 42}}),
         QStringLiteral("Mobile already used. Existing server customer ID: 42."), 409, false},
        {true, FakeAnswer::detail(409, {{"message", "Mobile already used."}, {"existing_customer_id", "42"}}),
         QStringLiteral("Mobile already used."), 409, false},
        {true, FakeAnswer::detail(422, "  "), QStringLiteral("  "), 422, false},
        {true, FakeAnswer::detail(400, validation), QStringLiteral("name: too short\nField: Invalid value"), 400,
         false},
        {true, FakeAnswer::raw(503, "down"),
         QStringLiteral("Server request failed with HTTP 503. Return to the list and search before saving again."), 503,
         true},
        {false, FakeAnswer::raw(503, "down"), QStringLiteral("Server request failed with HTTP 503."), 503, false},
        {true, FakeAnswer::detail(401, "x"),
         QStringLiteral("The server session expired or was rejected. Sign in again."), 401, false},
        {true, FakeAnswer::detail(403, "x"), QStringLiteral("This ERP user is not allowed to save server customers."),
         403, false},
        {false, FakeAnswer::detail(403, "x"), QStringLiteral("This ERP user is not allowed to view server customers."),
         403, false},
        {false, FakeAnswer::detail(404, "x"),
         QStringLiteral("The server record or operation is unavailable. Refresh the list."), 404, false},
        {true, FakeAnswer::detail(405, "x"),
         QStringLiteral("The server record or operation is unavailable. Refresh the list."), 405, false},
        {false,
         FakeAnswer::redirect(308, QStringLiteral("/x")),
         QStringLiteral("Server redirect blocked. Check the server address."),
         {},
         false},
        {true, FakeAnswer::closeMidBody(201), kUncertain, {}, true},
        {false,
         FakeAnswer::raw(200, "[]"),
         QStringLiteral("Server data could not be loaded. Check the tunnel and retry."),
         {},
         false},
    };
    for (const auto &c : cases) {
        const QByteArray method = c.write ? "POST" : "GET";
        // A create goes to the collection path and a load to the path of record 5. The fake answer
        // has to be set for the same method and path that the call below will use.
        const QString path = c.write ? QStringLiteral("api/v1/customers") : QStringLiteral("api/v1/customers/5");
        server->answerOnce(method, path, c.answer);
        const auto future = c.write
                                ? OstrelMasterCalls::saveMaster(*config, M::customers, session, json{{"name", "Ravi"}})
                                : OstrelMasterCalls::loadMaster(*config, 5, M::customers, session);
        const ApiFailure failure = failureOf(future);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.status, c.status) << c.message.toStdString();
        EXPECT_EQ(failure.writing, c.writing) << c.message.toStdString();
    }
}

// Covers the page limits, the hasMore flag, the query text and the checks on a single record. Its
// steps share one session, so their order matters at the end.
TEST_F(MasterCalls, ListPagesAndRecords)
{
    // The first row is the largest limit tested as valid, 500. The others each break one rule:
    // limit 501, limit 0, offset -1 and a search text of 251 characters.
    const struct {
        int limit;
        int offset;
        QString query;
        bool sent;
    } requests[] = {{500, 0, QString(), true},
                    {501, 0, QString(), false},
                    {0, 0, QString(), false},
                    {20, -1, QString(), false},
                    {20, 0, QString(251, QLatin1Char('q')), false}};
    for (const auto &c : requests) {
        // The answer is set for refused rows too, so a request that slipped through would be
        // answered normally and show up in the count after the loop.
        server->answerOnce("GET", QStringLiteral("api/v1/products"), FakeAnswer::json(200, masterItemsOf(1)));
        const ApiFailure failure =
            failureOf(OstrelMasterCalls::loadMasterPage(*config, M::products, session, c.limit, c.offset, c.query));
        // failureOf also accepts a call that succeeded and then reports failed as false, which
        // lets one loop handle both kinds of row.
        EXPECT_EQ(failure.failed, !c.sent);
        if (!c.sent) {
            EXPECT_EQ(failure.message, QStringLiteral("Invalid server search or page request."));
        }
    }
    EXPECT_EQ(server->requests().size(), 1);

    // A full page counts as a sign of more: 20 items for a limit of 20 set hasMore. The 19 items
    // in the next step fall short of the limit and clear it.
    server->answerOnce("GET", QStringLiteral("api/v1/customers"), FakeAnswer::json(200, masterItemsOf(20)));
    EXPECT_TRUE(
        resultOf(OstrelMasterCalls::loadMasterPage(*config, M::customers, session, 20, 40, QStringLiteral(" ravi ")))
            .hasMore);
    // The search text is trimmed before it is sent, and q comes first. The customer picker below
    // puts q last, so the two query strings cannot be compared with one shared text.
    EXPECT_EQ(server->requests().last().query, QStringLiteral("q=ravi&limit=20&offset=40"));
    server->answerOnce("GET", QStringLiteral("api/v1/customers"), FakeAnswer::json(200, masterItemsOf(19)));
    EXPECT_FALSE(resultOf(OstrelMasterCalls::loadMasterPage(*config, M::customers, session, 20)).hasMore);
    // One item with ID 0 spoils the whole page. The list is refused instead of being shown without
    // that item.
    server->answerOnce("GET", QStringLiteral("api/v1/customers"), FakeAnswer::json(200, {{"items", {{{"id", 0}}}}}));
    EXPECT_EQ(failureOf(OstrelMasterCalls::loadMasterPage(*config, M::customers, session)).message,
              QStringLiteral("The server returned an invalid list."));

    // Record 5 was asked for and record 6 came back, so the answer is refused even though it is
    // well formed.
    server->answerOnce("GET", QStringLiteral("api/v1/customers/5"), FakeAnswer::json(200, {{"id", 6}}));
    EXPECT_EQ(failureOf(OstrelMasterCalls::loadMaster(*config, 5, M::customers, session)).message,
              QStringLiteral("The server returned an invalid record."));
    EXPECT_EQ(failureOf(OstrelMasterCalls::loadMaster(*config, 0, M::customers, session)).message,
              QStringLiteral("Invalid server record ID."));
    // Cleared last because the calls above use the same session. From here on a load stops at the
    // sign-in check.
    session.accessToken.clear();
    EXPECT_EQ(failureOf(OstrelMasterCalls::loadMaster(*config, 5, M::customers, session)).message,
              QStringLiteral("Sign in to the company server first."));
}

// The picker reads its page more leniently than a save reads values: numbers may arrive as text
// and text as numbers. Its failures have their own sentences.
TEST_F(MasterCalls, CustomerPicker)
{
    // The mixed types are deliberate input: the ID "3" must become 3, the mobile 98 must become
    // "98", and the limit "100" must become 100.
    server->answerOnce("GET", QStringLiteral("api/v1/customers"),
                       FakeAnswer::json(200, {{"items", {{{"id", "3"}, {"name", "Ravi"}}, {{"id", 4}, {"mobile", 98}}}},
                                              {"count", 2},
                                              {"limit", "100"}}));
    const OstrelServerCustomerPage page =
        resultOf(OstrelMasterCalls::loadCustomers(*config, 200, QStringLiteral(" ravi "), session));
    // Stops the test here if the size is wrong, since the lines below index both items.
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items[0].id, 3);
    // The first item has no mobile. QString compares null and empty as equal, so this does not
    // tell the two apart.
    EXPECT_EQ(page.items[0].mobile, QString());
    EXPECT_EQ(page.items[1].mobile, QStringLiteral("98"));
    EXPECT_EQ(page.limit, 100);
    // The caller passes the offset 200 and no limit, so the 100 in the query comes from the call
    // itself.
    EXPECT_EQ(server->requests().last().query, QStringLiteral("limit=100&offset=200&q=ravi"));

    const struct {
        FakeAnswer answer;
        QString message;
    } cases[] = {
        {FakeAnswer::json(200, {{"items", json::object()}}),
         QStringLiteral("The company server returned unexpected customer data.")},
        {FakeAnswer::json(200, {{"items", {1}}}),
         QStringLiteral("The company server returned unexpected customer data.")},
        {FakeAnswer::redirect(302, QStringLiteral("/x")),
         QStringLiteral("The server redirected the data request. Check the server address.")},
        {FakeAnswer::detail(401, "x"), QStringLiteral("The server session expired or was rejected. Sign in again.")},
        {FakeAnswer::detail(403, "x"), QStringLiteral("This ERP user is not allowed to view server customers.")},
        {FakeAnswer::detail(500, "x"), QStringLiteral("Server customer request failed with HTTP 500.")},
        {FakeAnswer::noAnswer(),
         QStringLiteral("Loading server customers timed out. Check the connection to the company server.")},
        {FakeAnswer::closeMidBody(), QStringLiteral("The company server did not complete the customer request.")},
    };
    for (const auto &c : cases) {
        server->answerOnce("GET", QStringLiteral("api/v1/customers"), c.answer);
        const ApiFailure failure = failureOf(OstrelMasterCalls::loadCustomers(*config, 0, QString(), session));
        EXPECT_EQ(failure.message, c.message);
        // Unlike the master calls, the picker leaves the status empty even for 401, 403 and 500.
        // The number 500 appears just in the message text.
        EXPECT_FALSE(failure.status.has_value());
    }
    EXPECT_EQ(failureOf(OstrelMasterCalls::loadCustomers(*config, -1, QString(), session)).message,
              QStringLiteral("Invalid server customer page request."));
}

// Uses plain TEST because the field rules work on text alone and need neither server nor session.
TEST(OstrelServerFieldRules, ValidateTextsAsTheFormDoes)
{
    const auto &products = OstrelServerField::fieldsOf(M::products);
    const auto &customers = OstrelServerField::fieldsOf(M::customers);
    // The counts pin both field lists, so adding or removing a field has to be followed here.
    // ASSERT ends the test before the lookups when a list has changed.
    ASSERT_EQ(products.size(), 11);
    ASSERT_EQ(customers.size(), 13);
    // Returns a copy of the field. A key that is not in the list gives a default-constructed field
    // and does not stop the test.
    auto field = [](const QList<OstrelServerField> &fields, const char *key) {
        for (const auto &f : fields) {
            if (f.key == QLatin1String(key)) {
                return f;
            }
        }
        return OstrelServerField();
    };
    const struct {
        OstrelServerField field;
        // No value stands for a missing text, which is different from an empty one. A missing
        // credit limit gets the number message, a missing name gets the required message.
        std::optional<QString> text;
        // No value means the text is accepted. " 12.5 " passes with its spaces, while "inf" is
        // refused although Qt's number parsing can read it as infinity.
        std::optional<QString> message;
    } cases[] = {
        {field(products, "gst_percentage"), QStringLiteral("100"), {}},
        {field(products, "gst_percentage"), QStringLiteral(" 12.5 "), {}},
        {field(products, "gst_percentage"), QStringLiteral("abc"),
         QStringLiteral("Enter a nonnegative number up to 100.")},
        {field(products, "minimum_stock"), QStringLiteral("3"), {}},
        {field(products, "minimum_stock"), QStringLiteral("-3"), QStringLiteral("Enter a nonnegative whole number.")},
        {field(customers, "credit_limit"), std::nullopt, QStringLiteral("Enter a nonnegative number.")},
        {field(customers, "credit_limit"), QStringLiteral("inf"), QStringLiteral("Enter a nonnegative number.")},
        {field(customers, "name"), std::nullopt, QStringLiteral("Name is required.")},
        {field(customers, "notes"), QString(4001, QLatin1Char('n')),
         QStringLiteral("Notes must be at most 4000 characters.")},
        {field(products, "supplier"), QString(250, QLatin1Char('s')), {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.field.validate(c.text), c.message) << c.field.key.toStdString();
    }
    // The two type fields spell their default in different case, and QString comparison is
    // case-sensitive. Merging them into one constant would change one of the two.
    EXPECT_EQ(field(customers, "balance_type").defaultText, QStringLiteral("receivable"));
    EXPECT_EQ(field(customers, "opening_balance_type").defaultText, QStringLiteral("RECEIVABLE"));
    EXPECT_EQ(field(customers, "opening_balance").defaultText, QStringLiteral("0"));
}

} // namespace
} // namespace erp::test
