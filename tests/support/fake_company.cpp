/*
 * Builds an in-memory company by filling a set of stores with rows and handing them to an HTTP
 * server that answers from them, then adding scripted routes for sign-in and for new sales. A
 * sign-in returns a token made from the person's id, and later requests are matched to a person by
 * building the same tokens again, so no session table is kept. The stores and the server belong to
 * one object: the server works on pointers to the stores, and the sales handler reads and extends
 * them. Rows are seeded before the stores are handed over.
 */
#include "support/fake_company.h"

#include "data/api/v9_catalogue.h"

#include <QCryptographicHash>

namespace erp::test {

namespace {

using json = nlohmann::ordered_json;

// One row of the sign-in table. The id is what links a token or an enrolled device back to its
// person, so ids must be unique and never 0, which the refresh route gets for a device it does not
// know.
struct Person {
    const char *username;
    const char *password;
    qint64 id;
    const char *fullName;
    const char *role;
};

// Test passwords of a throwaway server, shown in the README.
const Person kPeople[] = {
    {"owner", "owner-pass", 1, "Murugan S", "ADMIN"},
    {"kavya", "kavya-pass", 2, "Kavya R", "STAFF"},
};

// Compares exactly, so case and spaces count. The result points into the static table: it stays
// valid for the whole run and must not be deleted. Null means nobody has that name.
const Person *personNamed(const std::string &username)
{
    for (const Person &person : kPeople) {
        if (username == person.username)
            return &person;
    }
    return nullptr;
}

// The user object that both password login and device refresh return, so the client reads the same
// fields whichever way it signs in.
json userOf(const Person &person)
{
    // The role text is the only thing that decides the permissions: "ADMIN" gets the long list,
    // and every other role gets the short one.
    const bool owner = std::string(person.role) == "ADMIN";
    return {{"id", person.id},
            {"username", person.username},
            {"full_name", person.fullName},
            {"role", person.role},
            {"branch_scope", "All Branches"},
            {"permissions", owner ? json::array({"sales", "job_cards", "customers", "products", "quotations",
                                                 "purchases", "loans", "crm", "staff"})
                                  : json::array({"sales", "job_cards", "customers"})}};
}

// The device token names the person it was issued to.
QByteArray tokenOf(const Person &person, const char *kind)
{
    // For example, kind "device-token" and id 2 give "device-token-2". bearerOf rebuilds this
    // exact text, so a change of format here applies to issuing and checking alike.
    return QByteArray(kind) + '-' + QByteArray::number(person.id);
}

// Finds who is calling by building each token a person could hold and comparing the whole header
// value. Nothing is parsed, so a missing header, another scheme or an unknown id simply matches
// nothing and gives null. A new kind of token must be added to the inner list, or requests
// carrying it get 401.
const Person *bearerOf(const FakeRequest &request)
{
    const QByteArray authorization = request.header(QByteArrayLiteral("authorization"));
    for (const Person &person : kPeople) {
        for (const char *kind : {"password-token", "device-token"}) {
            if (authorization == "Bearer " + tokenOf(person, kind))
                return &person;
        }
    }
    return nullptr;
}

json bodyOf(const FakeRequest &request)
{
    // The last argument turns parse exceptions off: a malformed body becomes a discarded value
    // whose is_object() is false. Handlers must make that check before they call value(), which
    // throws on anything but an object.
    return json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
}

} // namespace

// The server listens as soon as it is constructed, and its constructor throws if it cannot.
// Requests are read by the event loop, though, so the stores and routes set up in the body are in
// place before the first one is answered. The server gets pointers to members and a handler
// captures this, so the object must stay at one address while it serves.
FakeCompany::FakeCompany(quint16 port)
    : m_server(std::make_unique<FakeCompanyServer>(FakeCompanyServer::Security::Plain, port))
{
    seed();
    m_server->serveMasters(&m_masters);
    m_server->serveJobCards(&m_jobCards);
    m_server->serveSales(&m_sales);
    m_server->serveV9Modules(&m_modules);
    answerSignIn();
    answerWrites();
}

// Gives a line of the form "name / password (role)" for each person. The three values go into one
// arg() call, so a percent sign in one of them is not taken for a place marker.
QString FakeCompany::signInText()
{
    QString text;
    for (const Person &person : kPeople) {
        text += QStringLiteral("%1 / %2 (%3)\n")
                    .arg(QString::fromLatin1(person.username), QString::fromLatin1(person.password),
                         QString::fromLatin1(person.role));
    }
    return text;
}

// The sample rows refer to each other by plain text: invoices and job cards repeat customer names,
// and invoice lines repeat product names and prices. Change a name or price in every place it
// occurs.
void FakeCompany::seed()
{
    using Kind = FakeServerMasters::Kind;
    m_masters.add(Kind::customers, json{{"name", "Ravi Stores"}, {"mobile", "9876543210"}, {"city", "Madurai"}});
    m_masters.add(Kind::customers, json{{"name", "Anbu Traders"}, {"mobile", "9443012345"}, {"city", "Trichy"}});
    m_masters.add(Kind::customers, json{{"name", "Selvi Textiles"}, {"mobile", "9003398765"}, {"city", "Salem"}});
    m_masters.add(Kind::products, json{{"name", "CCTV Camera 2MP"},
                                       {"sale_price", 1850},
                                       {"purchase_price", 1400},
                                       {"gst_percentage", 18},
                                       {"hsn_code", "85258900"}});
    m_masters.add(Kind::products, json{{"name", "DVR 4 Channel"},
                                       {"sale_price", 3200},
                                       {"purchase_price", 2600},
                                       {"gst_percentage", 18},
                                       {"hsn_code", "85219090"}});
    m_masters.add(Kind::products, json{{"name", "Coaxial Cable 90m"},
                                       {"sale_price", 950},
                                       {"purchase_price", 700},
                                       {"gst_percentage", 18},
                                       {"hsn_code", "85442010"}});
    m_masters.add(Kind::products, json{{"name", "SMPS Power Supply"},
                                       {"sale_price", 450},
                                       {"purchase_price", 300},
                                       {"gst_percentage", 18},
                                       {"hsn_code", "85044090"}});

    // The total is the sum of the lines, 3200 + 1850 = 5050, and the single payment covers all of
    // it. Keep the three in step when editing one.
    m_sales.add(
        json{{"bill_number", "GST-2026-0041"},
             {"customer_name", "Ravi Stores"},
             {"bill_date", "12-12-2026"},
             {"bill_type", "GST"},
             {"grand_total", 5050}},
        json::array({json{{"product_name", "DVR 4 Channel"}, {"quantity", 1}, {"rate", 3200}},
                     json{{"product_name", "CCTV Camera 2MP"}, {"quantity", 1}, {"rate", 1850}}}),
        json::array({json{
            {"receipt_number", "REC-41"}, {"payment_date", "12-12-2026"}, {"payment_mode", "UPI"}, {"amount", 5050}}}));
    // This invoice is added without a payments list, so the samples hold both a paid bill and one
    // with no receipt. Its number ends in 0042 and m_nextBill starts at 43, so another seeded bill
    // needs that start value raised as well.
    m_sales.add(json{{"bill_number", "GST-2026-0042"},
                     {"customer_name", "Anbu Traders"},
                     {"bill_date", "15-12-2026"},
                     {"bill_type", "GST"},
                     {"grand_total", 950}},
                json::array({json{{"product_name", "Coaxial Cable 90m"}, {"quantity", 1}, {"rate", 950}}}));

    // The mobile numbers repeat those of the customers seeded above. This card has an advance,
    // 2000 of 8500, and the next one has none, so both cases can be tried.
    m_jobCards.add(json{{"job_card_number", "JC-0001"},
                        {"customer_name", "Selvi Textiles"},
                        {"mobile_number", "9003398765"},
                        {"service_category", "CCTV"},
                        {"product_or_project", "4 camera kit"},
                        {"estimate_amount", 8500},
                        {"advance_amount", 2000},
                        {"advance_payment_mode", "Cash"},
                        {"technician", "Mani"},
                        {"job_status", "Waiting"}});
    m_jobCards.add(json{{"job_card_number", "JC-0002"},
                        {"customer_name", "Ravi Stores"},
                        {"mobile_number", "9876543210"},
                        {"service_category", "Computer"},
                        {"product_or_project", "Billing PC"},
                        {"estimate_amount", 1200},
                        {"technician", "Kavya"},
                        {"job_status", "In Progress"}});

    // Takes the paths from the catalogue, so a module added there is served without a change here.
    for (const V9Module &module : V9Catalogue::v9Modules())
        m_modules.serve(module.path);
}

// Sets up the routes a client uses before and during sign-in. Those given a fixed answer ignore
// the caller; those given a function read the body or the bearer token.
void FakeCompany::answerSignIn()
{
    FakeCompanyServer &server = *m_server;
    server.answer(
        "GET", QStringLiteral("health"),
        FakeAnswer::json(
            200, {{"status", "ok"}, {"service", "brivane-ostrel-erp"}, {"api_version", 9}, {"database_ready", true}}));
    // The empty "excluded" list is written as json::array() so that it is sent as [] and not as
    // another kind of empty value.
    server.answer("GET", QStringLiteral("api/v1/backend-capabilities"),
                  FakeAnswer::json(200, {{"package_version", 9},
                                         {"base_api_version", 9},
                                         {"schema_tables", 70},
                                         {"create", {"customers", "products"}},
                                         {"update", {"customers", "products"}},
                                         {"job_card_scope", "all"},
                                         {"excluded", json::array()}}));
    server.answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"),
                  FakeAnswer::json(200, {{"entities", {"customer", "product"}}}));
    // No managed company access: each person's own sign-in decides.
    server.answer("GET", QStringLiteral("api/v1/device-session/lease"), FakeAnswer::detail(404, "Not Found"));
    // An unknown name, a wrong password and a body that is not a JSON object all end in the same
    // 401. The password is compared only once a person was found, which also means the body is
    // known to be an object by then.
    server.answerWith("POST", QStringLiteral("api/v1/login"), [](const FakeRequest &request) {
        const json body = bodyOf(request);
        const Person *person = body.is_object() ? personNamed(body.value("username", std::string())) : nullptr;
        if (!person || body.value("password", std::string()) != person->password)
            return FakeAnswer::detail(401, "Invalid username or password");
        return FakeAnswer::json(
            200, {{"access_token", tokenOf(*person, "password-token").toStdString()}, {"user", userOf(*person)}});
    });
    // Remember me: the enrolled device trades its secret for a device token
    // of the person who enrolled it.
    auto devices = std::make_shared<QHash<QByteArray, qint64>>();
    // Both device handlers hold the same shared map, so it lives as long as either route does.
    // Enrolments are kept in memory only and are gone when the program ends.
    server.answerWith("POST", QStringLiteral("api/v1/device-session/enroll"), [devices](const FakeRequest &request) {
        const Person *person = bearerOf(request);
        const json body = bodyOf(request);
        if (!person || !body.is_object())
            return FakeAnswer::detail(401, "Not signed in");
        // The device id and the secret are joined and hashed into one key: id "d1" with secret
        // "s1" is stored under the SHA-256 of "d1/s1". Refresh must build the text the same way to
        // find it. Enrolling the same pair again replaces the person stored for it.
        const QByteArray device = QByteArray::fromStdString(body.value("device_id", std::string())) + '/' +
                                  QByteArray::fromStdString(body.value("secret", std::string()));
        devices->insert(QCryptographicHash::hash(device, QCryptographicHash::Sha256), person->id);
        return FakeAnswer::json(200, {{"remembered", true}, {"user_id", person->id}});
    });
    server.answerWith("POST", QStringLiteral("api/v1/device-session/refresh"), [devices](const FakeRequest &request) {
        const json body = bodyOf(request);
        // Accepts the credential either nested under "credential" or as the body itself: when the
        // field is absent, value() falls back to the whole body.
        const json credential = body.is_object() ? body.value("credential", body) : json();
        if (!credential.is_object())
            return FakeAnswer::detail(401, "Unknown device");
        const QByteArray device = QByteArray::fromStdString(credential.value("device_id", std::string())) + '/' +
                                  QByteArray::fromStdString(credential.value("secret", std::string()));
        // An unknown key gives 0, which is no person's id, so the loop below finds nobody and the
        // request ends in 401.
        const qint64 id = devices->value(QCryptographicHash::hash(device, QCryptographicHash::Sha256));
        for (const Person &person : kPeople) {
            if (person.id == id)
                return FakeAnswer::json(
                    200, {{"access_token", tokenOf(person, "device-token").toStdString()}, {"user", userOf(person)}});
        }
        return FakeAnswer::detail(401, "Unknown device");
    });
    server.answer("POST", QStringLiteral("api/v1/device-session/revoke"), FakeAnswer::json(200, {{"revoked", true}}));
    // Accepts a token from either kind of sign-in. The company fields are the same for everyone;
    // only user_id depends on the caller.
    server.answerWith("GET", QStringLiteral("api/v1/company-identity"), [](const FakeRequest &request) {
        const Person *person = bearerOf(request);
        if (!person)
            return FakeAnswer::detail(401, "Not signed in");
        return FakeAnswer::json(200,
                                {{"company_id", kCompanyId}, {"company_name", kCompanyName}, {"user_id", person->id}});
    });
}

// Adds the one write route that the stores given to the server are not relied on for: creating an
// invoice.
void FakeCompany::answerWrites()
{
    // A new sales invoice is kept, so the server's sales list shows it.
    m_server->answerWith("POST", QStringLiteral("api/v1/sales"), [this](const FakeRequest &request) {
        // Parsing never throws here, so the sign-in check can come first: a caller without a token
        // gets 401 even when the body is malformed, and 422 is left for signed-in callers.
        const json body = bodyOf(request);
        if (!bearerOf(request))
            return FakeAnswer::detail(401, "Not signed in");
        if (!body.is_object())
            return FakeAnswer::detail(422, "The invoice is not a JSON object");
        // The stored bill is the body without its lines and payments, which the sales store takes
        // as separate arguments.
        json bill = body;
        bill.erase("items");
        bill.erase("payments");
        // The list shows the customer's name; the program sends only the id.
        for (const json &customer : m_masters.rows(FakeServerMasters::Kind::customers)) {
            // The ids are compared as JSON values, so the number 2 does not match the text "2". If
            // no customer matches, customer_name stays as the body sent it, or absent.
            if (customer.value("id", json()) == body.value("customer_id", json()))
                bill["customer_name"] = customer.value("name", std::string());
        }
        // Both series draw on one counter: after the seeded bills a GST invoice becomes
        // GST-2026-0043, and a non-GST one after it INV-2026-0044. The padding fills up to four
        // digits and does not cut longer numbers.
        const std::string series = body.value("bill_type", std::string()) == "GST" ? "GST-2026-" : "INV-2026-";
        bill["bill_number"] = series + QString::number(m_nextBill++).rightJustified(4, QLatin1Char('0')).toStdString();
        const json items = body.value("items", json::array());
        // The store assigns the id, so it can be put into the returned bill only after the add.
        const qint64 id = m_sales.add(bill, items, body.value("payments", json::array()));
        bill["id"] = id;
        return FakeAnswer::json(201, {{"bill", bill}});
    });
}

} // namespace erp::test
