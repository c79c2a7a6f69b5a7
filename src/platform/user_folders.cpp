/*
 * Finds the Downloads and Documents folders, letting a folder set for the whole process win over
 * the system's. The setters and getters share one string per folder.
 */
#include "platform/user_folders.h"

#include <QDir>
#include <QStandardPaths>
#include <QtGlobal>

namespace erp {

namespace {

// Returns a reference to the static string, so an assignment through it lasts for later calls.
QString &downloadsOverride()
{
    static QString folder;
    return folder;
}

QString &documentsOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString UserFolders::downloads()
{
    if (!downloadsOverride().isEmpty())
        return downloadsOverride();
#ifdef Q_OS_WIN
    const QString profile = qEnvironmentVariable("USERPROFILE");
    // This only joins the path; whether the folder exists is not checked.
    if (!profile.isEmpty())
        return QDir(profile).filePath(QStringLiteral("Downloads"));
#endif
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString UserFolders::documents()
{
    if (!documentsOverride().isEmpty())
        return documentsOverride();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void UserFolders::setDownloadsFolder(const QString &folder)
{
    downloadsOverride() = folder;
}

void UserFolders::setDocumentsFolder(const QString &folder)
{
    documentsOverride() = folder;
}

} // namespace erp
