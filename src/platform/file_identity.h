#pragma once

#include <QString>

namespace erp {

// Which file a path names and when anything last changed about it, as the
// system keeps it: a file put in place of another (copied, renamed, restored)
// has another identity, and every write or metadata change moves the change
// time, which no program can set back. Where the system offers neither, both
// stay 0.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 changedNs = 0;

    static FileIdentity of(const QString &path);
    bool operator==(const FileIdentity &) const = default;
};

} // namespace erp
