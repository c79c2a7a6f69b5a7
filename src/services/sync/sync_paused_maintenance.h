#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace erp {

class OfflineSyncController;

// Runs a backup or restore of the live file while the automatic sync is
// paused: a cycle that is running ends first (no nested event loop waits for
// it), the work runs on the UI thread, and sync resumes afterwards whatever
// the work did. Without a sync controller the work runs at once.
class SyncPausedMaintenance {
public:
    // `work` runs only while `owner` still exists; it must catch its own
    // failures. The sync resumes even when the owner went away meanwhile.
    static void run(OfflineSyncController *controller, QObject *owner, std::function<void()> work);
    // The same for work that ends later, on a worker: the sync resumes when
    // `work` calls the function it is handed (once), or at once when the
    // owner is gone before the work starts.
    static void runUntilFinished(OfflineSyncController *controller, QObject *owner,
                                 std::function<void(std::function<void()> finished)> work);
};

} // namespace erp
