// The check of the live file ahead of its open: the quick check of every page,
// or only the cheap checks for a file exactly as this program left it at a
// clean close. Either way the full check follows on the read pool.
#include "database/database_helper.h"

#include "database/live_file_stamp.h"
#include "database/sqlite/page_check.h"
#include "utils/erp_error.h"

#include <QFileInfo>

namespace erp {

namespace {

// One read-write open and a read, so that SQLite rolls back a hot journal or
// recovers its WAL as any connection would; the validation that follows then
// judges the committed data, not the crash. A file SQLite cannot read is left
// to the validation to name.
void recoverLiveFile(const QString &path)
{
    try {
        std::unique_ptr<Database> db = Database::open(path);
        db->scalar(QStringLiteral("PRAGMA schema_version"));
        db->close();
    } catch (const std::exception &) {
    }
}

} // namespace

DatabaseHelper::FileStamp DatabaseHelper::stampOf(const QString &file)
{
    FileStamp stamp;
    const QFileInfo main(file);
    if (main.exists()) {
        stamp.size = main.size();
        stamp.modifiedMs = main.lastModified().toMSecsSinceEpoch();
    }
    // An empty write-ahead log holds nothing; a reader may leave one behind.
    const QFileInfo wal(file + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 0) {
        stamp.walSize = wal.size();
        stamp.walModifiedMs = wal.lastModified().toMSecsSinceEpoch();
    }
    return stamp;
}

namespace {

void quickCheck(const QString &path)
{
    // Shared with the read pool's other thread; a finding is SQLite's own
    // whole-file report.
    const QString report = PageCheck::quick(path).toLower();
    if (report != QLatin1String("ok"))
        throw StateError(QStringLiteral("SQLite integrity check failed: ") + report);
}

} // namespace

DatabaseHelper::CheckedFile DatabaseHelper::checkLiveFile(const QString &path, const std::function<void()> &onFullCheck)
{
    CheckedFile checked;
    checked.path = QFileInfo(path).absoluteFilePath();
    const std::optional<LiveFileStamp> recorded = LiveFileStamp::take(path);
    const std::optional<LiveFileStamp> current = LiveFileStamp::of(path);
    if (recorded && current && recorded->describesSameFile(*current)) {
        const FileStamp before = stampOf(path);
        validateCheaply(path);
        checked.stamp = stampOf(path) == before ? before : FileStamp{};
        checked.fullCheckPassedAt = recorded->fullCheckPassedAt;
        return checked;
    }

    if (onFullCheck)
        onFullCheck();
    recoverLiveFile(path);
    const FileStamp before = stampOf(path);
    // The quick check reads every page but skips matching each index to its
    // table: about a second on years of books, shared by two threads, where
    // the full check took half a minute before anyone could sign in. The
    // full check runs on the read pool after sign-in, as for a file opened on
    // its stamp.
    try {
        validateCheaply(path);
    } catch (const StateError &) {
        // Damage is the truer reason for a version or table that reads
        // wrong: the page check's finding goes first.
        try {
            quickCheck(path);
        } catch (const StateError &) {
            throw;
        } catch (const std::exception &) {
        }
        throw;
    }
    quickCheck(path);
    // A file that changed while it was read proves nothing.
    checked.stamp = stampOf(path) == before ? before : FileStamp{};
    return checked;
}

void DatabaseHelper::checkLiveFileBeforeOpen(const std::function<void()> &onFullCheck)
{
    std::lock_guard<std::mutex> checking(m_checkMutex);
    QString path;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_database && m_database->isOpen())
            return;
        path = databaseFilePath();
        // Before anything reads the file: a process without the lock leaves
        // every file of the folder alone.
        lockDataFolder(QFileInfo(path).absolutePath());
    }
    if (!QFileInfo::exists(path))
        return;
    const CheckedFile checked = checkLiveFile(path, onFullCheck);
    if (checked.stamp.size < 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_trustedValidation = checked;
}

std::optional<DatabaseHelper::CheckedFile> DatabaseHelper::takeTrustedValidation(const QString &file)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::optional<CheckedFile> trusted = std::exchange(m_trustedValidation, std::nullopt);
    if (trusted && trusted->path == QFileInfo(file).absoluteFilePath() && trusted->stamp == stampOf(file))
        return trusted;
    return std::nullopt;
}

} // namespace erp
