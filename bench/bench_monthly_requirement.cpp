// Times one full load of the monthly requirement on a copy of the five-year
// data set, for one branch and for "All Branches": plans with carry-forward,
// payroll with a preview per unpaid member, loan EMIs, the bills paid in the
// month (both read for rows dated near the month), the cash and bank balance
// from the kept money, and the supplier dues over the purchase bills still
// open at the month's start (their kept open-from month) with their payments.
// A month change is one more load.
// The first load after start is reported on its own; the money in hand comes
// from the money the file keeps.
// Each loader is also timed on its own. The staff, loan and expense rows are
// added when the set predates them.
//
// Usage: bench_monthly_requirement [folder] [--runs N]   (run generate_dataset
// first; the data set in the folder is copied, never changed)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_staff_data.h"

#include "database/accounts/account_movement_store.h"
#include "database/accounts/monthly_requirement_load.h"
#include "database/accounts/monthly_requirement_store.h"
#include "database/database_helper.h"

#include <QDate>

#include <cstdio>
#include <functional>
#include <vector>

using namespace erp;

namespace {

const QString kHead = QStringLiteral("Head Office");
const QString kAll = QStringLiteral("All Branches");

void timeStep(const char *name, int runs, const std::function<void()> &step)
{
    std::vector<double> values;
    for (int run = 0; run < runs; ++run)
        values.push_back(benchMillis(step));
    benchReport(name, values);
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QCoreApplication> bench(argc, argv, 10, QStringLiteral("bench-monthly-req"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    if (!bench::hasStaffData(db)) {
        std::printf("adding the staff, accounts and loan rows     %8.2f ms\n",
                    benchMillis([&] { bench::addStaffData(db); }));
    }
    // A plan saved two months back, carried into the months timed.
    MonthlyRequirementStore(db).saveMonthlyRequirementPlan(kHead, QStringLiteral("2026-10"), 25000, 4000, 1200, 1500,
                                                           QStringLiteral("Bench plan"));
    std::printf("rows: %lld purchase bills, %lld supplier payments, %lld expenses, %lld loans, %lld staff\n",
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM purchase_bills")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM supplier_payments")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM expenses")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM loans")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM staff_members")).toLongLong());

    // As the screen does before each load, on its live connection.
    AccountMovementStore::ensureSources(db);
    const QStringList branches = {kAll, kHead, QStringLiteral("Anna Nagar")};
    MonthlyRequirementLoad load(db, branches, kHead);
    const QDate december(2026, 12, 1);
    const QDate november(2026, 11, 1);
    // The first load after start, then each later one.
    std::printf("first full load after start (Head Office, December 2026) %8.2f ms\n",
                benchMillis([&] { load.load(kHead, december); }));
    for (const QString &branch : {kHead, kAll}) {
        const QByteArray name = branch.toUtf8();
        double required = 0;
        timeStep(qPrintable(QStringLiteral("full load (%1, December 2026)").arg(branch)), runs,
                 [&] { required = load.load(branch, december).requiredMoney(); });
        timeStep(qPrintable(QStringLiteral("month change (%1, to November 2026)").arg(branch)), runs,
                 [&] { load.load(branch, november); });
        std::vector<double> afterReceipt;
        for (int run = 0; run < runs; ++run) {
            db.transaction([&](Transaction &txn) {
                const qint64 next =
                    txn.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM customer_payments")).toLongLong();
                txn.insert(QStringLiteral("customer_payments"),
                           {{QStringLiteral("receipt_number"), QStringLiteral("BENCHMR-%1").arg(next)},
                            {QStringLiteral("customer_id"), 1},
                            {QStringLiteral("bill_id"), run + 1},
                            {QStringLiteral("payment_date"), QStringLiteral("2026-12-16")},
                            {QStringLiteral("branch"), kHead},
                            {QStringLiteral("amount"), 99.5},
                            {QStringLiteral("payment_mode"), QStringLiteral("UPI")}});
            });
            afterReceipt.push_back(benchMillis([&] { load.load(branch, december); }));
        }
        benchReport(qPrintable(QStringLiteral("full load after a new receipt (%1, December 2026)").arg(branch)),
                    afterReceipt);
        std::printf("  required money (%s, December 2026): %.2f\n", name.constData(), required);
        MonthlyRequirementCalculation::BillAmounts plans;
        timeStep("  effective plans", runs, [&] { load._loadEffectivePlans(branch, december); });
        timeStep("  payroll requirement", runs, [&] { load._loadPayrollRequirement(branch, december); });
        timeStep("  loan EMI requirement", runs, [&] { load._loadLoanEmiRequirement(branch, december); });
        timeStep("  bills paid", runs, [&] { load._loadPaidManualBills(branch, december, plans); });
        timeStep("  available money", runs, [&] { load._loadAvailableMoney(branch); });
        timeStep("  supplier dues", runs, [&] { load._loadSupplierDues(branch, december); });
    }
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
