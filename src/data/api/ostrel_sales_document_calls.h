/*
 * Declares asynchronous calls that list and load sales and quotations, and create sales,
 * quotations and purchases, on the company server. Each call is const and takes the server config
 * and the session as arguments, so one object can serve several sessions; its single member is the
 * API client. Results, whether one document or a page of them, come back through a QFuture.
 */
#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_document_page.h"
#include "data/api/ostrel_server_session.h"

#include <QFuture>

#include <nlohmann/json.hpp>

namespace erp {

// Sales invoices, quotations and purchases read and written directly on the
// company server. Bodies are the caller's, sent unchanged.
class OstrelSalesDocumentCalls {
public:
    explicit OstrelSalesDocumentCalls(OstrelApiClient client = OstrelApiClient()) : m_client(std::move(client)) {}

    // The offset says where the page starts; a further page is worth asking for while hasMore is
    // set on the last answer.
    QFuture<OstrelServerDocumentPage> loadSalesPage(const OstrelServerConfig &config, int offset, const QString &search,
                                                    const OstrelServerSession &session) const;
    QFuture<nlohmann::ordered_json> loadSale(const OstrelServerConfig &config, qint64 id,
                                             const OstrelServerSession &session) const;
    QFuture<nlohmann::ordered_json> createSale(const OstrelServerConfig &config, const OstrelServerSession &session,
                                               const nlohmann::ordered_json &body) const;
    // Unlike loadSalesPage this takes no offset, so a caller can narrow the list only through the
    // search text.
    QFuture<OstrelServerDocumentPage> loadQuotationsPage(const OstrelServerConfig &config, const QString &search,
                                                         const OstrelServerSession &session) const;
    QFuture<nlohmann::ordered_json> loadQuotation(const OstrelServerConfig &config, qint64 id,
                                                  const OstrelServerSession &session) const;
    QFuture<nlohmann::ordered_json> createQuotation(const OstrelServerConfig &config,
                                                    const OstrelServerSession &session,
                                                    const nlohmann::ordered_json &body) const;
    QFuture<nlohmann::ordered_json> createPurchase(const OstrelServerConfig &config, const OstrelServerSession &session,
                                                   const nlohmann::ordered_json &body) const;

private:
    OstrelApiClient m_client;
};

} // namespace erp
