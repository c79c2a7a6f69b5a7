// Times the inventory dashboard and its three reports on the five-year data
// set as the UI thread sees them (and, for what is read on a worker thread,
// the wall time until it is shown): the dashboard load, each report's first
// page, a search keystroke and a filter change on the stock report, a
// movement page and the movement cards for one year's dates, and the stock
// report PDF of 500 products and of every product. Works on a copy (the
// movement report builds its index on first open).
//
// Usage: bench_inventory_reports [folder] [--runs N]   (run generate_dataset first)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"

#include "database/database_helper.h"
#include "database/products/inventory_dashboard_store.h"
#include "database/products/inventory_report_store.h"
#include "database/products/stock_movement_store.h"
#include "database/schema/report_indexes.h"
#include "pages/inventory/inventory_dashboard_page.h"
#include "pages/inventory/inventory_stock_movement_report_page.h"
#include "pages/inventory/inventory_stock_report_page.h"
#include "pages/inventory/inventory_valuation_profit_report_page.h"
#include "services/printing/stock_report_pdf.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>

#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

using namespace erp;

namespace {

// The second pass handles what the first one posted. It returns without waiting for a worker
// thread, which is why pages that read on one go through openThenWait() instead.
void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

template <typename Page> void openPage(std::vector<double> &times, const std::function<Page *()> &make)
{
    std::unique_ptr<Page> page;
    times.push_back(benchMillis([&] {
        page.reset(make());
        page->resize(1280, 720);
        page->show();
        settle();
    }));
}

// A page whose figures are read on a worker thread: the window's share of
// opening it, then the wall time until `busy` says its figures are shown.
template <typename Page>
void openThenWait(std::vector<double> &opened, std::vector<double> &shown, const std::function<Page *()> &make,
                  const std::function<bool(const Page &)> &busy)
{
    std::unique_ptr<Page> page;
    // Started before the page is made, so the time until the figures show includes the opening and
    // is never shorter than it.
    QElapsedTimer wall;
    wall.start();
    opened.push_back(benchMillis([&] {
        // make() hands over a new page, and the pointer here owns it until the function returns.
        page.reset(make());
        page->resize(1280, 720);
        page->show();
        settle();
    }));
    // Events have to be run while waiting, since the worker's figures are taken over by the page
    // on this thread; a plain sleep would never see busy() change. There is no time limit, so
    // busy() must turn false in the end.
    while (busy(*page))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // Taken before the page is destroyed, so closing it is in neither time.
    shown.push_back(wall.nsecsElapsed() / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QApplication> bench(argc, argv, 5, QStringLiteral("bench-inventory-reports"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    // The clock stands still on the same date as today below, so the figures do not change with
    // the day of the run.
    SessionContext session(std::make_shared<MemorySecureStore>(),
                           [] { return QDateTime(QDate(2026, 12, 16), QTime(12, 0)); });
    std::printf("products: %lld, stock history: %lld, bill lines: %lld\n",
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM stock_history")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM bill_items")).toLongLong());
    // Built before any clock starts; otherwise the first run's movement report would carry the
    // cost of the index and stand out from the rest.
    if (!StockMovementStore::hasIndex(db))
        db.transaction([](Transaction &txn) { ReportIndexes::ensure(txn); });
    const auto today = [] { return QDate(2026, 12, 16); };

    std::vector<double> dashboard, dashboardShown, movementShown, stockReport, valuation, valuationShown, movement,
        keystroke, filter, yearPage, yearCards;
    for (int run = 0; run < runs; ++run) {
        // The page type is written out because it cannot be deduced from a lambda passed as a
        // std::function. The helper destroys its page before it returns, so the three pages opened
        // this way never exist side by side.
        openThenWait<InventoryDashboardPage>(
            dashboard, dashboardShown, [&] { return new InventoryDashboardPage(session, db, nullptr); },
            [](const InventoryDashboardPage &page) { return page.isLoading(); });
        // The first page and the totals have a flag each, and the figures count as shown only when
        // both are clear.
        openThenWait<InventoryValuationProfitReportPage>(
            valuation, valuationShown, [&] { return new InventoryValuationProfitReportPage(db); },
            [](const InventoryValuationProfitReportPage &page) { return page.isLoading() || page.isReadingTotals(); });
        openThenWait<InventoryStockMovementReportPage>(
            movement, movementShown, [&] { return new InventoryStockMovementReportPage(db, today); },
            [](const InventoryStockMovementReportPage &page) { return page.isLoading() || page.isReadingTotals(); });
        // Made and sized before the clock starts, so the stock report's time covers showing and
        // loading but not construction, unlike the three pages above. It stays open for the
        // keystroke and the filter change.
        InventoryStockReportPage page(session, db);
        page.resize(1280, 720);
        stockReport.push_back(benchMillis([&] {
            page.show();
            page.loadReport();
            settle();
        }));
        auto *search = page.findChild<QLineEdit *>(QStringLiteral("report-search"));
        keystroke.push_back(benchMillis([&] {
            search->setText(QStringLiteral("c"));
            settle();
        }));
        // Emptied outside the clock so that the filter is applied to the whole list and not to the
        // matches of the search.
        search->clear();
        auto *stockFilter = page.findChild<QComboBox *>(QStringLiteral("report-filter"));
        filter.push_back(benchMillis([&] {
            // A combo box signals a change only when its index really changes, so it must not
            // already stand on entry 1.
            stockFilter->setCurrentIndex(1);
            settle();
        }));

        // These two reads go straight to the store on this thread, so they show the database's
        // share without any page. Both use the whole of 2025, first and last day as given.
        StockMovementStore store(db);
        StockMovementQuery year;
        year.from = QDate(2025, 1, 1);
        year.to = QDate(2025, 12, 31);
        yearPage.push_back(benchMillis([&] { store.page(year, 0, 200); }));
        yearCards.push_back(benchMillis([&] { store.totals(year); }));
    }

    InventoryReportStore products(db);
    // The largest int as the limit brings every product in one read. It is done once before the
    // PDFs are timed, so their times hold no database work.
    const Rows all = products.page({}, 0, std::numeric_limits<int>::max());
    std::vector<double> pdf500, pdfAll;
    for (int run = 0; run < runs; ++run) {
        StockReportPdf::Content content;
        content.businessName = QStringLiteral("Bench");
        content.today = today();
        // A set with fewer than 500 products simply gives them all; allCount still tells the full
        // number, not the number shown.
        content.shown = all.mid(0, 500);
        content.allCount = all.size();
        pdf500.push_back(benchMillis([&] { StockReportPdf::build(content); }));
        // The PDF of every product is made in the first run only, so its figure rests on one
        // sample however many runs are asked for. The content is replaced after the PDF of 500 was
        // timed and is set up anew in the next run.
        if (run == 0) {
            content.shown = all;
            pdfAll.push_back(benchMillis([&] { StockReportPdf::build(content); }));
        }
    }
    benchReport("open the inventory dashboard (window thread)", dashboard);
    benchReport("dashboard figures shown after (read off the window's thread)", dashboardShown);
    benchReport("open the stock report, first page", stockReport);
    benchReport("open the valuation report (window thread)", valuation);
    benchReport("valuation cards and first page shown after", valuationShown);
    benchReport("open the stock movement report (window thread)", movement);
    benchReport("movement cards and first page shown after", movementShown);
    benchReport("stock report search keystroke", keystroke);
    benchReport("stock report filter change", filter);
    benchReport("movement page for one year's dates", yearPage);
    benchReport("movement cards over one year", yearCards);
    benchReport("stock PDF of 500 products", pdf500);
    benchReport("stock PDF of every product", pdfAll);
    // The pages are gone by now, each destroyed within its run, so nothing on screen still reads
    // from the database.
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
