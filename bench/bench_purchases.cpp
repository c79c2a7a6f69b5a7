// Times the purchase store on a copy of the five-year data set, with its
// supplier money added when the set predates it: the first page of the
// purchase list, a five-line save with two serials, an edit, a cancellation,
// a supplier payment and an advance application.
//
// Usage: bench_purchases [folder] [--runs N]   (run generate_dataset first;
// the data set in the folder is copied, never changed)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_purchase_data.h"
#include "bench_staff_data.h"

#include "database/database_helper.h"
#include "database/purchases/purchase_bill_cancellation.h"
#include "database/purchases/purchase_bill_edit.h"
#include "database/purchases/purchase_bill_save.h"
#include "database/purchases/purchase_bill_store.h"
#include "database/purchases/supplier_payment_store.h"

#include <cstdio>
#include <vector>

using namespace erp;

namespace {

// The line total follows from the fixed rate, so quantity 5 gives 1,250. The serial_entries key is
// added only when serials are given; other lines do not carry it at all.
QVariantMap purchaseLine(qint64 product, qint64 quantity, const QVariantList &serials = {})
{
    QVariantMap line{{QStringLiteral("product_id"), product},
                     {QStringLiteral("quantity"), quantity},
                     {QStringLiteral("purchase_rate"), 250.0},
                     {QStringLiteral("total"), 250.0 * static_cast<double>(quantity)}};
    if (!serials.isEmpty())
        line.insert(QStringLiteral("serial_entries"), serials);
    return line;
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QCoreApplication> bench(argc, argv, 20, QStringLiteral("bench-purchases"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;

    Database &db = DatabaseHelper::instance().database();
    if (!bench::hasStaffData(db))
        bench::addStaffData(db);
    // Only payments without a bill count here, so a set that has payments for bills alone still
    // gets its advances. The advance timing below relies on them: four of 2,500 make 10,000 per
    // supplier.
    if (!bench::hasPurchasePaymentData(db)) {
        std::printf("adding the supplier money                     %8.2f ms\n",
                    benchMillis([&] { bench::addPurchasePaymentData(db); }));
    }

    // All five work on the same database, so each sees what the others wrote earlier in the run.
    PurchaseBillStore bills(db);
    PurchaseBillSave saver(db);
    PurchaseBillEdit editor(db);
    PurchaseBillCancellation canceller(db);
    SupplierPaymentStore payments(db);

    std::vector<double> firstPage, save, edit, cancel, pay, advance;
    for (int run = 0; run < runs; ++run) {
        qsizetype rows = 0;
        firstPage.push_back(benchMillis([&] { rows = bills.getPurchaseBills(100, 0).size(); }));
        // Cycles through suppliers 1 to 500, run 500 starting again at supplier 1, so up to 500
        // runs each draw on a different supplier's advances.
        const qint64 supplier = 1 + run % bench::kSuppliers;
        // The purchase number is generated while the header is built, outside the save timing.
        QVariantMap header{{QStringLiteral("purchase_number"), bills.generatePurchaseNumber()},
                           {QStringLiteral("purchase_date"), QStringLiteral("2026-12-16")},
                           {QStringLiteral("supplier_id"), supplier},
                           {QStringLiteral("supplier_name"), QStringLiteral("Supplier %1").arg(supplier)},
                           {QStringLiteral("branch"), QStringLiteral("Head Office")},
                           {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                           {QStringLiteral("grand_total"), 10000.0},
                           {QStringLiteral("paid_amount"), 1000.0}};
        // Two serials for the first line's quantity of 2. The run number keeps them different from
        // those of earlier runs.
        const QVariantList serials{
            QVariantMap{{QStringLiteral("serial_number"), QStringLiteral("BENCH-%1-A").arg(run)}},
            QVariantMap{{QStringLiteral("serial_number"), QStringLiteral("BENCH-%1-B").arg(run)}}};
        // Each run uses five neighbouring products and the next starts seven further on, so runs
        // share none: run 0 takes 100 to 104, run 1 takes 107 to 111.
        const qint64 base = 100 + run * 7;
        Rows items{purchaseLine(base, 2, serials), purchaseLine(base + 1, 5), purchaseLine(base + 2, 3),
                   purchaseLine(base + 3, 10), purchaseLine(base + 4, 4)};
        qint64 billId = 0;
        // The id returned here ties the run together: the edit, payment, advance and cancellation
        // all act on this bill, so their order matters.
        save.push_back(benchMillis([&] { billId = saver.savePurchaseBill(header, items); }));
        // Reads the number back from the saved row, so the edit carries what is stored and not
        // just what was generated beforehand. The lookup is not timed.
        header.insert(QStringLiteral("purchase_number"),
                      db.scalar(QStringLiteral("SELECT purchase_number FROM purchase_bills WHERE id = ?"), {billId}));
        // The edit raises the paid amount from 1,000 to 1,500 and the second line from 5 to 7
        // units, which takes its total from 1,250 to 1,750. The line with the serials is passed
        // unchanged.
        header.insert(QStringLiteral("paid_amount"), 1500.0);
        items[1] = purchaseLine(base + 1, 7);
        edit.push_back(benchMillis([&] { editor.updatePurchaseBill(billId, header, items); }));

        // Unlike the advances added at the start, this payment names a bill. It is filled in
        // beforehand so that only the insert is measured.
        SupplierPaymentStore::Payment payment;
        payment.amount = 500.0;
        payment.branch = QStringLiteral("Head Office");
        payment.financialYear = QStringLiteral("2026-27");
        payment.paymentDate = QStringLiteral("2026-12-16");
        payment.paymentMode = QStringLiteral("Cash");
        payment.purchaseBillId = billId;
        payment.supplierId = supplier;
        pay.push_back(benchMillis([&] { payments.insertSupplierPayment(payment); }));
        // Puts 1,000 of the supplier's advance money towards the bill, on top of the 500 just
        // paid.
        advance.push_back(benchMillis([&] { payments.applySupplierAdvanceToPurchase(billId, supplier, 1000.0); }));
        // Comes last because the steps before it need a live bill. It also makes the cancellation
        // deal with a bill that has a payment and an applied advance, not a bare one.
        cancel.push_back(benchMillis(
            [&] { canceller.cancelPurchaseBill(billId, {}, QStringLiteral("Cash"), {}, QStringLiteral("ADVANCE")); }));
        // The row count is printed once, to show whether the list timing really read a full page
        // of 100.
        if (run == 0)
            std::printf("purchase list page: %lld rows\n", static_cast<long long>(rows));
    }
    benchReport("getPurchaseBills first page (100)", firstPage);
    benchReport("savePurchaseBill (five lines, two serials)", save);
    benchReport("updatePurchaseBill", edit);
    benchReport("insertSupplierPayment", pay);
    benchReport("applySupplierAdvanceToPurchase", advance);
    benchReport("cancelPurchaseBill (advance)", cancel);
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
