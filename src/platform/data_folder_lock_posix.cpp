// The lock as an flock() on a file in the data folder: the kernel drops it
// when the holder's last descriptor closes, however the holder ends.
#include "platform/data_folder_lock.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace erp {

DataFolderLock::DataFolderLock(const QString &folder) : m_folder(folder) {}

DataFolderLock::~DataFolderLock()
{
    release();
}

DataFolderLock::State DataFolderLock::tryAcquire()
{
    if (m_held)
        return State::Acquired;
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(QString::fromLatin1(kFileName)));
    // O_CLOEXEC: a program the ERP starts must not inherit the lock.
    int fd = -1;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return State::Failed;
    }
    int result = -1;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            return State::Busy;
        m_error = QString::fromLocal8Bit(std::strerror(code));
        return State::Failed;
    }
    m_handle = fd;
    m_held = true;
    return State::Acquired;
}

void DataFolderLock::release()
{
    if (m_handle >= 0) {
        // Closing the only descriptor drops the flock with it.
        ::close(static_cast<int>(m_handle));
        m_handle = -1;
    }
    m_held = false;
}

} // namespace erp

#endif // Q_OS_WIN
