#pragma once

#include "database/sqlite/database.h"

#include <nlohmann/json_fwd.hpp>

#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace erp {

class DataFolderLock;

// Owns the one local SQLite database of the program. The file is opened once
// per process; callers that arrive while it opens share that one attempt, and
// a failed open is retried by the next call.
class DatabaseHelper {
public:
    static constexpr int kSchemaVersion = 67;
    static constexpr qint64 kApplicationId = 1112692303; // "BRVO"
    static inline const char *const kDatabaseFileName = "brivane_erp_ostrel_server.db";

    static DatabaseHelper &instance();
    ~DatabaseHelper();

    // The open handle; opens (validate, create or migrate, open-time pass) first.
    Database &database();
    // Closes and forgets the handle; the next database() opens the file again.
    // Outside a backup or restore it also lets go of the data-folder lock.
    void closeDatabase();
    bool isOpen() const;
    // Whether this process has opened the live file at its current path.
    bool openedThisSession() const;
    // Receives, once each, the sentences the user must read after an open (a
    // rollback copy that an interrupted restore left). Sentences that arrive
    // before a receiver is set wait for it.
    void setOpenNoticeHandler(std::function<void(const QString &)> handler);

    // "client_company" under the per-user application-support folder, created when missing.
    static QString ostrelApplicationDirectory();
    static QString databaseFilePath();

    // Checks that a file is a database of this program that this build can
    // open; answers the summary (keys in their fixed order) or throws StateError.
    static nlohmann::ordered_json validateBackupFile(const QString &file);
    // The cheap part of that check, for a file whose content is known good:
    // size, application id, schema version, required tables, and a page count
    // that fills the file exactly. No integrity check, no row counts.
    static void validateCheaply(const QString &file);
    // What a file looked like on disk, with its write-ahead log: a check of
    // the file stays good only while this stays the same.
    struct FileStamp {
        qint64 size = -1;
        qint64 modifiedMs = -1;
        qint64 walSize = -1;
        qint64 walModifiedMs = -1;
        bool operator==(const FileStamp &) const = default;
    };
    static FileStamp stampOf(const QString &file);

    // Takes the data-folder lock, then checks the live file ahead of its open:
    // only the cheap checks when the file is exactly as this program left it
    // at its last clean close, the full validation otherwise (after letting
    // SQLite recover what a crash left). For a worker thread: one check or
    // open of the live file runs at a time, and the open that follows skips
    // the check while the file stays unchanged. `onFullCheck` runs (on the
    // checking thread) before a full check starts. Throws what the lock or
    // the validation throws; nothing at all when the file is open already.
    void checkLiveFileBeforeOpen(const std::function<void()> &onFullCheck = {});

    // -- the daily check of a file opened on its stamp
    // Whether the open skipped the full check and the file last passed one
    // a day ago or more (and no damage is known).
    bool isBackgroundCheckDue() const;
    // Runs the full check of the open live file on a read-only connection of
    // its own in the background, when due; returns at once. A pass counts as
    // this file's full check; a failure is kept (the exit backup then keeps
    // the good copies) and told to the damage handler on the UI thread,
    // with the newest backup that passes the full check.
    void startBackgroundCheckIfDue();
    bool isBackgroundCheckRunning() const;
    // The integrity report of the live file when a check found it damaged.
    std::optional<QString> liveFileDamage() const;
    // Receives the sentence that tells the user about damage found; a
    // sentence that arrives before a receiver is set waits for it.
    void setDamageNoticeHandler(std::function<void(const QString &)> handler);

    // Writes "<backup>.meta.json" beside a backup.
    static void writeBackupManifest(const QString &backupFile, const nlohmann::ordered_json &summary);

    // Business operations live in the stores of src/database/<domain>/.

    // -- backups, exit backup, restore and backup folders
    // Copies go through SQLite's online backup, so committed pages still in a
    // journal or WAL are never left behind. While one runs, database() refuses.
    // Manual backup "brivane_erp_<ts>.db" in the active folder; answers its path.
    QString backupDatabase();
    // The same backup as a job for a worker thread: it copies and checks
    // through a read-only connection of its own (the live file opens here, on
    // the caller's thread), so the window keeps answering, and answers the new
    // file as inspectBackupFile would (or throws). The caller pauses the sync.
    // Exit and destruction wait until the job has run or is dropped.
    std::function<nlohmann::ordered_json()> backupDatabaseJob();
    // Runs on the job's thread inside the backup, just before the copy; lets
    // a test hold a backup halfway.
    void setBeforeBackupCopy(std::function<void()> hook) { m_beforeBackupCopy = std::move(hook); }
    // Until every backup job handed out has run or is dropped.
    void waitForBackupJobs();
    // Puts a validated backup in place of the live data after a safety backup;
    // answers source_file, source_schema_version, restored_schema_version and
    // safety_backup_path. A file that fails validation changes nothing.
    nlohmann::ordered_json restoreDatabase(const QString &backupFile);
    // Exit backup "auto_exit_<ts>.db" (newest 5 kept, those dated in the
    // future counted oldest); none when the live file is missing or one of
    // them already holds it as it is. Leaves the database closed.
    std::optional<QString> autoBackupOnExit(std::optional<qint64> actorUserId, const QString &actorUsername);
    static bool needsAutoBackupOnExit();
    // A file time later than the clock allows: it was written while the clock was ahead.
    static bool isDatedInTheFuture(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());
    // The sync engine registers how to pause and resume its cycle around a
    // manual backup or restore; until it does, nothing is paused.
    void setSyncPauseHooks(std::function<void()> pause, std::function<void()> resume);
    bool isUnderMaintenance() const;

    // Documents/"BRIVANE ZURI ERP Client Backups" (not created here).
    static QString getDefaultBackupDirectory();
    // The active folder, absolute, created when missing.
    static QString getBackupDirectory();
    // Makes a folder (ending in "BRIVANE ZURI ERP Client Backups") active after
    // a write test; answers its absolute path.
    static QString setBackupDirectory(const QString &path);
    static QString resetBackupDirectoryToDefault();
    // Known folders that exist, the active one first.
    static QStringList getKnownBackupDirectories();
    // The same folders, without creating the active one; no order.
    static QStringList getExistingBackupDirectories();
    // ".db" files of every known folder (no partial, pending or rollback copies), newest first.
    static QStringList getBackupFiles();
    // The validation summary plus file_name, file_path, folder_path,
    // is_active_folder and modified_at; or valid false with the error. Never throws.
    static nlohmann::ordered_json inspectBackupFile(const QString &file);
    // inspectBackupFile's answer for a file whose validation gave `summary`.
    static nlohmann::ordered_json describeValidBackup(const QString &file, nlohmann::ordered_json summary);

private:
    DatabaseHelper();
    std::unique_ptr<Database> initDB();
    // How the live file was checked ahead of an open.
    struct CheckedFile {
        QString path;
        // The file (and its log) as the check saw it; size -1 when it changed meanwhile.
        FileStamp stamp;
        QDateTime fullCheckPassedAt;
        bool fullCheckRan = false;
    };
    // Checks the live file as checkLiveFileBeforeOpen says; the caller holds
    // the data-folder lock and m_checkMutex.
    static CheckedFile checkLiveFile(const QString &path, const std::function<void()> &onFullCheck);
    // The check of an earlier checkLiveFileBeforeOpen, once, while the file
    // has not changed since.
    std::optional<CheckedFile> takeTrustedValidation(const QString &file);
    // Closes the handle; with `stamp`, records the clean close of a file that
    // is not known to be damaged.
    void closeLive(bool stamp);
    // Interrupts a running background check and waits for its thread.
    void stopBackgroundCheck();
    void tellDamage(const QString &text);
    // Rebuilds the kept account money and the kept party figures that still
    // differ from the records on the live connection, with a notice each.
    void rebuildKeptFigures(const QStringList &money, const QStringList &parties);
    // Takes the data-folder lock for the folder of the live file, or throws.
    void lockDataFolder(const QString &folder);
    // Removes what an interrupted backup or restore left and tells the user
    // about a kept rollback copy, once.
    void sweepLeftovers(Database &db);

    mutable std::recursive_mutex m_mutex;
    // Held by whoever checks or opens the live file, before m_mutex: a full
    // check never runs twice at once, and an open waits for a running check.
    std::mutex m_checkMutex;
    std::unique_ptr<Database> m_database;
    bool m_opening = false;
    // Held while a backup or restore copies or replaces the live data;
    // database() refuses meanwhile instead of reopening the file.
    class MaintenanceGate;
    bool m_maintenance = false;
    std::function<void()> m_pauseSync;
    std::function<void()> m_beforeBackupCopy;
    // Backup jobs handed out and not yet run or dropped.
    class BackupJobTicket;
    std::mutex m_jobsMutex;
    std::condition_variable m_jobsDone;
    int m_backupJobs = 0;
    std::function<void()> m_resumeSync;
    // Opens the live file inside the gate, where database() refuses.
    Database &openLiveDatabase();
    // Held from the first open until a close outside a backup or restore.
    std::unique_ptr<DataFolderLock> m_folderLock;
    // The live path this process opened successfully; the exit backup copies
    // nothing else.
    QString m_openedPath;
    std::function<void(const QString &)> m_noticeHandler;
    std::optional<CheckedFile> m_trustedValidation;
    QStringList m_pendingNotices;
    // Of the open live file: when it last passed the full check, and whether
    // this open relied on its clean-close stamp instead.
    QDateTime m_fullCheckPassedAt;
    bool m_fullCheckSkipped = false;
    std::optional<QString> m_liveDamage;
    std::function<void(const QString &)> m_damageHandler;
    QStringList m_pendingDamageNotices;
    struct BackgroundCheck;
    std::shared_ptr<BackgroundCheck> m_backgroundCheck;
};

} // namespace erp
