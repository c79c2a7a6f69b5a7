/*
 * Carries out the server calls for Job Cards, their parts and labour lines, and their credentials.
 * A call checks its arguments, sends through the client's documentRequest, and in most cases
 * examines the answer in a continuation before passing it on. Argument refusals are thrown inside
 * guard, so they reach the caller as a failed future, not as an exception. Reads fail with a plain
 * error, while unconfirmed saves of cards, parts and labour fail as writes, with a text telling
 * the user to check or refresh before saving again.
 */
#include "data/api/ostrel_job_card_calls.h"

#include "data/api/ostrel_document_checks.h"
#include "data/api/ostrel_future.h"
#include "models/server/ostrel_json.h"

namespace erp {

using json = nlohmann::ordered_json;
using Checks = OstrelDocumentChecks;

namespace {

QString invalidId()
{
    return QStringLiteral("Invalid server Job Card ID.");
}

// Id 12 with the tail "/parts" gives "api/v1/job-cards/12/parts"; without a tail the path names
// the card itself. The tail must bring its own slash.
QString jobCardPath(qint64 id, const char *tail = "")
{
    return QStringLiteral("api/v1/job-cards/%1").arg(id) + QString::fromLatin1(tail);
}

OstrelRequestOptions withBody(const json &body)
{
    OstrelRequestOptions options;
    options.values = body;
    return options;
}

// Shared by parts and labour, which differ only in tail, label and failure text. The new line's id
// is read from the top level of the answer, and since it cannot be known beforehand, being above 0
// is all that is asked of it.
QFuture<json> addLine(const OstrelApiClient &client, const OstrelServerConfig &config, qint64 jobCardId,
                      const OstrelServerSession &session, const json &body, const char *tail, const QString &label,
                      const QString &failure)
{
    return OstrelFuture::guard<json>([&]() {
        // Server ids start at 1, so 0 or a negative value is refused without a request.
        Checks::require(jobCardId >= 1, invalidId());
        return client
            .documentRequest(config, session, QByteArrayLiteral("POST"), jobCardPath(jobCardId, tail), label,
                             withBody(body))
            .then([failure](json answer) {
                // The line may have been stored even when this fails, so it is reported as an
                // unconfirmed write and not as a plain refusal.
                Checks::confirm(Checks::idOf(answer) > 0, failure);
                return answer;
            });
    });
}

} // namespace

QFuture<OstrelServerDocumentPage> OstrelJobCardCalls::loadJobCardsPage(const OstrelServerConfig &config,
                                                                       const OstrelServerSession &session,
                                                                       const QString &search, const QString &status,
                                                                       const QString &category) const
{
    return OstrelFuture::guard<OstrelServerDocumentPage>([&]() {
        const QString q = search.trimmed();
        // Counted after trimming, in QString's UTF-16 units: 250 pass, 251 are refused, and
        // surrounding spaces do not matter.
        Checks::require(q.size() <= 250, QStringLiteral("Invalid server Job Card page request."));
        OstrelRequestOptions options;
        // Filters are sent even when empty. The offset is fixed at 0, so this reads the first 200
        // cards only, and hasMore tells the caller that the list may go on.
        options.query = {{QStringLiteral("search"), q},
                         {QStringLiteral("status"), status.trimmed()},
                         {QStringLiteral("category"), category.trimmed()},
                         {QStringLiteral("limit"), QStringLiteral("200")},
                         {QStringLiteral("offset"), QStringLiteral("0")}};
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("GET"), QStringLiteral("api/v1/job-cards"),
                             QStringLiteral("job cards"), options)
            .then([](json answer) {
                // The 200 must stay equal to the "limit" sent above. If only the query were
                // lowered to 100, a full page would hold 100 items and hasMore would stay false.
                return Checks::page(answer, 200, QStringLiteral("The server returned an invalid Job Card list."));
            });
    });
}

QFuture<json> OstrelJobCardCalls::loadJobCard(const OstrelServerConfig &config, qint64 id,
                                              const OstrelServerSession &session) const
{
    return OstrelFuture::guard<json>([&]() {
        Checks::require(id >= 1, invalidId());
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("GET"), jobCardPath(id), QStringLiteral("job card"))
            .then([id](json answer) {
                // Asking for card 12 and receiving card 15 is a failure. On success the whole
                // answer is returned, not just the object under "job_card".
                Checks::record(answer, "job_card", id, QStringLiteral("The server returned an invalid Job Card."));
                return answer;
            });
    });
}

// Nothing about the body is checked before sending, so there is no guard here. The id must be
// above 0 under "job_card", unlike the line calls, which read it at the top level.
QFuture<json> OstrelJobCardCalls::createJobCard(const OstrelServerConfig &config, const OstrelServerSession &session,
                                                const json &body) const
{
    return m_client
        .documentRequest(config, session, QByteArrayLiteral("POST"), QStringLiteral("api/v1/job-cards"),
                         QStringLiteral("job card"), withBody(body))
        .then([](json answer) {
            Checks::nestedSave(answer, "job_card", QStringLiteral("Job Card"));
            return answer;
        });
}

QFuture<json> OstrelJobCardCalls::updateJobCard(const OstrelServerConfig &config, qint64 id,
                                                const OstrelServerSession &session, const json &changes) const
{
    return OstrelFuture::guard<json>([&]() {
        Checks::require(id >= 1, invalidId());
        // An empty object, or a JSON null, would send a PATCH that changes nothing.
        Checks::require(!changes.empty(), QStringLiteral("No Job Card changes supplied."));
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("PATCH"), jobCardPath(id), QStringLiteral("job card"),
                             withBody(changes))
            .then([id](json answer) {
                // The updated card's id is expected at the top level of the answer, not under
                // "job_card" as when loading, and it must equal the id that was patched.
                Checks::confirm(Checks::idOf(answer) == id,
                                QStringLiteral("Job Card update could not be confirmed. Refresh before saving again."));
                return answer;
            });
    });
}

QFuture<json> OstrelJobCardCalls::addJobCardPart(const OstrelServerConfig &config, qint64 jobCardId,
                                                 const OstrelServerSession &session, const json &body) const
{
    return addLine(
        m_client, config, jobCardId, session, body, "/parts", QStringLiteral("job card part"),
        QStringLiteral("Part save result could not be confirmed. Do not resubmit until the Job Card is checked."));
}

QFuture<json> OstrelJobCardCalls::addJobCardLabour(const OstrelServerConfig &config, qint64 jobCardId,
                                                   const OstrelServerSession &session, const json &body) const
{
    return addLine(
        m_client, config, jobCardId, session, body, "/labour", QStringLiteral("job card labour"),
        QStringLiteral("Labour save result could not be confirmed. Do not resubmit until the Job Card is checked."));
}

// There are three outcomes: the credentials object, nullopt when the server says there are none,
// and a failed future when the answer cannot be relied on.
QFuture<std::optional<json>> OstrelJobCardCalls::loadJobCardCredentials(const OstrelServerConfig &config,
                                                                        qint64 jobCardId,
                                                                        const OstrelServerSession &session) const
{
    return OstrelFuture::guard<std::optional<json>>([&]() {
        Checks::require(jobCardId >= 1, invalidId());
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("GET"), jobCardPath(jobCardId, "/credentials"),
                             QStringLiteral("job card credentials"))
            .then([jobCardId](json answer) -> std::optional<json> {
                const json &credentials = OstrelJson::at(answer, "credentials");
                // Only an explicit null means that no credentials exist. The contains test keeps
                // an answer lacking the key from passing as that case; it fails below instead.
                if (answer.is_object() && answer.contains("credentials") && credentials.is_null()) {
                    return std::nullopt;
                }
                // The owning card is named by "job_card_id", so credentials belonging to another
                // card are refused instead of shown under this one.
                if (!credentials.is_object() || Checks::idOf(credentials, "job_card_id") != jobCardId) {
                    // With false, require throws every time, so the return below is reached only
                    // with a matching object.
                    Checks::require(false, QStringLiteral("The server returned invalid Job Card credentials."));
                }
                return credentials;
            });
    });
}

QFuture<json> OstrelJobCardCalls::saveJobCardCredentials(const OstrelServerConfig &config, qint64 jobCardId,
                                                         const OstrelServerSession &session, const json &values) const
{
    return OstrelFuture::guard<json>([&]() {
        Checks::require(jobCardId >= 1, invalidId());
        const json &category = OstrelJson::at(values, "service_category");
        // A category of spaces only counts as missing. The check runs before sending, so nothing
        // has been saved when it fails.
        Checks::require(!category.is_null() && !OstrelJson::textForm(category).trimmed().isEmpty(),
                        QStringLiteral("Service category is required for Job Card credentials."));
        // The answer is passed on without a confirmation check, so a caller that needs proof of
        // the save must examine it.
        return m_client.documentRequest(config, session, QByteArrayLiteral("PUT"),
                                        jobCardPath(jobCardId, "/credentials"), QStringLiteral("job card credentials"),
                                        withBody(values));
    });
}

QFuture<bool> OstrelJobCardCalls::deleteJobCardCredentials(const OstrelServerConfig &config, qint64 jobCardId,
                                                           const OstrelServerSession &session) const
{
    return OstrelFuture::guard<bool>([&]() {
        Checks::require(jobCardId >= 1, invalidId());
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("DELETE"), jobCardPath(jobCardId, "/credentials"),
                             QStringLiteral("job card credentials"))
            .then([](json answer) { return OstrelJson::at(answer, "deleted") == json(true); });
    });
}

} // namespace erp
