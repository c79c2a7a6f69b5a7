// Times the staff, accounts and loan reads and writes on a copy of the
// five-year data set, with its staff rows added when the set predates them:
// a payroll preview, paying a salary, a loan payment, the first page of each
// list and the cash-flow reads.
//
// Usage: bench_staff_accounts [folder] [--runs N]   (run generate_dataset
// first; the data set in the folder is copied, never changed)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_staff_data.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/expense_store.h"
#include "database/database_helper.h"
#include "database/loans/loan_payment_store.h"
#include "database/loans/loan_store.h"
#include "database/staff/staff_payroll_store.h"
#include "database/staff/staff_site_fund_store.h"
#include "database/staff/staff_store.h"

#include <cstdio>
#include <functional>
#include <vector>

using namespace erp;

namespace {

// Runs the read `runs` times and reports the timings under the name with the row count of the last
// run. The count is only known after the reads, so the label is built last. Each `read` returns
// the size of a temporary list, so fetching, building and freeing that list all fall inside the
// measured time.
void timeRead(const char *name, int runs, const std::function<qsizetype()> &read)
{
    std::vector<double> values;
    qsizetype rows = 0;
    for (int run = 0; run < runs; ++run)
        values.push_back(benchMillis([&] { rows = read(); }));
    benchReport(qPrintable(QStringLiteral("%1 (%2 rows)").arg(QLatin1String(name)).arg(rows)), values);
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QCoreApplication> bench(argc, argv, 20, QStringLiteral("bench-staff-accounts"));
    // Leave before the database is touched: everything below writes to whatever DatabaseHelper has
    // open.
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;

    Database &db = DatabaseHelper::instance().database();
    // The rows must be in before the loops below, which address staff and loans by the fixed ids 1
    // to kStaffMembers and 1 to kLoans.
    if (!bench::hasStaffData(db)) {
        std::printf("adding the staff, accounts and loan rows     %8.2f ms\n",
                    benchMillis([&] { bench::addStaffData(db); }));
    }

    StaffStore staff(db);
    StaffPayrollStore payroll(db);
    StaffSiteFundStore funds(db);
    ExpenseStore expenses(db);
    LoanStore loans(db);
    LoanPaymentStore loanPayments(db);
    AccountCashFlowStore cashFlow(db);

    std::vector<double> preview, pay, loanPay;
    for (int run = 0; run < runs; ++run) {
        // Walks the members in turn: run 0 takes id 1, run 24 takes id 25 and run 25 comes back to
        // id 1, whose December must be unpaid again by then.
        const qint64 member = 1 + run % bench::kStaffMembers;
        // Comes before the payment, while the month is still unpaid.
        preview.push_back(benchMillis([&] { payroll.getStaffPayrollPreview(member, 2026, 12); }));
        // Declared outside the timed lambda so that the cancellation after it can name the payroll
        // just written.
        qint64 payrollId = 0;
        pay.push_back(benchMillis([&] {
            payrollId =
                payroll.payStaffSalary(member, 2026, 12, QStringLiteral("2026-12-31"), QStringLiteral("Cash"), {});
        }));
        payroll.cancelStaffPayroll(payrollId); // untimed: the next run pays the month again
        // Same walk over the loans, starting again at id 1 after 200 runs.
        const qint64 loan = 1 + run % bench::kLoans;
        qint64 paymentId = 0;
        loanPay.push_back(benchMillis([&] {
            paymentId = loanPayments.addLoanPayment(loan, QStringLiteral("2026-12-10"), QStringLiteral("PART PAYMENT"),
                                                    1000, 0, QStringLiteral("Bank"), {}, {});
        }));
        // Cancelled outside the timing, so no run leaves an active payment of its own behind.
        loanPayments.cancelLoanPayment(paymentId);
    }
    benchReport("getStaffPayrollPreview", preview);
    benchReport("payStaffSalary (one advance deducted)", pay);
    benchReport("addLoanPayment", loanPay);

    constexpr qint64 kPage = 100;
    timeRead("getStaffMembers", runs, [&] { return staff.getStaffMembers().size(); });
    timeRead("getStaffAttendancePage first page", runs,
             [&] { return staff.getStaffAttendancePage(QString(), kPage, 0).size(); });
    // November 2026 is the last month with attendance for all its days: 30 days for 25 members,
    // 750 rows in the generated set.
    timeRead("getStaffAttendance one month", runs,
             [&] { return staff.getStaffAttendance(QStringLiteral("2026-11")).size(); });
    timeRead("getStaffPayrollsPage first page", runs,
             [&] { return payroll.getStaffPayrollsPage(QString(), kPage, 0).size(); });
    timeRead("getStaffPayrolls one month", runs,
             [&] { return payroll.getStaffPayrolls(QStringLiteral("2026-11")).size(); });
    timeRead("getStaffAdvances", runs, [&] { return payroll.getStaffAdvances().size(); });
    timeRead("getStaffSiteFunds", runs, [&] { return funds.getStaffSiteFunds().size(); });
    timeRead("getStaffSiteFundExpenses", runs, [&] { return funds.getStaffSiteFundExpenses(1500).size(); });
    timeRead("getExpensesPage first page", runs, [&] { return expenses.getExpensesPage(kPage, 0).size(); });
    timeRead("getLoans", runs, [&] { return loans.getLoans().size(); });
    // Loan 3 runs 12 months and is fully repaid, with one entry cancelled and entered again, so 13
    // payment rows are stored for it.
    timeRead("getLoanPayments", runs, [&] { return loanPayments.getLoanPayments(3).size(); });
    timeRead("getLoanPaymentsForAccounts", runs, [&] { return cashFlow.getLoanPaymentsForAccounts().size(); });
    // The reads of whole lists are capped at five runs, however many were asked for, to keep the
    // total time down.
    timeRead("getExpenses (whole list)", std::min(runs, 5), [&] { return expenses.getExpenses().size(); });
    timeRead("getSupplierCashFlowPayments", std::min(runs, 5),
             [&] { return cashFlow.getSupplierCashFlowPayments().size(); });
    timeRead("getCustomerCashFlowPayments", std::min(runs, 5),
             [&] { return cashFlow.getCustomerCashFlowPayments().size(); });
    // The stores still refer to this database, so none of them may be called after this.
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
