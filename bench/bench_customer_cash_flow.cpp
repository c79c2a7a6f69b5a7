// Measures the customer cash flow on a private copy of the five-year data
// set, and how it grows: getCustomerCashFlowPayments (every receipt, the
// receipts derived from bills, the refunds, read by column) and the cash and
// digital balance over its rows, on the whole set, on twice the set (every
// receipt and bill copied once more under new ids) and on a quarter of it
// (three receipts and bills in four removed). The generator makes one size;
// the others are cut from or added to the copy. The customer positions and
// the dashboard snapshot are timed at each size too, and a growth table of
// the five closes the report.
//
// Usage: bench_customer_cash_flow [folder] [--runs N]
#include "bench_data_copy.h"
#include "bench_preamble.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/customers/customer_account_rows_store.h"
#include "database/dashboard/dashboard_rows_store.h"
#include "database/database_helper.h"
#include "models/accounts/account_money_balance.h"
#include "models/customers/customer_account_positions.h"
#include "models/dashboard/business_dashboard_snapshot.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace erp;

namespace {

// Every column of the table but its id, for copying rows under new ids.
QString columnsBesideId(Database &db, const QString &table)
{
    QStringList columns;
    for (const QString &column : db.tableColumns(table)) {
        if (column != QStringLiteral("id"))
            columns << SqlReader::quoteIdentifier(column);
    }
    return columns.join(QStringLiteral(", "));
}

double threadCpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The median wall time of each operation at each size, and the rows each
// size holds, for the growth table at the end.
struct Growth {
    std::vector<std::string> operations;
    std::map<std::string, std::map<std::string, double>> medians;
    std::map<std::string, long long> rows;

    void add(const char *operation, const char *size, std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        if (medians.find(operation) == medians.end())
            operations.emplace_back(operation);
        medians[operation][size] = values[values.size() / 2];
    }
    void print() const
    {
        const char *sizes[] = {"a quarter of the set", "whole set", "twice the set"};
        std::printf("-- growth: median ms at a quarter, the whole and twice the set; x = times the size before\n");
        std::printf("%-58s %9s %9s %9s %8s %8s\n", "", "quarter", "whole", "twice", "x whole", "x twice");
        const auto line = [&](const std::string &name, const auto &valueAt) {
            const double quarter = valueAt(sizes[0]), whole = valueAt(sizes[1]), twice = valueAt(sizes[2]);
            std::printf("%-58s %9.1f %9.1f %9.1f %8.2f %8.2f\n", name.c_str(), quarter, whole, twice,
                        quarter > 0 ? whole / quarter : 0.0, whole > 0 ? twice / whole : 0.0);
        };
        line("rows (receipts + bills + cash-flow rows)", [&](const char *size) {
            const auto found = rows.find(size);
            return found == rows.end() ? 0.0 : double(found->second);
        });
        for (const std::string &operation : operations) {
            line(operation, [&](const char *size) {
                const auto &bySize = medians.at(operation);
                const auto found = bySize.find(size);
                return found == bySize.end() ? 0.0 : found->second;
            });
        }
    }
};
Growth growth;

// Wall time, and beside it the CPU time of this thread: on a loaded machine
// the wall time also holds the waits for a core.
void timed(const char *name, const char *size, int runs, const std::function<void()> &body)
{
    std::vector<double> wall, cpu;
    for (int run = 0; run < runs; ++run) {
        const double before = threadCpuMillis();
        wall.push_back(benchMillis(body));
        cpu.push_back(threadCpuMillis() - before);
    }
    benchReport(name, wall);
    benchReport("  its CPU time", cpu);
    growth.add(name, size, wall);
}

void measure(Database &db, const char *size, int runs)
{
    const qint64 receipts = db.scalar(QStringLiteral("SELECT COUNT(*) FROM customer_payments")).toLongLong();
    const qint64 bills = db.scalar(QStringLiteral("SELECT COUNT(*) FROM bills")).toLongLong();
    AccountCashFlowStore store(db);
    std::vector<double> read, balance, freeing;
    std::vector<CustomerCashFlowRow> rows;
    // Handing back the previous run's rows is the caller's cost, not the
    // read's: it is timed apart.
    const auto freePrevious = [&] {
        freeing.push_back(benchMillis([&] { std::vector<CustomerCashFlowRow>().swap(rows); }));
    };
    for (int run = 0; run < runs; ++run) {
        freePrevious();
        read.push_back(benchMillis([&] { rows = store.getCustomerCashFlowPayments(); }));
    }
    AccountMoneyBalance::Result money;
    for (int run = 0; run < runs; ++run) {
        balance.push_back(benchMillis([&] {
            money = AccountMoneyBalance::calculate({}, QStringLiteral("All Branches"), rows, {}, {}, {}, {}, {}, {}, {},
                                                   {}, {});
        }));
    }
    std::printf("-- %s: %lld receipts, %lld bills -> %lld cash-flow rows; cash %.2f, digital %.2f\n", size,
                static_cast<long long>(receipts), static_cast<long long>(bills), static_cast<long long>(rows.size()),
                money.cash, money.digital);
    growth.rows[size] = receipts + bills + static_cast<long long>(rows.size());
    benchReport("getCustomerCashFlowPayments (target <= 500)", read);
    benchReport("AccountMoneyBalance over them (target <= 200)", balance);
    growth.add("getCustomerCashFlowPayments (target <= 500)", size, read);
    growth.add("AccountMoneyBalance over them (target <= 200)", size, balance);
    std::vector<double> readWall, readCpu;
    for (int run = 0; run < runs; ++run) {
        freePrevious();
        const double before = threadCpuMillis();
        readWall.push_back(benchMillis([&] { rows = store.getCustomerCashFlowPayments(); }));
        readCpu.push_back(threadCpuMillis() - before);
    }
    benchReport("getCustomerCashFlowPayments again, with CPU", readWall);
    benchReport("  its CPU time", readCpu);
    benchReport("freeing the previous run's rows (apart)", freeing);

    CustomerAccountRowsStore::Read accounts;
    timed("customer account rows read by column", size, runs, [&] { accounts = CustomerAccountRowsStore(db).read(); });
    const QDateTime today(QDate(2026, 12, 31), QTime(12, 0));
    double closing = 0;
    timed("CustomerAccountPositions, every customer (target <= 200)", size, runs, [&] {
        closing = 0;
        for (const auto &position :
             CustomerAccountPositions::calculate(accounts.accounts, accounts.bills, accounts.payments, today))
            closing += position.closingBalance;
    });
    std::printf("   %lld customers, closing balances %.2f\n", static_cast<long long>(accounts.accounts.size()),
                closing);

    const DashboardRowsStore tables(db);
    const RowTable billTable = tables.bills(), jobs = tables.jobCards(), payments = tables.payments(),
                   products = tables.products();
    timed("BusinessDashboardSnapshot::fromTables (target <= 200)", size, runs, [&] {
        BusinessDashboardSnapshot::fromTables(billTable, QStringLiteral("All Branches"), jobs, payments, products,
                                              today.date());
    });
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QCoreApplication> bench(argc, argv, 5, QStringLiteral("bench-cash-flow"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    const std::unique_ptr<QTemporaryDir> &copy = bench.copy;
    Database &db = DatabaseHelper::instance().database();

    measure(db, "whole set", runs);

    // The resizing is no change anybody made: the outbox does not record it
    // and the copied rows keep the links of the rows they copy.
    db.writeOutsideTransaction(
        [](AutoCommitWrites &writes) { writes.execute(QStringLiteral("PRAGMA foreign_keys = OFF")); });
    const auto silently = [&](const std::function<void(Transaction &)> &change) {
        db.transaction([&](Transaction &txn) {
            txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1 WHERE id = 1"));
            change(txn);
            txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 0 WHERE id = 1"));
        });
    };

    // Twice: each bill and receipt again, the copies' receipts on the copied
    // bills, so the derived receipts double too.
    silently([&](Transaction &txn) {
        const qint64 billOffset = txn.scalar(QStringLiteral("SELECT MAX(id) FROM bills")).toLongLong();
        const QString billColumns = columnsBesideId(db, QStringLiteral("bills"));
        txn.execute(
            QStringLiteral("INSERT INTO bills (id, %1) SELECT id + %2, %3 FROM bills")
                .arg(billColumns)
                .arg(billOffset)
                .arg(QString(billColumns)
                         .replace(QStringLiteral("\"bill_number\""), QStringLiteral("\"bill_number\" || '-2'"))));
        const QString paymentColumns = columnsBesideId(db, QStringLiteral("customer_payments"));
        QString selected = paymentColumns;
        selected.replace(QStringLiteral("\"receipt_number\""), QStringLiteral("\"receipt_number\" || '-2'"));
        selected.replace(
            QStringLiteral("\"bill_id\""),
            QStringLiteral("CASE WHEN \"bill_id\" > 0 THEN \"bill_id\" + %1 ELSE \"bill_id\" END").arg(billOffset));
        txn.execute(QStringLiteral("INSERT INTO customer_payments (%1) SELECT %2 FROM customer_payments")
                        .arg(paymentColumns, selected));
    });
    measure(db, "twice the set", runs);

    // A quarter: the first quarter of the original bills and receipts.
    silently([&](Transaction &txn) {
        const qint64 bills = txn.scalar(QStringLiteral("SELECT COUNT(*) FROM bills")).toLongLong() / 2;
        const qint64 receipts = txn.scalar(QStringLiteral("SELECT COUNT(*) FROM customer_payments")).toLongLong() / 2;
        txn.rawUpdate(QStringLiteral("DELETE FROM customer_payments WHERE id > ?"), {receipts / 4});
        txn.rawUpdate(QStringLiteral("DELETE FROM bills WHERE id > ?"), {bills / 4});
    });
    measure(db, "a quarter of the set", runs);
    growth.print();
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
