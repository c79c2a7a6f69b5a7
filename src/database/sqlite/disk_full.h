#pragma once

#include <QString>

namespace erp {

// A write that found no room on the disk: SQLite's own text for it names
// neither the cause a shop owner can act on nor where. Every writer and both
// backups word it with this one sentence.
class DiskFull {
public:
    // SQLite's result code (basic or extended) for a disk without room.
    static bool isDiskFull(int sqliteCode);
    // "The disk holding <folder> is full; nothing was saved."
    static QString sentence(const QString &folder);
    // The folder of a file, as the sentence names it.
    static QString folderOf(const QString &filePath);
};

} // namespace erp
