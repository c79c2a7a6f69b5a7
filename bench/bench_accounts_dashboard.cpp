// Times what the accounts dashboard reads on a copy of the five-year data
// set: opening it (every money record gathered, balances, the period's totals
// and the first page of movements), a period change (totals and first page
// only), the next page, and an expense save; then the dashboard's own way of
// opening, gathering on a worker thread, as the window's thread sees it (the
// time to start, the longest pause of its event loop, figures shown after). Opening balances of both branches
// and receipts of developer sales are added when the set predates them.
//
// Usage: bench_accounts_dashboard [folder] [--runs N]   (run generate_dataset
// first; the data set in the folder is copied, never changed)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_report_data.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/account_movement_store.h"
#include "database/accounts/expense_store.h"
#include "database/database_helper.h"
#include "pages/accounts/account_movement_loader.h"

#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace erp;

namespace {

constexpr qint64 kPage = 50;
constexpr int kDeveloperReceipts = 1500;
const QString kHead = QStringLiteral("Head Office");

void addAccountsData(Database &db)
{
    AccountCashFlowStore flows(db);
    if (flows.getAccountOpeningBalances(kHead).value(QStringLiteral("cash")).toDouble() == 0.0) {
        flows.saveAccountOpeningBalances(kHead, 250000, 1250000);
        flows.saveAccountOpeningBalances(bench::kSecondBranch, 50000, 300000);
    }
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE bill_id < -2000000000")).toLongLong() >
        0)
        return;
    // Later receipts of every second developer sale, as customer payments
    // carrying the sale's pseudo bill id.
    db.transaction([](Transaction &txn) {
        const Rows sales = txn.rawQuery(QStringLiteral("SELECT id, sale_date, amount, received_amount FROM "
                                                       "developer_sales ORDER BY id LIMIT ?"),
                                        {kDeveloperReceipts * 2});
        qint64 next = txn.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM customer_payments")).toLongLong();
        for (qsizetype i = 0; i < sales.size(); i += 2) {
            const Row &sale = sales.at(i);
            txn.insert(QStringLiteral("customer_payments"),
                       {{QStringLiteral("receipt_number"), QStringLiteral("DEVREC-%1").arg(next++)},
                        {QStringLiteral("customer_id"), 1},
                        {QStringLiteral("bill_id"), -(sale.value(QStringLiteral("id")).toLongLong() + 2000000000)},
                        {QStringLiteral("payment_date"), sale.value(QStringLiteral("sale_date"))},
                        {QStringLiteral("branch"), kHead},
                        {QStringLiteral("amount"), sale.value(QStringLiteral("amount")).toDouble() -
                                                       sale.value(QStringLiteral("received_amount")).toDouble()},
                        {QStringLiteral("payment_mode"), QStringLiteral("UPI")}});
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 10);
    const std::unique_ptr<QTemporaryDir> copy = copyBenchDataSet(argc, argv, QStringLiteral("bench-accounts"));
    if (!copy)
        return 1;
    Database &db = DatabaseHelper::instance().database();
    std::printf("adding opening balances and developer receipts %8.2f ms\n", benchMillis([&] { addAccountsData(db); }));

    AccountMovementStore store(db);
    const QDate today(2026, 12, 16);
    for (const char *branch : {"All Branches", "Head Office"}) {
        const QString name = QString::fromLatin1(branch);
        for (const char *period : {"Month", "Year", "All"}) {
            const QString span = QString::fromLatin1(period);
            std::vector<double> opening, change, nextPage;
            qsizetype rows = 0;
            for (int run = 0; run < runs; ++run) {
                opening.push_back(benchMillis([&] {
                    store.refresh(kHead);
                    store.balances(name);
                    store.periodTotals(name, span, today);
                    rows = store.movementPage(name, span, today, 0, kPage).size();
                }));
                change.push_back(benchMillis([&] {
                    store.periodTotals(name, span, today);
                    store.movementPage(name, span, today, 0, kPage);
                }));
                nextPage.push_back(benchMillis([&] { store.movementPage(name, span, today, kPage, kPage); }));
            }
            const QString label = name + QStringLiteral(", ") + span;
            benchReport(qPrintable(QStringLiteral("opening (%1, first page %2 rows)").arg(label).arg(rows)), opening);
            benchReport(qPrintable(QStringLiteral("period change to %1").arg(label)), change);
            benchReport(qPrintable(QStringLiteral("next page (%1)").arg(label)), nextPage);
        }
    }

    {
        AccountMovementLoader loader(db);
        std::vector<double> start, pause, shown;
        for (int run = 0; run < runs; ++run) {
            QEventLoop loop;
            QElapsedTimer wall;
            wall.start();
            bool done = false;
            start.push_back(benchMillis([&] {
                loader.refresh(kHead, QStringLiteral("All Branches"), QStringLiteral("Month"), today,
                               [&](const AccountMovementLoader::Figures &, std::exception_ptr) {
                                   loader.store().movementPage(QStringLiteral("All Branches"), QStringLiteral("Month"),
                                                               today, 0, kPage);
                                   shown.push_back(wall.nsecsElapsed() / 1e6);
                                   done = true;
                                   loop.quit();
                               });
            }));
            // The longest gap between ticks of a 5 ms timer is the longest
            // the window would not have answered.
            QElapsedTimer tick;
            tick.start();
            double longest = 0;
            QTimer ticker;
            ticker.setInterval(5);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                longest = std::max(longest, tick.nsecsElapsed() / 1e6);
                tick.restart();
            });
            ticker.start();
            if (!done)
                loop.exec();
            pause.push_back(longest);
        }
        benchReport("window thread: starting a gathering (All Branches, Month)", start);
        benchReport("window thread: longest pause while it runs", pause);
        benchReport("figures and first page shown after", shown);
    }

    ExpenseStore expenses(db);
    std::vector<double> save;
    for (int run = 0; run < runs; ++run) {
        save.push_back(benchMillis([&] {
            expenses.saveExpense({{QStringLiteral("expense_date"), QStringLiteral("2026-12-16")},
                                  {QStringLiteral("branch"), kHead},
                                  {QStringLiteral("category"), QStringLiteral("Office Expense")},
                                  {QStringLiteral("description"), QStringLiteral("Bench %1").arg(run)},
                                  {QStringLiteral("amount"), 125.5},
                                  {QStringLiteral("payment_mode"), QStringLiteral("Cash")}});
        }));
    }
    benchReport("saveExpense (new)", save);
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
