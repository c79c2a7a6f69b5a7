// Times the rows and totals of every business report tab but P&L on the
// five-year data set, as the page's worker reads them on a read-only
// connection, for "Year" and "All" under every branch. Reads the file only;
// the report indexes are those `bench_reports` builds on its copy, so point
// it at a folder where they exist for figures the page sees.
//
// Usage: bench_report_tabs [folder] [--runs N] [--tab NAME]
#include "bench_common.h"

#include "database/reports/report_account_store.h"
#include "database/reports/report_party_store.h"
#include "database/reports/report_table_store.h"

#include <cstdio>
#include <functional>

using namespace erp;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int runs = benchRuns(argc, argv, 5);
    QString only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--tab")
            only = QString::fromLocal8Bit(argv[i + 1]);
    }
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    if (!db)
        return 1;
    const QDate today = QDate::fromString(
        db->scalar(QStringLiteral("SELECT MAX(bill_date) FROM bills")).toString().left(10), Qt::ISODate);
    const ReportTableStore tables(*db);
    const ReportPartyStore parties(*db);
    const ReportAccountStore accounts(*db);
    for (const QString &period : {QStringLiteral("Year"), QStringLiteral("All")}) {
        ReportFilter filter;
        filter.branch = QStringLiteral("All Branches");
        filter.period = period;
        filter.today = today;
        filter.defaultBranch = QStringLiteral("Head Office");
        filter.firstActiveBranch = QStringLiteral("Head Office");
        const std::pair<const char *, std::function<qsizetype()>> tabs[] = {
            {"SALES", [&] { return tables.bills(filter).salesBills.size(); }},
            {"PURCHASE", [&] { return tables.purchases(filter).purchases.size(); }},
            {"INVENTORY", [&] { return tables.inventory().products.size(); }},
            {"CUSTOMERS", [&] { return parties.customers(filter).rows.size(); }},
            {"CUSTOMER PROFIT", [&] { return parties.customerProfit(filter).rows.size(); }},
            {"SUPPLIERS", [&] { return parties.suppliers(filter).rows.size(); }},
            {"ACCOUNTS", [&] { return accounts.accounts(filter).movements.size(); }},
            {"DAILY / MONTHLY", [&] { return tables.trend(filter).rows.size(); }},
        };
        for (const auto &[title, read] : tabs) {
            if (!only.isEmpty() && QString::fromUtf8(title) != only)
                continue;
            std::vector<double> times;
            qsizetype rows = 0;
            for (int i = 0; i < runs; ++i)
                times.push_back(benchMillis([&] { rows = read(); }));
            const QByteArray name = (QString::fromUtf8(title) + QLatin1Char(' ') + period).toUtf8();
            benchReport(name.constData(), times);
            std::printf("    %lld rows\n", static_cast<long long>(rows));
        }
    }
    return 0;
}
