// Times the Loan Management workspace on a copy of the five-year data set
// with its 200 loans and 10,000 payments (added when the set predates them):
// the page's load (loans, branches and loan payments read, report and the
// first cards shown; the longest turn of the rest of the cards apart), the
// store reads alone, a change to a financial year's report, and a payment
// save.
//
// Usage: bench_loan_management [folder] [--runs N]   (run generate_dataset
// first; the data set in the folder is copied, never changed)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_staff_data.h"

#include "database/database_helper.h"
#include "database/loans/loan_payment_store.h"
#include "database/loans/loan_store.h"
#include "pages/loan/loan_management_page.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"

#include <QApplication>

#include <cstdio>
#include <vector>

using namespace erp;

int main(int argc, char **argv)
{
    BenchPreamble<QApplication> bench(argc, argv, 20, QStringLiteral("bench-loans"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    if (!bench::hasStaffData(db))
        bench::addStaffData(db);
    std::printf("topping up to %d loans                        %8.2f ms\n", bench::kLoans,
                benchMillis([&] { bench::ensureLoans(db); }));
    std::printf("loans %lld, loan payments %lld\n",
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM loans")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM loan_payments")).toLongLong());

    SessionContext session(std::make_shared<MemorySecureStore>());
    if (!signInBenchAdmin(DatabaseHelper::instance(), session))
        return 1;
    LoanManagementPage page(session, db, nullptr);
    page.resize(1280, 720);
    page.show();

    std::vector<double> loans, payments, load, pauses, turns, report, save;
    for (int run = 0; run < runs; ++run) {
        loans.push_back(benchMillis([&] {
            LoanStore(db).getLoans();
            LoanStore(db).getLoanBranches();
        }));
        payments.push_back(benchMillis([&] { LoanPaymentStore(db).getLoanReportPayments(); }));
        load.push_back(benchMillis([&] { page.load(); }));
        // The remaining cards, as the event loop runs their turns: the
        // longest pause of the loop, and all of them together.
        double all = 0;
        while (!page.cardsComplete()) {
            const double turn = benchMillis([] { QCoreApplication::processEvents(); });
            pauses.push_back(turn);
            all += turn;
        }
        turns.push_back(all);

        // From this month's report to the financial year's and back
        // (untimed), as the user switches the period.
        LoanReport::Filter year = page.filter();
        year.period = LoanReport::kFinancialYear;
        year.financialYear = 2025;
        report.push_back(benchMillis([&] { page.setFilter(year); }));
        LoanReport::Filter month = year;
        month.period = LoanReport::kThisMonth;
        page.setFilter(month);

        const qint64 loan = 1 + run % bench::kLoans;
        qint64 paymentId = 0;
        save.push_back(benchMillis([&] {
            paymentId = LoanPaymentStore(db).addLoanPayment(loan, QStringLiteral("2026-12-10T10:00:00.000"),
                                                            QStringLiteral("PART PAYMENT"), 1000, 50,
                                                            QStringLiteral("Bank"), {}, {});
        }));
        LoanPaymentStore(db).cancelLoanPayment(paymentId); // untimed: keeps the loan as it was
    }
    benchReport("getLoans and getLoanBranches", loans);
    benchReport("getLoanReportPayments", payments);
    benchReport("page load (report and first cards)", load);
    benchReport("a pause while the other cards fill in", pauses);
    benchReport("the other cards, all turns", turns);
    benchReport("financial-year report", report);
    benchReport("loan payment save", save);
    std::printf("cards shown %d of %lld\n", page.shownCardCount(), static_cast<long long>(page.reportLoans().size()));
    return 0;
}
