/*
 * Tells SQLite's out-of-space result from other codes and words it with the folder concerned.
 */
#include "database/sqlite/disk_full.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace erp {

bool DiskFull::isDiskFull(int sqliteCode)
{
    // The low byte holds the basic code, which extended codes keep.
    return (sqliteCode & 0xff) == SQLITE_FULL;
}

QString DiskFull::sentence(const QString &folder)
{
    return QStringLiteral("The disk holding ") + QDir::toNativeSeparators(folder) +
           QStringLiteral(" is full; nothing was saved.");
}

QString DiskFull::folderOf(const QString &filePath)
{
    return QFileInfo(filePath).absolutePath();
}

} // namespace erp
