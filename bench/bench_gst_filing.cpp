// Measures the GST filing assistant on the five-year data set: the period's
// rows read in SQL and every derived value (registers, totals, HSN rows,
// issues, the 2B reconciliation, the overview) for a month, a quarter, a
// year and all periods; the kept GST figures made again from every line,
// and what settling them adds to a write of five bill lines; then the page
// itself on a month, a quarter and a year (and a year in a narrow window,
// its registers as cards): a reload with the overview drawn, how long the
// window's thread was held meanwhile, and the tab switches.
//
// Usage: bench_gst_filing [folder] [--runs N]   (run generate_dataset first;
// it works on a copy, and adds the GST rows of bench_gst_data.h to a data set
// written before them)
#include "bench_data_copy.h"
#include "bench_gst_data.h"
#include "bench_preamble.h"

#include "database/gst/gst_figure_ledger.h"
#include "database/gst/gst_filing_store.h"
#include "database/sqlite/read_pool.h"
#include "database/sqlite/transaction.h"
#include "models/gst/gst_filing_view.h"
#include "pages/gst/gst_filing_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace erp;

namespace {

// Every derived value the page and its exports read, from an empty memo.
qsizetype deriveAll(GstFilingView &view)
{
    qsizetype touched = view.salesRegister().size() + view.purchaseRegister().size();
    touched += view.hsnRows().size() + view.validationIssues().size() + view.zeroTaxItems().size();
    touched += view.cancelledPeriodBills().size() + view.twoBResults().size();
    view.salesTaxTotals();
    view.purchaseTaxTotals();
    view.potentialItc();
    view.b2bTaxable();
    view.b2cTaxable();
    view.overview();
    return touched;
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QApplication> bench(argc, argv, 5, QStringLiteral("bench-gst"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    DatabaseHelper &helper = DatabaseHelper::instance();
    Database &db = helper.database();
    if (!bench::hasGstData(db))
        std::printf("Adding the GST rows: %.0f ms\n", benchMillis([&] { bench::addGstData(db); }));

    const QDate today = QDate::fromString(
        db.scalar(QStringLiteral("SELECT MAX(bill_date) FROM bills")).toString().left(10), Qt::ISODate);
    std::printf("Today as the data set's newest bill: %s\n", qPrintable(today.toString(Qt::ISODate)));

    struct Period {
        const char *name;
        GstFilingFilter filter;
    };
    const GstFilingFilter month =
        GstFilingFilter::startingOn(today, QStringLiteral("All Branches"), QStringLiteral("Head Office"));
    GstFilingFilter quarter = month;
    quarter.period = QStringLiteral("Quarter");
    GstFilingFilter year = month;
    year.period = QStringLiteral("Custom");
    year.customFrom = QDate(today.year(), 1, 1);
    year.customTo = QDate(today.year(), 12, 31);
    GstFilingFilter all = month;
    all.period = QStringLiteral("All");
    GstFilingFilter branchMonth = month;
    branchMonth.branch = QStringLiteral("Head Office");
    const Period periods[] = {{"Month", month},
                              {"Month / Head Office", branchMonth},
                              {"Quarter", quarter},
                              {"Year (custom range)", year},
                              {"All", all}};
    // Read as the page reads: on a read pool's kind of connection, with the
    // pool's threads reading what is not the bills meanwhile.
    const std::unique_ptr<Database> poolConnection = Database::open(db.path(), Database::OpenMode::OneThreadReadOnly);
    const std::shared_ptr<ReadPool> pool = ReadPool::shared(db.path());
    const GstFilingStore store(*poolConnection, pool.get());
    quint64 version = 0;
    for (const Period &period : periods) {
        std::vector<double> reads;
        std::vector<double> derived;
        std::vector<double> totals;
        qsizetype bills = 0;
        qsizetype touched = 0;
        for (int i = 0; i < (QByteArray(period.name) == "All" ? 1 : runs); ++i) {
            QElapsedTimer whole;
            whole.start();
            std::shared_ptr<GstFilingData> data;
            reads.push_back(
                benchMillis([&] { data = std::make_shared<GstFilingData>(store.load(period.filter, ++version)); }));
            GstReportCache cache;
            GstFilingView view(cache);
            view.setInputs(data, std::make_shared<GstTwoBData>(), period.filter);
            derived.push_back(benchMillis([&] { touched = deriveAll(view); }));
            totals.push_back(double(whole.nsecsElapsed()) / 1e6);
            bills = data->bills.size();
        }
        const QByteArray name = QByteArray("GST ") + period.name;
        benchReport((name + " read").constData(), reads);
        benchReport((name + " derived values").constData(), derived);
        benchReport((name + " load and derived values").constData(), totals);
        std::printf("    %lld bills, %lld derived rows\n", static_cast<long long>(bills),
                    static_cast<long long>(touched));
    }

    // What the version step and a restore cost: the kept GST figures made
    // again from every bill and purchase line.
    std::printf(
        "Kept GST figures rebuilt from every line: %.0f ms, %lld rows\n",
        benchMillis([&] { db.transaction([](Transaction &txn) { GstFigureLedger(txn).rebuild(); }); }),
        static_cast<long long>(db.scalar(QStringLiteral("SELECT COUNT(*) FROM gst_bill_rate_figures")).toLongLong()));

    // What a bill's write costs the kept GST figures: five lines written in
    // one transaction with the figures settled, and without (the marks are
    // cleared by the next write's settling, which is not timed).
    const qint64 newestBill = db.scalar(QStringLiteral("SELECT MAX(id) FROM bills")).toLongLong();
    std::vector<double> settled;
    std::vector<double> unsettled;
    for (int i = 0; i < 100; ++i) {
        for (const bool settle : {true, false}) {
            (settle ? settled : unsettled).push_back(benchMillis([&] {
                db.transaction([&](Transaction &txn) {
                    for (int line = 0; line < 5; ++line) {
                        txn.execute(QStringLiteral("INSERT INTO bill_items (bill_id, product_name, hsn_code, quantity, "
                                                   "taxable_amount, gst_percentage, cgst, sgst, total) VALUES (?, "
                                                   "'Bench line', '8471', 1, 100, 18, 9, 9, 118)"),
                                    {newestBill});
                    }
                    if (settle)
                        GstFigureLedger(txn).settle();
                });
            }));
            db.transaction([&](Transaction &txn) {
                txn.execute(QStringLiteral("DELETE FROM bill_items WHERE bill_id = ? AND product_name = 'Bench line'"),
                            {newestBill});
                GstFigureLedger(txn).settle();
            });
        }
    }
    benchReport("Five bill lines written, GST figures settled", settled);
    benchReport("Five bill lines written, not settled", unsettled);

    // The page on a month, a quarter and a year: a reload until the overview
    // shows, the longest the window's thread was held by one event batch
    // meanwhile (the rows are read and derived on the read pool), then each
    // tab switch (the first builds the tab, the second only shows it).
    SessionContext session(nullptr, [today] { return QDateTime(today, QTime(12, 0)); });
    if (!signInBenchAdmin(helper, session))
        return 1;
    GstFilingPage page(session, db);
    page.resize(1280, 720);
    page.show();
    double held = 0;
    const auto settle = [&page, &held] {
        QElapsedTimer clock;
        clock.start();
        do {
            QElapsedTimer step;
            step.start();
            QApplication::processEvents(QEventLoop::AllEvents);
            held = std::max(held, double(step.nsecsElapsed()) / 1e6);
            // The read runs on the pool: the window's thread waits as an
            // idle window does, leaving the cores to it.
            if (page.isLoading())
                QThread::usleep(200);
        } while (page.isLoading() && clock.elapsed() < 60000);
    };
    settle();
    struct PagePeriod {
        const char *name;
        std::function<void()> choose;
        // A narrow window shows the compact tabs: the registers as cards.
        int width = 1280;
    };
    const auto chooseYear = [&] {
        page.choosePeriod(QStringLiteral("Custom"));
        page.pickCustomFrom(QDate(today.year(), 1, 1));
        page.pickCustomTo(QDate(today.year(), 12, 31));
    };
    const PagePeriod pagePeriods[] = {{"month", [&] { page.choosePeriod(QStringLiteral("Month")); }},
                                      {"quarter", [&] { page.choosePeriod(QStringLiteral("Quarter")); }},
                                      {"year", chooseYear},
                                      {"year, narrow window", chooseYear, GstFilingPage::kCompactWidth - 100}};
    for (const PagePeriod &period : pagePeriods) {
        page.chooseTab(0);
        page.resize(period.width, 720);
        period.choose();
        settle();
        std::vector<double> reloads;
        std::vector<double> holds;
        for (int i = 0; i < runs; ++i) {
            held = 0;
            reloads.push_back(benchMillis([&] {
                page.load();
                settle();
            }));
            holds.push_back(held);
        }
        const QByteArray name = QByteArray("GST page ") + period.name;
        benchReport((name + " reload until the overview shows").constData(), reloads);
        benchReport((name + " longest hold of the window's thread during it").constData(), holds);
        std::vector<double> firstSwitches;
        std::vector<double> againSwitches;
        std::vector<double> afterHolds;
        for (int pass = 0; pass < 2; ++pass) {
            for (int tab = 1; tab <= GstFilingPage::tabTitles().size(); ++tab) {
                const int index = tab % int(GstFilingPage::tabTitles().size());
                (pass == 0 ? firstSwitches : againSwitches).push_back(benchMillis([&] {
                    page.chooseTab(index);
                    QApplication::processEvents(QEventLoop::AllEvents);
                }));
                // A list lays its cards out a batch per event: the longest
                // batch in the next quarter second.
                QElapsedTimer after;
                after.start();
                double longest = 0;
                while (after.elapsed() < 250) {
                    QElapsedTimer step;
                    step.start();
                    QApplication::processEvents(QEventLoop::AllEvents);
                    longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
                }
                afterHolds.push_back(longest);
            }
        }
        benchReport((name + " tab switch building the tab").constData(), firstSwitches);
        benchReport((name + " tab switch back to a built tab").constData(), againSwitches);
        benchReport((name + " longest hold of the window's thread after a switch").constData(), afterHolds);
    }
    return 0;
}
