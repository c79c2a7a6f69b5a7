#pragma once

#include "bench_common.h"

#include "database/company/company_store.h"
#include "database/database_helper.h"
#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"
#include "database/users/user_store.h"
#include "services/session/session_context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

// Copies the data set of the benchmark folder into a temporary folder and
// points the program's per-user folders there, so a benchmark that writes
// never changes the shared set. Null (after a message) when there is no data
// set or the copy is not where the program looks for its file.
inline std::unique_ptr<QTemporaryDir> copyBenchDataSet(int argc, char **argv, const QString &prefix)
{
    const QString dataFolder = useBenchFolder(argc, argv);
    const QString source = erp::DatabaseHelper::databaseFilePath();
    if (!QFileInfo::exists(source)) {
        std::fprintf(stderr, "No data set; run generate_dataset first.\n");
        return nullptr;
    }
    auto copyFolder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"));
    const QString target = copyFolder->path() + source.mid(dataFolder.size());
    QDir().mkpath(QFileInfo(target).absolutePath());
    erp::Database::open(source, erp::Database::OpenMode::ReadOnly)->backupTo(target);
    qputenv("HOME", copyFolder->path().toUtf8());
    qputenv("XDG_DATA_HOME", (copyFolder->path() + QStringLiteral("/share")).toUtf8());
    if (erp::DatabaseHelper::databaseFilePath() != target) {
        std::fprintf(stderr, "The copy is not where the program looks for its file.\n");
        return nullptr;
    }
    return copyFolder;
}

// Writes to `older` a copy of the file at `path` as the version before the
// kept report and GST figures left it: without those tables and their
// triggers, at that version. Its next open fills them. Throws on failure.
inline void writeOlderVersionCopy(const QString &path, const QString &older)
{
    QFile::remove(older);
    erp::Database::open(path, erp::Database::OpenMode::ReadOnly)->backupTo(older);
    std::unique_ptr<erp::Database> db = erp::Database::open(older);
    db->transaction([](erp::Transaction &txn) {
        const erp::Rows triggers = txn.rawQuery(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'trigger' AND (sql LIKE '%report_bill_pending%' "
            "OR sql LIKE '%gst_figures_pending%')"));
        for (const erp::Row &trigger : triggers)
            txn.execute(QStringLiteral("DROP TRIGGER %1")
                            .arg(erp::SqlReader::quoteIdentifier(trigger.value(QStringLiteral("name")).toString())));
        for (const char *table :
             {"report_bill_figures", "report_bill_pending", "gst_bill_rate_figures", "gst_figures_pending"})
            txn.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
        txn.setUserVersion(60);
    });
    db->close();
}

// Signs the copy's administrator in (giving it a password first when it has
// none); false, after a message, when that fails.
inline bool signInBenchAdmin(erp::DatabaseHelper &helper, erp::SessionContext &session)
{
    erp::Database &db = helper.database();
    const qint64 admin = db.scalar(QStringLiteral("SELECT id FROM app_users WHERE username = 'admin'")).toLongLong();
    if (db.scalar(QStringLiteral("SELECT password_hash FROM app_users WHERE id = ?"), {admin}).toString().isEmpty())
        erp::UserStore(db).setInitialAppUserPassword(admin, QStringLiteral("bench-pass"));
    if (session.login(helper, QStringLiteral("admin"), QStringLiteral("bench-pass")))
        return true;
    std::fprintf(stderr, "Could not sign in on the copy.\n");
    return false;
}

// Gives the program's open copy a known administrator password and a
// finished company setup, then closes it cleanly, so that the start that
// follows is the ordinary one and signs in to the dashboard.
inline bool prepareSignInCopy(const QString &password)
{
    try {
        erp::DatabaseHelper &helper = erp::DatabaseHelper::instance();
        erp::Database &db = helper.database();
        const qint64 admin =
            db.scalar(QStringLiteral("SELECT id FROM app_users WHERE username = 'admin'")).toLongLong();
        erp::UserStore users(db);
        users.setInitialAppUserPassword(admin, password);
        users.changeAppUserPassword(admin, password, password);
        if (!erp::CompanyStore(db).hasCompanyProfile()) {
            db.transaction([](erp::Transaction &txn) {
                txn.execute(QStringLiteral("INSERT OR REPLACE INTO company_profile (id, business_name, setup_complete) "
                                           "VALUES (1, 'Bench Traders', 1)"));
            });
        }
        helper.closeDatabase();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "Could not prepare the copy: %s\n", error.what());
        return false;
    }
    return true;
}
