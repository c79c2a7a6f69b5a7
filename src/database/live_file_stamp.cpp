/*
 * Takes a fingerprint of a database file from its size, times, identity and SQLite header, and
 * keeps it as JSON in a side file in the same folder. Two fingerprints are compared field by
 * field, and one difference is enough to make them unequal. A stamp that is missing or can't be
 * read comes back as none, while a failure to write one is thrown.
 */
#include "database/live_file_stamp.h"

#include "platform/private_files.h"
#include "utils/erp_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace erp {

namespace {

// The SQLite file format begins with a 100-byte header, which holds the change counter at byte 24
// and the schema cookie at byte 40.
constexpr int kHeaderSize = 100;
constexpr int kChangeCounterOffset = 24;
constexpr int kSchemaCookieOffset = 40;

// SQLite stores its header numbers with the highest byte first, so the bytes 0, 0, 1, 2 give 258.
// The cast to quint8 keeps a byte above 127 from being widened as a negative number.
quint32 bigEndian32(const QByteArray &bytes, int offset)
{
    return (quint32(quint8(bytes.at(offset))) << 24) | (quint32(quint8(bytes.at(offset + 1))) << 16) |
           (quint32(quint8(bytes.at(offset + 2))) << 8) | quint32(quint8(bytes.at(offset + 3)));
}

// An empty log or journal left beside the database counts as none.
bool hasContent(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.size() > 0;
}

} // namespace

std::optional<LiveFileStamp> LiveFileStamp::of(const QString &databaseFile)
{
    // A log or journal with content holds writes the main file does not show.
    if (hasContent(databaseFile + QStringLiteral("-wal")) || hasContent(databaseFile + QStringLiteral("-journal")))
        return std::nullopt;
    const QFileInfo info(databaseFile);
    if (!info.exists())
        return std::nullopt;
    // With an error code the call reports failure through `error` instead of throwing, so an
    // unreadable time ends as no stamp.
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(info.filesystemFilePath(), error);
    if (error)
        return std::nullopt;
    QFile file(databaseFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(kHeaderSize);
    // The length is tested first: a shorter file has no complete header, and bigEndian32 reads its
    // offsets without checking them.
    if (header.size() < kHeaderSize || !header.startsWith(QByteArrayLiteral("SQLite format 3")))
        return std::nullopt;

    // fullCheckPassedAt stays unset here, as the file itself can't tell when it was last checked.
    LiveFileStamp stamp;
    stamp.size = info.size();
    stamp.modifiedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    stamp.changeCounter = bigEndian32(header, kChangeCounterOffset);
    stamp.schemaCookie = bigEndian32(header, kSchemaCookieOffset);
    stamp.identity = FileIdentity::of(databaseFile);
    return stamp;
}

// A default stamp has size -1 and so matches nothing, not even another default stamp.
bool LiveFileStamp::describesSameFile(const LiveFileStamp &other) const
{
    return size >= 0 && size == other.size && modifiedNs == other.modifiedNs && changeCounter == other.changeCounter &&
           schemaCookie == other.schemaCookie && identity == other.identity;
}

QString LiveFileStamp::sideFile(const QString &databaseFile)
{
    return QFileInfo(databaseFile).absoluteDir().filePath(QString::fromLatin1(kFileName));
}

std::optional<LiveFileStamp> LiveFileStamp::take(const QString &databaseFile)
{
    const QString path = sideFile(databaseFile);
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    // Stays empty when the file can't be opened; the parse below then fails and the answer is
    // none.
    QByteArray content;
    if (file.open(QIODevice::ReadOnly)) {
        // The stamp is a few hundred bytes; anything larger is not ours.
        content = file.read(4096);
        // Closed before the delete, since some systems refuse to remove a file that is still open.
        file.close();
    }
    // Used once: should this open end in a crash, the next one checks fully.
    QFile::remove(path);
    // The last argument turns parse exceptions off: broken text gives a discarded value, which is
    // not an object and is refused by the next test.
    const nlohmann::json decoded =
        nlohmann::json::parse(content.constData(), content.constData() + content.size(), nullptr, false);
    if (!decoded.is_object() || decoded.value("format", 0) != 1)
        return std::nullopt;
    // A missing key or a value of the wrong type throws here, so a stamp is returned complete or
    // not at all.
    try {
        LiveFileStamp stamp;
        stamp.size = decoded.at("size").get<qint64>();
        stamp.modifiedNs = decoded.at("modified_ns").get<qint64>();
        stamp.changeCounter = decoded.at("change_counter").get<quint32>();
        stamp.schemaCookie = decoded.at("schema_cookie").get<quint32>();
        stamp.identity.device = decoded.at("device").get<quint64>();
        stamp.identity.inode = decoded.at("inode").get<quint64>();
        stamp.identity.changedNs = decoded.at("changed_ns").get<qint64>();
        stamp.fullCheckPassedAt =
            QDateTime::fromMSecsSinceEpoch(decoded.at("full_check_passed_ms").get<qint64>(), Qt::UTC);
        return stamp;
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

void LiveFileStamp::write(const QString &databaseFile) const
{
    nlohmann::ordered_json content;
    content["format"] = 1;
    content["size"] = size;
    content["modified_ns"] = modifiedNs;
    content["change_counter"] = changeCounter;
    content["schema_cookie"] = schemaCookie;
    content["device"] = identity.device;
    content["inode"] = identity.inode;
    content["changed_ns"] = identity.changedNs;
    // An unset time is written as 0, which take() reads back as the start of 1970 in UTC.
    content["full_check_passed_ms"] = fullCheckPassedAt.isValid() ? fullCheckPassedAt.toMSecsSinceEpoch() : 0;
    const QByteArray bytes = QByteArray::fromStdString(content.dump());

    const QString path = sideFile(databaseFile);
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves no half-written stamp under the real name.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw GeneralError(QStringLiteral("Unable to write ") + path + QStringLiteral(": ") + out.errorString());
    if (out.write(bytes) != bytes.size() || !out.commit())
        throw GeneralError(QStringLiteral("Unable to write ") + path + QStringLiteral(": ") + out.errorString());
    // Comes after the commit, because only then does `path` name the new file.
    PrivateFiles::restrictFile(path);
}

void LiveFileStamp::remove(const QString &databaseFile)
{
    QFile::remove(sideFile(databaseFile));
}

} // namespace erp
