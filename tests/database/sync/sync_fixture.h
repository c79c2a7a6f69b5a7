/*
 * Gives the sync tests a real database file, set up in the same steps as in the program, plus
 * short helpers to query it and to read or change the outbox. SetUp opens the file and stores it
 * in db, which the non-static helpers then use, so a derived fixture must call this SetUp before
 * any of them.
 */
#pragma once

#include "database/database_helper.h"
#include "database/schema/schema_creation.h"
#include "database/schema/schema_open_pass.h"
#include "database/sqlite/database.h"
#include "database/sync/offline_sync_store.h"
#include "support/database_fixtures.h"
#include "support/test_environment.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace erp::test {

// A database file of the current layout opened as the program opens it:
// created, then the open-time pass with the outbox and its triggers.
class SyncFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = openFresh(QStringLiteral("sync.db"));
        prepareLikeTheProgram(*db);
    }

    // The application id is a parameter so that a test can create a file stamped with a different
    // one. No older file is deleted here, so the name must not be in use yet under testHome().
    static std::unique_ptr<Database> openFresh(const QString &name,
                                               qint64 applicationId = DatabaseHelper::kApplicationId)
    {
        auto database = Database::open(testHome() + QLatin1Char('/') + name);
        database->transaction([&](Transaction &txn) {
            txn.execute(QStringLiteral("PRAGMA application_id = %1").arg(applicationId));
            SchemaCreation::createDB(txn, DatabaseHelper::kSchemaVersion);
            txn.setUserVersion(DatabaseHelper::kSchemaVersion);
        });
        SchemaOpenPass::ensureSchemaOnOpen(*database);
        return database;
    }

    // A NULL or non-numeric result reads as 0.
    qint64 number(const QString &sql, const QVariantList &args = {}) const
    {
        return db->scalar(sql, args).toLongLong();
    }
    QString text(const QString &sql, const QVariantList &args = {}) const { return db->scalar(sql, args).toString(); }

    // Returns an empty Row when the record has no queue entry.
    Row queueRow(const QString &entity, qint64 localId) const
    {
        const Rows rows = db->rawQuery(
            QStringLiteral("SELECT * FROM offline_sync_queue WHERE entity = ? AND local_id = ?"), {entity, localId});
        return rows.isEmpty() ? Row() : rows.first();
    }
    qint64 queueCount() const { return number(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue")); }

    qint64 insert(const QString &table, const QVariantMap &values) { return test::insert(*db, table, values); }
    void exec(const QString &sql, const QVariantList &args = {}) { test::execute(*db, sql, args); }
    // Marks a queue row as acknowledged by the server long ago.
    void markSynced(const QString &entity, qint64 localId, qint64 serverId = 900)
    {
        // Changes an existing row only; without a matching one the update does nothing.
        exec(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced', server_id = ?, baseline = 0, "
                            "server_version = 'v1' WHERE entity = ? AND local_id = ?"),
             {serverId, entity, localId});
    }

    // Catches ErpError alone, so any other exception leaves the helper and fails the test.
    static QString failureOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const ErpError &error) {
            return error.message();
        }
        return QStringLiteral("<no failure>");
    }

    std::unique_ptr<Database> db;
};

// Keys are read as UTF-8, and a repeated key keeps its last value.
inline QVariantMap values(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    QVariantMap out;
    for (const auto &[key, value] : entries)
        out.insert(QString::fromUtf8(key), value);
    return out;
}

} // namespace erp::test
