// Times the database reads of the invoice list and the bill details page on
// the five-year data set: opening the list (its first page), each following
// page, a filter change, a search, one step of the figures, a bill with its
// lines, and one bill's payment history. Each answers on the UI thread.
//
// Usage: bench_invoice_workspace [folder] [--runs N]   (run generate_dataset
// first; the data set is opened read-only)
#include "bench_common.h"

#include "database/sales/bill_history_store.h"
#include "database/sales/sales_store.h"
#include "utils/all_branches.h"
#include "utils/row_value.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace erp;

namespace {

constexpr int kPage = 200;

BillHistoryQuery query(const char *filter, const QString &search = QString())
{
    return BillHistoryQuery{QString::fromLatin1(filter), search, AllBranches::kName, QStringLiteral("Head Office")};
}

// As the page sizes its slices: aimed at 15 ms, at most twice the last.
qint64 nextSlice(qint64 size, double tookMs)
{
    const qint64 fitted = qint64(double(size) * 15.0 / std::max(1.0, tookMs));
    return std::clamp<qint64>(std::min(fitted, size * 2), 500, 200000);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    if (!db)
        return 1;
    const int runs = benchRuns(argc, argv, 5);
    BillHistoryStore store(*db);

    std::vector<double> first, pages, filters, searches, rareSearches, steps, wholeSummary, details, history;
    qint64 stepCount = 0;
    for (int run = 0; run < runs; ++run) {
        Rows rows;
        first.push_back(benchMillis([&] { rows = store.getBillHistory(query("ALL"), std::nullopt, kPage); }));
        // Ten pages down, as a user scrolling.
        for (int page = 0; page < 10 && !rows.isEmpty(); ++page) {
            const qint64 before = RowValue::integer(rows.last(), QStringLiteral("id"));
            pages.push_back(benchMillis([&] { rows = store.getBillHistory(query("ALL"), before, kPage); }));
        }
        for (const char *filter : {"GST", "NON_GST", "PAID", "PARTIAL", "DUE"})
            filters.push_back(benchMillis([&] { store.getBillHistory(query(filter), std::nullopt, kPage); }));
        // A search reads the list in slices as the page does, each sized
        // from the time the last took, until a page is found; a text almost
        // no bill has ("GST-00000") reads every slice.
        for (const char *text : {"ravi", "98765", "GST-0024", "GST-00000"}) {
            const BillHistoryQuery q = query("ALL", QString::fromLatin1(text));
            qint64 sliceTo = store.maxBillId();
            qint64 slice = 2000;
            qsizetype found = 0;
            rareSearches.push_back(benchMillis([&] {
                while (found < kPage && sliceTo >= 1) {
                    const qint64 from = std::max<qint64>(1, sliceTo - slice + 1);
                    const double took = benchMillis([&] {
                        found += store
                                     .getBillHistory(q, sliceTo + 1, int(kPage - found),
                                                     from == 1 ? std::optional<qint64>() : from)
                                     .size();
                    });
                    searches.push_back(took);
                    sliceTo = from - 1;
                    slice = nextSlice(slice, took);
                }
            }));
        }

        // The figures in the steps the page takes: each slice sized from the
        // time the last one took, as the page does.
        qint64 to = store.maxBillId();
        qint64 size = 2000;
        stepCount = 0;
        wholeSummary.push_back(benchMillis([&] {
            BillHistorySummary sum;
            while (to >= 1) {
                const qint64 from = std::max<qint64>(1, to - size + 1);
                const double took = benchMillis([&] { sum += store.summarize(query("DUE"), from, to); });
                steps.push_back(took);
                ++stepCount;
                to = from - 1;
                size = nextSlice(size, took);
            }
        }));

        const qint64 bill = RowValue::integer(rows.isEmpty() ? Row() : rows.first(), QStringLiteral("id"));
        details.push_back(benchMillis([&] {
            store.getBill(bill);
            SalesStore(*db).getBillItems(bill);
        }));
        history.push_back(benchMillis([&] { store.getBillPaymentHistory(bill); }));
    }
    benchReport("open the list (first page)", first);
    benchReport("each following page", pages);
    benchReport("filter change (first page)", filters);
    benchReport("one slice of a search", searches);
    benchReport("a search's first page, all slices (not blocking)", rareSearches);
    benchReport("one step of the figures", steps);
    benchReport("all steps of the figures (not blocking)", wholeSummary);
    std::printf("steps per summary: %lld\n", static_cast<long long>(stepCount));
    for (const auto &[name, values] : {std::pair{"search slices", &searches}, std::pair{"figure steps", &steps}})
        std::printf(
            "%s over 50 ms: %lld of %lld\n", name,
            static_cast<long long>(std::count_if(values->begin(), values->end(), [](double v) { return v > 50; })),
            static_cast<long long>(values->size()));
    benchReport("bill details (bill and lines)", details);
    benchReport("payment history of one bill", history);
    return 0;
}
