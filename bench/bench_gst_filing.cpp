// Measures the GST filing assistant on the five-year data set: the period's
// rows read in SQL and every derived value (registers, totals, HSN rows,
// issues, the 2B reconciliation, the overview) for a month, a quarter, a
// year and all periods; then the page itself, a reload with the overview
// drawn, on a month.
//
// Usage: bench_gst_filing [folder] [--runs N]   (run generate_dataset first;
// it works on a copy, and adds the GST rows of bench_gst_data.h to a data set
// written before them)
#include "bench_data_copy.h"
#include "bench_gst_data.h"
#include "bench_preamble.h"

#include "database/gst/gst_filing_store.h"
#include "models/gst/gst_filing_view.h"
#include "pages/gst/gst_filing_page.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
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
    const GstFilingStore store(db);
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

    // The page on a month: a reload and the overview drawn again.
    SessionContext session(nullptr, [today] { return QDateTime(today, QTime(12, 0)); });
    if (!signInBenchAdmin(helper, session))
        return 1;
    GstFilingPage page(session, db);
    page.resize(1280, 720);
    page.show();
    const auto settle = [&page] {
        QElapsedTimer clock;
        clock.start();
        while (page.isLoading() && clock.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    settle();
    std::vector<double> reloads;
    for (int i = 0; i < runs; ++i) {
        reloads.push_back(benchMillis([&] {
            page.load();
            settle();
        }));
    }
    benchReport("GST page reload (month, overview drawn)", reloads);
    return 0;
}
