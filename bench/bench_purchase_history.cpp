// Times what the purchase workspace reads on the UI thread, on a copy of the
// five-year data set (its purchase orders added when the set predates them):
// the first page of "Year" and of "Month" with the period figures, the next
// page, a period change, viewing a bill, the order list's first page, a
// search keystroke, and an 80-line purchase order PDF.
//
// Usage: bench_purchase_history [folder] [--runs N]   (run generate_dataset
// first; the data set in the folder is copied, never changed)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_purchase_order_data.h"

#include "database/database_helper.h"
#include "database/purchases/purchase_bill_store.h"
#include "database/purchases/purchase_order_store.h"
#include "services/printing/purchase_order_pdf.h"
#include "utils/all_branches.h"

#include <QGuiApplication>

#include <cstdio>
#include <vector>

using namespace erp;

int main(int argc, char **argv)
{
    BenchPreamble<QGuiApplication> bench(argc, argv, 20, QStringLiteral("bench-purchase-history"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;

    Database &db = DatabaseHelper::instance().database();
    // Orders are added only when the table has none, because adding them does not check for
    // itself. This happens once, before the loop, and is reported apart from the benches.
    if (!bench::hasPurchaseOrderData(db)) {
        std::printf("adding the purchase orders                    %8.2f ms\n",
                    benchMillis([&] { bench::addPurchaseOrderData(db); }));
    }

    PurchaseBillStore bills(db);
    // The newest bill's day, so every period has bills in it.
    const QDate newest = QDate::fromString(
        db.scalar(QStringLiteral("SELECT MAX(purchase_date) FROM purchase_bills")).toString().left(10), Qt::ISODate);
    // Only the first ten characters of the newest date are parsed, so a stored time of day does
    // not matter. With no bills the date is invalid and today is used instead.
    const QDateTime now(newest.isValid() ? newest : QDate::currentDate(), QTime(12, 0));
    // Every filter shares the same moment and covers all branches, so two timings differ only by
    // the period asked for.
    const auto filter = [&](const QString &period) {
        return PurchaseBillPeriodFilter{period, now, AllBranches::kName, QStringLiteral("Head Office")};
    };

    std::vector<double> yearFigures, yearPage, year, month, next, change, view, orders, keystroke, pdf;
    // Both are set inside timed lambdas and read later: shown by the summary line, viewed by the
    // bill view in the same run.
    qsizetype shown = 0;
    qint64 viewed = 0;
    for (int run = 0; run < runs; ++run) {
        // Figures and page are first timed apart, then together as one opening of the workspace.
        // The combined timing comes after both, so its queries have already run once in this pass.
        yearFigures.push_back(benchMillis([&] { bills.getPurchasePeriodFigures(filter(QStringLiteral("Year"))); }));
        yearPage.push_back(benchMillis([&] { bills.getPurchaseBillsInPeriod(filter(QStringLiteral("Year")), 50, 0); }));
        year.push_back(benchMillis([&] {
            bills.getPurchasePeriodFigures(filter(QStringLiteral("Year")));
            shown = bills.getPurchaseBillsInPeriod(filter(QStringLiteral("Year")), 50, 0).size();
        }));
        month.push_back(benchMillis([&] {
            bills.getPurchasePeriodFigures(filter(QStringLiteral("Month")));
            bills.getPurchaseBillsInPeriod(filter(QStringLiteral("Month")), 50, 0);
        }));
        // Skips the first 50 bills, so the page starts at the 51st. Its first id is kept for the
        // view timing below, which must therefore come later in the run; if the year has no second
        // page the id is 0.
        next.push_back(benchMillis([&] {
            const Rows page = bills.getPurchaseBillsInPeriod(filter(QStringLiteral("Year")), 50, 50);
            viewed = page.isEmpty() ? 0 : page.first().value(QStringLiteral("id")).toLongLong();
        }));
        // Even runs ask for "Week" and odd runs for "Day", so the one reported figure mixes both
        // periods. With a single run only "Week" is measured.
        const QString other = run % 2 == 0 ? QStringLiteral("Week") : QStringLiteral("Day");
        change.push_back(benchMillis([&] {
            bills.getPurchasePeriodFigures(filter(other));
            bills.getPurchaseBillsInPeriod(filter(other), 50, 0);
        }));
        // Reads the items of the bill picked from the next page. With id 0 this would time a
        // lookup for a bill that was not found on that page, not a normal view.
        view.push_back(benchMillis([&] { bills.getPurchaseBillItems(viewed); }));
        orders.push_back(benchMillis([&] {
            PurchaseOrderStore::page(db, PurchaseOrderFilter{QStringLiteral("All"), QString(), AllBranches::kName}, 0,
                                     50);
        }));
        // The last digit changes with the run, giving "supplier 40" to "supplier 49" and then
        // starting again at run 10, so consecutive runs do not search for the same text.
        const QString typed = QStringLiteral("supplier 4%1").arg(run % 10);
        keystroke.push_back(benchMillis([&] {
            PurchaseOrderStore::page(db, PurchaseOrderFilter{QStringLiteral("All"), typed, AllBranches::kName}, 0, 50);
        }));
    }

    // The order and its lines exist only in memory, so the PDF timings contain no database reads.
    Row order{{QStringLiteral("purchase_number"), QStringLiteral("PO-09999")},
              {QStringLiteral("supplier_name"), QStringLiteral("Supplier 12")},
              {QStringLiteral("purchase_date"), QStringLiteral("2026-12-16")},
              {QStringLiteral("branch"), QStringLiteral("Head Office")},
              {QStringLiteral("grand_total"), 106200.0}};
    Rows lines;
    // Each line total is quantity times rate plus 18 percent tax: 2 × 450 = 900, and 900 × 1.18 =
    // 1062. The number in the name makes every line's text different.
    for (int i = 1; i <= 80; ++i) {
        lines << Row{{QStringLiteral("product_name"), QStringLiteral("Dome Camera 2MP model %1").arg(i)},
                     {QStringLiteral("quantity"), 2},
                     {QStringLiteral("unit"), QStringLiteral("NOS")},
                     {QStringLiteral("purchase_rate"), 450.0},
                     {QStringLiteral("gst_percentage"), 18.0},
                     {QStringLiteral("total"), 1062.0}};
    }
    qsizetype bytes = 0;
    // The first build is timed on its own because it also pays for loading the fonts. It has to
    // stay ahead of the loop, or that cost would land in the first of the warm figures.
    const double firstPdf = benchMillis([&] { bytes = PurchaseOrderPdf::build(order, lines).size(); });
    for (int run = 0; run < runs; ++run)
        pdf.push_back(benchMillis([&] { PurchaseOrderPdf::build(order, lines); }));

    std::printf("period figures at %s; the Year page shows %lld bills\n", qPrintable(now.toString(Qt::ISODate)),
                static_cast<long long>(shown));
    benchReport("Year: figures", yearFigures);
    benchReport("Year: first page", yearPage);
    benchReport("Year: figures and first page", year);
    benchReport("Month: figures and first page", month);
    benchReport("Year: next page", next);
    benchReport("period change (Week / Day)", change);
    benchReport("viewing a bill (its items)", view);
    benchReport("order list first page", orders);
    benchReport("order search keystroke", keystroke);
    std::printf("80-line order PDF: %lld bytes; first build (fonts loaded) %.2f ms\n", static_cast<long long>(bytes),
                firstPdf);
    benchReport("80-line order PDF, warm", pdf);
    return 0;
}
