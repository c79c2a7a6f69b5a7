/*
 * Leaves permissions unchanged: makeFolder() creates the path with its parents, and the restrict
 * calls only report whether such a folder or file exists.
 */
#include "platform/private_files.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <QDir>
#include <QFileInfo>

namespace erp {

void PrivateFiles::restrictNewFiles() {}

bool PrivateFiles::makeFolder(const QString &path)
{
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

bool PrivateFiles::restrictFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool PrivateFiles::restrictFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

} // namespace erp

#endif // Q_OS_WIN
