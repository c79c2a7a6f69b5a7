#pragma once

#include <QString>

namespace erp {

// Who exchanges return notes and credit allocations in one sync cycle: the
// connected server address (text as stored in the outbox rows), the
// signed-in local user and the server user of the connected session.
struct ReturnSyncIdentity {
    QString address;
    qint64 localUserId = 0;
    qint64 serverUserId = 0;
};

} // namespace erp
