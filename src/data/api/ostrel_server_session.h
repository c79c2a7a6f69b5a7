#pragma once

#include "data/api/ostrel_backend_capabilities.h"
#include "data/api/ostrel_server_user.h"

#include <QDateTime>
#include <QString>

namespace erp {

// A signed-in company-server session, held in memory only. The session
// context of the program keeps one; the client takes it as a plain value.
struct OstrelServerSession {
    // The bearer token; "" when not signed in.
    QString accessToken;
    OstrelServerUser user;
    OstrelBackendCapabilities capabilities;
    QDateTime signedInAt;
};

} // namespace erp
