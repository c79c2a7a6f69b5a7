// A document printed on the system printer comes out on its own sheet: the
// counter's A5 receipt and bill on A5 portrait, the rest on A4 portrait.
#include "pages/esavai/esavai_receipt_printer.h"
#include "pdf_probe.h"
#include "services/printing/internal_documents.h"
#include "support/recording_print_dialog_service.h"
#include "support/test_environment.h"
#include "support/utf8_text.h"
#include "widgets/system_print_dialog_service.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace erp {
namespace {

using test::PdfProbe;

using test::s;

// "420 x 595" (points, whole) of the first page.
QString sheetPageSize(const QString &path)
{
    // Runs pdfinfo directly, since the probe offers the page count but not the page size. A run
    // that fails gives no match and so an empty string, which the caller has to check for.
    QProcess info;
    info.start(s("pdfinfo"), {path});
    info.waitForFinished(30000);
    const QRegularExpressionMatch match = QRegularExpression(s("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
                                              .match(QString::fromUtf8(info.readAllStandardOutput()));
    if (!match.hasMatch())
        return {};
    // Rounding hides fractions of a point: A4 at 595.28 by 841.89 becomes "595 x 842".
    return QString::number(qRound(match.captured(1).toDouble())) + s(" x ") +
           QString::number(qRound(match.captured(2).toDouble()));
}

// The receipt and the counter bill both print this bill. Its grand total of 50.00 matches the
// single line below, 25 copies at 2.00.
const QVariantMap kSheetCounterBill = {{s("bill_number"), s("XRX-00012")},
                                       {s("bill_type"), s("XEROX")},
                                       {s("bill_date"), s("2026-05-02T10:15:00.000")},
                                       {s("customer_name"), s("Kavya")},
                                       {s("customer_mobile"), s("9876543210")},
                                       {s("grand_total"), 50.0},
                                       {s("received_amount"), 50.0},
                                       {s("payment_mode"), s("Cash")},
                                       {s("payment_status"), s("PAID")}};
const QList<QVariantMap> kLines = {
    {{s("item_name"), s("Copies")}, {s("quantity"), 25.0}, {s("unit_price"), 2.0}, {s("total"), 50.0}}};

TEST(PrintSheetTest, EachJobIsSetUpWithItsDocumentsSheetAndPrintsOnIt)
{
    if (!PdfProbe::available())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) is not installed";
    // Each entry hands its document to the dialog in its own way, and must do so exactly once.
    const struct {
        const char *name;
        std::function<void(PrintDialogService &)> hand;
    } documents[] = {
        {"E-Sevai receipt",
         [](PrintDialogService &dialog) {
             EsavaiReceiptPrinter printer(nullptr);
             // The dialog must be set before print() is called, so that the job reaches the
             // recorder.
             printer.setPrintDialog(&dialog);
             printer.print(kSheetCounterBill, kLines, s("Kelvanur"));
         }},
        {"counter bill",
         [](PrintDialogService &dialog) {
             dialog.printDocument(
                 InternalDocuments::billFileName(kSheetCounterBill, false),
                 InternalDocuments::billPdf(kSheetCounterBill, kLines, false),
                 [](QPagedPaintDevice &device) {
                     // Nothing is captured here, because the bill and its lines are constants that
                     // live as long as the program.
                     InternalDocuments::renderBill(device, kSheetCounterBill, kLines, false);
                 },
                 InternalDocuments::billSheet());
         }},
        {"expense voucher",
         [](PrintDialogService &dialog) {
             const QVariantMap expense = {{s("id"), 12}, {s("expense_date"), s("2026-12-10")}, {s("amount"), 10.0}};
             // No sheet is passed, unlike the counter bill, so this entry covers the sheet a job
             // gets when the caller names none. The callback copies the expense because it runs
             // after this function has returned, when the local map is gone.
             dialog.printDocument(
                 s("Document"), InternalDocuments::voucherPdf(expense, false),
                 [expense](QPagedPaintDevice &device) { InternalDocuments::renderVoucher(device, expense, false); });
         }},
    };
    for (const auto &document : documents) {
        SCOPED_TRACE(document.name);
        // A new recorder for each document keeps the count of one job true on every pass.
        test::RecordingPrintDialogService dialog;
        document.hand(dialog);
        ASSERT_EQ(dialog.jobs.size(), 1);
        const auto &job = dialog.jobs.first();
        const QString handed = PdfProbe::save(job.pdf, s("handed.pdf"));

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString printed = QDir(test::testHome()).filePath(s("printed.pdf"));
        // The documents share this file name. A file left from the previous pass would satisfy the
        // exists check even if nothing had been printed.
        QFile::remove(printed);
        printer.setOutputFileName(printed);
        // The printer takes the job's own sheet before anything is drawn, which is the setting
        // under test.
        SystemPrintDialogService::prepare(printer, job.name, job.sheet);
        SystemPrintDialogService::print(printer, job.render);
        ASSERT_TRUE(QFileInfo::exists(printed));
        // Two unreadable files would both give an empty size and compare as equal, so the handed
        // PDF must have a size first.
        EXPECT_FALSE(sheetPageSize(handed).isEmpty());
        // Standard strings make gtest show both sizes as readable text when they differ.
        EXPECT_EQ(sheetPageSize(printed).toStdString(), sheetPageSize(handed).toStdString());
        EXPECT_EQ(job.sheet.orientation(), QPageLayout::Portrait);
    }
}

} // namespace
} // namespace erp
