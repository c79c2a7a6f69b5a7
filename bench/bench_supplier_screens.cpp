// The supplier screens on a copy of the five-year data set (500 suppliers,
// 50,000 purchases and their payments): the master's first load and a
// period change, the ledger of the busiest supplier, the payment page's load,
// a payment saved and a supplier advance used (each with the page's reload),
// and the receipt PDF. Each line also gives the longest UI-thread step.
//
// It saves payments, so it works on a copy of the shared data set:
//   bench_supplier_screens /tmp/bench_data [--runs N]
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_ui_steps.h"

#include "database/database_helper.h"
#include "database/purchases/supplier_account_store.h"
#include "database/purchases/supplier_payment_store.h"
#include "database/purchases/supplier_store.h"
#include "pages/supplier/supplier_ledger_page.h"
#include "pages/supplier/supplier_page.h"
#include "pages/supplier/supplier_payment_page.h"
#include "services/printing/supplier_payment_receipt_pdf.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"

#include <functional>
#include <memory>

using namespace erp;

// Sets up the database and a fixed clock, times one store query, then walks through the pages once
// per run and builds the PDF last. Order matters inside a run: the payment saved on the payment
// page supplies the advance spent right after it. Those writes stay in the copy, so each later run
// works on the rows the earlier ones added.
int main(int argc, char **argv)
{
    // The template argument matters: timed() reads its steps from
    // StepTimedApplication::instance(), so this object has to exist before the first measurement
    // and stay alive until main returns.
    BenchPreamble<StepTimedApplication> bench(argc, argv, 7, QStringLiteral("bench-supplier-screens"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    const qint64 busiest =
        db.scalar(QStringLiteral("SELECT supplier_id FROM purchase_bills GROUP BY supplier_id ORDER BY COUNT(*) DESC "
                                 "LIMIT 1"))
            .toLongLong();
    std::printf(
        "%lld suppliers, %lld purchases, %lld supplier payments; the busiest supplier has %lld bills\n",
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM suppliers")).toLongLong(),
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM purchase_bills")).toLongLong(),
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM supplier_payments")).toLongLong(),
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM purchase_bills WHERE supplier_id = ?"), {busiest}).toLongLong());
    // The first ten characters are the date part: "2024-03-31 10:15:00" becomes "2024-03-31",
    // which Qt::ISODate can parse.
    const QDate last = QDate::fromString(
        db.scalar(QStringLiteral("SELECT MAX(purchase_date) FROM purchase_bills")).toString().left(10), Qt::ISODate);
    // Noon on the day of the latest purchase serves as the present, so the periods cover days that
    // hold data whatever day the benchmark runs. Without a readable date it falls back to today.
    const QDateTime now(last.isValid() ? last : QDate::currentDate(), QTime(12, 0));
    SessionContext session(std::make_shared<MemorySecureStore>(), [now] { return now; });
    QVariantMap supplier;
    // The ledger, payment page and receipt take the supplier as a row from the store, not as an
    // id, so the busiest one is picked out of the full list.
    for (const QVariantMap &row : SupplierStore(db).getSuppliers()) {
        if (row.value(QStringLiteral("id")).toLongLong() == busiest)
            supplier = row;
    }

    const auto timed = [](std::vector<double> &into, std::vector<double> &longest,
                          const std::function<void()> &action) {
        // The result is dropped on purpose: steps recorded before the action, such as closing the
        // previous page, must not count towards it.
        StepTimedApplication::instance().takeSteps();
        // Events are processed inside the measured time, so work that the action only queued, such
        // as the first paint after show(), is counted too.
        into.push_back(benchMillis([&] {
            action();
            QCoreApplication::processEvents();
        }));
        longest.push_back(benchLongest(StepTimedApplication::instance().takeSteps()));
    };
    std::vector<double> sums;
    // The query alone, over the year up to the fixed clock and with no page involved, gives a base
    // to compare the master's load with.
    for (int run = 0; run < runs; ++run)
        sums.push_back(benchMillis([&] { SupplierAccountStore(db).getSupplierPeriodSums(now.addYears(-1), now); }));
    benchReport("grouped period figures (store)", sums);
    std::vector<double> master, masterStep, period, periodStep, ledger, ledgerStep, payment, paymentStep, save,
        saveStep, advance, advanceStep, pdf;
    // Runs take these in turn by run % 4, so run 0 is Month, run 3 is Year and run 4 is Month
    // again. The period change series therefore mixes all four once there are four runs.
    const QStringList periods{QStringLiteral("Month"), QStringLiteral("Week"), QStringLiteral("Day"),
                              QStringLiteral("Year")};
    SupplierPaymentStore payments(db);
    // Overwritten in each run; after the loop it holds the id of the last payment, which selects
    // the row for the receipt.
    qint64 saved = 0;
    for (int run = 0; run < runs; ++run) {
        // Declared outside the timed action so that the page outlives it: the period change reuses
        // the same page, and its destruction is not measured.
        std::unique_ptr<SupplierPage> masterPage;
        timed(master, masterStep, [&] {
            masterPage = std::make_unique<SupplierPage>(session, db, nullptr);
            masterPage->resize(1280, 720);
            masterPage->show();
            // The list and figures are read off the window's thread: the
            // time runs until they are shown, the longest step is the
            // window's own share.
            benchRunUntil([&] { return !masterPage->isLoading(); });
        });
        timed(period, periodStep, [&] {
            masterPage->setPeriod(periods.at(run % periods.size()));
            benchRunUntil([&] { return !masterPage->isLoading(); });
        });
        masterPage.reset();

        std::unique_ptr<SupplierLedgerPage> ledgerPage;
        // Unlike the master there is no wait for loading here, so the time covers construction,
        // show() and one pass of the event loop.
        timed(ledger, ledgerStep, [&] {
            ledgerPage = std::make_unique<SupplierLedgerPage>(session, db, nullptr, supplier);
            ledgerPage->resize(1280, 720);
            ledgerPage->show();
        });
        ledgerPage.reset();

        std::unique_ptr<SupplierPaymentPage> paymentPage;
        timed(payment, paymentStep, [&] {
            paymentPage = std::make_unique<SupplierPaymentPage>(session, db, nullptr, supplier);
            paymentPage->resize(1280, 720);
            paymentPage->show();
        });
        // Set before the save and outside its timing, because the payment row copies its branch
        // from the page.
        paymentPage->setBranch(QStringLiteral("Head Office"));
        // A payment on account as the page saves it: the number, the insert
        // and the page's reload.
        timed(save, saveStep, [&] {
            SupplierPaymentStore::Payment row;
            row.amount = 100.0;
            row.branch = paymentPage->branch();
            row.financialYear = paymentPage->financialYear();
            row.paymentDate = SupplierPaymentPage::databaseDate(now);
            row.paymentMode = QStringLiteral("Cash");
            row.receiptNumber = payments.generateSupplierPaymentReceiptNumber();
            row.supplierId = busiest;
            saved = payments.insertSupplierPayment(row);
            paymentPage->loadData();
        });
        // That advance spent on the oldest bill still owing, and the reload.
        const QList<QVariantMap> owing = paymentPage->outstandingPurchases();
        // With no bill owing the step is skipped and adds no sample, so the advance series can be
        // shorter than the others.
        if (!owing.isEmpty()) {
            timed(advance, advanceStep, [&] {
                // The amount is capped by what the bill still owes: 250 due takes the full 100,
                // 37.50 due takes only 37.50. The 100.0 matches the payment saved above, so change
                // both together.
                payments.applySupplierAdvanceToPurchase(owing.last().value(QStringLiteral("id")).toLongLong(), busiest,
                                                        std::min(100.0, paymentPage->purchaseDue(owing.last())));
                paymentPage->loadData();
            });
        }
    }
    QVariantMap receipt;
    for (const QVariantMap &row : payments.getSupplierPayments(busiest)) {
        if (row.value(QStringLiteral("id")).toLongLong() == saved)
            receipt = row;
    }
    // Timed apart from the loop below, since the one-off font loading would distort the warm
    // figures.
    const double firstPdf = benchMillis([&] { SupplierPaymentReceiptPdf::pdf(receipt, supplier, QString()); });
    for (int run = 0; run < runs; ++run)
        pdf.push_back(benchMillis([&] { SupplierPaymentReceiptPdf::pdf(receipt, supplier, QStringLiteral("PUR-1")); }));

    // Each series and its longest-step partner are filled by the same timed() call, so equal
    // positions in the two belong to the same run.
    benchReport("master: first load", master);
    benchReport("master: first load, longest step", masterStep);
    benchReport("master: period change", period);
    benchReport("master: period change, longest step", periodStep);
    benchReport("ledger of the busiest supplier", ledger);
    benchReport("ledger, longest step", ledgerStep);
    benchReport("payment page load", payment);
    benchReport("payment page load, longest step", paymentStep);
    benchReport("payment save and reload", save);
    benchReport("payment save, longest step", saveStep);
    benchReport("advance use and reload", advance);
    benchReport("advance use, longest step", advanceStep);
    std::printf("receipt PDF: first build (fonts loaded) %.2f ms\n", firstPdf);
    benchReport("receipt PDF, warm", pdf);
    return 0;
}
