#pragma once

#include <QFuture>
#include <QString>

#include <nlohmann/json.hpp>

namespace erp {

class DatabaseHelper;
class OfflineSyncController;

// A manual backup or restore with the sync cycle held: the cycle is paused
// and the copy starts only once a running cycle has ended (no nested event
// loop; the future completes on the thread that ended the cycle, the UI
// thread). A restore also cancels the network in flight, as a shutdown does.
// The cycle resumes afterwards, also when the operation failed. Without a
// controller the operation runs at once.
class SyncPausedMaintenance {
public:
    // The backup file's path.
    static QFuture<QString> backup(DatabaseHelper &helper, OfflineSyncController *sync);
    // What DatabaseHelper::restoreDatabase answers.
    static QFuture<nlohmann::ordered_json> restore(DatabaseHelper &helper, OfflineSyncController *sync,
                                                   const QString &backupFile);
};

} // namespace erp
