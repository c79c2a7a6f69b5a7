/*
 * Copies files and reports successful syncs to an optional watcher. Both sync calls pass their
 * result through tellWatcher, which returns it unchanged. copyFile syncs nothing itself, so a
 * lasting copy needs syncFile and syncFolder afterwards.
 */
#include "platform/durable_files.h"

#include <QFileInfo>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace erp {

namespace {

std::mutex watcherMutex;
std::function<void(const QString &)> syncWatcher;

bool tellWatcher(const QString &path, bool synced)
{
    if (synced) {
        // The watcher runs while the lock is held, so it must not call watchSyncs or sync anything
        // itself: std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(watcherMutex);
        if (syncWatcher)
            syncWatcher(path);
    }
    return synced;
}

} // namespace

bool DurableFiles::syncFile(const QString &path)
{
    return tellWatcher(path, syncFileNow(path));
}

bool DurableFiles::syncFolder(const QString &path)
{
    return tellWatcher(path, syncFolderNow(path));
}

void DurableFiles::watchSyncs(std::function<void(const QString &path)> watcher)
{
    std::lock_guard<std::mutex> lock(watcherMutex);
    syncWatcher = std::move(watcher);
}

bool DurableFiles::copyFile(const QString &from, const QString &to, QString *error, bool *noSpace)
{
    std::error_code code;
    std::filesystem::copy_file(QFileInfo(from).filesystemFilePath(), QFileInfo(to).filesystemFilePath(),
                               std::filesystem::copy_options::overwrite_existing, code);
    if (code && error)
        *error = QString::fromStdString(code.message());
    // Written on success too, as false, whereas the error text is left untouched then.
    if (noSpace)
        *noSpace = code == std::errc::no_space_on_device;
    return !code;
}

} // namespace erp
