#pragma once

#include <QFuture>

#include <functional>

namespace erp {

// Work that would freeze the window's thread (the disk's sync after a commit
// made with Database::transactionSyncedLater), run on the shared pool.
class OffThreadWork {
public:
    // Runs `work` on a pool thread; the future fails with what it threw. It
    // finishes on the calling thread: finished on the worker, a continuation
    // would look for its context object there while this thread may be
    // deleting it.
    static QFuture<void> run(std::function<void()> work);
};

} // namespace erp
