/*
 * Stamps a database file by the size and modification time of itself and its non-empty write-ahead
 * log. trustValidatedFile keeps one path with its stamp, and takeTrustedValidation answers whether
 * the file still bears it, both under one mutex.
 */
#include "database/database_helper.h"

#include <QFileInfo>

namespace erp {

DatabaseHelper::FileStamp DatabaseHelper::stampOf(const QString &file)
{
    FileStamp stamp;
    const QFileInfo main(file);
    if (main.exists()) {
        stamp.size = main.size();
        stamp.modifiedMs = main.lastModified().toMSecsSinceEpoch();
    }
    // An empty write-ahead log holds nothing; a reader may leave one behind.
    const QFileInfo wal(file + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 0) {
        stamp.walSize = wal.size();
        stamp.walModifiedMs = wal.lastModified().toMSecsSinceEpoch();
    }
    return stamp;
}

void DatabaseHelper::trustValidatedFile(const QString &file, const FileStamp &stamp)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_trustedValidation = std::make_pair(QFileInfo(file).absoluteFilePath(), stamp);
}

bool DatabaseHelper::takeTrustedValidation(const QString &file)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The exchange empties the slot before the comparison, so a record answers one call, even when
    // the path or the stamp differs.
    const std::optional<std::pair<QString, FileStamp>> trusted = std::exchange(m_trustedValidation, std::nullopt);
    return trusted && trusted->first == QFileInfo(file).absoluteFilePath() && trusted->second.size >= 0 &&
           trusted->second == stampOf(file);
}

} // namespace erp
