/*
 * Offers the company server's CRM records as asynchronous calls, each given the server
 * configuration and the session to use. Reads return a page or a JSON object, writes return the
 * server's answer once it has been confirmed, and deletion returns a flag. A lead must exist on
 * the server before follow-ups, visits or quotation links can be added, since those calls take its
 * id.
 */
#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_document_page.h"
#include "data/api/ostrel_server_session.h"

#include <QFuture>

#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

namespace erp {

// CRM leads on the company server with their follow-ups, site visits and
// quotation links.
class OstrelCrmCalls {
public:
    // Without an argument the calls use an ordinary client. Pass the client of a sync cycle to
    // have them share its HTTP client and its cancellation.
    explicit OstrelCrmCalls(OstrelApiClient client = OstrelApiClient()) : m_client(std::move(client)) {}

    // The search text may have up to 250 characters after trimming, and the offset must not be
    // negative.
    QFuture<OstrelServerDocumentPage> loadCrmLeadsPage(const OstrelServerConfig &config, int offset,
                                                       const QString &search, const QString &status,
                                                       const QString &priority, const QString &temperature,
                                                       const OstrelServerSession &session) const;
    // Ids start at 1 here and in the other calls that take one; zero or less is refused before
    // sending.
    QFuture<nlohmann::ordered_json> loadCrmLead(const OstrelServerConfig &config, qint64 id,
                                                const OstrelServerSession &session) const;
    // An unconfirmed result does not mean that nothing was saved, so reload the leads before
    // trying again.
    QFuture<nlohmann::ordered_json> createCrmLead(const OstrelServerConfig &config, const OstrelServerSession &session,
                                                  const nlohmann::ordered_json &body) const;
    // Pass only the fields to change; an empty object is refused.
    QFuture<nlohmann::ordered_json> updateCrmLead(const OstrelServerConfig &config, qint64 id,
                                                  const OstrelServerSession &session,
                                                  const nlohmann::ordered_json &changes) const;
    QFuture<nlohmann::ordered_json> addCrmFollowup(const OstrelServerConfig &config, qint64 leadId,
                                                   const OstrelServerSession &session,
                                                   const nlohmann::ordered_json &body) const;
    // Takes the follow-up's own id, not the id of its lead.
    QFuture<nlohmann::ordered_json> completeCrmFollowup(const OstrelServerConfig &config, qint64 followupId,
                                                        const OstrelServerSession &session,
                                                        const nlohmann::ordered_json &body) const;
    QFuture<nlohmann::ordered_json> addCrmSiteVisit(const OstrelServerConfig &config, qint64 leadId,
                                                    const OstrelServerSession &session,
                                                    const nlohmann::ordered_json &body) const;
    QFuture<nlohmann::ordered_json> updateCrmSiteVisit(const OstrelServerConfig &config, qint64 siteVisitId,
                                                       const OstrelServerSession &session,
                                                       const nlohmann::ordered_json &changes) const;
    // A finished future is not enough to assume deletion: false means the server answered without
    // confirming it.
    QFuture<bool> deleteCrmSiteVisit(const OstrelServerConfig &config, qint64 siteVisitId,
                                     const OstrelServerSession &session) const;
    // Both ids are server ids, and each must be at least 1.
    QFuture<nlohmann::ordered_json> linkCrmQuotation(const OstrelServerConfig &config, qint64 leadId,
                                                     qint64 quotationId, const OstrelServerSession &session) const;

private:
    // One write with its refusals before sending and its confirmation.
    QFuture<nlohmann::ordered_json> write(const OstrelServerConfig &config, const OstrelServerSession &session,
                                          const QByteArray &method, const QString &path, const QString &label,
                                          const nlohmann::ordered_json &body,
                                          std::function<bool(const nlohmann::ordered_json &)> confirmed,
                                          const QString &failure, std::optional<int> expectedStatus = {}) const;

    // Held by value, yet a copy shares its state with the client it came from, so cancelling that
    // client also affects calls made here.
    OstrelApiClient m_client;
};

} // namespace erp
