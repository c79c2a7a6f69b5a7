// Measures opening the five-year database file: the whole open (validation,
// version check, open-time pass) and its parts, the integrity check above all,
// and the quick check that a file without its clean-close stamp gets before
// sign-in (shared with the read pool, and on one connection).
//
// Usage: bench_open [folder] [--runs N] [--quick-only]   (run generate_dataset first)
#include "bench_common.h"

#include "database/database_helper.h"
#include "database/schema/schema_open_pass.h"
#include "database/sqlite/page_check.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

using namespace erp;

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
    for (int i = 1; i < argc; ++i)
        quickOnly = quickOnly || QByteArray(argv[i]) == "--quick-only";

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
    return 0;
}
