#include "services/sync/sync_paused_maintenance.h"

#include "database/database_helper.h"
#include "services/sync/offline_sync_controller.h"

#include <QPromise>

#include <functional>
#include <memory>

namespace erp {

namespace {

template <typename T>
QFuture<T> whilePaused(OfflineSyncController *sync, bool cancelNetwork, std::function<T()> operation)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    const QFuture<T> result = promise->future();
    const auto run = [sync, promise, operation](QFuture<void> idle) {
        try {
            idle.waitForFinished();
            promise->addResult(operation());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
        if (sync) {
            try {
                sync->resume();
            } catch (...) {
                // The operation is over; a cycle that cannot resume shows
                // that in its own status.
            }
        }
    };
    if (!sync) {
        QPromise<void> idle;
        idle.start();
        idle.finish();
        run(idle.future());
        return result;
    }
    QFuture<void> idle;
    try {
        idle = sync->pauseAndWait(cancelNetwork);
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        return result;
    }
    if (idle.isFinished()) {
        run(idle);
    } else {
        idle.then([run](QFuture<void> done) { run(done); });
    }
    return result;
}

} // namespace

QFuture<QString> SyncPausedMaintenance::backup(DatabaseHelper &helper, OfflineSyncController *sync)
{
    return whilePaused<QString>(sync, false, [&helper] { return helper.backupDatabase(); });
}

QFuture<nlohmann::ordered_json> SyncPausedMaintenance::restore(DatabaseHelper &helper, OfflineSyncController *sync,
                                                               const QString &backupFile)
{
    return whilePaused<nlohmann::ordered_json>(sync, true,
                                               [&helper, backupFile] { return helper.restoreDatabase(backupFile); });
}

} // namespace erp
