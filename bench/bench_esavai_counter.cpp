// Measures the E-Sevai / Xerox counter's store on a private copy of the
// five-year data set (20,000 counter bills added when the set has none, and
// 2,000 counter expenses): a 20-line save, the history's first page and a
// search, today's and a year's summary, and a customer suggestion query.
//
// Usage: bench_esavai_counter [folder] [--runs N]
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_esavai_data.h"
#include "bench_preamble.h"

#include "database/database_helper.h"
#include "database/esavai/esavai_bill_store.h"
#include "database/esavai/internal_customer_store.h"
#include "database/schema/esavai_schema.h"
#include "database/sqlite/transaction.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>
#include <vector>

using namespace erp;

namespace {

// Spreads the expenses evenly over 1826 days. The integer division drops the fraction, so of 2000
// the first falls on 2021-12-17 and the last on 2026-12-17. Amounts run from 100 to 149. One
// transaction holds them all, which saves a commit per row.
void addExpenses(Database &db, int count)
{
    const QDate first(2021, 12, 17);
    db.transaction([&](Transaction &txn) {
        for (int i = 1; i <= count; ++i) {
            txn.insert(QStringLiteral("esavai_expenses"),
                       {{QStringLiteral("expense_date"), first.addDays(qint64(i) * 1826 / count).toString(Qt::ISODate)},
                        {QStringLiteral("category"), QStringLiteral("Paper")},
                        {QStringLiteral("amount"), 100.0 + i % 50},
                        {QStringLiteral("expense_status"), QStringLiteral("ACTIVE")}});
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QCoreApplication> bench(argc, argv, 20, QStringLiteral("bench-esavai-counter"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    // Comes before the checks below, because the count on esavai_expenses has no test for a
    // missing table as hasEsavaiData has.
    EsavaiSchema::ensureTables(db);
    if (!bench::hasEsavaiData(db))
        bench::addEsavaiData(db);
    // Below 2000 a full 2000 are added, not the difference: a copy with 1500 ends up with 3500.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM esavai_expenses")).toLongLong() < 2000)
        addExpenses(db, 2000);
    // An id that exists in customers, or 0 when the table is empty, since MAX then gives null. The
    // name and mobile put on the bills below are fixed text, not read from this customer.
    const qint64 customer = db.scalar(QStringLiteral("SELECT MAX(id) FROM customers")).toLongLong();

    EsavaiBillStore bills(db);
    std::vector<double> saves;
    for (int run = 0; run < runs; ++run) {
        EsavaiBillStore::NewBill bill;
        bill.billDate = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        bill.billType = QStringLiteral("XEROX");
        // Asked for after the previous run's bill was saved, and outside the timer, so the save
        // time leaves out finding the number.
        bill.billNumber = bills.nextEsavaiBillNumber(bill.billType);
        bill.customerId = customer;
        bill.customerName = QStringLiteral("Bench customer");
        bill.customerMobile = QStringLiteral("9000000000");
        // Quantities 1 to 20 at 1.5 add up to 315, against the 50 received below, so the lines are
        // worth more than was paid.
        for (int line = 0; line < 20; ++line) {
            bill.items.append({{QStringLiteral("item_name"), QStringLiteral("Copy %1").arg(line)},
                               {QStringLiteral("quantity"), 1 + line},
                               {QStringLiteral("unit_price"), 1.5}});
        }
        bill.receivedAmount = 50.0;
        // The saved bills stay in the copy, dated with the current time, so the history and
        // summary reads further down run over them too.
        saves.push_back(benchMillis([&] { bills.saveEsavaiBill(bill); }));
    }
    benchReport("save a 20-line bill with its receipt", saves);

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString yearAgo = QDate::currentDate().addYears(-1).toString(Qt::ISODate);
    InternalCustomerStore customers(db);
    std::vector<double> firstPage, search, todaySummary, yearSummary, suggestion, noMatch;
    // Takes one sample of each query per round, so a slow moment on the machine is shared among
    // the six lists instead of falling on one.
    for (int run = 0; run < runs; ++run) {
        firstPage.push_back(benchMillis([&] { bills.esavaiBills({}, {}, 50, 0); }));
        search.push_back(benchMillis([&] { bills.esavaiBills({}, QStringLiteral("Customer 12"), 50, 0); }));
        todaySummary.push_back(benchMillis([&] { bills.esavaiSummary(today, today); }));
        yearSummary.push_back(benchMillis([&] { bills.esavaiSummary(yearAgo, today); }));
        suggestion.push_back(benchMillis([&] { customers.customerSuggestions(QStringLiteral("98")); }));
        noMatch.push_back(benchMillis([&] { customers.customerSuggestions(QStringLiteral("zzqx")); }));
    }
    benchReport("history first page (50)", firstPage);
    benchReport("history search \"Customer 12\"", search);
    benchReport("today's summary", todaySummary);
    benchReport("a year's summary", yearSummary);
    benchReport("customer suggestions \"98\"", suggestion);
    benchReport("customer suggestions, no match", noMatch);
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
