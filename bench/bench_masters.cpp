// Times the customer master look-ups and the customer reads of the ledger on
// the five-year data set: resolving a customer typed on a document by mobile
// and name, finding customers by mobile key, listing customers and reading
// one customer's bills and receipts.
//
// Usage: bench_masters [folder] [--runs N]   (run generate_dataset first)
#include "bench_common.h"

#include "database/customers/customer_entry_store.h"
#include "database/customers/customer_store.h"
#include "database/database_helper.h"
#include "models/customers/customer.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace erp;

namespace {

// Thrown out of a transaction's callback to undo what it wrote. The timing loop catches this type
// alone, so a real database error is not mistaken for a rollback.
struct Rollback : std::exception {};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 20);
    useBenchFolder(argc, argv);
    if (!QFileInfo::exists(DatabaseHelper::databaseFilePath())) {
        std::fprintf(stderr, "No data set; run generate_dataset first.\n");
        return 1;
    }
    DatabaseHelper &helper = DatabaseHelper::instance();
    // Opened here, ahead of the loop, so that the cost of the open falls in none of the timings.
    Database &db = helper.database();

    std::vector<double> resolveExisting, resolveNew, byMobile, list, bills, payments;
    for (int run = 0; run < runs; ++run) {
        // Spreads the runs over ids 1 to 50000: run 0 takes 1, run 1 takes 2478, run 21 takes
        // 2018. As 2477 shares no factor with 50000, an id comes back only after 50,000 runs.
        const qint64 id = 1 + (run * 2477) % 50000;
        const Row row = db.rawQuery(QStringLiteral("SELECT * FROM customers WHERE id = ?"), {id}).value(0);
        const Customer stored = Customer::fromMap(row);
        // The prefix makes the typed mobile differ as text from the stored one.
        Customer typed(stored.name, QStringLiteral("+91 ") + stored.mobile, QString(), QString(), QString());

        resolveExisting.push_back(
            benchMillis([&] { db.transaction([&](Transaction &txn) { CustomerEntryStore::resolve(txn, typed); }); }));
        // Run 3 gives "Walk-in 3" with mobile 9910000003, so each run brings a name and number of
        // its own.
        Customer fresh(QStringLiteral("Walk-in %1").arg(run), QStringLiteral("99%1").arg(10000000 + run), QString(),
                       QString(), QString());
        // The try block lies inside the timed body, so this figure includes the throw and the
        // rollback.
        resolveNew.push_back(benchMillis([&] {
            try {
                db.transaction([&](Transaction &txn) {
                    CustomerEntryStore::resolve(txn, fresh);
                    // Without this the new customers would stay, and getCustomers below would read
                    // a longer list with every run.
                    throw Rollback();
                });
            } catch (const Rollback &) {
            }
        }));
        byMobile.push_back(benchMillis([&] { CustomerEntryStore::findByMobileKey(db, stored.mobile); }));
        list.push_back(benchMillis([&] { CustomerStore(db).getCustomers(); }));
        bills.push_back(benchMillis([&] { CustomerStore(db).getCustomerBills(id); }));
        payments.push_back(benchMillis([&] { CustomerStore(db).getCustomerPayments(id); }));
    }
    benchReport("resolve (existing, by mobile and name)", resolveExisting);
    benchReport("resolve (new customer, rolled back)", resolveNew);
    benchReport("findByMobileKey", byMobile);
    benchReport("getCustomers (all 50,000)", list);
    benchReport("getCustomerBills (one customer)", bills);
    benchReport("getCustomerPayments (one customer)", payments);
    return 0;
}
