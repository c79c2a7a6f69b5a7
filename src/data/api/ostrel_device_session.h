#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"

#include <QFuture>
#include <QString>

#include <nlohmann/json.hpp>

namespace erp {

// Device sessions: exchanging a remembered device credential
// ({"device_id", "secret"}) for a fresh session, and enrolling a device after
// sign-in. Runs on the given client, so inside a sync cycle it shares the
// cycle's HTTP client and honours its cancellation.
class OstrelDeviceSession {
public:
    explicit OstrelDeviceSession(OstrelApiClient client = OstrelApiClient()) : m_client(std::move(client)) {}

    // POST "api/v1/device-session/" + kind ("refresh", "revoke").
    QFuture<nlohmann::ordered_json> deviceExchange(const OstrelServerConfig &config, const QString &kind,
                                                   const nlohmann::ordered_json &credential) const;
    QFuture<OstrelServerSession> restoreDevice(const OstrelServerConfig &config,
                                               const nlohmann::ordered_json &credential) const;
    QFuture<void> enrollDevice(const OstrelServerConfig &config, const nlohmann::ordered_json &credential,
                               const OstrelServerSession &session) const;

private:
    OstrelApiClient m_client;
};

} // namespace erp
