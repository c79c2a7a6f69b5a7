// fsync() on the file, and on the folder for the names in it.
#include "platform/durable_files.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace erp {

namespace {

bool syncPath(const QString &path, int flags)
{
    int fd = -1;
    do {
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    int result = -1;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    ::close(fd);
    return result == 0;
}

} // namespace

bool DurableFiles::syncFileNow(const QString &path)
{
    return syncPath(path, O_RDONLY);
}

bool DurableFiles::syncFolderNow(const QString &path)
{
    return syncPath(path, O_RDONLY | O_DIRECTORY);
}

} // namespace erp

#endif // Q_OS_WIN
