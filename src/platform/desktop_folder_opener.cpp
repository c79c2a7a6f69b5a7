#include "platform/desktop_folder_opener.h"

#include "platform/platform_failure.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace erp {

void DesktopFolderOpener::openFolder(const QString &path)
{
#ifdef Q_OS_WIN
    // The path is the one argument of the program, never part of a command line.
    if (!QProcess::startDetached(QStringLiteral("explorer.exe"), {QDir::toNativeSeparators(path)}))
        throw PlatformFailure(QStringLiteral("explorer.exe could not be started."));
#else
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw PlatformFailure(QStringLiteral("No file manager could open the folder."));
#endif
}

} // namespace erp
