/*
 * Lists, loads and creates sales invoices and quotations, and creates purchases, all through
 * documentRequest of the one client held as a member. The list and load calls check their
 * arguments first, then send a GET and check the answer before handing it on. The three create
 * calls share one helper, which posts the body and checks the saved record inside the answer.
 * Checks differ between documents only in the key that holds the record and in the wording.
 */
#include "data/api/ostrel_sales_document_calls.h"

#include "data/api/ostrel_document_checks.h"
#include "data/api/ostrel_future.h"

namespace erp {

using json = nlohmann::ordered_json;
using Checks = OstrelDocumentChecks;

namespace {

// Sets only the body value. writtenBody has to stay empty, as it would take the place of values,
// and with no expectedStatus a POST counts 201 as success.
OstrelRequestOptions withBody(const json &body)
{
    OstrelRequestOptions options;
    options.values = body;
    return options;
}

// Posts a new document and returns the full answer once nestedSave has accepted it. The
// continuation keeps key as a bare pointer, so it must outlive the request; the callers pass
// string literals, which do. label goes with the request, while noun is used for checking the
// answer.
QFuture<json> create(const OstrelApiClient &client, const OstrelServerConfig &config,
                     const OstrelServerSession &session, const QString &path, const QString &label, const json &body,
                     const char *key, const QString &noun)
{
    return client.documentRequest(config, session, QByteArrayLiteral("POST"), path, label, withBody(body))
        .then([key, noun](json answer) {
            Checks::nestedSave(answer, key, noun);
            return answer;
        });
}

} // namespace

// Loads 100 invoices starting at offset, so an offset of 200 asks for the third page.
QFuture<OstrelServerDocumentPage> OstrelSalesDocumentCalls::loadSalesPage(const OstrelServerConfig &config, int offset,
                                                                          const QString &search,
                                                                          const OstrelServerSession &session) const
{
    return OstrelFuture::guard<OstrelServerDocumentPage>([&]() {
        const QString q = search.trimmed();
        // The length is measured after trimming, and an empty search is allowed.
        Checks::require(offset >= 0 && q.size() <= 250, QStringLiteral("Invalid server sales page request."));
        OstrelRequestOptions options;
        options.query = {{QStringLiteral("q"), q},
                         {QStringLiteral("limit"), QStringLiteral("100")},
                         {QStringLiteral("offset"), QString::number(offset)}};
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("GET"), QStringLiteral("api/v1/sales"),
                             QStringLiteral("sales"), options)
            .then([](json answer) {
                // This 100 is the limit sent in the query above; the two must change together.
                return Checks::page(answer, 100, QStringLiteral("The server returned an invalid sales list."));
            });
    });
}

// Refuses ids below 1 before anything is sent, then checks the answer's "bill" against the
// requested id.
QFuture<json> OstrelSalesDocumentCalls::loadSale(const OstrelServerConfig &config, qint64 id,
                                                 const OstrelServerSession &session) const
{
    return OstrelFuture::guard<json>([&]() {
        Checks::require(id >= 1, QStringLiteral("Invalid server invoice ID."));
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("GET"), QStringLiteral("api/v1/sales/%1").arg(id),
                             QStringLiteral("invoice"))
            .then([id](json answer) {
                Checks::record(answer, "bill", id, QStringLiteral("The server returned an invalid invoice."));
                return answer;
            });
    });
}

// The body is passed on without a check here; the saved invoice is expected under "bill" in the
// answer.
QFuture<json> OstrelSalesDocumentCalls::createSale(const OstrelServerConfig &config, const OstrelServerSession &session,
                                                   const json &body) const
{
    return create(m_client, config, session, QStringLiteral("api/v1/sales"), QStringLiteral("sales invoice"), body,
                  "bill", QStringLiteral("Sales invoice"));
}

// Takes no offset and always asks from 0, so at most the first 100 matches are requested and older
// ones are reached by a narrower search. The text travels as "search" here, not as "q" like in the
// sales list.
QFuture<OstrelServerDocumentPage> OstrelSalesDocumentCalls::loadQuotationsPage(const OstrelServerConfig &config,
                                                                               const QString &search,
                                                                               const OstrelServerSession &session) const
{
    return OstrelFuture::guard<OstrelServerDocumentPage>([&]() {
        const QString q = search.trimmed();
        Checks::require(q.size() <= 250, QStringLiteral("Invalid server quotation page request."));
        OstrelRequestOptions options;
        options.query = {{QStringLiteral("search"), q},
                         {QStringLiteral("status"), QString()},
                         {QStringLiteral("limit"), QStringLiteral("100")},
                         {QStringLiteral("offset"), QStringLiteral("0")}};
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("GET"), QStringLiteral("api/v1/quotations"),
                             QStringLiteral("quotations"), options)
            .then([](json answer) {
                return Checks::page(answer, 100, QStringLiteral("The server returned an invalid quotation list."));
            });
    });
}

// Works like loadSale, but the record sits under "quotation".
QFuture<json> OstrelSalesDocumentCalls::loadQuotation(const OstrelServerConfig &config, qint64 id,
                                                      const OstrelServerSession &session) const
{
    return OstrelFuture::guard<json>([&]() {
        Checks::require(id >= 1, QStringLiteral("Invalid server quotation ID."));
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("GET"), QStringLiteral("api/v1/quotations/%1").arg(id),
                             QStringLiteral("quotation"))
            .then([id](json answer) {
                Checks::record(answer, "quotation", id, QStringLiteral("The server returned an invalid quotation."));
                return answer;
            });
    });
}

// Path and answer key differ from createSale; the sending and checking are the same.
QFuture<json> OstrelSalesDocumentCalls::createQuotation(const OstrelServerConfig &config,
                                                        const OstrelServerSession &session, const json &body) const
{
    return create(m_client, config, session, QStringLiteral("api/v1/quotations"), QStringLiteral("quotation"), body,
                  "quotation", QStringLiteral("Quotation"));
}

// The answer key is "purchase_bill", not "purchase" as the path and label might suggest.
QFuture<json> OstrelSalesDocumentCalls::createPurchase(const OstrelServerConfig &config,
                                                       const OstrelServerSession &session, const json &body) const
{
    return create(m_client, config, session, QStringLiteral("api/v1/purchases"), QStringLiteral("purchase"), body,
                  "purchase_bill", QStringLiteral("Purchase"));
}

} // namespace erp
