// Times the rows and totals of every business report tab but P&L on the
// five-year data set, as the page's worker reads them on a read-only
// connection, for "Year" and "All" under every branch. Reads the file only;
// the report indexes are those `bench_reports` builds on its copy, so point
// it at a folder where they exist for figures the page sees, or pass
// "--ensure-indexes yes" to build them in that folder first (this writes to it:
// point it at a copy). "--open-as-program yes" first opens the folder's file
// as the program does (its version steps and open-time pass, which make the
// kept figures a file of an older layout lacks; this too writes to it).
//
// Then, on the page itself over a private copy of the data set, each table
// tab shown again ("--shown-again no" leaves this out): the tab and the P&L
// tab have both been shown and their reloads have ended, then the user taps
// the tab once more. Timed on the window's thread: the tap with the frame it
// draws, and the longest single step of the event loop from the tap until
// the page is idle again (the reload the tap asks for included).
//
// Usage: bench_report_tabs [folder] [--runs N] [--tab NAME] [--period Year|All]
//        [--ensure-indexes yes] [--open-as-program yes] [--shown-again no]
#include "bench_data_copy.h"
#include "bench_report_tab_times.h"

#include "database/database_helper.h"
#include "database/schema/report_indexes.h"
#include "pages/reports/reports_page.h"
#include "widgets/live_data_refresh_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

using namespace erp;

namespace {

// Runs the event loop until the page and the read pool read nothing and its
// live refresh has no reload waiting or running; the longest single step of the loop meanwhile.
double settle(ReportsPage &page)
{
    const auto idle = [&page] {
        // The file's own checks after sign-in run on the pool too.
        if (page.isBusy() || ReadPool::readsInFlight() > 0)
            return false;
        for (const LiveDataRefreshState *live : page.findChildren<LiveDataRefreshState *>()) {
            if (live->isRefreshing())
                return false;
            for (const QTimer *timer : live->findChildren<QTimer *>()) {
                if (timer->isActive())
                    return false;
            }
        }
        return true;
    };
    double longest = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000) {
        longest = std::max(longest, benchMillis([] { QApplication::processEvents(); }));
        if (idle())
            break;
        // Lets the pool's answer and the refresh's quiet time come.
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return longest;
}

// Each table tab (or `only`) shown again on the page for `period`.
void timeTabsShownAgain(const QString &period, int runs, const QString &only)
{
    DatabaseHelper &helper = DatabaseHelper::instance();
    Database &db = helper.database();
    const QDate today = QDate::fromString(
        db.scalar(QStringLiteral("SELECT MAX(bill_date) FROM bills")).toString().left(10), Qt::ISODate);
    SessionContext session(nullptr, [today] { return QDateTime(today, QTime(12, 0)); });
    if (!signInBenchAdmin(helper, session))
        return;
    ReportsPage page(session, db, nullptr);
    page.resize(1280, 720);
    page.show();
    settle(page);
    page.choosePeriod(period);
    settle(page);
    for (int tab = 1; tab < ReportsPage::tabTitles().size(); ++tab) {
        const QString title = ReportsPage::tabTitles().at(tab);
        if (!only.isEmpty() && title != only)
            continue;
        page.chooseTab(tab);
        settle(page);
        std::vector<double> taps;
        std::vector<double> steps;
        for (int i = 0; i < runs; ++i) {
            page.chooseTab(0);
            settle(page);
            taps.push_back(benchMillis([&] {
                page.chooseTab(tab);
                QApplication::processEvents();
            }));
            steps.push_back(std::max(taps.back(), settle(page)));
        }
        const QByteArray name = (title + QStringLiteral(" shown again ") + period).toUtf8();
        benchReport(name.constData(), taps);
        benchReport("    longest step until idle", steps);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // A screen benchmark runs without a display unless one is chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int runs = benchRuns(argc, argv, 5);
    QString only;
    QStringList periods = {QStringLiteral("Year"), QStringLiteral("All")};
    bool ensureIndexes = false;
    bool openAsProgram = false;
    bool shownAgain = true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--ensure-indexes")
            ensureIndexes = QByteArray(argv[i + 1]) == "yes";
        if (QByteArray(argv[i]) == "--open-as-program")
            openAsProgram = QByteArray(argv[i + 1]) == "yes";
        if (QByteArray(argv[i]) == "--shown-again")
            shownAgain = QByteArray(argv[i + 1]) != "no";
        if (QByteArray(argv[i]) == "--tab")
            only = QString::fromLocal8Bit(argv[i + 1]);
        if (QByteArray(argv[i]) == "--period")
            periods = {QString::fromLocal8Bit(argv[i + 1])};
    }
    if (openAsProgram) {
        useBenchFolder(argc, argv);
        if (benchDataSet().isEmpty())
            return 1;
        std::printf("opened as the program in %.1f ms\n", benchMillis([] {
                        DatabaseHelper::instance().database();
                        DatabaseHelper::instance().closeDatabase();
                    }));
    }
    if (ensureIndexes) {
        useBenchFolder(argc, argv);
        const QString path = benchDataSet();
        if (path.isEmpty())
            return 1;
        const std::unique_ptr<Database> writable = Database::open(path);
        std::printf("report indexes built in %.1f ms\n",
                    benchMillis([&] { writable->transaction([](Transaction &txn) { ReportIndexes::ensure(txn); }); }));
    }
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    if (!db)
        return 1;
    const QDate today = QDate::fromString(
        db->scalar(QStringLiteral("SELECT MAX(bill_date) FROM bills")).toString().left(10), Qt::ISODate);
    for (const QString &period : periods) {
        const ReportFilter filter = bench::benchReportFilter(QStringLiteral("All Branches"), period, today);
        bench::timeReportTabs(*db, filter, runs, only);
    }
    if (!shownAgain)
        return 0;
    // The page writes to its file (sign-in, its open-time pass): a copy.
    const std::unique_ptr<QTemporaryDir> copy = copyBenchDataSet(argc, argv, QStringLiteral("bench-report-tabs"));
    if (!copy)
        return 1;
    for (const QString &period : periods)
        timeTabsShownAgain(period, runs, only);
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
