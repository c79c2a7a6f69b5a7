#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"

#include <QFuture>
#include <QString>

#include <nlohmann/json.hpp>

namespace erp {

// Calls of a signed-in company administrator or user about their account:
// the e-mail verification of a company user and the staff access action.
class OstrelAccountCalls {
public:
    explicit OstrelAccountCalls(OstrelApiClient client = OstrelApiClient()) : m_client(std::move(client)) {}

    // The challenge id of the e-mail code sent.
    QFuture<QString> startEmailVerification(const QString &companyId, const OstrelServerConfig &config,
                                            const QString &email, const QString &password,
                                            const OstrelServerSession &session) const;
    QFuture<void> confirmEmailVerification(const QString &challengeId, const QString &code, const QString &companyId,
                                           const OstrelServerConfig &config, const OstrelServerSession &session) const;
    // body: {"request_id", "company_id", "user_id", "action", "reason",
    // "reauth_password"}; the confirmed answer.
    QFuture<nlohmann::ordered_json> changeStaffAccess(const OstrelServerConfig &config,
                                                      const OstrelServerSession &session,
                                                      const nlohmann::ordered_json &body) const;

private:
    OstrelApiClient m_client;
};

} // namespace erp
