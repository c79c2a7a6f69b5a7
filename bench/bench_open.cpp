// Measures opening the five-year database file: the whole open (validation,
// version check, open-time pass) and its parts, the integrity check above all.
//
// Usage: bench_open [folder] [--runs N]   (run generate_dataset first)
#include "bench_common.h"

#include "database/database_helper.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace erp;

namespace {

template <typename F> double millis(F &&body)
{
    QElapsedTimer timer;
    timer.start();
    body();
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(const char *name, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-34s min %8.1f ms   median %8.1f ms   max %8.1f ms\n", name, values.front(),
                values[values.size() / 2], values.back());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs")
            runs = std::max(1, QByteArray(argv[i + 1]).toInt());
    }
    useBenchFolder(argc, argv);
    const QString path = DatabaseHelper::databaseFilePath();
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "No data set at %s; run generate_dataset first.\n", qPrintable(path));
        return 1;
    }
    std::printf("File: %s (%.1f MiB)\n", qPrintable(path), double(QFileInfo(path).size()) / (1024.0 * 1024.0));

    std::vector<double> whole, validation, integrity, pass;
    for (int run = 0; run < runs; ++run) {
        DatabaseHelper::instance().closeDatabase();
        whole.push_back(millis([] { DatabaseHelper::instance().database(); }));
        DatabaseHelper::instance().closeDatabase();
        validation.push_back(millis([&] { DatabaseHelper::validateBackupFile(path); }));
        integrity.push_back(millis([&] {
            auto db = Database::open(path, Database::OpenMode::ReadOnly);
            db->scalar(QStringLiteral("PRAGMA integrity_check"));
        }));
        pass.push_back(millis([&] {
            auto db = Database::open(path);
            DatabaseHelper::ensureSchemaOnOpen(*db);
        }));
    }
    report("open (validation + pass)", whole);
    report("validation", validation);
    report("  of which PRAGMA integrity_check", integrity);
    report("open-time pass", pass);
    return 0;
}
