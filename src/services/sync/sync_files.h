#pragma once

#include <QByteArray>
#include <QString>

namespace erp {

// The small files the sync keeps beside the database in this user's
// application-support folder (connection mode, installation id, staff access
// markers).
class SyncFiles {
public:
    // The per-user application-support folder, asked for on every call.
    // Throws GeneralError when the platform has none.
    static QString applicationSupportFolder();
    // Replaces the file's whole content, creating the folder when missing. The
    // new content reaches the disk before the old one is replaced, so a crash
    // leaves one or the other, never half a file. Throws GeneralError.
    static void writeAtomically(const QString &path, const QByteArray &content);
};

} // namespace erp
