// The daily check's recount of the parties' kept figures (customers,
// suppliers, sales bills, purchase bills, dashboard months) on the five-year
// data set: its time and the most memory the process held while it ran, on a
// read-only connection with the check's small page cache, over a copy the
// program has opened (and so brought to its current layout).
//
// Usage: bench_kept_check [folder] [--runs N]   (run generate_dataset first)
#include "bench_data_copy.h"

#include "database/customers/party_balance_check.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::unique_ptr<QTemporaryDir> copy = copyBenchDataSet(argc, argv, QStringLiteral("bench_kept_check"));
    if (!copy)
        return 1;
    erp::DatabaseHelper::instance().database();
    erp::DatabaseHelper::instance().closeDatabase();
    const std::unique_ptr<erp::Database> db =
        erp::Database::open(erp::DatabaseHelper::databaseFilePath(), erp::Database::OpenMode::ReadOnly);
    db->scalar(QStringLiteral("PRAGMA cache_size = -2048"));
    const int runs = benchRuns(argc, argv, 3);
    // The copy and the open held much more; the most resident counts afresh.
    QFile peak(QStringLiteral("/proc/self/clear_refs"));
    if (peak.open(QIODevice::WriteOnly))
        peak.write("5");
    peak.close();
    std::printf("before: resident %.1f MiB\n", benchStatusMiB("VmRSS"));
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QStringList differences = erp::PartyBalanceCheck::differences(*db);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        std::printf("run %d: %.0f ms, %lld differences, most resident so far %.1f MiB\n", run + 1, times.back(),
                    static_cast<long long>(differences.size()), benchStatusMiB("VmHWM"));
        std::fflush(stdout);
    }
    std::sort(times.begin(), times.end());
    std::printf("median %.0f ms, max %.0f ms\n", times[times.size() / 2], times.back());
    return 0;
}
