#include "platform/single_instance_startup.h"

#include "platform/instance_activation_client.h"

namespace erp {

SingleInstanceStartup::SingleInstanceStartup(SingleInstanceLock &lock, QString serverName, int lockWaitMs,
                                             int askTimeoutMs)
    : m_lock(lock), m_serverName(std::move(serverName)), m_lockWaitMs(lockWaitMs), m_askTimeoutMs(askTimeoutMs)
{}

SingleInstanceStartup::Outcome SingleInstanceStartup::run()
{
    const Outcome busy{Decision::Busy, 1, busyMessage()};
    if (!m_lock.open())
        return Outcome{Decision::LockFailed, 1, lockFailedMessage()};

    switch (m_lock.tryAcquire()) {
    case SingleInstanceLock::State::Acquired:
        return Outcome{};
    case SingleInstanceLock::State::Failed:
        return busy;
    case SingleInstanceLock::State::Busy:
        break;
    }

    if (InstanceActivationClient::askToRaise(m_serverName, m_askTimeoutMs) == InstanceActivationClient::Answer::Visible)
        return Outcome{Decision::RaisedRunning, 0, QString()};

    // The running instance has no window on screen: it is still starting, or
    // it is writing its exit backup and about to end. Give it a moment.
    if (m_lock.acquire(m_lockWaitMs) == SingleInstanceLock::State::Acquired)
        return Outcome{};
    return busy;
}

QString SingleInstanceStartup::busyMessage()
{
    return QStringLiteral("ERP is still starting or finishing its backup. Try again shortly.");
}

QString SingleInstanceStartup::lockFailedMessage()
{
    return QStringLiteral("Unable to open ERP safely. Try again.");
}

} // namespace erp
