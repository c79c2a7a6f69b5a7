/*
 * Forks a child that tries the lock and reports the result to its parent as one byte over a pipe;
 * the constructor blocks on that byte.
 */
#include "child_lock_holder.h"

#include "platform/single_instance_lock.h"

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace erp::test {

ChildLockHolder::ChildLockHolder(const QString &lockKey, int holdMs)
{
    // Built before fork(): the child then only makes system calls.
    SingleInstanceLock lock(lockKey);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(pipeFds[0]);
        const char state = lock.open() && lock.tryAcquire() == SingleInstanceLock::State::Acquired ? '1' : '0';
        [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &state, 1);
        if (holdMs >= 0) {
            ::usleep(static_cast<useconds_t>(holdMs) * 1000);
            ::_exit(0);
        }
        for (;;)
            ::pause();
    }
    ::close(pipeFds[1]);
    char state = '0';
    // If the child dies before writing, the read meets the end of the pipe and m_holds stays
    // false. This needs the parent's own write end closed first.
    if (m_pid > 0 && ::read(pipeFds[0], &state, 1) == 1)
        m_holds = state == '1';
    ::close(pipeFds[0]);
}

ChildLockHolder::~ChildLockHolder()
{
    kill();
}

void ChildLockHolder::kill()
{
    // Also covers a failed fork: kill(-1) would signal every process it may reach.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

} // namespace erp::test
