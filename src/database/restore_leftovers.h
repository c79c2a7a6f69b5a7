#pragma once

#include <QString>
#include <QStringList>

namespace erp {

// What a backup or restore that was cut short (power loss, a killed process)
// leaves behind: copies under the program's own working names. Pending copies
// and ".partial" backups hold nothing that is not elsewhere and are removed;
// a rollback copy may hold the only other copy of the books and is kept.
class RestoreLeftovers {
public:
    // Removes "<live>.restore_pending_<ts>" beside the live file and
    // "<brivane_erp|before_restore|auto_exit>_<ts>.db.partial" in the given
    // backup folders, each with its SQLite side files; other files are never
    // touched. Answers the "<live>.restore_rollback_<ts>" copies that remain.
    static QStringList sweep(const QString &livePath, const QStringList &backupFolders);

    // The sentence that tells the user where a kept rollback copy is.
    static QString rollbackNotice(const QString &rollbackPath);
};

} // namespace erp
