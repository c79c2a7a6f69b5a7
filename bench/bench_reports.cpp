// Measures the business reports on the five-year data set: the profit and
// loss figures of each period for every branch and for one, summed in SQL on
// a read-only connection as the page's worker reads them; then on the page
// itself, the window-thread time of a reload (its start and the redraw of
// the answer), a tab switch back that the memo answers, and for each table
// tab the memo hit of showing it again with its cards and first rows.
//
// Usage: bench_reports [folder] [--runs N] [--page-only yes]   (run
// generate_dataset first; it works on a copy, and adds the report rows of
// bench_report_data.h to a data set written before them; "--page-only yes"
// times the page alone)
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_report_data.h"
#include "bench_report_tab_times.h"

#include "database/reports/report_store.h"
#include "database/schema/report_indexes.h"
#include "pages/reports/profit_loss_tab.h"
#include "pages/reports/reports_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <cstdio>
#include <functional>
#include <vector>

using namespace erp;

int main(int argc, char **argv)
{
    BenchPreamble<QApplication> bench(argc, argv, 10, QStringLiteral("bench-reports"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    bool pageOnly = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--page-only")
            pageOnly = QByteArray(argv[i + 1]) == "yes";
    }
    DatabaseHelper &helper = DatabaseHelper::instance();
    Database &db = helper.database();
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'developer_sales'")).toInt() == 0 ||
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM developer_sales")).toLongLong() == 0) {
        std::printf("Adding the report rows: %.0f ms\n", benchMillis([&] { bench::addReportData(db); }));
    }
    std::printf("Prepare (tables): %.1f ms\n", benchMillis([&] { ReportStore::prepare(db); }));
    std::printf("Indexes (once per file): %.1f ms\n",
                benchMillis([&] { db.transaction([](Transaction &txn) { ReportIndexes::ensure(txn); }); }));

    const QDate today = QDate::fromString(
        db.scalar(QStringLiteral("SELECT MAX(bill_date) FROM bills")).toString().left(10), Qt::ISODate);
    std::printf("Today as the data set's newest bill: %s\n", qPrintable(today.toString(Qt::ISODate)));

    // The worker's own read-only connection.
    const std::unique_ptr<Database> reader = Database::open(db.path(), Database::OpenMode::ReadOnly);
    const ReportStore store(*reader);
    for (const QString &branch : {QStringLiteral("All Branches"), QStringLiteral("Head Office")}) {
        for (const QString &period : pageOnly ? QStringList() : ReportFilterRules::periods()) {
            if (period == QLatin1String("Custom"))
                continue;
            const ReportFilter filter = bench::benchReportFilter(branch, period, today);
            std::vector<double> times;
            ProfitLossFigures figures;
            for (int i = 0; i < runs; ++i)
                times.push_back(benchMillis([&] { figures = store.profitLoss(filter); }));
            const QByteArray name = (QStringLiteral("P&L ") + period + QStringLiteral(" / ") + branch).toUtf8();
            benchReport(name.constData(), times);
            std::printf("    revenue %.2f, net %.2f\n", figures.totalRevenue(), figures.netProfit());
        }
    }

    // The other tabs' rows and totals, on the same connection.
    for (const QString &period :
         pageOnly ? QStringList() : QStringList{QStringLiteral("Year"), QStringLiteral("All")}) {
        const ReportFilter filter = bench::benchReportFilter(QStringLiteral("All Branches"), period, today);
        bench::timeReportTabs(*reader, filter, runs);
    }

    // The page, as the user has it open on "Year".
    SessionContext session(nullptr, [today] { return QDateTime(today, QTime(12, 0)); });
    if (!signInBenchAdmin(helper, session))
        return 1;
    ReportsPage page(session, db, nullptr);
    page.resize(1280, 720);
    page.show();
    const auto settle = [&page] {
        QElapsedTimer clock;
        clock.start();
        while (page.isBusy() && clock.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    settle();
    page.choosePeriod(QStringLiteral("Year"));
    settle();

    std::vector<double> starts;
    std::vector<double> switches;
    std::vector<double> wholes;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer whole;
        whole.start();
        starts.push_back(benchMillis([&] { page.load(); }));
        settle();
        wholes.push_back(double(whole.nsecsElapsed()) / 1e6);
        switches.push_back(benchMillis([&] {
            page.chooseTab(1);
            page.chooseTab(0);
        }));
        settle();
    }
    // A memo hit on each table tab: shown again for the same filter once its
    // figures are kept, as the page shows it (its cards, its table and the
    // rows of the table's first page, laid out).
    std::vector<std::pair<QString, std::vector<double>>> memoHits;
    for (int tabIndex = 1; tabIndex < ReportsPage::tabTitles().size(); ++tabIndex) {
        page.chooseTab(tabIndex);
        settle();
        std::vector<double> times;
        int shownRows = 0;
        for (int i = 0; i < runs; ++i) {
            page.chooseTab(0);
            settle();
            times.push_back(benchMillis([&] {
                page.chooseTab(tabIndex);
                QApplication::processEvents();
            }));
            shownRows = 0;
            for (const QTableView *view : page.findChildren<QTableView *>()) {
                if (view->isVisible() && view->model())
                    shownRows += view->model()->rowCount();
            }
            settle();
        }
        std::printf("Memo hit %s: %d rows on screen\n", qPrintable(ReportsPage::tabTitles().at(tabIndex)), shownRows);
        memoHits.emplace_back(ReportsPage::tabTitles().at(tabIndex), std::move(times));
    }

    ProfitLossTab tab;
    tab.resize(1280, 600);
    std::vector<double> redraws;
    for (int i = 0; i < runs; ++i)
        redraws.push_back(benchMillis([&] { tab.showFigures(*page.shownFigures()); }));
    // --shots DIR: the page as drawn, wide on "Year" and narrow on "Custom".
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) != "--shots")
            continue;
        const QString folder = QString::fromLocal8Bit(argv[i + 1]);
        // One returned line without its original cost, so the warning shows.
        const QString day = today.toString(Qt::ISODate);
        const qint64 note = db.transaction([&](Transaction &txn) {
            const qint64 id = txn.insert(QStringLiteral("document_returns"),
                                         {{QStringLiteral("request_key"), QStringLiteral("bench-shot")},
                                          {QStringLiteral("request_body"), QStringLiteral("{}")},
                                          {QStringLiteral("kind"), QStringLiteral("sale")},
                                          {QStringLiteral("source_id"), 1},
                                          {QStringLiteral("source_number"), QStringLiteral("GST-00001")},
                                          {QStringLiteral("party_id"), 1},
                                          {QStringLiteral("branch"), QStringLiteral("Head Office")},
                                          {QStringLiteral("return_date"), day},
                                          {QStringLiteral("financial_year"), QStringLiteral("2026-27")},
                                          {QStringLiteral("reason"), QStringLiteral("Damaged")},
                                          {QStringLiteral("actor_id"), 1},
                                          {QStringLiteral("settlement"), QStringLiteral("credit")},
                                          {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                                          {QStringLiteral("reference"), QString()},
                                          {QStringLiteral("total_paise"), 118000},
                                          {QStringLiteral("due_reduction_paise"), 0},
                                          {QStringLiteral("credit_paise"), 118000},
                                          {QStringLiteral("refund_paise"), 0},
                                          {QStringLiteral("state"), QStringLiteral("posting")}});
            txn.insert(QStringLiteral("document_return_lines"), {{QStringLiteral("return_id"), id},
                                                                 {QStringLiteral("source_item_id"), 1},
                                                                 {QStringLiteral("quantity"), 1},
                                                                 {QStringLiteral("snapshot"), QStringLiteral("{}")},
                                                                 {QStringLiteral("taxable_paise"), 100000},
                                                                 {QStringLiteral("cgst_paise"), 9000},
                                                                 {QStringLiteral("sgst_paise"), 9000},
                                                                 {QStringLiteral("igst_paise"), 0},
                                                                 {QStringLiteral("total_paise"), 118000},
                                                                 {QStringLiteral("serial_ids"), QStringLiteral("[]")}});
            return id;
        });
        db.transaction([&](Transaction &txn) {
            txn.execute(QStringLiteral("UPDATE document_returns SET state = 'posted' WHERE id = ?"), {note});
        });
        page.load();
        settle();
        page.grab().save(folder + QStringLiteral("/reports-wide.png"));
        page.choosePeriod(QStringLiteral("Custom"));
        settle();
        page.resize(600, 720);
        for (int pass = 0; pass < 10; ++pass)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        page.grab().save(folder + QStringLiteral("/reports-narrow.png"));
        page.resize(1280, 720);
    }
    benchReport("Reload: window-thread start", starts);
    benchReport("Reload: window-thread redraw of the answer", redraws);
    benchReport("Reload: until the figures show (worker)", wholes);
    benchReport("Tab switch away and back (memo)", switches);
    for (const auto &[title, times] : memoHits)
        benchReport((QStringLiteral("Memo hit: ") + title).toUtf8().constData(), times);
    return 0;
}
