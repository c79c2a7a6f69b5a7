// How many items a download batch takes: a session's first batch leaves three
// quarters of its time for what follows the items, and once a batch has shown what the
// kept figures and the commit cost per item, no batch runs over its time by
// more than its last item, nor stays short after one that stalled.
#include "services/sync/download_batch_budget.h"

#include <gtest/gtest.h>

#include <vector>

namespace erp::test {
namespace {

constexpr int kBudgetMs = 20;

// A stream whose items each cost `itemMs` and whose batch then costs
// `fixedMs` plus `afterMs` per item taken (settling, search index, commit).
struct Stream {
    const char *name;
    double itemMs;
    double afterMs;
    double fixedMs;
};

struct Batch {
    qsizetype items = 0;
    double totalMs = 0;
};

Batch runBatch(DownloadBatchBudget &budget, const Stream &stream, double stallMs = 0)
{
    Batch batch;
    double elapsed = 0;
    while (budget.takesAnother(elapsed, batch.items)) {
        elapsed += stream.itemMs;
        ++batch.items;
    }
    batch.totalMs = elapsed + stream.fixedMs + stream.afterMs * double(batch.items) + stallMs;
    budget.finished(batch.items, elapsed, batch.totalMs);
    return batch;
}

const std::vector<Stream> &streams()
{
    static const std::vector<Stream> list = {
        {"four-line sales", 0.5, 0.25, 1.0},         {"receipts settling much", 0.25, 0.12, 3.0},
        {"cheap customers", 0.1, 0.005, 0.5},        {"slow items", 4.0, 1.5, 0.5},
        {"a settle's fixed 10 ms", 0.2, 0.01, 10.0},
    };
    return list;
}

TEST(DownloadBatchBudgetTest, EveryBatchAfterTheFirstFitsItsTime)
{
    for (const Stream &stream : streams()) {
        SCOPED_TRACE(stream.name);
        DownloadBatchBudget budget(kBudgetMs);
        runBatch(budget, stream);
        for (int b = 2; b <= 12; ++b) {
            const Batch batch = runBatch(budget, stream);
            EXPECT_LE(batch.totalMs, kBudgetMs + stream.itemMs) << "batch " << b;
            EXPECT_GE(batch.items, 1);
        }
    }
}

TEST(DownloadBatchBudgetTest, AFormerPagesCostFitsThePagesFirstBatch)
{
    for (const Stream &stream : streams()) {
        SCOPED_TRACE(stream.name);
        DownloadBatchBudget former(kBudgetMs);
        for (int b = 0; b < 3; ++b)
            runBatch(former, stream);
        DownloadBatchBudget next(kBudgetMs, former.afterCost());
        EXPECT_LE(runBatch(next, stream).totalMs, kBudgetMs + stream.itemMs);
    }
}

TEST(DownloadBatchBudgetTest, ASessionsFirstBatchFitsWhileItsAfterCostIsAtMostItsItems)
{
    // Every stream above costs less after an item than the item itself.
    for (const Stream &stream : streams()) {
        SCOPED_TRACE(stream.name);
        ASSERT_LE(stream.afterMs, stream.itemMs);
        DownloadBatchBudget budget(kBudgetMs);
        EXPECT_LE(runBatch(budget, stream).totalMs, kBudgetMs + stream.itemMs + stream.fixedMs);
    }
}

TEST(DownloadBatchBudgetTest, ASessionsFirstSettleAndCommitFitBesideItsFirstItems)
{
    // The session's first settling and commit prepare their statements and
    // read their pages: the download bench's first batches of new four-line
    // sales cost 9 ms after 10 ms of items on an idle machine, and on two busy
    // cores twice the items' time and more.
    const std::vector<Stream> firstBatches = {
        {"new sales, idle", 0.6, 0.15, 9.0},
        {"new sales, two busy cores", 1.2, 0.3, 12.0},
        {"a first commit that waits on the log", 0.3, 0.05, 14.0},
        {"changed sales", 0.5, 0.1, 1.5},
    };
    for (const Stream &stream : firstBatches) {
        SCOPED_TRACE(stream.name);
        DownloadBatchBudget budget(kBudgetMs);
        const Batch first = runBatch(budget, stream);
        EXPECT_GE(first.items, 1);
        EXPECT_LE(first.totalMs, kBudgetMs + stream.itemMs);
    }
}

TEST(DownloadBatchBudgetTest, TheFirstItemIsTakenWhateverTheTime)
{
    DownloadBatchBudget budget(kBudgetMs, DownloadBatchBudget::AfterCost{1000.0, 1, 1000.0});
    EXPECT_TRUE(budget.takesAnother(0, 0));
    EXPECT_TRUE(budget.takesAnother(kBudgetMs * 3, 0));
    EXPECT_FALSE(budget.takesAnother(0, 1));
}

TEST(DownloadBatchBudgetTest, OneStalledBatchShortensOnlyTheNextFew)
{
    for (const Stream &stream : streams()) {
        SCOPED_TRACE(stream.name);
        DownloadBatchBudget budget(kBudgetMs);
        qsizetype steady = 0;
        for (int b = 0; b < 6; ++b)
            steady = runBatch(budget, stream).items;
        // The disk or the machine held one batch for 200 ms.
        runBatch(budget, stream, 200);
        const Batch shortened = runBatch(budget, stream);
        EXPECT_GE(shortened.items, 1);
        EXPECT_LT(shortened.items, steady);
        Batch later;
        for (int b = 0; b < 4; ++b)
            later = runBatch(budget, stream);
        EXPECT_GE(double(later.items), 0.8 * double(steady));
    }
}

} // namespace
} // namespace erp::test
