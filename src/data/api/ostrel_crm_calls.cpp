/*
 * Sends the CRM requests for leads, follow-ups, site visits and quotation links through the shared
 * request client. Arguments are checked before a request is made, and the answer is checked before
 * the caller gets it. Creating, changing and linking go through one common write step, to which
 * each method gives its own test of the answer and its own failure sentence. Loading and deleting
 * call the client directly, since they judge their answers differently. The object keeps no CRM
 * data between calls.
 */
#include "data/api/ostrel_crm_calls.h"

#include "data/api/ostrel_document_checks.h"
#include "data/api/ostrel_future.h"
#include "models/server/ostrel_json.h"

namespace erp {

using json = nlohmann::ordered_json;
using Checks = OstrelDocumentChecks;

namespace {

QString invalidLead()
{
    return QStringLiteral("Invalid server CRM lead ID.");
}

QString invalidSiteVisit()
{
    return QStringLiteral("Invalid server CRM site visit ID.");
}

// The tail is added after the number is filled in and must bring its own slash: leadPath(7,
// "/followups") gives "api/v1/crm/leads/7/followups", and without a tail the path ends at the 7.
QString leadPath(qint64 id, const char *tail = "")
{
    return QStringLiteral("api/v1/crm/leads/%1").arg(id) + QString::fromLatin1(tail);
}

} // namespace

// A successful request is not yet a confirmed save: the answer must also satisfy the caller's
// test, whose result goes to Checks::confirm with the failure sentence. The continuation takes the
// answer by value, so it is skipped when the request itself failed and that failure reaches the
// caller unchanged.
QFuture<json> OstrelCrmCalls::write(const OstrelServerConfig &config, const OstrelServerSession &session,
                                    const QByteArray &method, const QString &path, const QString &label,
                                    const json &body, std::function<bool(const json &)> confirmed,
                                    const QString &failure, std::optional<int> expectedStatus) const
{
    OstrelRequestOptions options;
    options.values = body;
    options.expectedStatus = expectedStatus;
    // Both captures are owned by the continuation, because the answer can arrive after this method
    // has returned and its parameters are gone. For the same reason a test passed in must capture
    // its ids by value.
    return m_client.documentRequest(config, session, method, path, label, options)
        .then([confirmed = std::move(confirmed), failure](json answer) {
            Checks::confirm(confirmed(answer), failure);
            return answer;
        });
}

QFuture<OstrelServerDocumentPage> OstrelCrmCalls::loadCrmLeadsPage(const OstrelServerConfig &config, int offset,
                                                                   const QString &search, const QString &status,
                                                                   const QString &priority, const QString &temperature,
                                                                   const OstrelServerSession &session) const
{
    return OstrelFuture::guard<OstrelServerDocumentPage>([&]() {
        // Trimming comes before the length check, so 250 characters with spaces around them still
        // pass, while 251 are refused.
        const QString q = search.trimmed();
        Checks::require(offset >= 0 && q.size() <= 250, QStringLiteral("Invalid server CRM lead page request."));
        OstrelRequestOptions options;
        // The page size is fixed at 100, and the same number goes to Checks::page below, so the
        // two must change together. Offsets count leads, not pages: 200 asks for the third page.
        options.query = {{QStringLiteral("search"), q},
                         {QStringLiteral("status"), status.trimmed()},
                         {QStringLiteral("priority"), priority.trimmed()},
                         {QStringLiteral("temperature"), temperature.trimmed()},
                         {QStringLiteral("limit"), QStringLiteral("100")},
                         {QStringLiteral("offset"), QString::number(offset)}};
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("GET"), QStringLiteral("api/v1/crm/leads"),
                             QStringLiteral("CRM leads"), options)
            .then([](json answer) {
                return Checks::page(answer, 100, QStringLiteral("The server returned an invalid CRM lead list."));
            });
    });
}

QFuture<json> OstrelCrmCalls::loadCrmLead(const OstrelServerConfig &config, qint64 id,
                                          const OstrelServerSession &session) const
{
    return OstrelFuture::guard<json>([&]() {
        Checks::require(id >= 1, invalidLead());
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("GET"), leadPath(id), QStringLiteral("CRM lead"))
            .then([id](json answer) {
                // The id is compared with the "lead" part of the answer, but the caller receives
                // the whole answer, including whatever stands beside that part.
                Checks::record(answer, "lead", id, QStringLiteral("The server returned an invalid CRM lead."));
                return answer;
            });
    });
}

QFuture<json> OstrelCrmCalls::createCrmLead(const OstrelServerConfig &config, const OstrelServerSession &session,
                                            const json &body) const
{
    // The server assigns the id, so any positive one confirms the save; there is no earlier id to
    // compare with. The body is sent without a check of its own here.
    return write(
        config, session, QByteArrayLiteral("POST"), QStringLiteral("api/v1/crm/leads"), QStringLiteral("CRM lead"),
        body, [](const json &answer) { return Checks::idOf(answer) > 0; },
        QStringLiteral("CRM lead save result could not be confirmed. Refresh before saving again."));
}

QFuture<json> OstrelCrmCalls::updateCrmLead(const OstrelServerConfig &config, qint64 id,
                                            const OstrelServerSession &session, const json &changes) const
{
    return OstrelFuture::guard<json>([&]() {
        Checks::require(id >= 1, invalidLead());
        // Both a JSON null and an object without keys count as empty, so neither causes a request.
        Checks::require(!changes.empty(), QStringLiteral("No CRM lead changes supplied."));
        return write(
            config, session, QByteArrayLiteral("PATCH"), leadPath(id), QStringLiteral("CRM lead"), changes,
            [id](const json &answer) { return Checks::idOf(answer) == id; },
            QStringLiteral("CRM lead update could not be confirmed. Refresh before saving again."));
    });
}

QFuture<json> OstrelCrmCalls::addCrmFollowup(const OstrelServerConfig &config, qint64 leadId,
                                             const OstrelServerSession &session, const json &body) const
{
    return OstrelFuture::guard<json>([&]() {
        Checks::require(leadId >= 1, invalidLead());
        return write(
            config, session, QByteArrayLiteral("POST"), leadPath(leadId, "/followups"), QStringLiteral("CRM follow-up"),
            body,
            [leadId](const json &answer) {
                // Two ids are needed: a positive one shows that the follow-up was created, and
                // lead_id shows that it belongs to the right lead. For lead 7, an answer with id
                // 31 and lead_id 8 is not confirmed.
                return Checks::idOf(answer) > 0 && Checks::idOf(answer, "lead_id") == leadId;
            },
            QStringLiteral("CRM follow-up save result could not be confirmed."));
    });
}

QFuture<json> OstrelCrmCalls::completeCrmFollowup(const OstrelServerConfig &config, qint64 followupId,
                                                  const OstrelServerSession &session, const json &body) const
{
    return OstrelFuture::guard<json>([&]() {
        Checks::require(followupId >= 1, QStringLiteral("Invalid server CRM follow-up ID."));
        return write(
            config, session, QByteArrayLiteral("PATCH"),
            QStringLiteral("api/v1/crm/followups/%1/complete").arg(followupId),
            QStringLiteral("CRM follow-up completion"), body,
            [followupId](const json &answer) { return Checks::idOf(answer) == followupId; },
            QStringLiteral("CRM follow-up completion could not be confirmed."));
    });
}

QFuture<json> OstrelCrmCalls::addCrmSiteVisit(const OstrelServerConfig &config, qint64 leadId,
                                              const OstrelServerSession &session, const json &body) const
{
    return OstrelFuture::guard<json>([&]() {
        Checks::require(leadId >= 1, invalidLead());
        return write(
            config, session, QByteArrayLiteral("POST"), leadPath(leadId, "/site-visits"),
            QStringLiteral("CRM site visit"), body,
            [leadId](const json &answer) {
                // As with a follow-up, the new visit's own id is not known beforehand and need
                // only be positive, while its lead must match exactly.
                return Checks::idOf(answer) > 0 && Checks::idOf(answer, "lead_id") == leadId;
            },
            QStringLiteral("CRM site visit save result could not be confirmed."));
    });
}

QFuture<json> OstrelCrmCalls::updateCrmSiteVisit(const OstrelServerConfig &config, qint64 siteVisitId,
                                                 const OstrelServerSession &session, const json &changes) const
{
    return OstrelFuture::guard<json>([&]() {
        Checks::require(siteVisitId >= 1, invalidSiteVisit());
        // Unlike the lead, the visit is addressed by its own id alone, so the lead it belongs to
        // is neither passed nor compared.
        Checks::require(!changes.empty(), QStringLiteral("No CRM site visit changes supplied."));
        return write(
            config, session, QByteArrayLiteral("PATCH"), QStringLiteral("api/v1/crm/site-visits/%1").arg(siteVisitId),
            QStringLiteral("CRM site visit"), changes,
            [siteVisitId](const json &answer) { return Checks::idOf(answer) == siteVisitId; },
            QStringLiteral("CRM site visit update could not be confirmed."));
    });
}

QFuture<bool> OstrelCrmCalls::deleteCrmSiteVisit(const OstrelServerConfig &config, qint64 siteVisitId,
                                                 const OstrelServerSession &session) const
{
    return OstrelFuture::guard<bool>([&]() {
        Checks::require(siteVisitId >= 1, invalidSiteVisit());
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("DELETE"),
                             QStringLiteral("api/v1/crm/site-visits/%1").arg(siteVisitId),
                             QStringLiteral("CRM site visit"))
            .then([](json answer) { return OstrelJson::at(answer, "deleted") == json(true); });
    });
}

QFuture<json> OstrelCrmCalls::linkCrmQuotation(const OstrelServerConfig &config, qint64 leadId, qint64 quotationId,
                                               const OstrelServerSession &session) const
{
    return OstrelFuture::guard<json>([&]() {
        Checks::require(leadId >= 1 && quotationId >= 1, QStringLiteral("Invalid CRM lead or quotation ID."));
        return write(
            config, session, QByteArrayLiteral("POST"), leadPath(leadId, "/quotation-link"),
            QStringLiteral("CRM quotation link"), json{{"quotation_id", quotationId}},
            [leadId, quotationId](const json &answer) {
                // The answer is recognised by the pair of ids it joins, and both must match.
                // Linking quotation 12 to lead 7 posts {"quotation_id": 12} under lead 7 and
                // expects 7 and 12 back.
                return Checks::idOf(answer, "lead_id") == leadId && Checks::idOf(answer, "quotation_id") == quotationId;
            },
            QStringLiteral("CRM quotation link could not be confirmed."), 200);
    });
}

} // namespace erp
