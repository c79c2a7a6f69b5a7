/*
 * Both methods follow one path: pause the sync, wait through a future instead of blocking, run the
 * work on the application object's thread, then resume. They differ in who resumes: run does so
 * when the work returns, runUntilFinished hands that duty to the work.
 */
#include "services/sync/sync_paused_maintenance.h"

#include "services/sync/offline_sync_controller.h"

#include <QCoreApplication>
#include <QFuture>

namespace erp {

void SyncPausedMaintenance::run(OfflineSyncController *controller, QObject *owner, std::function<void()> work)
{
    // Becomes null when the owner is destroyed, which lets the continuation notice a page that
    // closed during the wait. The controller is held as a plain pointer and must still exist when
    // the continuation runs.
    const QPointer<QObject> guarded = owner;
    if (!controller) {
        if (guarded)
            work();
        return;
    }
    // The application, not the owner, carries the continuation: a page that
    // closes meanwhile must not leave the sync paused for good.
    controller->pauseAndWait(false).then(QCoreApplication::instance(),
                                         [controller, guarded, work = std::move(work)](QFuture<void>) {
                                             if (guarded)
                                                 work();
                                             // Outside the owner check, so each pause is matched
                                             // by a resume. An exception from the work would skip
                                             // this line.
                                             controller->resume();
                                         });
}

void SyncPausedMaintenance::runUntilFinished(OfflineSyncController *controller, QObject *owner,
                                             std::function<void(std::function<void()> finished)> work)
{
    const QPointer<QObject> guarded = owner;
    if (!controller) {
        // Nothing was paused, so the function handed over does nothing; the work can call it
        // without knowing which case it is in.
        if (guarded)
            work([] {});
        return;
    }
    controller->pauseAndWait(false).then(QCoreApplication::instance(),
                                         [controller, guarded, work = std::move(work)](QFuture<void>) {
                                             // No work will start that could resume the sync
                                             // later, so it has to happen here.
                                             if (!guarded) {
                                                 controller->resume();
                                                 return;
                                             }
                                             // The owner is checked only before the start. From
                                             // here on the sync stays paused until the work calls
                                             // this function, on its failure paths too.
                                             work([controller] { controller->resume(); });
                                         });
}

} // namespace erp
