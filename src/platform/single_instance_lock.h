#pragma once

#include <QByteArray>
#include <QString>

namespace erp {

// A per-user lock that lets one ERP run at a time. The operating system lets
// go of it when the holding process ends, however it ends, so an instance
// that crashed never blocks the next start.
//
// The key names the lock: on Windows a named mutex ("Local\..." keeps it to
// the logon session), elsewhere the path of a lock file in a folder that only
// this user can reach (see SingleInstanceNames).
class SingleInstanceLock {
public:
    enum class State {
        Acquired, // this object holds the lock
        Busy,     // another holder has it
        Failed,   // the lock could not be asked for at all
    };

    explicit SingleInstanceLock(const QString &key);
    // Lets go of a held lock unless holdUntilExit() was called.
    ~SingleInstanceLock();

    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // Creates or opens the lock object; false when that is impossible (see
    // errorString()). Calling it again once open does nothing.
    bool open();
    // Takes the lock if it is free, without waiting.
    State tryAcquire();
    // Takes the lock, waiting at most timeoutMs for its holder to let go.
    State acquire(int timeoutMs);
    void release();

    // Keeps the lock until the process ends, past this object's life: what
    // runs after main() (the application's own clean-up) must not overlap the
    // next instance.
    void holdUntilExit();

    bool isOpen() const;
    bool isHeld() const { return m_held; }
    QString key() const { return m_key; }
    QString errorString() const { return m_error; }

private:
    void close();

    QString m_key;
    // The key as the operating system takes it, prepared up front so that
    // open() and tryAcquire() allocate nothing.
    QByteArray m_nativeKey;
    // A file descriptor, or a HANDLE on Windows; -1 while not open.
    qintptr m_handle = -1;
    bool m_held = false;
    bool m_keepUntilExit = false;
    QString m_error;
};

} // namespace erp
