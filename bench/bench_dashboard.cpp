// Measures the dashboard's load on a copy of the five-year data set: what
// the overview reads on the UI thread (month figures from the kept month
// totals, sales target, customer due) on a fresh connection, when nothing
// changed and right after a receipt is written; and the first open of the
// copy, whose version step fills the kept customer and supplier balances,
// the bills' open-from months and the month totals.
//
// Usage: bench_dashboard [folder] [--runs N]   (run generate_dataset first)
#include "bench_data_copy.h"

#include "database/company/company_store.h"
#include "database/customers/party_balance_check.h"
#include "database/customers/party_balance_ledger.h"
#include "database/dashboard/dashboard_figures_store.h"
#include "database/dashboard/dashboard_month_totals.h"
#include "database/database_helper.h"
#include "database/purchases/supplier_bill_dues.h"
#include "database/schema/dashboard_indexes.h"
#include "models/customers/customer_due_total.h"
#include "models/dashboard/business_dashboard_snapshot.h"
#include "utils/timestamp.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace erp;

namespace {

struct Load {
    BusinessDashboardSnapshot snapshot;
    double target = 0;
    CustomerDueTotal due;
};

DashboardFiguresStore figures()
{
    return DashboardFiguresStore(DatabaseHelper::instance().database());
}

// One dashboard load as the page runs it.
Load load(const QString &branch, const QDate &month)
{
    Database &db = DatabaseHelper::instance().database();
    DashboardFiguresStore figures(db);
    Load result;
    result.snapshot = figures.getDashboardSnapshot(branch, month.year(), month.month());
    result.target = CompanyStore(db).getDashboardSalesTarget(month.toString(QStringLiteral("yyyy-MM")), branch);
    result.due = figures.getCustomerDueTotal().value();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 10);
    const std::unique_ptr<QTemporaryDir> copy = copyBenchDataSet(argc, argv, QStringLiteral("bench-dashboard"));
    if (!copy)
        return 1;
    const QString path = DatabaseHelper::databaseFilePath();
    std::printf("File: %s (%.1f MiB)\n", qPrintable(path), double(QFileInfo(path).size()) / (1024.0 * 1024.0));

    DatabaseHelper &helper = DatabaseHelper::instance();
    const int versionBefore = Database::open(path, Database::OpenMode::ReadOnly)->userVersion();
    std::printf("First open of the copy from version %d (with the balance backfill when older): %.1f ms\n",
                versionBefore, benchMillis([&] { helper.database(); }));
    Database &db = helper.database();
    // The version step's fill of the kept balances, on its own (the first
    // open also checks the copied file whole).
    std::printf("Customer and supplier balances counted afresh (the backfill): %.1f ms\n",
                benchMillis([&] { db.transaction([](Transaction &txn) { PartyBalanceLedger::rebuild(txn); }); }));
    std::printf("  of which each purchase bill's open-from month: %.1f ms\n",
                benchMillis([&] { db.transaction([](Transaction &txn) { SupplierBillDues::write(txn, nullptr); }); }));
    std::printf("  of which the month totals of sales and receipts: %.1f ms\n",
                benchMillis([&] { db.transaction([](Transaction &txn) { DashboardMonthTotals::rebuild(txn); }); }));
    const QStringList differences = PartyBalanceCheck::differences(db);
    std::printf("Kept balances that differ from a recount of the base rows: %lld\n",
                static_cast<long long>(differences.size()));
    // The newest month of the data set, as a user opening the dashboard then would see it.
    const QDate newest = QDate::fromString(
        db.scalar(QStringLiteral("SELECT MAX(bill_date) FROM bills")).toString().left(10), Qt::ISODate);
    const QDate month(newest.year(), newest.month(), 1);
    const QString all = QStringLiteral("All Branches");

    std::printf("Indexes (once per file): %.1f ms\n", benchMillis([&] {
                    db.transaction([](Transaction &txn) { DashboardIndexes::ensureDashboardIndexes(txn); });
                }));

    std::vector<double> cold, coldDue, snapshot, due, warm, afterReceipt, branchLoad;
    Load first;
    for (int run = 0; run < runs; ++run) {
        // A fresh connection, as right after sign-in.
        helper.closeDatabase();
        helper.database();
        cold.push_back(benchMillis([&] { first = load(all, month); }));
        helper.closeDatabase();
        helper.database();
        coldDue.push_back(benchMillis([&] { figures().getCustomerDueTotal(); }));
        snapshot.push_back(benchMillis([&] { figures().getDashboardSnapshot(all, month.year(), month.month()); }));
        due.push_back(benchMillis([&] { figures().getCustomerDueTotal(); }));
        warm.push_back(benchMillis([&] { load(all, month); }));
        branchLoad.push_back(benchMillis([&] { load(QStringLiteral("Head Office"), month.addMonths(-7)); }));

        // A receipt of one customer, then the reload that follows it; the
        // receipt is removed again so every run sees the same data.
        Database &live = helper.database();
        const qint64 receipt = live.transaction([&](Transaction &txn) {
            return txn.insert(QStringLiteral("customer_payments"),
                              {{QStringLiteral("receipt_number"), QStringLiteral("BENCH-%1").arg(run)},
                               {QStringLiteral("customer_id"), 4242},
                               {QStringLiteral("payment_date"), month.toString(Qt::ISODate)},
                               {QStringLiteral("amount"), 1500.0},
                               {QStringLiteral("created_at"), Timestamp::now()}});
        });
        afterReceipt.push_back(benchMillis([&] { load(all, month); }));
        live.transaction([&](Transaction &txn) {
            txn.remove(QStringLiteral("customer_payments"), QStringLiteral("id = ?"), {receipt});
        });
        load(all, month);
    }

    std::printf("Month %s: invoices %.2f, collections %.2f, open job cards %d, customers due %d (%.2f)\n",
                qPrintable(month.toString(QStringLiteral("yyyy-MM"))), first.snapshot.monthSales,
                first.snapshot.monthCollections, first.snapshot.activeJobCards, first.due.count, first.due.total);
    benchReport("first load on a fresh connection (after sign-in)", cold);
    benchReport("  customer due on a fresh connection", coldDue);
    benchReport("  month figures (snapshot queries)", snapshot);
    benchReport("  customer due, nothing changed", due);
    benchReport("load, nothing changed (reload)", warm);
    benchReport("load, other branch and month", branchLoad);
    benchReport("load after one new receipt", afterReceipt);
    std::printf("Resident memory after the dashboard loads: %.1f MiB\n", benchResidentMiB());
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
