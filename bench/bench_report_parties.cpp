// Measures the party tabs of the business reports (CUSTOMERS, CUSTOMER
// PROFIT, SUPPLIERS) on the five-year data set, as the page's worker reads
// them on a read-only connection: each with its all-dates balances, for
// "Year" and "All", for every branch and for one.
//
// Usage: bench_report_parties [folder] [--runs N]   (run generate_dataset first)
#include "bench_report_tab_times.h"

#include "database/reports/report_party_store.h"

#include <cstdio>
#include <functional>

using namespace erp;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int runs = benchRuns(argc, argv, 5);
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    if (!db)
        return 1;
    const QDate today = QDate::fromString(
        db->scalar(QStringLiteral("SELECT MAX(bill_date) FROM bills")).toString().left(10), Qt::ISODate);
    const ReportPartyStore store(*db);
    for (const QString &branch : {QStringLiteral("All Branches"), QStringLiteral("Head Office")}) {
        for (const QString &period : {QStringLiteral("Year"), QStringLiteral("All")}) {
            const ReportFilter filter = bench::benchReportFilter(branch, period, today);
            const std::pair<const char *, std::function<qsizetype()>> tabs[] = {
                {"CUSTOMERS", [&] { return store.customers(filter).parties.size(); }},
                {"CUSTOMER PROFIT", [&] { return store.customerProfit(filter).rows.size(); }},
                {"SUPPLIERS", [&] { return store.suppliers(filter).parties.size(); }},
            };
            for (const auto &[title, read] : tabs) {
                std::vector<double> times;
                qsizetype rows = 0;
                for (int i = 0; i < runs; ++i)
                    times.push_back(benchMillis([&] { rows = read(); }));
                const QByteArray name =
                    (QString::fromUtf8(title) + QLatin1Char(' ') + period + QStringLiteral(" / ") + branch).toUtf8();
                benchReport(name.constData(), times);
                std::printf("    %lld rows\n", static_cast<long long>(rows));
            }
        }
    }
    return 0;
}
