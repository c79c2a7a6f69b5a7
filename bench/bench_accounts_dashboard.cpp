// Times what the accounts dashboard reads on a copy of the five-year data
// set: opening it (the money rows gathered or brought up to date, balances,
// the period's totals and the first page of movements) the first time after
// start, with nothing changed since the last opening and after a new receipt
// and expense; a period change (totals and first page only), the next page,
// and an expense save; then the dashboard's own way of opening, gathering on a
// worker thread, as the window's thread sees it (the time to start, the
// longest pause of its event loop, figures shown after), also after the
// warm-up that follows sign-in and while it runs. Opening balances of
// both branches and receipts of developer sales are added when the set
// predates them.
//
// Usage: bench_accounts_dashboard [folder] [--runs N]   (run generate_dataset
// first; the data set in the folder is copied, never changed)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_report_data.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/account_movement_cache.h"
#include "database/accounts/account_movement_store.h"
#include "database/accounts/expense_store.h"
#include "database/database_helper.h"
#include "pages/accounts/account_movement_loader.h"

#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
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
    BenchPreamble<QCoreApplication> bench(argc, argv, 10, QStringLiteral("bench-accounts"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    std::printf("adding opening balances and developer receipts %8.2f ms\n", benchMillis([&] { addAccountsData(db); }));

    const QDate today(2026, 12, 16);
    // New money between two openings: a receipt against a bill and an expense.
    int added = 0;
    const auto addMoney = [&] {
        ++added;
        db.transaction([&](Transaction &txn) {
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
        });
        ExpenseStore(db).saveExpense({{QStringLiteral("expense_date"), QStringLiteral("2026-12-16")},
                                      {QStringLiteral("branch"), kHead},
                                      {QStringLiteral("category"), QStringLiteral("Office Expense")},
                                      {QStringLiteral("description"), QStringLiteral("Between openings %1").arg(added)},
                                      {QStringLiteral("amount"), 42.0},
                                      {QStringLiteral("payment_mode"), QStringLiteral("UPI")}});
    };
    const auto open = [&](auto &store, const QString &branch, const QString &period) {
        store.refresh(kHead);
        store.balances(branch);
        store.periodTotals(branch, period, today);
        return store.movementPage(branch, period, today, 0, kPage).size();
    };

    {
        // What the kept rows cost in memory: the process before and after a
        // gathering on the kept connection, and after that connection closes.
        AccountMovementStore::ensureSources(db);
        const double before = benchResidentMiB();
        std::unique_ptr<AccountMovementCache> cache = AccountMovementCache::take(db.path());
        cache->store().refresh(kHead);
        cache->store().balances(QStringLiteral("All Branches"));
        const double after = benchResidentMiB();
        const qint64 rows = cache->store().gatheredRows();
        const double tempMiB = double(cache->store().temporaryBytes()) / (1024.0 * 1024.0);
        cache.reset();
        AccountMovementCache::forget();
        std::printf("kept rows: %lld in %d shares, temporary store %.1f MiB; resident memory %.1f MiB before the "
                    "gathering, %.1f "
                    "MiB after (+%.1f), %.1f MiB once its connection closed\n",
                    rows, AccountMovementShards::defaultCount(), tempMiB, before, after, after - before,
                    benchResidentMiB());
    }

    {
        // As after sign-in: the warm-up gathers on its worker at idle
        // priority; a dashboard opened once it has ended, and one opened as
        // it starts (that one waits for it), as the window's thread sees them.
        struct Shown {
            double shownMs = 0;
            double longestPauseMs = 0;
        };
        const auto openDashboard = [&] {
            Shown result;
            AccountMovementLoader loader(db);
            QEventLoop loop;
            QElapsedTimer wall;
            wall.start();
            bool done = false;
            loader.refresh(kHead, QStringLiteral("All Branches"), QStringLiteral("Month"), today,
                           [&](const AccountMovementLoader::Figures &, std::exception_ptr) {
                               loader.store().movementPage(QStringLiteral("All Branches"), QStringLiteral("Month"),
                                                           today, 0, kPage);
                               result.shownMs = wall.nsecsElapsed() / 1e6;
                               done = true;
                               loop.quit();
                           });
            QElapsedTimer tick;
            tick.start();
            QTimer ticker;
            ticker.setInterval(5);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                result.longestPauseMs = std::max(result.longestPauseMs, tick.nsecsElapsed() / 1e6);
                tick.restart();
            });
            ticker.start();
            if (!done)
                loop.exec();
            return result;
        };
        const auto waitWarm = [] {
            while (AccountMovementCache::isWarming())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::processEvents();
        };
        std::vector<double> warm, after, during, pause;
        for (int run = 0; run < std::min(runs, 3); ++run) {
            AccountMovementCache::forget();
            warm.push_back(benchMillis([&] {
                AccountMovementCache::warmUp(db.path(), kHead);
                waitWarm();
            }));
            after.push_back(openDashboard().shownMs);
            AccountMovementCache::forget();
            AccountMovementCache::warmUp(db.path(), kHead);
            const Shown waited = openDashboard();
            during.push_back(waited.shownMs);
            pause.push_back(waited.longestPauseMs);
            waitWarm();
        }
        // Sign-out, close or restore halfway: how long the window's thread
        // waits for the warm-up to stop.
        std::vector<double> stop;
        for (int run = 0; run < std::min(runs, 3); ++run) {
            AccountMovementCache::forget();
            AccountMovementCache::warmUp(db.path(), kHead);
            QThread::msleep(500 + 400 * run);
            stop.push_back(benchMillis([] { AccountMovementCache::stopWarmUp(); }));
            QCoreApplication::processEvents();
        }
        benchReport("stopping a warm-up halfway (window thread waits)", stop);
        benchReport("warm-up after sign-in (worker, idle priority)", warm);
        benchReport("first dashboard after the warm-up: shown after", after);
        benchReport("first dashboard opened as it starts: shown after", during);
        benchReport("  window thread: longest pause meanwhile", pause);
        AccountMovementCache::forget();
    }

    {
        // The first opening after the program starts reads every record: as
        // the dashboard does it, shared out among the kept connections, and
        // on one connection.
        for (const char *period : {"Month", "Year"}) {
            std::vector<double> first;
            for (int run = 0; run < std::min(runs, 5); ++run) {
                AccountMovementShards fresh(db.path(), AccountMovementShards::defaultCount());
                first.push_back(
                    benchMillis([&] { open(fresh, QStringLiteral("All Branches"), QString::fromLatin1(period)); }));
            }
            benchReport(qPrintable(QStringLiteral("first opening after start (All Branches, %1; every record read, "
                                                  "%2 connections)")
                                       .arg(QLatin1String(period))
                                       .arg(AccountMovementShards::defaultCount())),
                        first);
        }
        std::vector<double> first;
        for (int run = 0; run < std::min(runs, 3); ++run) {
            AccountMovementStore fresh(db);
            first.push_back(benchMillis([&] { open(fresh, QStringLiteral("All Branches"), QStringLiteral("Month")); }));
        }
        benchReport("first opening after start (All Branches, Month; every record read, one connection)", first);
    }

    // Kept rows as the dashboard keeps them: shared out over its connections.
    AccountMovementShards store(db.path(), AccountMovementShards::defaultCount());
    open(store, QStringLiteral("All Branches"), QStringLiteral("Month"));
    for (const char *branch : {"All Branches", "Head Office"}) {
        const QString name = QString::fromLatin1(branch);
        for (const char *period : {"Month", "Year", "All"}) {
            const QString span = QString::fromLatin1(period);
            std::vector<double> unchanged, afterMoney, change, nextPage;
            qsizetype rows = 0;
            for (int run = 0; run < runs; ++run) {
                unchanged.push_back(benchMillis([&] { rows = open(store, name, span); }));
                addMoney();
                afterMoney.push_back(benchMillis([&] { open(store, name, span); }));
                change.push_back(benchMillis([&] {
                    store.periodTotals(name, span, today);
                    store.movementPage(name, span, today, 0, kPage);
                }));
                nextPage.push_back(benchMillis([&] { store.movementPage(name, span, today, kPage, kPage); }));
            }
            const QString label = name + QStringLiteral(", ") + span;
            benchReport(
                qPrintable(QStringLiteral("opening, nothing changed (%1, first page %2 rows)").arg(label).arg(rows)),
                unchanged);
            benchReport(qPrintable(QStringLiteral("opening after a new receipt and expense (%1)").arg(label)),
                        afterMoney);
            benchReport(qPrintable(QStringLiteral("period change to %1").arg(label)), change);
            benchReport(qPrintable(QStringLiteral("next page (%1)").arg(label)), nextPage);
        }
    }

    {
        // Each dashboard opened has a loader of its own; the first takes a
        // new connection, later ones the kept one, after new money each.
        std::vector<double> start, pause, shown;
        for (int run = 0; run < runs; ++run) {
            if (run > 0)
                addMoney();
            AccountMovementLoader loader(db);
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
        std::printf("figures and first page shown after, first dashboard: %8.2f ms\n", shown.front());
        shown.erase(shown.begin());
        if (!shown.empty())
            benchReport("figures and first page shown after, later dashboards", shown);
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
