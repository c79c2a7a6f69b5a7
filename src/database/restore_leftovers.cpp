/*
 * Clears up after an interrupted backup or restore by matching file names against fixed patterns.
 * The sweep deletes pending copies beside the live file and partial backups in the given folders,
 * then returns the rollback copies without touching them, so a caller can word a notice for each
 * path.
 */
#include "database/restore_leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace erp {

namespace {

// The timestamp every working name carries, "2026-12-16_09-37-58-010".
const QString kStamp = QStringLiteral(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}-\d{3})");
// SQLite's side files of a copy that was being written.
const QString kSideFile = QStringLiteral("(-journal|-wal|-shm)?");

// Hidden and system files are listed too, so a leftover with those attributes is still found.
// Paths come back in name order, and a folder that does not exist gives an empty list.
QStringList matching(const QString &folder, const QRegularExpression &pattern)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (pattern.match(name).hasMatch())
            paths << dir.filePath(name);
    }
    return paths;
}

} // namespace

QStringList RestoreLeftovers::sweep(const QString &livePath, const QStringList &backupFolders)
{
    const QFileInfo live(livePath);
    // Escaped because the name goes into a pattern, where the dot in a name like "erp.db" would
    // otherwise match any character.
    const QString liveName = QRegularExpression::escape(live.fileName());

    // The anchors make the whole name match: for a live file "erp.db",
    // "erp.db.restore_pending_2026-12-16_09-37-58-010-wal" is removed, while
    // "erp.db.restore_pending_old" stays.
    const QRegularExpression pending(QStringLiteral("^") + liveName + QStringLiteral("\\.restore_pending_") + kStamp +
                                     kSideFile + QStringLiteral("$"));
    for (const QString &path : matching(live.absolutePath(), pending))
        QFile::remove(path);

    const QRegularExpression partial(QStringLiteral("^(brivane_erp|before_restore|auto_exit)_") + kStamp +
                                     QStringLiteral("\\.db\\.partial") + kSideFile + QStringLiteral("$"));
    for (const QString &folder : backupFolders) {
        for (const QString &path : matching(folder, partial))
            QFile::remove(path);
    }

    // The side-file suffix is left out here, so the answer holds main rollback files only.
    const QRegularExpression rollback(QStringLiteral("^") + liveName + QStringLiteral("\\.restore_rollback_") + kStamp +
                                      QStringLiteral("$"));
    return matching(live.absolutePath(), rollback);
}

QString RestoreLeftovers::rollbackNotice(const QString &rollbackPath)
{
    return QStringLiteral("A restore was interrupted. A copy of the data from before it was kept at %1. "
                          "Keep it until you have checked your records.")
        .arg(QDir::toNativeSeparators(rollbackPath));
}

} // namespace erp
