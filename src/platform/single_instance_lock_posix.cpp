// The lock as an flock() on a file: the kernel drops it when the last
// descriptor of the holder closes, which includes the holder's death.
#include "platform/single_instance_lock.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace erp {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString &key) : m_key(key), m_nativeKey(QFile::encodeName(key)) {}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_keepUntilExit)
        return;
    release();
    close();
}

bool SingleInstanceLock::open()
{
    if (m_handle >= 0)
        return true;
    if (m_nativeKey.isEmpty()) {
        m_error = QStringLiteral("No private folder for the lock file.");
        return false;
    }
    // O_NOFOLLOW: a link planted in the lock's place is refused, not followed.
    // O_CLOEXEC: programs the application starts (a browser, an update script)
    // must not inherit the descriptor and keep the lock after we end.
    int fd = -1;
    do {
        fd = ::open(m_nativeKey.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = systemError(errno);
        return false;
    }
    m_handle = fd;
    return true;
}

SingleInstanceLock::State SingleInstanceLock::tryAcquire()
{
    if (m_held)
        return State::Acquired;
    if (m_handle < 0)
        return State::Failed;
    int result = -1;
    do {
        result = ::flock(static_cast<int>(m_handle), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_held = true;
        return State::Acquired;
    }
    if (errno == EWOULDBLOCK)
        return State::Busy;
    m_error = systemError(errno);
    return State::Failed;
}

SingleInstanceLock::State SingleInstanceLock::acquire(int timeoutMs)
{
    // flock() has no time-out of its own; polling keeps the wait bounded.
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    for (;;) {
        const State state = tryAcquire();
        if (state != State::Busy || deadline.hasExpired())
            return state;
        QThread::msleep(static_cast<unsigned long>(qBound(qint64(1), deadline.remainingTime(), qint64(25))));
    }
}

void SingleInstanceLock::release()
{
    if (!m_held)
        return;
    ::flock(static_cast<int>(m_handle), LOCK_UN);
    m_held = false;
    m_keepUntilExit = false;
}

void SingleInstanceLock::holdUntilExit()
{
    m_keepUntilExit = m_held;
}

bool SingleInstanceLock::isOpen() const
{
    return m_handle >= 0;
}

void SingleInstanceLock::close()
{
    if (m_handle < 0)
        return;
    ::close(static_cast<int>(m_handle));
    m_handle = -1;
}

} // namespace erp

#endif // Q_OS_WIN
