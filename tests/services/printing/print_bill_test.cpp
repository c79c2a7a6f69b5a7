/*
 * Checks that printing a bill gives the print dialog one finished job, and that the job draws the
 * same pages on a printer as its PDF shows. A recording service takes the place of the dialog and
 * keeps the name, the PDF bytes and the render callback. The tests then compare the handed PDF
 * with a freshly built one, and with what the callback draws through a QPrinter. The bill has 45
 * lines so that there is plenty of content to compare.
 */
#include "pdf_probe.h"
#include "services/printing/invoice_print_service.h"
#include "support/recording_print_dialog_service.h"
#include "support/test_environment.h"
#include "support/utf8_text.h"
#include "utils/erp_error.h"
#include "widgets/system_print_dialog_service.h"

#include <QDir>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::PdfProbe;

using test::s;

class PrintBillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        company.businessName = s("Brivane Traders");
        // 45 lines of 100.00 each add up to the 4500.00 in the bill's subtotal and grand total, so
        // the two must change together.
        for (int i = 1; i <= 45; ++i) {
            items << QVariantMap{
                {s("product_name"), s("Part %1").arg(i)}, {s("quantity"), 1}, {s("rate"), 100.0}, {s("total"), 100.0}};
        }
    }

    QVariantMap bill{{s("bill_type"), s("BILL")},
                     {s("bill_number"), s("BILL-0105")},
                     {s("customer_name"), s("Meena")},
                     {s("subtotal"), 4500.0},
                     {s("grand_total"), 4500.0}};
    QList<QVariantMap> items;
    InvoiceCompanyDetails company;
};

TEST_F(PrintBillTest, HandsTheFinishedInvoiceToThePrintDialogAsDocument)
{
    test::RecordingPrintDialogService dialog;
    InvoicePrintService::printBill(bill, s("Head Office"), items, company, dialog);
    // This must stop the test on a mismatch, because the next lines index the first job.
    ASSERT_EQ(dialog.jobs.size(), 1);
    EXPECT_EQ(dialog.jobs[0].name, s("Document"));
    ASSERT_TRUE(dialog.jobs[0].pdf.startsWith("%PDF-"));
    ASSERT_TRUE(dialog.jobs[0].render);
    // The checks above need no tools and run even without poppler. What follows reads the pages.
    if (!PdfProbe::available())
        GTEST_SKIP() << "poppler-utils is not installed";

    const QString handed = PdfProbe::save(dialog.jobs[0].pdf, s("handed.pdf"));
    const QString built =
        PdfProbe::save(InvoicePrintService::buildPdf(bill, s("Head Office"), items, company), s("built.pdf"));
    // Page count and text are compared rather than bytes, so details that do not show on paper may
    // differ between two builds.
    EXPECT_EQ(PdfProbe::pageCount(handed), PdfProbe::pageCount(built));
    EXPECT_EQ(PdfProbe::text(handed), PdfProbe::text(built));
    const QString text = PdfProbe::flat(PdfProbe::text(handed, 0, true));
    EXPECT_TRUE(text.contains(s("Bill No. BILL-0105"))) << text.toStdString();
}

TEST_F(PrintBillTest, AnInvalidLineStopsBeforeTheDialogOpens)
{
    // Changes the fourth line of this test's own fixture, as gtest builds a new one for each test.
    // The empty job list shows that the bad unit is rejected before the dialog gets anything.
    items[3].insert(s("unit"), s("#BOX"));
    test::RecordingPrintDialogService dialog;
    EXPECT_THROW(InvoicePrintService::printBill(bill, s("Head Office"), items, company, dialog), ArgumentError);
    EXPECT_TRUE(dialog.jobs.isEmpty());
}

// The printer gets the very pages of the PDF, scaled onto the paper the user
// chose rather than laid out again.
TEST_F(PrintBillTest, PrinterDrawsTheSamePagesOnAnyPaper)
{
    if (!PdfProbe::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    test::RecordingPrintDialogService dialog;
    InvoicePrintService::printBill(bill, s("Head Office"), items, company, dialog);
    ASSERT_EQ(dialog.jobs.size(), 1);
    const QString handed = PdfProbe::save(dialog.jobs[0].pdf, s("handed.pdf"));

    for (const QPageSize::PageSizeId paper : {QPageSize::A4, QPageSize::Letter}) {
        // Printing into a PDF file needs no real printer and lets the probe read the result back.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The page size number in the name keeps the A4 and Letter files apart.
        const QString printed = QDir(test::testHome()).filePath(s("printed-%1.pdf").arg(int(paper)));
        printer.setOutputFileName(printed);
        // Has to run before the paper is changed below: it sets A4 as the starting size, and would
        // otherwise undo the user's choice.
        SystemPrintDialogService::prepare(printer, dialog.jobs[0].name);
        EXPECT_EQ(printer.docName(), s("Document"));
        EXPECT_TRUE(printer.fullPage());
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
        printer.setPageSize(QPageSize(paper)); // what the user picked in the dialog
        SystemPrintDialogService::print(printer, dialog.jobs[0].render);
        ASSERT_TRUE(QFileInfo::exists(printed));

        EXPECT_EQ(PdfProbe::pageCount(printed), PdfProbe::pageCount(handed));
        // Comparing page by page catches a line that moved to the next page, which the text of the
        // whole document would hide.
        for (int page = 1; page <= PdfProbe::pageCount(handed); ++page)
            EXPECT_EQ(PdfProbe::flat(PdfProbe::text(printed, page)), PdfProbe::flat(PdfProbe::text(handed, page)))
                << "page " << page;
    }
}

} // namespace
} // namespace erp
