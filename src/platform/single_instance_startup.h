#pragma once

#include "platform/single_instance_lock.h"

#include <QString>

namespace erp {

// The first decision of every start: run, hand over to the instance that is
// already running, or give up with a message.
class SingleInstanceStartup {
public:
    enum class Decision {
        Run,           // the lock is ours: start the ERP
        RaisedRunning, // the running instance showed its window: exit 0
        Busy,          // the running instance is starting or closing: exit 1
        LockFailed,    // the lock could not be created: exit 1
    };

    struct Outcome {
        Decision decision = Decision::Run;
        int exitCode = 0;
        // Shown to the user in a message box; empty when there is nothing to say.
        QString message;
    };

    static constexpr int kLockWaitMs = 3000;
    static constexpr int kAskTimeoutMs = 1000;

    SingleInstanceStartup(SingleInstanceLock &lock, QString serverName, int lockWaitMs = kLockWaitMs,
                          int askTimeoutMs = kAskTimeoutMs);

    // Takes the lock or settles what the second start does; on Run the lock
    // is held.
    Outcome run();

    static QString busyMessage();
    static QString lockFailedMessage();

private:
    SingleInstanceLock &m_lock;
    QString m_serverName;
    int m_lockWaitMs;
    int m_askTimeoutMs;
};

} // namespace erp
