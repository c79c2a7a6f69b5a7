// Measures building a 100-line GST invoice PDF (fonts embedded), first and
// warm. Needs no data set.
//
// Usage: bench_invoice_pdf [--runs N]
#include "bench_common.h"

#include "services/printing/invoice_print_service.h"

#include <QGuiApplication>

#include <cstdio>
#include <vector>

using namespace erp;

// Builds one fixed bill in memory and times it through InvoicePrintService::buildPdf: once on its
// own, then once per warm run. The same bill, items and company go into every call, so the builds
// differ only in what earlier ones left loaded.
int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QGuiApplication is constructed, so this must come first;
    // set later, it would have no effect and a machine without a display could not start. A
    // platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 20);

    InvoiceCompanyDetails company;
    company.businessName = QStringLiteral("Brivane Traders");
    company.address = QStringLiteral("12 Temple Street, Kelvanur, Tamil Nadu, 612001");
    company.phone = QStringLiteral("9443012345");
    company.gstin = QStringLiteral("33ABCDE1234F1Z5");
    // The totals agree with the 100 lines below: 100 x 100.0 = 10000 taxable, 900 + 900 = 1800
    // tax, 11800 in all, which is also 100 x 118.0. Change the line count or rate and these must
    // change too.
    const QVariantMap bill{{QStringLiteral("bill_type"), QStringLiteral("GST")},
                           {QStringLiteral("bill_number"), QStringLiteral("GST-00042")},
                           {QStringLiteral("bill_date"), QStringLiteral("2026-12-16")},
                           {QStringLiteral("customer_name"), QStringLiteral("Ravi Kumar")},
                           {QStringLiteral("subtotal"), 10000.0},
                           {QStringLiteral("cgst"), 900.0},
                           {QStringLiteral("sgst"), 900.0},
                           {QStringLiteral("gst_total"), 1800.0},
                           {QStringLiteral("grand_total"), 11800.0},
                           {QStringLiteral("advance_paid"), 5000.0}};
    QList<QVariantMap> items;
    for (int i = 1; i <= 100; ++i) {
        items.append({{QStringLiteral("product_name"), QStringLiteral("Dome Camera 2MP model %1").arg(i)},
                      {QStringLiteral("serial_numbers"), QStringList{QStringLiteral("SN-%1-A").arg(i)}},
                      {QStringLiteral("hsn_code"), QStringLiteral("8525")},
                      {QStringLiteral("quantity"), 1},
                      {QStringLiteral("rate"), 100.0},
                      {QStringLiteral("taxable_amount"), 100.0},
                      {QStringLiteral("gst_percentage"), 18.0},
                      {QStringLiteral("total"), 118.0}});
    }

    qsizetype size = 0;
    // Kept out of the warm figures, since it alone pays for the one-time loading. The byte count
    // is taken here too, for the summary line.
    const double first = benchMillis(
        [&] { size = InvoicePrintService::buildPdf(bill, QStringLiteral("Head Office"), items, company).size(); });
    std::vector<double> warm;
    for (int run = 0; run < runs; ++run)
        warm.push_back(
            benchMillis([&] { InvoicePrintService::buildPdf(bill, QStringLiteral("Head Office"), items, company); }));
    std::printf("100-line invoice PDF: %lld bytes; first build (fonts loaded) %.2f ms\n", static_cast<long long>(size),
                first);
    benchReport("100-line invoice PDF, warm", warm);
    return 0;
}
