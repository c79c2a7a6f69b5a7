/*
 * Declares the asynchronous calls for job cards, each handing its result back through a QFuture.
 * The one piece of state is a client, so a caller passes the server configuration and the current
 * session with every call. Single records and request bodies travel as ordered_json, which keeps
 * keys in insertion order, while the list comes back as a document page.
 */
#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_document_page.h"
#include "data/api/ostrel_server_session.h"

#include <QFuture>

#include <nlohmann/json.hpp>

#include <optional>

namespace erp {

// Service job cards on the company server: list, detail, create and change,
// their parts and labour, and their device login details.
class OstrelJobCardCalls {
public:
    // Taking the client by value and moving it in lets a caller supply its own, and explicit stops
    // a client from turning silently into this class.
    explicit OstrelJobCardCalls(OstrelApiClient client = OstrelApiClient()) : m_client(std::move(client)) {}

    // There is no offset or limit to pass, so a caller narrows the list through search, status and
    // category.
    QFuture<OstrelServerDocumentPage> loadJobCardsPage(const OstrelServerConfig &config,
                                                       const OstrelServerSession &session, const QString &search,
                                                       const QString &status, const QString &category) const;
    QFuture<nlohmann::ordered_json> loadJobCard(const OstrelServerConfig &config, qint64 id,
                                                const OstrelServerSession &session) const;
    QFuture<nlohmann::ordered_json> createJobCard(const OstrelServerConfig &config, const OstrelServerSession &session,
                                                  const nlohmann::ordered_json &body) const;
    QFuture<nlohmann::ordered_json> updateJobCard(const OstrelServerConfig &config, qint64 id,
                                                  const OstrelServerSession &session,
                                                  const nlohmann::ordered_json &changes) const;
    QFuture<nlohmann::ordered_json> addJobCardPart(const OstrelServerConfig &config, qint64 jobCardId,
                                                   const OstrelServerSession &session,
                                                   const nlohmann::ordered_json &body) const;
    QFuture<nlohmann::ordered_json> addJobCardLabour(const OstrelServerConfig &config, qint64 jobCardId,
                                                     const OstrelServerSession &session,
                                                     const nlohmann::ordered_json &body) const;
    // None when the job card has no saved login details.
    QFuture<std::optional<nlohmann::ordered_json>> loadJobCardCredentials(const OstrelServerConfig &config,
                                                                          qint64 jobCardId,
                                                                          const OstrelServerSession &session) const;
    // Returns plain JSON, not an optional as loading does, since a save has no "nothing stored"
    // result to express.
    QFuture<nlohmann::ordered_json> saveJobCardCredentials(const OstrelServerConfig &config, qint64 jobCardId,
                                                           const OstrelServerSession &session,
                                                           const nlohmann::ordered_json &values) const;
    QFuture<bool> deleteJobCardCredentials(const OstrelServerConfig &config, qint64 jobCardId,
                                           const OstrelServerSession &session) const;

private:
    // All the calls are const, so they can use only the client's const operations.
    OstrelApiClient m_client;
};

} // namespace erp
