#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_server_session.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace erp {

class OstrelHttpTransport;

// The two sign-ins of the company server (ERP user name, or company id with a
// verified e-mail) and the capability contract they load. Each runs on an
// HTTP client of its own, closed on every way out.
class OstrelSignIn {
public:
    static QFuture<OstrelServerSession> signInAndLoadCapabilities(const OstrelServerConfig &config,
                                                                  const QString &username, const QString &password);
    static QFuture<OstrelServerSession> signInCompany(const QString &companyId, const OstrelServerConfig &config,
                                                      const QString &email, const QString &password);

    // The shared exchange: login, then the capability contract.
    static QFuture<OstrelServerSession> signInAndLoad(const std::shared_ptr<OstrelHttpTransport> &transport,
                                                      const OstrelServerConfig &config, const QString &loginName,
                                                      const QString &password,
                                                      const std::optional<QString> &companyId = std::nullopt);
    // The contract of a server without a capability endpoint, from "health".
    static QFuture<OstrelBackendCapabilities>
    loadDirectServerCapabilities(const std::shared_ptr<OstrelHttpTransport> &transport,
                                 const OstrelServerConfig &config);
};

} // namespace erp
