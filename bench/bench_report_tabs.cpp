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
// Usage: bench_report_tabs [folder] [--runs N] [--tab NAME] [--period Year|All]
//        [--ensure-indexes yes] [--open-as-program yes]
#include "bench_report_tab_times.h"

#include "database/database_helper.h"
#include "database/schema/report_indexes.h"

using namespace erp;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int runs = benchRuns(argc, argv, 5);
    QString only;
    QStringList periods = {QStringLiteral("Year"), QStringLiteral("All")};
    bool ensureIndexes = false;
    bool openAsProgram = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--ensure-indexes")
            ensureIndexes = QByteArray(argv[i + 1]) == "yes";
        if (QByteArray(argv[i]) == "--open-as-program")
            openAsProgram = QByteArray(argv[i + 1]) == "yes";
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
    return 0;
}
