#pragma once

#include <QString>

#include <sys/types.h>

namespace erp::test {

// The single-instance lock held by another process, as a running ERP holds
// it: a forked child takes the lock and keeps it until it is killed or its
// hold time ends.
class ChildLockHolder {
public:
    // Returns once the child has tried the lock; holdMs < 0 holds until kill().
    explicit ChildLockHolder(const QString &lockKey, int holdMs = -1);
    // Kills a child that still runs.
    ~ChildLockHolder();

    ChildLockHolder(const ChildLockHolder &) = delete;
    ChildLockHolder &operator=(const ChildLockHolder &) = delete;

    // Whether the child got the lock.
    bool holds() const { return m_holds; }
    // Ends the child as a crash would (SIGKILL), without letting go of anything.
    void kill();

private:
    pid_t m_pid = -1;
    bool m_holds = false;
};

} // namespace erp::test
