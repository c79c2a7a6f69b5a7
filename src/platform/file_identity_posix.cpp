// stat(): device and inode number, and the status change time (st_ctim).
#include "platform/file_identity.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <QFile>

#include <sys/stat.h>

namespace erp {

FileIdentity FileIdentity::of(const QString &path)
{
    FileIdentity identity;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return identity;
    identity.device = quint64(info.st_dev);
    identity.inode = quint64(info.st_ino);
    identity.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000LL + qint64(info.st_ctim.tv_nsec);
    return identity;
}

} // namespace erp

#endif // Q_OS_WIN
