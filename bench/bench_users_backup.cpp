// Times the user management and backup screens on a copy of the five-year
// data set: opening the users page (its three lists read and drawn, with
// 20,000 sign-ins and 5,000 audit entries stored), then, with 30 backups in
// the active folder (one a backup of the five-year copy), the backup list's
// first showing and the longest turn of the event loop while the cards
// validate in the background; the inspection, backup and restore of the
// five-year copy themselves; and the longest turn of the event loop while the
// page backs the five-year copy up.
//
// Usage: bench_users_backup [folder] [--runs N]   (run generate_dataset first;
// the data set in the folder is copied, never changed)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_user_data.h"

#include "database/backup_inspection.h"
#include "database/database_helper.h"
#include "pages/settings/database_backup_page.h"
#include "pages/settings/user_management_page.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"

#include <QApplication>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

using namespace erp;

namespace {

// A small database that passes the backup check: our id, a schema version
// and the three tables it requires.
void writeSmallBackup(const QString &path)
{
    auto file = Database::open(path);
    file->writeOutsideTransaction([](AutoCommitWrites &writes) {
        writes.execute(QStringLiteral("PRAGMA application_id = %1").arg(DatabaseHelper::kApplicationId));
        for (const char *table : {"customers", "products", "bills"})
            writes.execute(
                QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name TEXT)").arg(QLatin1String(table)));
        writes.execute(QStringLiteral("PRAGMA user_version = %1").arg(DatabaseHelper::kSchemaVersion));
    });
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QApplication> bench(argc, argv, 10, QStringLiteral("bench-settings"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    const std::unique_ptr<QTemporaryDir> &copy = bench.copy;
    DatabaseHelper &helper = DatabaseHelper::instance();
    std::printf("adding sign-ins and audit entries             %8.2f ms\n",
                benchMillis([&] { bench::addUserHistory(helper.database()); }));
    SessionContext session(std::make_shared<MemorySecureStore>());
    if (!signInBenchAdmin(helper, session))
        return 1;
    std::printf("sign-ins %lld, audit entries %lld\n",
                helper.database().scalar(QStringLiteral("SELECT COUNT(*) FROM app_login_history")).toLongLong(),
                helper.database().scalar(QStringLiteral("SELECT COUNT(*) FROM app_security_audit")).toLongLong());

    std::vector<double> usersOpen;
    for (int run = 0; run < runs; ++run) {
        UserManagementPage *page = nullptr;
        usersOpen.push_back(benchMillis([&] {
            page = new UserManagementPage(session, helper);
            page->resize(1280, 720);
            page->show();
            page->reload();
            QCoreApplication::processEvents();
        }));
        delete page;
    }
    benchReport("users page open (UI thread)", usersOpen);

    QString bigBackup;
    const double backupMs = benchMillis([&] { bigBackup = helper.backupDatabase(); });
    std::printf("backup of the five-year copy                  %8.2f ms\n", backupMs);
    const QString folder = DatabaseHelper::getBackupDirectory();
    const QString small = copy->path() + QStringLiteral("/small.db");
    writeSmallBackup(small);
    for (int i = 1; i <= 29; ++i)
        QFile::copy(small, folder + QStringLiteral("/brivane_erp_small_%1.db").arg(i, 2, 10, QLatin1Char('0')));
    std::printf("backups in the active folder: %lld\n",
                static_cast<long long>(DatabaseHelper::getBackupFiles().size()));
    std::printf("inspection of the five-year backup            %8.2f ms\n",
                benchMillis([&] { DatabaseHelper::inspectBackupFile(bigBackup); }));

    // Each page inspects its cards afresh; three runs keep the time sane.
    std::vector<double> listShown, longestTurn, allValidated;
    for (int run = 0; run < std::min(runs, 3); ++run) {
        DatabaseBackupPage *page = nullptr;
        listShown.push_back(benchMillis([&] {
            page = new DatabaseBackupPage(session, helper, nullptr);
            page->resize(1280, 720);
            page->show();
            QCoreApplication::processEvents();
        }));
        double longest = 0;
        const double all = benchMillis([&] {
            while (page->inspection().isBusy()) {
                longest =
                    std::max(longest, benchMillis([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }));
                QThread::msleep(1);
            }
        });
        longestTurn.push_back(longest);
        allValidated.push_back(all);
        delete page;
    }
    benchReport("backup list shown, 30 backups (UI thread)", listShown);
    benchReport("longest UI turn while cards validate", longestTurn);
    benchReport("all 30 cards validated (background)", allValidated);

    {
        // The page's own backup: the longest turn of the event loop from the
        // press until the new backup is listed, and then until its card is
        // validated too.
        auto *page = new DatabaseBackupPage(session, helper, nullptr);
        page->resize(1280, 720);
        page->show();
        while (page->isLoading() || page->inspection().isBusy()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        double longestWhileCopying = 0;
        double longestWhileValidating = 0;
        const auto turn = [] { return benchMillis([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }); };
        const double listed = benchMillis([&] {
            longestWhileCopying = benchMillis([&] { page->createBackup(); });
            while (page->isBusy()) {
                longestWhileCopying = std::max(longestWhileCopying, turn());
                QThread::msleep(1);
            }
        });
        const double validated = benchMillis([&] {
            while (page->inspection().isBusy()) {
                longestWhileValidating = std::max(longestWhileValidating, turn());
                QThread::msleep(1);
            }
        });
        delete page;
        std::printf("page backup of the five-year copy, listed     %8.2f ms\n", listed);
        std::printf("  longest UI turn meanwhile                   %8.2f ms\n", longestWhileCopying);
        std::printf("  then its card validated                     %8.2f ms\n", validated);
        std::printf("  longest UI turn meanwhile                   %8.2f ms\n", longestWhileValidating);
    }

    nlohmann::ordered_json restored;
    try {
        const double restoreMs = benchMillis([&] { restored = helper.restoreDatabase(bigBackup); });
        std::printf("restore of the five-year backup               %8.2f ms (schema v%s)\n", restoreMs,
                    restored.value("restored_schema_version", nlohmann::ordered_json()).dump().c_str());
    } catch (const std::exception &error) {
        std::printf("restore of the five-year backup refused: %s\n", error.what());
    }
    helper.closeDatabase();
    return 0;
}
