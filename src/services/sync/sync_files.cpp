/*
 * Looks up the per-user data folder through Qt and replaces small files as a whole, reporting each
 * failure as a GeneralError.
 */
#include "services/sync/sync_files.h"

#include "platform/private_files.h"
#include "utils/erp_error.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace erp {

QString SyncFiles::applicationSupportFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        throw GeneralError(QStringLiteral("The application-support folder is not available."));
    return folder;
}

void SyncFiles::writeAtomically(const QString &path, const QByteArray &content)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!PrivateFiles::makeFolder(folder))
        throw GeneralError(QStringLiteral("Unable to create the folder ") + folder);
    // QSaveFile writes to a temporary file that commit() renames over the target. The checks run
    // in order, so a short write never reaches commit() and the old content stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw GeneralError(QStringLiteral("Unable to write ") + path + QStringLiteral(": ") + file.errorString());
}

} // namespace erp
