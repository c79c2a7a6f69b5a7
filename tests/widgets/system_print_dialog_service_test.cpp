/*
 * Prints small documents through the real system print dialog into a private CUPS queue and
 * measures what was spooled. For each document a handler accepts the dialog, the draw callback
 * notes the page layout it was given, and pdfinfo reads the sheet size back from the job. The
 * queue's default paper is A4, so a job that fell back to it would show up in the A5 cases and in
 * the landscape one.
 */
#include "widgets/system_print_dialog_service.h"

#include "services/printing/a4_landscape_report.h"
#include "services/printing/esavai_receipt.h"
#include "services/printing/internal_documents.h"
#include "support/event_wait.h"
#include "support/modal_dialog_driver.h"
#include "support/private_cups_queue.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace erp::test {
namespace {

// The real print dialog over a queue whose own paper is A4, as most shop
// printers are set up: the spooled job must still be on the document's sheet.
class SystemPrintDialogServiceTest : public ::testing::Test {
protected:
    // Where the private queue cannot be set up, the tests are skipped with its reason rather than
    // failed.
    void SetUp() override
    {
        queue = std::make_unique<PrivateCupsQueue>(QStringLiteral("A4"));
        if (!queue->unavailable().isEmpty())
            GTEST_SKIP() << queue->unavailable().toStdString();
    }

    // pdfinfo's page size of a spooled document, in whole points.
    static QSize pageSize(const QString &path)
    {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {path});
        info.waitForFinished(kGenerousWaitMs);
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"))
                .match(QString::fromUtf8(info.readAllStandardOutput()));
        // Also reached when pdfinfo is absent or prints nothing. The default QSize is -1 x -1,
        // which equals none of the expected sizes, so the comparison fails.
        if (!size.hasMatch())
            return {};
        // PDF sizes carry fractions: A4 is about 595.28 x 841.89 points and becomes 595 x 842.
        return {qRound(size.captured(1).toDouble()), qRound(size.captured(2).toDouble())};
    }

    std::unique_ptr<PrivateCupsQueue> queue;
};

TEST_F(SystemPrintDialogServiceTest, TheJobKeepsTheDocumentsSheetThroughTheDialog)
{
    struct Case {
        const char *document;
        QPageLayout sheet;
        QSize points;
    };
    // Width comes first, so the landscape A4 sheet is 842 x 595 and not 595 x 842.
    const Case cases[] = {{"E-Sevai receipt", EsavaiReceipt::sheet(), {420, 595}},
                          {"counter bill", InternalDocuments::billSheet(), {420, 595}},
                          {"wide report", A4LandscapeReport::sheet(), {842, 595}}};
    QObject watch;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.document);
        // Jobs of earlier cases stay in the queue's list, so each case counts from its own start.
        const qsizetype before = queue->spooledJobs().size();
        QString queued;
        // Set up before printing, because printDocument does not return until the dialog is
        // closed. If no dialog opens, the queue name stays empty and its check fails.
        onNextModalDialog<QPrintDialog>(&watch, [&queued](QPrintDialog *dialog) {
            queued = dialog->printer()->printerName();
            dialog->accept();
        });
        QPageLayout drawnOn;
        SystemPrintDialogService service;
        const bool printed = service.printDocument(
            QString::fromUtf8(c.document), QByteArray(),
            [&drawnOn](QPagedPaintDevice &device) {
                drawnOn = device.pageLayout();
                QPainter painter(&device);
                painter.drawText(QPointF(40, 40), QStringLiteral("Thank you."));
            },
            c.sheet);
        ASSERT_TRUE(printed);
        EXPECT_EQ(queued, PrivateCupsQueue::kQueue);
        // The dialog's printer after it closed: the document's own sheet.
        EXPECT_EQ(drawnOn.pageSize().id(), c.sheet.pageSize().id());
        EXPECT_EQ(drawnOn.orientation(), c.sheet.orientation());
        // And the job the queue took.
        ASSERT_TRUE(eventually([&] { return queue->spooledJobs().size() == before + 1; }));
        EXPECT_EQ(pageSize(queue->spooledJobs().last()), c.points);
    }
}

} // namespace
} // namespace erp::test
