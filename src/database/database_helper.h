#pragma once

#include "database/sqlite/database.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace erp {

// Owns the one local SQLite database of the program. The file is opened once
// per process; callers that arrive while it opens share that one attempt, and
// a failed open is retried by the next call.
class DatabaseHelper {
public:
    static constexpr int kSchemaVersion = 56;
    static constexpr qint64 kApplicationId = 1112692303; // "BRVO"
    static inline const char *const kDatabaseFileName = "brivane_erp_ostrel_server.db";

    static DatabaseHelper &instance();

    // The open handle; opens (validate, create or migrate, open-time pass) first.
    Database &database();
    // Closes and forgets the handle; the next database() opens the file again.
    void closeDatabase();
    bool isOpen() const;

    // "client_company" under the per-user application-support folder, created when missing.
    static QString ostrelApplicationDirectory();
    static QString databaseFilePath();

    // Checks that a file is a database of this program that this build can
    // open; answers the summary (keys in their fixed order) or throws StateError.
    static nlohmann::ordered_json validateBackupFile(const QString &file);
    // Writes "<backup>.meta.json" beside a backup.
    static void writeBackupManifest(const QString &backupFile, const nlohmann::ordered_json &summary);

    // The lifecycle above, plus the users block below that moves to its own
    // store; business operations live in the stores of src/database/<domain>/.

    // -- users, permissions, login history and security audit
    // The user-management operations (the three lists, save, activate,
    // reset) act for the signed-in session: it must hold "user_management"
    // (or be MD), and the audit actor is taken from it, never from the caller.
    //
    // Checks a sign-in and records the attempt in app_login_history; the
    // account row (with login_history_id) or none. A legacy hash that
    // verifies is stored again in the current form.
    std::optional<Row> authenticateAppUser(const QString &username, const QString &password);
    void endAppUserSession(qint64 loginHistoryId);
    QSet<QString> getAppUserPermissions(qint64 userId);
    std::optional<Row> getAppUserById(qint64 userId);
    Rows getAppUsers();
    Rows getAppLoginHistory();
    Rows getAppSecurityAudit();
    void recordAppSecurityAudit(const QString &action, qint64 actorUserId, const QString &actorUsername,
                                const QString &details);
    void changeAppUserPassword(qint64 userId, const QString &currentPassword, const QString &newPassword);
    void resetAppUserPassword(const QString &newPassword, qint64 userId);
    int setAppUserActive(bool active, qint64 userId);
    // No user id (or one below 1) creates the user; answers the user's id.
    qint64 saveAppUser(std::optional<qint64> userId, const QString &username, const QString &fullName,
                       const QString &role, const QString &branchScope, const std::optional<QString> &password,
                       const QSet<QString> &permissionKeys);
    // First-run: gives a password to an account that has none yet (the
    // seeded administrator); refused once a password exists.
    void setInitialAppUserPassword(qint64 userId, const QString &password);
    // The active MD account still waiting for its first password, but only
    // while no account at all has a password (then nobody can sign in yet).
    std::optional<Row> pendingFirstRunAdministrator();

    // -- backups, exit backup, restore and backup folders
    // Copies go through SQLite's online backup, so committed pages still in a
    // journal or WAL are never left behind. While one runs, database() refuses.
    // Manual backup "brivane_erp_<ts>.db" in the active folder; answers its path.
    QString backupDatabase();
    // Puts a validated backup in place of the live data after a safety backup;
    // answers source_file, source_schema_version, restored_schema_version and
    // safety_backup_path. A file that fails validation changes nothing.
    nlohmann::ordered_json restoreDatabase(const QString &backupFile);
    // Exit backup "auto_exit_<ts>.db" (newest 5 kept); none when the live file
    // is missing or unchanged since the newest one. Leaves the database closed.
    std::optional<QString> autoBackupOnExit(std::optional<qint64> actorUserId, const QString &actorUsername);
    static bool needsAutoBackupOnExit();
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
    // ".db" files of every known folder (no partial, pending or rollback copies), newest first.
    static QStringList getBackupFiles();
    // The validation summary plus file_name, file_path, folder_path,
    // is_active_folder and modified_at; or valid false with the error. Never throws.
    static nlohmann::ordered_json inspectBackupFile(const QString &file);

private:
    DatabaseHelper() = default;
    std::unique_ptr<Database> initDB();

    std::recursive_mutex m_mutex;
    std::unique_ptr<Database> m_database;
    bool m_opening = false;
    // Held while a backup or restore copies or replaces the live data;
    // database() refuses meanwhile instead of reopening the file.
    class MaintenanceGate;
    bool m_maintenance = false;
    std::function<void()> m_pauseSync;
    std::function<void()> m_resumeSync;
    // Opens the live file inside the gate, where database() refuses.
    Database &openLiveDatabase();
};

} // namespace erp
