#pragma once

#include <QString>

#include <functional>

namespace erp {

// Copies that must survive a power cut right after the program ends: the
// exit backup is on the disk, under its final name, before the process goes.
class DurableFiles {
public:
    // Copies a file in one go (in the kernel where it can), replacing the
    // target; the copy keeps the source's permissions. False on failure;
    // `noSpace` tells whether the disk had no room for the copy.
    static bool copyFile(const QString &from, const QString &to, QString *error = nullptr, bool *noSpace = nullptr);
    // Waits until the file's content is on the disk.
    static bool syncFile(const QString &path);
    // Waits until the folder's entries (a rename into it) are on the disk;
    // where the system keeps those itself this does nothing.
    static bool syncFolder(const QString &path);
    // Tells `watcher` the path of every file or folder synced from now on
    // (none: stop); a test sees what reached the disk without a power cut.
    static void watchSyncs(std::function<void(const QString &path)> watcher);

private:
    static bool syncFileNow(const QString &path);
    static bool syncFolderNow(const QString &path);
};

} // namespace erp
