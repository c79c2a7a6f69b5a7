// Measures opening the five-year database file: the whole open (validation,
// version check, open-time pass) and its parts, the integrity check above all,
// and the quick check that a file without its clean-close stamp gets before
// sign-in (shared with the read pool, and on one connection). With
// --upgrades, also the first open of the file as the version before the kept
// report and GST figures left it, and the fill of each of those tables.
//
// Usage: bench_open [folder] [--runs N] [--quick-only 1] [--upgrades N]
//   (run generate_dataset first; the open writes the file: run it on a copy)
#include "bench_common.h"
#include "bench_data_copy.h"

#include "database/database_helper.h"
#include "database/gst/gst_figure_ledger.h"
#include "database/reports/report_bill_figures.h"
#include "database/schema/schema_open_pass.h"
#include "database/sqlite/page_check.h"
#include "database/sqlite/transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

using namespace erp;

namespace {

// Thrown to roll a timed fill back.
struct Undo {};

// Times `fill` inside a transaction that is then rolled back.
double timedAndUndone(Database &db, const std::function<void(Transaction &)> &fill)
{
    double ms = 0;
    try {
        db.transaction([&](Transaction &txn) {
            ms = benchMillis([&] { fill(txn); });
            throw Undo{};
        });
    } catch (const Undo &) {
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 5);
    useBenchFolder(argc, argv);
    const QString path = DatabaseHelper::databaseFilePath();
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "No data set at %s; run generate_dataset first.\n", qPrintable(path));
        return 1;
    }
    std::printf("File: %s (%.1f MiB)\n", qPrintable(path), double(QFileInfo(path).size()) / (1024.0 * 1024.0));

    bool quickOnly = false;
    int upgrades = 0;
    for (int i = 1; i < argc; ++i) {
        quickOnly = quickOnly || QByteArray(argv[i]) == "--quick-only";
        if (QByteArray(argv[i]) == "--upgrades" && i + 1 < argc)
            upgrades = QByteArray(argv[i + 1]).toInt();
    }

    std::vector<double> quickShared, quickOne;
    for (int run = 0; run < runs; ++run) {
        quickShared.push_back(benchMillis([&] { PageCheck::quick(path); }));
        quickOne.push_back(benchMillis([&] { PageCheck::quickOnOneConnection(path); }));
    }
    benchReport("quick check, shared with the read pool", quickShared);
    benchReport("quick check, one connection", quickOne);
    if (quickOnly)
        return 0;

    std::vector<double> whole, validation, integrity, pass;
    for (int run = 0; run < runs; ++run) {
        DatabaseHelper::instance().closeDatabase();
        whole.push_back(benchMillis([] { DatabaseHelper::instance().database(); }));
        DatabaseHelper::instance().closeDatabase();
        validation.push_back(benchMillis([&] { DatabaseHelper::validateBackupFile(path); }));
        integrity.push_back(benchMillis([&] {
            auto db = Database::open(path, Database::OpenMode::ReadOnly);
            db->scalar(QStringLiteral("PRAGMA integrity_check"));
        }));
        pass.push_back(benchMillis([&] {
            auto db = Database::open(path);
            SchemaOpenPass::ensureSchemaOnOpen(*db);
        }));
    }
    benchReport("open (validation + pass)", whole);
    benchReport("validation", validation);
    benchReport("  of which PRAGMA integrity_check", integrity);
    benchReport("open-time pass", pass);
    if (upgrades <= 0)
        return 0;

    std::vector<double> upgraded, reportFill, gstFill;
    DatabaseHelper::instance().closeDatabase();
    const QString older = path + QStringLiteral(".older");
    writeOlderVersionCopy(path, older);
    for (int run = 0; run < upgrades; ++run) {
        DatabaseHelper::instance().closeDatabase();
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        QFile::remove(path);
        QFile::copy(older, path);
        upgraded.push_back(benchMillis([] { DatabaseHelper::instance().database(); }));
        Database &db = DatabaseHelper::instance().database();
        reportFill.push_back(timedAndUndone(db, [](Transaction &txn) { ReportBillFigures::rebuild(txn); }));
        gstFill.push_back(timedAndUndone(db, [](Transaction &txn) { GstFigureLedger(txn).rebuild(); }));
    }
    DatabaseHelper::instance().closeDatabase();
    QFile::remove(older);
    benchReport("first open after an update (quick check, fills)", upgraded);
    benchReport("  fill of the kept report figures", reportFill);
    benchReport("  fill of the kept GST figures", gstFill);
    return 0;
}
