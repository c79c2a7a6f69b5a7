#include "database/database_helper.h"

#include "database/live_file_stamp.h"
#include "database/restore_leftovers.h"
#include "database/schema/schema_creation.h"
#include "database/schema/schema_migration.h"
#include "database/schema/schema_open_pass.h"
#include "database/sqlite/read_pool.h"
#include "platform/data_folder_lock.h"
#include "platform/freed_memory.h"
#include "platform/private_files.h"
#include "utils/erp_error.h"
#include "utils/timestamp.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

namespace erp {

namespace {

const QString kRollbackKeptAction = QStringLiteral("RESTORE_ROLLBACK_COPY_KEPT");

// The read pool of the open live file, kept from its open to its close so
// its connections last the session rather than one screen.
std::shared_ptr<ReadPool> &livePool()
{
    static std::shared_ptr<ReadPool> pool;
    return pool;
}

} // namespace

DatabaseHelper &DatabaseHelper::instance()
{
    static DatabaseHelper helper;
    return helper;
}

DatabaseHelper::DatabaseHelper() = default;

DatabaseHelper::~DatabaseHelper()
{
    waitForBackupJobs();
    stopBackgroundCheck();
}

Database &DatabaseHelper::database()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_maintenance) {
            // A backup or restore is copying or replacing the live data.
            throw StateError(QStringLiteral("The database is being backed up or restored. Try again shortly."));
        }
        if (m_database && m_database->isOpen())
            return *m_database;
        if (m_opening) {
            // The open routines work on the handle they are given; asking for the
            // shared handle from inside them would wait on itself.
            throw StateError(QStringLiteral("The database is still opening."));
        }
    }
    // A check of the file that runs elsewhere ends first; this open then
    // takes its result instead of reading the whole file again.
    std::lock_guard<std::mutex> checking(m_checkMutex);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_maintenance)
        throw StateError(QStringLiteral("The database is being backed up or restored. Try again shortly."));
    if (m_database && m_database->isOpen())
        return *m_database;
    m_opening = true;
    try {
        m_database = initDB();
    } catch (...) {
        m_opening = false;
        m_database.reset();
        m_folderLock.reset();
        throw;
    }
    m_opening = false;
    livePool() = ReadPool::shared(m_database->path());
    try {
        sweepLeftovers(*m_database);
    } catch (const std::exception &) {
        // Clean-up never keeps the books from opening; the next open tries again.
    }
    return *m_database;
}

void DatabaseHelper::closeDatabase()
{
    // A backup or restore closes the file to copy or replace it: that is no
    // clean close of the books.
    closeLive(!isUnderMaintenance());
}

void DatabaseHelper::closeLive(bool stamp)
{
    stopBackgroundCheck();
    // The pool's connections must not outlive the live one, nor read a file
    // that a restore is about to replace. Outside the lock: a check of the
    // file running on the pool takes it.
    std::shared_ptr<ReadPool> pool;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        pool = std::exchange(livePool(), nullptr);
    }
    if (pool)
        pool->close();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const bool wasOpen = m_database && m_database->isOpen();
    const QString path = wasOpen ? m_database->path() : QString();
    if (m_database) {
        // The last connection checkpoints the log into the file and removes it.
        m_database->close();
        m_database.reset();
    }
    if (wasOpen && stamp && !m_liveDamage && !m_openedPath.isEmpty() &&
        QFileInfo(path).absoluteFilePath() == QFileInfo(m_openedPath).absoluteFilePath()) {
        try {
            if (std::optional<LiveFileStamp> closed = LiveFileStamp::of(path)) {
                closed->fullCheckPassedAt = m_fullCheckPassedAt;
                closed->write(path);
            }
        } catch (const std::exception &) {
            // Without a stamp the next start runs the full check: slower, never wrong.
        }
    }
    // A backup or restore keeps it through its swap, so no other process
    // opens the file halfway.
    if (!m_maintenance)
        m_folderLock.reset();
}

bool DatabaseHelper::isOpen() const
{
    return m_database && m_database->isOpen();
}

bool DatabaseHelper::openedThisSession() const
{
    return !m_openedPath.isEmpty() && m_openedPath == databaseFilePath();
}

void DatabaseHelper::setOpenNoticeHandler(std::function<void(const QString &)> handler)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_noticeHandler = std::move(handler);
    if (!m_noticeHandler)
        return;
    const QStringList waiting = std::exchange(m_pendingNotices, {});
    for (const QString &text : waiting)
        m_noticeHandler(text);
}

QString DatabaseHelper::ostrelApplicationDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        throw GeneralError(QStringLiteral("The application-support folder is not available."));
    const QString folder = QDir(base).filePath(QStringLiteral("client_company"));
    if (!PrivateFiles::makeFolder(folder))
        throw GeneralError(QStringLiteral("Unable to create the folder ") + folder);
    // Also tightens a folder an older version left open to other accounts.
    PrivateFiles::restrictFolder(folder);
    return folder;
}

QString DatabaseHelper::databaseFilePath()
{
    return QDir(ostrelApplicationDirectory()).filePath(QString::fromLatin1(kDatabaseFileName));
}

namespace {

// Throws the full check's finding when the file fails it; anything else
// (a sound file, a file the check cannot read) leaves the caller's failure.
void throwIntegrityFailure(const QString &path)
{
    try {
        DatabaseHelper::validateBackupFile(path);
    } catch (const StateError &error) {
        if (error.message().startsWith(QLatin1String("SQLite integrity check failed: ")))
            throw;
    } catch (const std::exception &) {
    }
}

} // namespace

std::unique_ptr<Database> DatabaseHelper::initDB()
{
    const QString path = databaseFilePath();
    lockDataFolder(QFileInfo(path).absolutePath());
    CheckedFile checked;
    if (QFileInfo::exists(path)) {
        if (std::optional<CheckedFile> trusted = takeTrustedValidation(path))
            checked = *trusted;
        else
            checked = checkLiveFile(path, {});
    } else {
        // A new file: whatever a stamp says is about a file that is gone.
        LiveFileStamp::remove(path);
        checked.fullCheckRan = true;
        checked.fullCheckPassedAt = QDateTime::currentDateTimeUtc();
    }

    std::unique_ptr<Database> db = Database::open(path);
    // Before anything is written: SQLite gives its side files the file's mode.
    PrivateFiles::restrictFile(path);
    try {
        // Readers never wait for the writer, and a commit is on the disk
        // before it returns.
        db->writeOutsideTransaction([](AutoCommitWrites &writes) {
            writes.scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
            writes.execute(QStringLiteral("PRAGMA synchronous = FULL"));
        });
        SchemaOpenPass::ensureSchemaOnOpen(*db, [](Transaction &txn) {
            const int version = txn.userVersion();
            if (version == kSchemaVersion)
                return;
            if (version == 0)
                SchemaCreation::createDB(txn, kSchemaVersion);
            else if (version < kSchemaVersion)
                SchemaMigration::upgradeDB(txn, version, kSchemaVersion);
            txn.setUserVersion(kSchemaVersion);
        });
        // The open pass reads whole tables once; their pages would fill the
        // connection's cache for the session with rows no screen asks for.
        db->scalar(QStringLiteral("PRAGMA shrink_memory"));
        FreedMemory::giveBack();
        // Commits on the window's thread then never copy the log into the
        // file themselves (without the second connection they still do).
        db->checkpointInBackground();
    } catch (...) {
        db->close();
        // Nothing of the open was kept. Damage the quick check could not see
        // (an index that disagrees with its table) is the truer reason.
        throwIntegrityFailure(path);
        throw;
    }
    m_openedPath = path;
    m_fullCheckPassedAt = checked.fullCheckPassedAt;
    m_fullCheckSkipped = !checked.fullCheckRan;
    if (checked.fullCheckRan)
        m_liveDamage.reset();
    return db;
}

void DatabaseHelper::lockDataFolder(const QString &folder)
{
    if (m_folderLock && m_folderLock->folder() != folder)
        m_folderLock.reset();
    // What was waiting to be said was about the books of another folder.
    if (!m_openedPath.isEmpty() && QFileInfo(m_openedPath).absolutePath() != folder)
        m_pendingNotices.clear();
    if (!m_folderLock)
        m_folderLock = std::make_unique<DataFolderLock>(folder);
    switch (m_folderLock->tryAcquire()) {
    case DataFolderLock::State::Acquired:
        return;
    case DataFolderLock::State::Busy:
        throw StateError(QStringLiteral("BRIVANE ZURI ERP is already open with this data in another window or "
                                        "session. Close it there first."));
    case DataFolderLock::State::Failed:
        break;
    }
    throw GeneralError(QStringLiteral("Unable to lock the data folder ") + folder + QStringLiteral(": ") +
                       m_folderLock->errorString());
}

void DatabaseHelper::sweepLeftovers(Database &db)
{
    QStringList backupFolders;
    try {
        backupFolders = getExistingBackupDirectories();
    } catch (const std::exception &) {
    }
    for (const QString &rollback : RestoreLeftovers::sweep(db.path(), backupFolders)) {
        const QString shownPath = QDir::toNativeSeparators(rollback);
        // The audit row marks the copy as told, so the user reads it once.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM app_security_audit WHERE action = ? AND details = ?"),
                      {kRollbackKeptAction, shownPath})
                .toLongLong() > 0)
            continue;
        db.transaction([&](Transaction &txn) {
            txn.insert(QStringLiteral("app_security_audit"),
                       txn.knownColumnsOnly(QStringLiteral("app_security_audit"),
                                            {{QStringLiteral("actor_username"), QString()},
                                             {QStringLiteral("action"), kRollbackKeptAction},
                                             {QStringLiteral("details"), shownPath},
                                             {QStringLiteral("created_at"), Timestamp::now()}}));
        });
        const QString text = RestoreLeftovers::rollbackNotice(rollback);
        if (m_noticeHandler)
            m_noticeHandler(text);
        else
            m_pendingNotices << text;
    }
}

} // namespace erp
