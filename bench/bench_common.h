#pragma once

#include "database/database_helper.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// Points the per-user folders at a benchmark folder, so the program's own
// database path resolves inside it and never touches the user's real data.
inline QString useBenchFolder(int argc, char **argv)
{
    QString folder = QStringLiteral("bench-data");
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--")))
            ++i; // every option takes one value
        else
            folder = arg;
    }
    QDir().mkpath(folder);
    folder = QDir(folder).absolutePath();
    qputenv("HOME", folder.toUtf8());
    qputenv("XDG_DATA_HOME", (folder + QStringLiteral("/share")).toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Brivane"));
    QCoreApplication::setApplicationName(QStringLiteral("BRIVANE ZURI ERP"));
    return folder;
}

// The database file of the data set in the bench folder; empty, with a word
// on stderr, when generate_dataset has not written it yet.
inline QString benchDataSet()
{
    const QString path = erp::DatabaseHelper::databaseFilePath();
    if (QFileInfo::exists(path))
        return path;
    std::fprintf(stderr, "No data set at %s; run generate_dataset first.\n", qPrintable(path));
    return {};
}

// The value of "--runs N", or the fallback.
// The generated data set opened read-only on a connection of the benchmark's
// own (other benchmarks may hold the program's open of the same file); null,
// after a message, when there is none.
inline std::unique_ptr<erp::Database> openBenchDataSetReadOnly(int argc, char **argv)
{
    useBenchFolder(argc, argv);
    if (!QFileInfo::exists(erp::DatabaseHelper::databaseFilePath())) {
        std::fprintf(stderr, "No data set; run generate_dataset first.\n");
        return nullptr;
    }
    return erp::Database::open(erp::DatabaseHelper::databaseFilePath(), erp::Database::OpenMode::ReadOnly);
}

inline int benchRuns(int argc, char **argv, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs")
            return std::max(1, QByteArray(argv[i + 1]).toInt());
    }
    return fallback;
}

template <typename F> double benchMillis(F &&body)
{
    QElapsedTimer timer;
    timer.start();
    body();
    return double(timer.nsecsElapsed()) / 1e6;
}

inline void benchReport(const char *name, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-44s min %8.2f ms   median %8.2f ms   max %8.2f ms\n", name, values.front(),
                values[values.size() / 2], values.back());
}

// A line of /proc/self/status in MiB ("RssAnon", "VmHWM"), or -1 where unknown.
inline double benchStatusMiB(const char *key)
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    char line[256];
    double mib = -1;
    while (std::fgets(line, sizeof line, status)) {
        const QByteArray text(line);
        if (text.startsWith(prefix)) {
            mib = text.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
            break;
        }
    }
    std::fclose(status);
    return mib;
}

// Resident memory of this process in MiB (Linux: VmRSS), or -1 where unknown.
inline double benchResidentMiB()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    double mib = -1;
    while (std::fgets(line, sizeof line, status)) {
        long kib = 0;
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) {
            mib = double(kib) / 1024.0;
            break;
        }
    }
    std::fclose(status);
    return mib;
}
