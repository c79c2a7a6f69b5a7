// The lock as a named mutex. An instance that ends without releasing it
// leaves it abandoned, which the next wait reports as acquired.
#include "platform/single_instance_lock.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <windows.h>

namespace erp {

namespace {

HANDLE mutexOf(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

QString systemError()
{
    return QStringLiteral("Windows error %1").arg(static_cast<qulonglong>(GetLastError()));
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString &key) : m_key(key) {}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_keepUntilExit)
        return;
    release();
    close();
}

bool SingleInstanceLock::open()
{
    if (m_handle != -1)
        return true;
    // No initial owner: only the waits below decide who holds it.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(m_key.utf16()));
    if (!mutex) {
        m_error = systemError();
        return false;
    }
    m_handle = reinterpret_cast<qintptr>(mutex);
    return true;
}

SingleInstanceLock::State SingleInstanceLock::tryAcquire()
{
    return acquire(0);
}

SingleInstanceLock::State SingleInstanceLock::acquire(int timeoutMs)
{
    if (m_held)
        return State::Acquired;
    if (m_handle == -1)
        return State::Failed;
    switch (WaitForSingleObject(mutexOf(m_handle), static_cast<DWORD>(qMax(0, timeoutMs)))) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:
        m_held = true;
        return State::Acquired;
    case WAIT_TIMEOUT:
        return State::Busy;
    default:
        m_error = systemError();
        return State::Failed;
    }
}

void SingleInstanceLock::release()
{
    if (!m_held)
        return;
    ReleaseMutex(mutexOf(m_handle));
    m_held = false;
    m_keepUntilExit = false;
}

void SingleInstanceLock::holdUntilExit()
{
    m_keepUntilExit = m_held;
}

bool SingleInstanceLock::isOpen() const
{
    return m_handle != -1;
}

void SingleInstanceLock::close()
{
    if (m_handle == -1)
        return;
    CloseHandle(mutexOf(m_handle));
    m_handle = -1;
}

} // namespace erp

#endif // Q_OS_WIN
