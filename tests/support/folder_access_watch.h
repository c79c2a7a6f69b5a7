#pragma once

#include <QString>
#include <QStringList>

namespace erp::test {

// Every access to the files directly in a folder while it lives, from any
// process (inotify): opens, reads, writes, creations, deletions and renames,
// each as "<event> <file name>" ("<event> ." for the folder itself).
class FolderAccessWatch {
public:
    explicit FolderAccessWatch(const QString &folder);
    ~FolderAccessWatch();
    FolderAccessWatch(const FolderAccessWatch &) = delete;
    FolderAccessWatch &operator=(const FolderAccessWatch &) = delete;

    bool isWatching() const { return m_watch >= 0; }
    // What happened since the last call.
    QStringList take();
    // take(), without the accesses to the named file.
    QStringList takeExcept(const QString &fileName);

private:
    int m_fd = -1;
    int m_watch = -1;
};

} // namespace erp::test
