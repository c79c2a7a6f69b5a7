#pragma once

#include <QString>

#include <optional>

namespace erp {

class SqlReader;

// Proven mappings between server records and local rows, read from the
// outbox queue.
class DownloadMapping {
public:
    // The local id of the one queue row of (entity, server id), whatever its
    // status; none for no server id. Any other number of rows fails
    // "Waiting for proven <entity> server #<id> mapping".
    static std::optional<qint64> local(const SqlReader &db, const QString &entity, std::optional<qint64> serverId);

    // A condition on `alias`.id, true when the row is not synchronised: its
    // queue row is missing, has no server id, is not synced or is in flight.
    // Binds one value, the entity.
    static QString unsynchronisedCondition(const QString &alias);
};

} // namespace erp
