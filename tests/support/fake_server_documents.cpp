/*
 * Answers the POSTs that create sales, quotations and purchases, keeping each accepted body so a
 * test can inspect what was sent. serve adds one handler per route, and each passes its body to
 * create, which numbers and stores it.
 */
#include "support/fake_server_documents.h"

#include "support/fake_company_server.h"

namespace erp::test {

using json = nlohmann::ordered_json;

namespace {

std::string numbered(const char *prefix, int number)
{
    return prefix + QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')).toStdString();
}

} // namespace

void FakeServerDocuments::serve(FakeCompanyServer &server)
{
    const struct {
        Kind kind;
        const char *path;
    } routes[] = {
        {Kind::sales, "api/v1/sales"}, {Kind::quotations, "api/v1/quotations"}, {Kind::purchases, "api/v1/purchases"}};
    for (const auto &route : routes) {
        // Copied for the handler to capture, as the routes array is gone once serve returns.
        const Kind kind = route.kind;
        server.answerWith("POST", QString::fromLatin1(route.path), [this, kind](const FakeRequest &request) {
            json body;
            try {
                body = request.json();
            } catch (...) {
                return FakeAnswer::detail(400, "Invalid JSON body");
            }
            // Valid JSON that is not an object is refused too. Refused bodies are not stored and
            // use up no number.
            if (!body.is_object())
                return FakeAnswer::detail(400, "Invalid JSON body");
            return FakeAnswer::json(201, create(kind, body));
        });
    }
}

json FakeServerDocuments::create(Kind kind, const json &body)
{
    // Numbers run per kind but ids run across all kinds: a first sale gets id 1 and number 1, and
    // a quotation after it gets id 2 and "QUO-00001". GST and other bills share the sales counter.
    const int number = m_next[int(kind)]++;
    m_created[int(kind)].append(body);
    const qint64 id = m_nextId++;
    switch (kind) {
    case Kind::sales: {
        const bool gst = body.value("bill_type", std::string()) == "GST";
        return {{"bill", {{"id", id}, {"bill_number", numbered(gst ? "GST-" : "BILL-", number)}}}};
    }
    case Kind::quotations:
        return {{"quotation", {{"id", id}, {"quotation_number", numbered("QUO-", number)}}}};
    case Kind::purchases:
        return {{"purchase_bill", {{"id", id}, {"purchase_number", numbered("PUR-", number)}}}};
    }
    return json::object();
}

} // namespace erp::test
