// Times what the accounts dashboard reads on a copy of the five-year data
// set, all from the money the file keeps: the first open of the copy (the
// version step that fills the kept money when the set predates it) and a
// full rebuild; opening the dashboard (balances, the period's totals and the
// first page of movements, as its loader reads them on the window's thread)
// for every period and branch, the first time after start, with nothing
// changed and after a new receipt and expense; a period change (totals and
// first page), the next page, and the money writes themselves (a receipt and
// an expense, each settled by the ledger). Opening balances of both branches
// and receipts of developer sales are added when the set predates them.
//
// Usage: bench_accounts_dashboard [folder] [--runs N]   (run generate_dataset
// first; the data set in the folder is copied, never changed)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_report_data.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/account_movement_store.h"
#include "database/accounts/expense_store.h"
#include "database/accounts/money_ledger.h"
#include "database/database_helper.h"
#include "pages/accounts/account_movement_loader.h"

#include <QDate>
#include <QElapsedTimer>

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
    db.transaction(MoneyLedger::settledAfter([](Transaction &txn) {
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
    }));
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QCoreApplication> bench(argc, argv, 5, QStringLiteral("bench-accounts"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    const int before = [] {
        const std::unique_ptr<Database> file = Database::open(DatabaseHelper::databaseFilePath());
        return file->userVersion();
    }();
    Database *opened = nullptr;
    const double openMs = benchMillis([&] { opened = &DatabaseHelper::instance().database(); });
    Database &db = *opened;
    std::printf("first open of the copy (schema %d to %d, the kept money filled when it was missing) %8.2f ms\n",
                before, db.userVersion(), openMs);
    std::printf("adding opening balances and developer receipts %8.2f ms\n", benchMillis([&] { addAccountsData(db); }));
    std::printf("kept money: %lld movement rows, %lld day totals\n",
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM money_movements")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM money_day_totals")).toLongLong());
    {
        std::vector<double> rebuild;
        for (int run = 0; run < std::min(runs, 2); ++run)
            rebuild.push_back(
                benchMillis([&] { db.transaction([](Transaction &txn) { MoneyLedger(txn).rebuild(); }); }));
        benchReport("rebuild of the kept money from every record", rebuild);
    }

    const QDate today(2026, 12, 16);
    const QString all = QStringLiteral("All Branches");
    // New money between two openings: a receipt against a bill and an expense,
    // each written and settled in its own transaction.
    int added = 0;
    std::vector<double> receiptWrites, expenseWrites;
    const auto addMoney = [&] {
        ++added;
        receiptWrites.push_back(benchMillis([&] {
            db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
                const qint64 next =
                    txn.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM customer_payments")).toLongLong();
                txn.insert(QStringLiteral("customer_payments"),
                           {{QStringLiteral("receipt_number"), QStringLiteral("BENCHREC-%1").arg(next)},
                            {QStringLiteral("customer_id"), 1},
                            {QStringLiteral("bill_id"), added},
                            {QStringLiteral("payment_date"), QStringLiteral("2026-12-16")},
                            {QStringLiteral("branch"), kHead},
                            {QStringLiteral("amount"), 10.5},
                            {QStringLiteral("payment_mode"), QStringLiteral("Cash")}});
            }));
        }));
        expenseWrites.push_back(benchMillis([&] {
            ExpenseStore(db).saveExpense(
                {{QStringLiteral("expense_date"), QStringLiteral("2026-12-16")},
                 {QStringLiteral("branch"), kHead},
                 {QStringLiteral("category"), QStringLiteral("Office Expense")},
                 {QStringLiteral("description"), QStringLiteral("Between openings %1").arg(added)},
                 {QStringLiteral("amount"), 42.0},
                 {QStringLiteral("payment_mode"), QStringLiteral("UPI")}});
        }));
    };
    // As the dashboard opens: its loader reads balances and the period's
    // totals, then the list its first page.
    const auto open = [&](const QString &branch, const QString &period) {
        AccountMovementLoader loader(db);
        qsizetype rows = 0;
        loader.refresh(kHead, branch, period, today, [&](const AccountMovementLoader::Figures &, std::exception_ptr) {
            rows = loader.store().movementPage(branch, period, today, 0, kPage).size();
        });
        return rows;
    };
    std::printf("first opening after start (All Branches, Month) %8.2f ms\n",
                benchMillis([&] { open(all, QStringLiteral("Month")); }));

    const QStringList branches = {all, kHead, bench::kSecondBranch};
    std::vector<double> openings, changes;
    for (const QString &branch : branches) {
        for (const QString &period : AccountMovementStore::periods()) {
            std::vector<double> unchanged, afterMoney, change, nextPage;
            qsizetype rows = 0;
            AccountMovementStore store(db);
            for (int run = 0; run < runs; ++run) {
                unchanged.push_back(benchMillis([&] { rows = open(branch, period); }));
                addMoney();
                afterMoney.push_back(benchMillis([&] { open(branch, period); }));
                change.push_back(benchMillis([&] {
                    store.periodTotals(branch, period, today);
                    store.movementPage(branch, period, today, 0, kPage);
                }));
                nextPage.push_back(benchMillis([&] { store.movementPage(branch, period, today, kPage, kPage); }));
            }
            openings.insert(openings.end(), unchanged.begin(), unchanged.end());
            openings.insert(openings.end(), afterMoney.begin(), afterMoney.end());
            changes.insert(changes.end(), change.begin(), change.end());
            const QString label = branch + QStringLiteral(", ") + period;
            benchReport(
                qPrintable(QStringLiteral("opening, nothing changed (%1, first page %2 rows)").arg(label).arg(rows)),
                unchanged);
            benchReport(qPrintable(QStringLiteral("opening after a new receipt and expense (%1)").arg(label)),
                        afterMoney);
            benchReport(qPrintable(QStringLiteral("period change to %1").arg(label)), change);
            benchReport(qPrintable(QStringLiteral("next page (%1)").arg(label)), nextPage);
        }
    }
    benchReport("every opening (every branch and period)", openings);
    benchReport("every period change (every branch and period)", changes);
    benchReport("a receipt written and settled", receiptWrites);
    benchReport("an expense saved (saveExpense, settled)", expenseWrites);
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
