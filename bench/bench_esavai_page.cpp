// Measures the E-Sevai counter's screen on a private copy of the five-year
// data set with 20,000 counter bills: the page opened with today's cards (each
// tab reads its list when first shown), the history's first page, a search, the report for a year and for
// everything, and the receipt and bill PDFs of one stored bill.
//
// Usage: bench_esavai_page [folder] [--runs N]
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_esavai_data.h"
#include "bench_preamble.h"

#include "database/database_helper.h"
#include "database/esavai/esavai_bill_store.h"
#include "database/schema/esavai_schema.h"
#include "pages/esavai/esavai_dashboard_page.h"
#include "pages/esavai/esavai_panels.h"
#include "services/printing/esavai_receipt.h"
#include "services/printing/internal_documents.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <memory>
#include <vector>

using namespace erp;

int main(int argc, char **argv)
{
    // PBKDF2 takes time in proportion to its iterations, so a low count, set before the sign-in
    // below, keeps that untimed step short.
    qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000");
    BenchPreamble<QApplication> bench(argc, argv, 10, QStringLiteral("bench-esavai-page"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    DatabaseHelper &helper = DatabaseHelper::instance();
    Database &db = helper.database();
    EsavaiSchema::ensureTables(db);
    if (!bench::hasEsavaiData(db))
        bench::addEsavaiData(db);
    SessionContext session(std::make_shared<MemorySecureStore>());
    // The pages below are built on this session, so the bench stops when the sign-in fails.
    if (!signInBenchAdmin(helper, session))
        return 1;

    std::vector<double> open;
    for (int run = 0; run < runs; ++run) {
        // The page lives inside the lambda, so its destruction is timed along with its
        // construction. It is resized but not shown here, unlike the page below.
        open.push_back(benchMillis([&] {
            EsavaiDashboardPage page(session, db);
            page.resize(1280, 720);
        }));
    }
    benchReport("page open: today's cards, the bill form (target 50)", open);

    // A second page, shown and kept for the panel timings. The pointers found below are its
    // children and stay valid no longer than it does.
    EsavaiDashboardPage page(session, db);
    page.resize(1280, 720);
    page.show();
    auto *history = page.findChild<EsavaiHistoryPanel *>(QStringLiteral("esavai-history-panel"));
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("esavai-history-search"));
    auto *report = page.findChild<EsavaiReportPanel *>(QStringLiteral("esavai-report-panel"));
    // findChild gives null when the name or the type does not fit; stopping here keeps the loop
    // from using a null pointer.
    if (!history || !search || !report) {
        std::fprintf(stderr, "The page has no history or report panel.\n");
        return 1;
    }
    std::vector<double> firstPage, searched, year, all;
    for (int run = 0; run < runs; ++run) {
        // Empties the text the previous round left, so that this reload is unfiltered. Both text
        // changes happen outside the timer, which covers reload() alone.
        search->clear();
        firstPage.push_back(benchMillis([&] { history->reload(); }));
        search->setText(QStringLiteral("Customer 12"));
        searched.push_back(benchMillis([&] { history->reload(); }));
        // Going back to Today, untimed, before both measures makes Year and All start from the
        // same period. Without it All would be timed as a change from Year.
        report->setPeriod(QStringLiteral("Today"));
        year.push_back(benchMillis([&] { report->setPeriod(QStringLiteral("Year")); }));
        report->setPeriod(QStringLiteral("Today"));
        all.push_back(benchMillis([&] { report->setPeriod(QStringLiteral("All")); }));
    }
    benchReport("history first page, reloaded (target 50)", firstPage);
    benchReport("history search \"Customer 12\" (target 50)", searched);
    benchReport("report for a year (target 500)", year);
    benchReport("report for everything (reported)", all);

    EsavaiBillStore bills(db);
    // The bill and its items are read once, before the loop, so reading them is not part of the
    // PDF times. A limit of 1 at offset 0 gives the first bill of the unfiltered history.
    const Row bill = bills.esavaiBills({}, {}, 1, 0).value(0);
    const Rows items = bills.esavaiBillItems(bill.value(QStringLiteral("id")).toLongLong());
    std::vector<double> receipt, billPdf;
    for (int run = 0; run < runs; ++run) {
        receipt.push_back(benchMillis([&] { EsavaiReceipt::pdf(bill, items); }));
        billPdf.push_back(benchMillis([&] { InternalDocuments::billPdf(bill, items, false); }));
    }
    std::printf("-- one bill of %lld lines\n", static_cast<long long>(items.size()));
    benchReport("A5 receipt PDF (target 200)", receipt);
    benchReport("A5 bill PDF (target 200)", billPdf);
    helper.closeDatabase();
    return 0;
}
