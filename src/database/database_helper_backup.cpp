#include "database/database_helper.h"

#include "database/accounts/money_ledger.h"
#include "database/live_file_stamp.h"
#include "database/sqlite/disk_full.h"
#include "platform/durable_files.h"
#include "platform/private_files.h"
#include "utils/erp_error.h"
#include "utils/timestamp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace erp {

// Marks the live data as being copied or replaced. database() refuses while
// it is held, so nothing reopens or writes the file halfway through a swap.
class DatabaseHelper::MaintenanceGate {
public:
    MaintenanceGate(DatabaseHelper &helper, bool pauseSync) : m_helper(helper)
    {
        {
            std::lock_guard<std::recursive_mutex> lock(helper.m_mutex);
            if (helper.m_maintenance)
                throw StateError(QStringLiteral("A database backup or restore is already running."));
            helper.m_maintenance = true;
        }
        if (pauseSync && helper.m_pauseSync) {
            try {
                helper.m_pauseSync();
            } catch (...) {
                release();
                throw;
            }
            m_resume = helper.m_resumeSync;
        }
    }

    ~MaintenanceGate()
    {
        release();
        if (m_resume) {
            try {
                m_resume();
            } catch (...) {
                // The backup or restore itself is over; a sync that does not
                // resume shows up in its own status, not as a backup failure.
            }
        }
    }

    MaintenanceGate(const MaintenanceGate &) = delete;
    MaintenanceGate &operator=(const MaintenanceGate &) = delete;

private:
    void release() noexcept
    {
        std::lock_guard<std::recursive_mutex> lock(m_helper.m_mutex);
        m_helper.m_maintenance = false;
    }

    DatabaseHelper &m_helper;
    std::function<void()> m_resume;
};

namespace {

constexpr int kExitBackupsKept = 5;
constexpr qint64 kMinimumDatabaseSize = 1024;
// A file dated later than this past the clock was written while the clock was
// ahead (a small skew between a backup drive's and this computer's clock is not).
constexpr qint64 kFutureSlackMs = 60 * 1000;

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// "2026-12-16_09-37-58-010" in local time.
QString backupTimestamp(const QDateTime &time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    return QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-') +
           twoDigits(date.day()) + QLatin1Char('_') + twoDigits(clock.hour()) + QLatin1Char('-') +
           twoDigits(clock.minute()) + QLatin1Char('-') + twoDigits(clock.second()) + QLatin1Char('-') +
           QStringLiteral("%1").arg(clock.msec(), 3, 10, QLatin1Char('0'));
}

QString failureText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

void removeIfExists(const QString &path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw GeneralError(QStringLiteral("Unable to delete ") + path);
}

// A copy that failed half way leaves nothing behind: no ".partial", no journal of it.
void removeUnfinishedCopy(const QString &partialPath)
{
    QFile::remove(partialPath);
    QFile::remove(partialPath + QStringLiteral("-journal"));
}

// A plain file copy into the backup folder failed: names what could not be
// done, the folder when the live file itself reads fine.
[[noreturn]] void refuseCopy(const QString &livePath, const QString &partialPath, const QString &error, bool noSpace)
{
    const QString folder = DiskFull::folderOf(partialPath);
    if (noSpace)
        throw GeneralError(DiskFull::sentence(folder));
    QFile source(livePath);
    if (source.open(QIODevice::ReadOnly))
        throw GeneralError(QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(folder) +
                           QStringLiteral(": ") + error);
    throw GeneralError(QStringLiteral("Unable to copy ") + livePath + QStringLiteral(": ") + error);
}

void renameFile(const QString &from, const QString &to)
{
    QFile file(from);
    if (!file.rename(to))
        throw GeneralError(QStringLiteral("Unable to rename ") + from + QStringLiteral(" to ") + to +
                           QStringLiteral(": ") + file.errorString());
}

// A finished copy counts once it is on the disk under its final name with
// its manifest: a power cut right after leaves either the whole backup or
// only a ".partial" that the next open clears away.
void publishBackup(const QString &partialPath, const QString &finalPath, const nlohmann::ordered_json &summary)
{
    if (!DurableFiles::syncFile(partialPath)) {
        removeUnfinishedCopy(partialPath);
        throw GeneralError(QStringLiteral("Unable to write ") + partialPath + QStringLiteral(" to the disk."));
    }
    renameFile(partialPath, finalPath);
    DatabaseHelper::writeBackupManifest(finalPath, summary);
    DurableFiles::syncFolder(QFileInfo(finalPath).absolutePath());
}

void onlineCopyFile(const QString &sourceFile, const QString &target,
                    Database::BackupTarget kind = Database::BackupTarget::StandaloneFile)
{
    std::unique_ptr<Database> source = Database::open(sourceFile, Database::OpenMode::ReadOnly);
    source->backupTo(target, kind);
    source->close();
}

// A validated copy "<prefix>_<ts>.db" with its manifest in the active folder.
// A copy that fails validation stays under its ".partial" name. `summary`
// gets what the validation found.
QString copyDatabaseAsBackup(const QString &prefix, const Database &source,
                             nlohmann::ordered_json *summaryOut = nullptr)
{
    const QDir folder(DatabaseHelper::getBackupDirectory());
    const QString finalPath = folder.filePath(prefix + QLatin1Char('_') +
                                              backupTimestamp(QDateTime::currentDateTime()) + QStringLiteral(".db"));
    const QString partialPath = finalPath + QStringLiteral(".partial");
    removeIfExists(partialPath);
    try {
        source.backupTo(partialPath);
    } catch (...) {
        removeUnfinishedCopy(partialPath);
        throw;
    }
    const nlohmann::ordered_json summary = DatabaseHelper::validateBackupFile(partialPath);
    publishBackup(partialPath, finalPath, summary);
    if (summaryOut)
        *summaryOut = summary;
    return finalPath;
}

// What an exit backup records of the live file it copied, in its manifest:
// the header's change counter and schema cookie, the size and the exact
// modification time. A write changes at least one of them, whichever way the
// clock moved since (the counter alone stays put in WAL mode on a write that
// leaves the first page alone), so only sameness is asked, never which is later.
nlohmann::ordered_json liveContentOf(const LiveFileStamp &stamp)
{
    nlohmann::ordered_json content;
    content["size"] = stamp.size;
    content["modified_ns"] = stamp.modifiedNs;
    content["change_counter"] = stamp.changeCounter;
    content["schema_cookie"] = stamp.schemaCookie;
    return content;
}

// The quick exit copy of the closed live file: copied in one go, made a
// standalone file, checked cheaply (the file was validated when it was opened
// and SQLite has just closed it cleanly) and on the disk before it counts.
QString copyClosedDatabaseAsFastExitBackup(int schemaVersion, const QString &livePath)
{
    const QDir folder(DatabaseHelper::getBackupDirectory());
    const QString finalPath = folder.filePath(QStringLiteral("auto_exit_") +
                                              backupTimestamp(QDateTime::currentDateTime()) + QStringLiteral(".db"));
    const QString partialPath = finalPath + QStringLiteral(".partial");
    removeIfExists(partialPath);

    const qint64 sourceSize = QFileInfo(livePath).size();
    if (sourceSize < kMinimumDatabaseSize)
        throw StateError(QStringLiteral("ERP database is too small to create a safety backup."));
    // None while another connection keeps a log beside the file.
    const std::optional<LiveFileStamp> copied = LiveFileStamp::of(livePath);

    try {
        const QFileInfo wal(livePath + QStringLiteral("-wal"));
        if (wal.exists() && wal.size() > 0) {
            // Another connection kept the log from the file: only SQLite
            // puts the two together.
            onlineCopyFile(livePath, partialPath);
        } else {
            QString error;
            bool noSpace = false;
            if (!DurableFiles::copyFile(livePath, partialPath, &error, &noSpace))
                refuseCopy(livePath, partialPath, error, noSpace);
            if (QFileInfo(partialPath).size() != sourceSize)
                throw StateError(QStringLiteral("Automatic exit backup copy was incomplete."));
            // A backup never depends on a log beside it.
            std::unique_ptr<Database> copy = Database::open(partialPath);
            copy->writeOutsideTransaction(
                [](AutoCommitWrites &writes) { writes.scalar(QStringLiteral("PRAGMA journal_mode = DELETE")); });
            copy->close();
        }
        DatabaseHelper::validateCheaply(partialPath);
    } catch (...) {
        removeUnfinishedCopy(partialPath);
        throw;
    }

    nlohmann::ordered_json summary;
    summary["valid"] = true;
    summary["schema_version"] = schemaVersion;
    summary["file_size"] = QFileInfo(partialPath).size();
    summary["validation"] = "closed_database_copy_size_check";
    summary["backup_type"] = "AUTO EXIT FAST";
    if (copied)
        summary["live_file"] = liveContentOf(*copied);
    publishBackup(partialPath, finalPath, summary);
    return finalPath;
}

// Exit backups directly in the active folder, newest first; those dated in
// the future come after every other, so that a backup made once the clock is
// right again never counts as older than them.
QFileInfoList activeAutoExitBackups()
{
    QString folder;
    try {
        folder = DatabaseHelper::getBackupDirectory();
    } catch (const std::exception &) {
        return {};
    }
    QFileInfoList backups;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
        const QString name = info.fileName().toLower();
        if (name.startsWith(QLatin1String("auto_exit_")) && name.endsWith(QLatin1String(".db")))
            backups << info;
    }
    const QDateTime now = QDateTime::currentDateTime();
    std::sort(backups.begin(), backups.end(), [&now](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        const bool aheadA = DatabaseHelper::isDatedInTheFuture(ta, now);
        const bool aheadB = DatabaseHelper::isDatedInTheFuture(tb, now);
        if (aheadA != aheadB)
            return aheadB;
        if (ta != tb)
            return ta > tb;
        return a.fileName() > b.fileName();
    });
    return backups;
}

// Whether the exit backup's manifest records the live file as it is now.
bool holdsLiveContent(const QFileInfo &backup, const nlohmann::ordered_json &live)
{
    QFile manifest(backup.absoluteFilePath() + QStringLiteral(".meta.json"));
    if (!manifest.open(QIODevice::ReadOnly))
        return false;
    // A manifest is a few hundred bytes; anything larger is not ours.
    const QByteArray bytes = manifest.read(64 * 1024);
    const nlohmann::ordered_json decoded =
        nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    return decoded.is_object() && decoded.contains("live_file") && decoded["live_file"] == live;
}

// Deletes every exit backup after the newest five, with its manifest.
int pruneAutoExitBackups()
{
    const QFileInfoList backups = activeAutoExitBackups();
    int deleted = 0;
    for (qsizetype i = kExitBackupsKept; i < backups.size(); ++i) {
        const QString path = backups.at(i).absoluteFilePath();
        if (QFileInfo::exists(path)) {
            if (!QFile::remove(path))
                continue;
            ++deleted;
        }
        const QString manifest = path + QStringLiteral(".meta.json");
        if (QFileInfo::exists(manifest))
            QFile::remove(manifest);
    }
    return deleted;
}

} // namespace

void DatabaseHelper::setSyncPauseHooks(std::function<void()> pause, std::function<void()> resume)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_pauseSync = std::move(pause);
    m_resumeSync = std::move(resume);
}

bool DatabaseHelper::isUnderMaintenance() const
{
    return m_maintenance;
}

Database &DatabaseHelper::openLiveDatabase()
{
    std::lock_guard<std::mutex> checking(m_checkMutex);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_database && m_database->isOpen())
        return *m_database;
    m_database.reset();
    m_database = initDB();
    return *m_database;
}

QString DatabaseHelper::backupDatabase()
{
    MaintenanceGate gate(*this, true);
    Database &live = openLiveDatabase();
    if (!QFileInfo::exists(databaseFilePath()))
        throw StateError(QStringLiteral("Database file not found."));
    // The online copy reads through the open handle, so it stays open.
    return copyDatabaseAsBackup(QStringLiteral("brivane_erp"), live);
}

// Counts a handed-out backup job until it has run or is dropped.
class DatabaseHelper::BackupJobTicket {
public:
    explicit BackupJobTicket(DatabaseHelper &helper) : m_helper(helper)
    {
        std::lock_guard<std::mutex> lock(helper.m_jobsMutex);
        ++helper.m_backupJobs;
    }

    ~BackupJobTicket()
    {
        std::lock_guard<std::mutex> lock(m_helper.m_jobsMutex);
        --m_helper.m_backupJobs;
        m_helper.m_jobsDone.notify_all();
    }

    BackupJobTicket(const BackupJobTicket &) = delete;
    BackupJobTicket &operator=(const BackupJobTicket &) = delete;

private:
    DatabaseHelper &m_helper;
};

std::function<nlohmann::ordered_json()> DatabaseHelper::backupDatabaseJob()
{
    openLiveDatabase();
    auto ticket = std::make_shared<BackupJobTicket>(*this);
    return [this, ticket, before = m_beforeBackupCopy]() mutable {
        // Let go once this run ends, whoever still holds a copy of the job.
        const std::shared_ptr<BackupJobTicket> running = std::move(ticket);
        if (!running)
            throw StateError(QStringLiteral("This backup has already run."));
        MaintenanceGate gate(*this, false);
        const QString livePath = databaseFilePath();
        if (!QFileInfo::exists(livePath))
            throw StateError(QStringLiteral("Database file not found."));
        // The gate keeps every writer of this process out, so the copy
        // through this second connection is the file as it stands.
        std::unique_ptr<Database> own = Database::open(livePath, Database::OpenMode::ReadOnly);
        if (before)
            before();
        nlohmann::ordered_json summary;
        const QString path = copyDatabaseAsBackup(QStringLiteral("brivane_erp"), *own, &summary);
        own->close();
        return describeValidBackup(path, std::move(summary));
    };
}

void DatabaseHelper::waitForBackupJobs()
{
    std::unique_lock<std::mutex> lock(m_jobsMutex);
    m_jobsDone.wait(lock, [this] { return m_backupJobs == 0; });
}

bool DatabaseHelper::needsAutoBackupOnExit()
{
    const QString livePath = databaseFilePath();
    if (!QFileInfo::exists(livePath))
        return false;
    // None while a log or journal holds writes the file does not show yet.
    const std::optional<LiveFileStamp> now = LiveFileStamp::of(livePath);
    if (!now)
        return true;
    const nlohmann::ordered_json live = liveContentOf(*now);
    const QFileInfoList backups = activeAutoExitBackups();
    return std::none_of(backups.begin(), backups.end(),
                        [&](const QFileInfo &backup) { return holdsLiveContent(backup, live); });
}

bool DatabaseHelper::isDatedInTheFuture(const QDateTime &time, const QDateTime &now)
{
    return time.isValid() && time > now.addMSecs(kFutureSlackMs);
}

std::optional<QString> DatabaseHelper::autoBackupOnExit(std::optional<qint64> actorUserId, const QString &actorUsername)
{
    // A manual backup still copying on its worker ends first.
    waitForBackupJobs();
    const QString livePath = databaseFilePath();
    if (!QFileInfo::exists(livePath))
        return std::nullopt;
    if (!openedThisSession()) {
        // A file this session could not open is not the books it worked on:
        // copying it would only push a good exit backup out of the newest five.
        closeDatabase();
        return std::nullopt;
    }

    // Let go last: nobody else opens the file while it is copied.
    struct ReleaseLockAtEnd {
        DatabaseHelper &helper;
        ~ReleaseLockAtEnd() { helper.closeLive(false); }
    } releaseLock{*this};
    if (m_liveDamage) {
        // A copy of a damaged file would push a good exit backup out of the
        // newest five.
        closeLive(false);
        return std::nullopt;
    }

    MaintenanceGate gate(*this, false);
    if (!needsAutoBackupOnExit()) {
        closeLive(true);
        return std::nullopt;
    }

    int schemaVersion = kSchemaVersion;
    if (isOpen()) {
        Database &live = *m_database;
        if (actorUserId && *actorUserId > 0) {
            try {
                live.transaction([&](Transaction &txn) {
                    txn.insert(QStringLiteral("app_security_audit"),
                               txn.knownColumnsOnly(QStringLiteral("app_security_audit"),
                                                    {{QStringLiteral("actor_user_id"), *actorUserId},
                                                     {QStringLiteral("actor_username"), actorUsername},
                                                     {QStringLiteral("action"), QStringLiteral("AUTO_BACKUP_ON_EXIT")},
                                                     {QStringLiteral("details"),
                                                      QStringLiteral("Fast automatic backup before ERP close")},
                                                     {QStringLiteral("created_at"), Timestamp::now()}}));
                });
            } catch (const std::exception &) {
                // The audit row must not keep the window from closing.
            }
        }
        try {
            const QVariant version = live.scalar(QStringLiteral("PRAGMA user_version"));
            if (version.isValid())
                schemaVersion = version.toInt();
        } catch (const std::exception &) {
            schemaVersion = kSchemaVersion;
        }
    }
    // The final checkpoint: closing the last connection moves the whole log
    // into the file, the stamp records the clean close, and the copy is then
    // the closed file alone.
    closeLive(true);
    const QString path = copyClosedDatabaseAsFastExitBackup(schemaVersion, livePath);
    pruneAutoExitBackups();
    return path;
}

nlohmann::ordered_json DatabaseHelper::restoreDatabase(const QString &backupFile)
{
    MaintenanceGate gate(*this, true);
    const nlohmann::ordered_json source = validateBackupFile(backupFile);

    Database &live = openLiveDatabase();
    const QString livePath = databaseFilePath();
    if (!QFileInfo::exists(livePath))
        throw StateError(QStringLiteral("Current ERP database file was not found."));

    const QString stamp = backupTimestamp(QDateTime::currentDateTime());
    const QString pendingPath = livePath + QStringLiteral(".restore_pending_") + stamp;
    const QString rollbackPath = livePath + QStringLiteral(".restore_rollback_") + stamp;
    struct RemovePendingAtEnd {
        QString path;
        ~RemovePendingAtEnd()
        {
            if (QFileInfo::exists(path))
                QFile::remove(path);
        }
    } removePending{pendingPath};

    // Set once the live file may hold anything but its own former content.
    bool liveWritten = false;
    try {
        const QString safetyPath = copyDatabaseAsBackup(QStringLiteral("before_restore"), live);
        validateBackupFile(safetyPath);

        removeIfExists(pendingPath);
        onlineCopyFile(backupFile, pendingPath);
        validateBackupFile(pendingPath);

        // The previous data, self-contained, until the restored file has proved itself.
        removeIfExists(rollbackPath);
        live.backupTo(rollbackPath);

        closeDatabase();
        // Written through SQLite in one transaction: the live file is never
        // missing, and its journal and WAL stay SQLite's own business.
        liveWritten = true;
        onlineCopyFile(pendingPath, livePath, Database::BackupTarget::LiveFile);

        Database &restored = openLiveDatabase();
        const QVariant integrity = restored.scalar(QStringLiteral("PRAGMA integrity_check"));
        const QString report = integrity.isValid() ? integrity.toString().toLower() : QString();
        if (report != QLatin1String("ok"))
            throw StateError(QStringLiteral("Restored database failed integrity check: ") + report);
        const QVariant version = restored.scalar(QStringLiteral("PRAGMA user_version"));
        const int restoredVersion = version.isValid() ? version.toInt() : 0;
        if (restoredVersion != kSchemaVersion)
            throw StateError(QStringLiteral("Restored database did not upgrade to schema v%1.").arg(kSchemaVersion));

        // The kept account money and GST figures are made again from the
        // restored records.
        restored.transaction([](Transaction &txn) { MoneyLedger(txn).rebuild(); });
        QFile::remove(rollbackPath);

        nlohmann::ordered_json result;
        result["source_file"] = backupFile.toStdString();
        result["source_schema_version"] = source.value("schema_version", 0);
        result["restored_schema_version"] = restoredVersion;
        result["safety_backup_path"] = safetyPath.toStdString();
        return result;
    } catch (const std::exception &error) {
        const QString text = failureText(error);
        closeDatabase();
        if (liveWritten) {
            // A failure here passes on unchanged, and the rollback copy stays
            // beside the live file: it holds the only other copy of the data.
            onlineCopyFile(rollbackPath, livePath, Database::BackupTarget::LiveFile);
        }
        QFile::remove(rollbackPath);
        openLiveDatabase();
        throw StateError(QStringLiteral("Restore failed. The original ERP database was kept/restored. ") + text);
    }
}

} // namespace erp
