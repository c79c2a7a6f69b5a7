/*
 * Fixture for the backup tests, built around the single DatabaseHelper instance of the process.
 * Tests add customers to the live database, run a backup or restore, and compare names, file
 * hashes and JSON read back through the helpers here. Two writers make whole database files to
 * restore from, one foreign and one of an older schema version. As the helper is shared between
 * tests, the hooks are cleared on both sides of each test and the database is closed at its end.
 */
#pragma once

#include "database/database_helper.h"
#include "database/schema/core_schema.h"
#include "database/schema/schema_migration.h"
#include "support/kept_money_check.h"
#include "support/test_environment.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace erp::test {

// The live database of the test's own HOME; every test leaves it closed and
// the sync hooks unset.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override { helper().setSyncPauseHooks({}, {}); }
    void TearDown() override
    {
        // The hooks go first: a test may have set lambdas that refer to its local variables, and
        // those are gone by now.
        helper().setSyncPauseHooks({}, {});
        expectProgramMoneyMatchesRecords();
        helper().closeDatabase();
    }

    static DatabaseHelper &helper() { return DatabaseHelper::instance(); }
    static Database &db() { return helper().database(); }
    static QString livePath() { return DatabaseHelper::databaseFilePath(); }
    // Asking for the folder also creates the default one if it is not there yet.
    static QString backupFolder() { return DatabaseHelper::getBackupDirectory(); }

    static void addCustomer(const QString &name)
    {
        erp::test::insert(db(), QStringLiteral("customers"),
                          {{QStringLiteral("name"), name}, {QStringLiteral("mobile"), QStringLiteral("9876543210")}});
    }

    static QStringList customerNames()
    {
        QStringList names;
        // Ordering by id gives the order of insertion, so tests can compare the whole list.
        for (const Row &row : db().rawQuery(QStringLiteral("SELECT name FROM customers ORDER BY id")))
            names << row.value(QStringLiteral("name")).toString();
        return names;
    }

    // File names in a folder, sorted.
    static QStringList namesIn(const QString &folder)
    {
        // Hidden files are included so that a leftover with a leading dot is noticed as well.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // A file that cannot be opened gives a null value, and text that is not JSON gives a discarded
    // one instead of an exception. The ordered type keeps the keys as they stand in the file,
    // which lets keysOf() check their order.
    static nlohmann::ordered_json readJson(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nlohmann::ordered_json();
        return nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    }

    static QStringList keysOf(const nlohmann::ordered_json &object)
    {
        QStringList keys;
        for (auto it = object.begin(); it != object.end(); ++it)
            keys << QString::fromStdString(it.key());
        return keys;
    }

    // A file that cannot be read gives an empty array, not a hash.
    static QByteArray fileHash(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    // Replaces what is there and creates missing parent folders. A failed ASSERT leaves this
    // helper but not the test that called it.
    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static void setModified(const QString &path, const QDateTime &time)
    {
        QFile file(path);
        // Opening for reading and writing without truncation keeps the content; the time can be
        // set only on an open file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }

    // A plain SQLite file of another program (application id 0), well over 1024 bytes.
    static void writeForeignDatabase(const QString &path)
    {
        // Table names and schema version look like those of an ERP file, so the application id,
        // which SQLite leaves at 0, is what tells it apart.
        auto other = Database::open(path);
        erp::test::execute(*other, QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"));
        erp::test::execute(*other, QStringLiteral("CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT)"));
        erp::test::execute(*other, QStringLiteral("CREATE TABLE bills (id INTEGER PRIMARY KEY, total REAL)"));
        erp::test::setUserVersion(*other, 56);
        other->close();
    }

    // A file of the first layout at an older schema version, as an old
    // installation left it, with one customer.
    static void writeVersionFile(const QString &path, int version, const QString &customer)
    {
        auto old = Database::open(path);
        // The base tables come first, then the upgrade steps that build on them, and the version
        // is stamped last. For version 40 the steps from 1 to 40 run; for version 1 none do. The
        // customer is inserted after the steps, so the row is written to the table as that version
        // has it.
        old->transaction([&](Transaction &txn) {
            txn.execute(QStringLiteral("PRAGMA application_id = %1").arg(DatabaseHelper::kApplicationId));
            txn.execute(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT "
                                       "NULL, mobile TEXT NOT NULL, address TEXT, email TEXT, gst TEXT)"));
            CoreSchema::createProductsTableV2IfMissing(txn);
            CoreSchema::createBillsTableV3IfMissing(txn);
            CoreSchema::createBillItemsTableV3IfMissing(txn);
            if (version > 1)
                SchemaMigration::runUpgradeSteps(txn, 1, version);
            txn.insert(QStringLiteral("customers"),
                       {{QStringLiteral("name"), customer}, {QStringLiteral("mobile"), QStringLiteral("9876543210")}});
            txn.setUserVersion(version);
        });
        old->close();
    }
};

} // namespace erp::test
