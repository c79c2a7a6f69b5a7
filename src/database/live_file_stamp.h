#pragma once

#include "platform/file_identity.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace erp {

// What the live database file looked like when this program last closed it
// cleanly (after the final checkpoint, with no write-ahead log left), kept in
// a private side file beside it. A file that still looks exactly like that
// was validated when it was last opened and nothing has written it since, so
// its next open needs only the cheap checks. Anything that writes the file
// (a crash mid-session leaves a log, another program, a copy or a restore)
// changes its size, modification time, header counters or, where the system
// keeps them, its identity and change time. Damage at rest changes none of
// these: the background check finds that.
class LiveFileStamp {
public:
    static inline const char *const kFileName = ".brivane_erp_database.stamp";

    qint64 size = -1;
    // Nanoseconds since the epoch, as the file system reports them.
    qint64 modifiedNs = 0;
    // The header's file change counter and schema cookie.
    quint32 changeCounter = 0;
    quint32 schemaCookie = 0;
    FileIdentity identity;
    // When the file last passed the full integrity check (UTC).
    QDateTime fullCheckPassedAt;

    // The file as it is now; none when it is missing, is not an SQLite file,
    // or has a write-ahead log or rollback journal with content beside it.
    static std::optional<LiveFileStamp> of(const QString &databaseFile);
    // The same file content on disk (the check time is not compared).
    bool describesSameFile(const LiveFileStamp &other) const;

    // The side file of a database file.
    static QString sideFile(const QString &databaseFile);
    // Reads the side file and deletes it, so that a stamp is used by one open
    // only; none when there is none or it cannot be read.
    static std::optional<LiveFileStamp> take(const QString &databaseFile);
    // Writes the side file (private, replaced as a whole).
    void write(const QString &databaseFile) const;
    // Deletes the side file, when there is one.
    static void remove(const QString &databaseFile);
};

} // namespace erp
