#pragma once

#include "database/database.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <memory>
#include <mutex>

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

    // The schema routines of the open sequence (public for the tests).
    static void createDB(SqlExecutor &db, int version);
    static void upgradeDB(SqlExecutor &db, int oldVersion, int newVersion);
    // The upgrade steps from oldVersion up to and including targetVersion.
    static void runUpgradeSteps(SqlExecutor &db, int oldVersion, int targetVersion);
    static void ensureSchemaOnOpen(Database &db);
    // Serial texts kept apart by the last serial-table rebuild because they
    // differ only by surrounding blanks (empty when none).
    static QStringList lastSerialRebuildConflicts();

    // Business-record operations, one block per domain; each block is
    // implemented in database_helper_<domain>.cpp.

    // -- users, permissions, login history and security audit

    // -- company profile, branches and sales targets

    // -- customers and customer ledger reads

    // -- sales bills and quotations

    // -- job cards

    // -- products, serials and stock adjustments

private:
    DatabaseHelper() = default;
    std::unique_ptr<Database> initDB();
    static void serialBackfill(SqlExecutor &db);

    std::recursive_mutex m_mutex;
    std::unique_ptr<Database> m_database;
    bool m_opening = false;
};

} // namespace erp
