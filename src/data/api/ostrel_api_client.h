#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_request_options.h"
#include "data/api/ostrel_server_session.h"

#include <QFuture>

#include <memory>

#include <nlohmann/json.hpp>

namespace erp {

class OstrelHttpTransport;
struct OstrelHttpResponse;

// The request machinery of the company-server client (see the transport
// header for the asynchronous style). Copies share one state, so the calls
// of sign-in, devices, documents and masters hold a copy. An ordinary client
// opens an HTTP client per request; the client of one sync cycle keeps one
// for the whole cycle and can be cancelled once, when the program closes.
class OstrelApiClient {
public:
    explicit OstrelApiClient(bool syncTransport = false);

    bool isSyncTransport() const;
    bool isCancelled() const;

    // One authenticated JSON request; the answer object, or a failure mapped
    // to OstrelApiException. fullPath is relative to the endpoint.
    QFuture<nlohmann::ordered_json> documentRequest(const OstrelServerConfig &config,
                                                    const OstrelServerSession &session, const QByteArray &method,
                                                    const QString &fullPath, const QString &label,
                                                    const OstrelRequestOptions &options = {}) const;

    // A request of the version-9 API ("api/v1/" + path) with its checks before
    // sending and its save confirmation.
    QFuture<nlohmann::ordered_json> v9Request(const OstrelServerConfig &config, const QString &path,
                                              const OstrelServerSession &session,
                                              const QByteArray &method = QByteArrayLiteral("GET"),
                                              const OstrelRequestOptions &options = {}) const;

    // Force-closes and forgets the cycle's HTTP client; requests on it fail.
    void closeSyncCycle() const;
    // Marks the client cancelled for good, then closes the cycle.
    void cancelSyncNetwork() const;

    // The cycle's shared HTTP client (created on demand), or none for an
    // ordinary client.
    std::shared_ptr<OstrelHttpTransport> transportForSync() const;
    // Throws "Sync paused while ERP closes." once the client is cancelled.
    void checkSyncCancellation(bool writing = false) const;

    // A bearer GET on a caller's HTTP client (the customer picker).
    static QFuture<nlohmann::ordered_json> getAuthenticatedJson(const std::shared_ptr<OstrelHttpTransport> &transport,
                                                                const QUrl &address,
                                                                const OstrelServerSession &session);

    static QByteArray bearer(const OstrelServerSession &session);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace erp
