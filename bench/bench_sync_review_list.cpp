// Measures the review list of the sync details dialog on a private copy of
// the five-year data set with every outbox row sent to review, as a database
// copied from another installation leaves it, and with the queue as the data
// set has it (every row pending).
//
// Usage: bench_sync_review_list [folder] [--runs N]
#include "bench_data_copy.h"
#include "bench_preamble.h"

#include "database/schema/schema_open_pass.h"
#include "database/sync/offline_sync_store.h"
#include "database/sync/sync_review_list.h"

#include <cstdio>
#include <vector>

using namespace erp;

namespace {

void reportReviews(Database &db, int runs, const char *name)
{
    std::vector<double> times;
    qsizetype listed = 0;
    for (int run = 0; run < runs; ++run)
        times.push_back(benchMillis([&] { listed = SyncReviewList(db).reviews().size(); }));
    benchReport(name, times);
    std::printf("  %lld rows listed\n", static_cast<long long>(listed));
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QCoreApplication> bench(argc, argv, 20, QStringLiteral("bench_sync_review_list"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    const std::unique_ptr<QTemporaryDir> &copy = bench.copy;
    auto db = Database::open(DatabaseHelper::databaseFilePath());
    const double pass = benchMillis([&] { SchemaOpenPass::ensureSchemaOnOpen(*db); });
    std::printf("open-time pass on the copy (adds the review index): %.0f ms\n", pass);

    reportReviews(*db, runs, "review list, queue all pending");

    // Connected once, then opened under another installation's id: the
    // whole queue goes to review.
    db->transaction([](Transaction &txn) {
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_meta SET endpoint = 'https://company.example/' "
                                     "WHERE id = 1"));
    });
    OfflineSyncStore store(*db);
    const double copied = benchMillis([&] { store.bindInstallation(OfflineSyncStore::newDeviceId()); });
    const qint64 inReview =
        db->scalar(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE status = 'review'")).toLongLong();
    std::printf("copied database sends %lld rows to review in %.0f ms\n", static_cast<long long>(inReview), copied);

    reportReviews(*db, runs, "review list, every queue row in review");
    return 0;
}
