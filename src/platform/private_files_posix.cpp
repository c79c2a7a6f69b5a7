/*
 * Sets owner-only modes through setMode(), which makeFolder() also applies to the folders it finds
 * missing. Folders that were already there keep their mode.
 */
#include "platform/private_files.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace erp {

namespace {

bool setMode(const QString &path, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // lstat() sees the link itself; chmod() would follow it and change the target.
    if (::lstat(native.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    // The mask includes the setuid, setgid and sticky bits, so 02700 does not pass for 0700.
    if ((info.st_mode & 07777) == mode)
        return true;
    return ::chmod(native.constData(), mode) == 0;
}

} // namespace

void PrivateFiles::restrictNewFiles()
{
    ::umask(077);
}

bool PrivateFiles::makeFolder(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The missing folders, innermost first, so each is made private as it is created.
    QStringList missing;
    for (QString folder = absolute; !folder.isEmpty() && !QFileInfo::exists(folder);) {
        // Prepending puts parents before children, as mkdir() needs: with only /a present, /a/b/c
        // gives /a/b, then /a/b/c.
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString &folder : missing) {
        // mkdir() also fails if another process has just made the folder, which is fine.
        if (!QDir().mkdir(folder) && !QFileInfo(folder).isDir())
            return false;
        setMode(folder, 0700);
    }
    return QFileInfo(absolute).isDir();
}

bool PrivateFiles::restrictFolder(const QString &path)
{
    return setMode(path, 0700);
}

bool PrivateFiles::restrictFile(const QString &path)
{
    return setMode(path, 0600);
}

} // namespace erp

#endif // Q_OS_WIN
