#pragma once

#include <QByteArray>
#include <QString>

namespace erp {

// An exclusive lock on a file inside the data folder, taken by the process
// that opens the database in it. Unlike the single-instance lock (which lives
// in the runtime folder) it is the same for every process that reaches the
// same data, whatever its runtime folder, so two of them never write the
// file at once. The operating system lets go of it when the holder ends.
class DataFolderLock {
public:
    enum class State {
        Acquired, // this object holds the lock
        Busy,     // another process holds it
        Failed,   // the lock file could not be opened or locked
    };

    static inline const char *const kFileName = ".brivane_erp_database.lock";

    explicit DataFolderLock(const QString &folder);
    // Lets go of the lock.
    ~DataFolderLock();

    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    // Opens the lock file (created private when missing) and takes the lock
    // without waiting.
    State tryAcquire();
    void release();

    bool isHeld() const { return m_held; }
    const QString &folder() const { return m_folder; }
    QString errorString() const { return m_error; }

private:
    QString m_folder;
    // A file descriptor, or a HANDLE on Windows; -1 while not open.
    qintptr m_handle = -1;
    bool m_held = false;
    QString m_error;
};

} // namespace erp
