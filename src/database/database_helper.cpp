#include "database/database_helper.h"

#include "database/schema/schema_creation.h"
#include "database/schema/schema_migration.h"
#include "database/schema/schema_open_pass.h"
#include "utils/erp_error.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace erp {

DatabaseHelper &DatabaseHelper::instance()
{
    static DatabaseHelper helper;
    return helper;
}

Database &DatabaseHelper::database()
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
    m_opening = true;
    try {
        m_database = initDB();
    } catch (...) {
        m_opening = false;
        m_database.reset();
        throw;
    }
    m_opening = false;
    return *m_database;
}

void DatabaseHelper::closeDatabase()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_database) {
        m_database->close();
        m_database.reset();
    }
}

bool DatabaseHelper::isOpen() const
{
    return m_database && m_database->isOpen();
}

QString DatabaseHelper::ostrelApplicationDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        throw GeneralError(QStringLiteral("The application-support folder is not available."));
    const QString folder = QDir(base).filePath(QStringLiteral("client_company"));
    if (!QDir().mkpath(folder))
        throw GeneralError(QStringLiteral("Unable to create the folder ") + folder);
    return folder;
}

QString DatabaseHelper::databaseFilePath()
{
    return QDir(ostrelApplicationDirectory()).filePath(QString::fromLatin1(kDatabaseFileName));
}

std::unique_ptr<Database> DatabaseHelper::initDB()
{
    const QString path = databaseFilePath();
    if (QFileInfo::exists(path))
        validateBackupFile(path);

    std::unique_ptr<Database> db = Database::open(path);
    try {
        if (db->userVersion() != kSchemaVersion) {
            db->transaction(
                [](Transaction &txn) {
                    const int version = txn.userVersion();
                    if (version == 0)
                        SchemaCreation::createDB(txn, kSchemaVersion);
                    else if (version < kSchemaVersion)
                        SchemaMigration::upgradeDB(txn, version, kSchemaVersion);
                    txn.setUserVersion(kSchemaVersion);
                },
                Database::TransactionMode::Exclusive);
        }
        SchemaOpenPass::ensureSchemaOnOpen(*db);
    } catch (...) {
        db->close();
        throw;
    }
    return db;
}

} // namespace erp
