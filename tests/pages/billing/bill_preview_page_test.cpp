/*
 * Checks the bill preview page: its title, the name and content of the saved PDF, the job sent to
 * the printer and what the preview widget draws. Bills and lines are built as maps in memory, so a
 * case can leave out or change single values, and `show` puts the page on the stack. A test sets
 * the file dialog's answer, clicks Save and checks the message straight away, with no polling.
 * Printed text is read back with the external pdftotext command, which those cases need on the
 * machine.
 */
#include "billing_fixture.h"
#include "support/find_child.h"
#include "support/test_environment.h"

#include <QDir>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QToolButton>

namespace erp::test {
namespace {

class BillPreviewPageTest : public BillingFixture {
protected:
    BillPreviewPage *show(const QVariantMap &bill, const QList<QVariantMap> &items)
    {
        // The page takes the fixture's printer and file dialogs, so a test may still set their
        // answers after this call, as long as it does so before the click.
        auto *shown = new BillPreviewPage(*session, *db, bill, items, QStringLiteral("Head Office"), printer, files);
        stack->push(shown);
        return shown;
    }
    static QString pdfText(const QString &path)
    {
        QProcess process;
        // The layout option keeps the printed line structure, which the letterhead case relies on,
        // and the final dash sends the text to standard output. If the program cannot be started,
        // the result is an empty string.
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    static QVariantMap line(qint64 productId, const QString &name)
    {
        // The rate includes the tax: 100.00 taxable plus 9.00 and 9.00 at 18 % makes 118.00.
        return map({{"product_id", productId},
                    {"product_name", name},
                    {"item_type", QStringLiteral("Product")},
                    {"unit", QStringLiteral("NOS")},
                    {"hsn_code", QStringLiteral("8525")},
                    {"quantity", 1},
                    {"rate", 118.0},
                    {"taxable_amount", 100.0},
                    {"gst_percentage", 18.0},
                    {"cgst", 9.0},
                    {"sgst", 9.0},
                    {"total", 118.0}});
    }
    static QVariantMap bill(const QVariant &number)
    {
        // The totals fit exactly one camera line of 118.00. They stay the same whatever lines a
        // test passes along.
        QVariantMap values = map({{"bill_type", QStringLiteral("GST")},
                                  {"bill_date", QStringLiteral("2026-04-10T10:00:00.000")},
                                  {"customer_name", QStringLiteral("Asha Devi")},
                                  {"subtotal", 100.0},
                                  {"cgst", 9.0},
                                  {"sgst", 9.0},
                                  {"gst_total", 18.0},
                                  {"grand_total", 118.0},
                                  {"received_amount", 0.0},
                                  {"balance_amount", 118.0},
                                  {"payment_status", QStringLiteral("DUE")}});
        // An invalid number leaves the key out altogether, which is how a bill without a number is
        // made.
        if (number.isValid())
            values.insert(QStringLiteral("bill_number"), number);
        return values;
    }
};

TEST_F(BillPreviewPageTest, WithoutANumberTheTitleIsBareAndTheFileIsBill)
{
    BillPreviewPage *shown = show(bill(QVariant()), {line(1, QStringLiteral("Camera"))});
    EXPECT_EQ(shown->title(), QStringLiteral("Bill Preview - "));
    // No value stands for a user who closes the file dialog without choosing.
    files.answer = std::nullopt;
    QTest::mouseClick(shown->saveButton(), Qt::LeftButton);
    EXPECT_EQ(files.calls, 1);
    EXPECT_EQ(files.lastSuggested, QStringLiteral("BILL.pdf"));
    // Asserted, not just expected, because first() on an empty list is undefined.
    ASSERT_EQ(files.lastTypes.size(), 1);
    EXPECT_EQ(files.lastTypes.first().label, QStringLiteral("PDF"));
    // Cancelled: no message, and Save PDF works again.
    EXPECT_EQ(snack(), QString());
    EXPECT_FALSE(shown->isSavingPdf());
    EXPECT_TRUE(shown->saveButton()->isEnabled());
}

TEST_F(BillPreviewPageTest, ServiceInvoicePrintsEachJobCardSerialOnce)
{
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 5, 118, 18);
    // The bill map carries no job card id, so the invoice number GST-00007 is what ties this job
    // card to the bill shown below.
    const qint64 jobCard = insert(*db, QStringLiteral("service_job_cards"),
                                  map({{"job_card_number", QStringLiteral("JC-CCTV-001")},
                                       {"customer_name", QStringLiteral("Asha Devi")},
                                       {"service_category", QStringLiteral("CCTV")},
                                       {"product_or_project", QStringLiteral("4 camera kit")},
                                       {"estimate_date", QStringLiteral("2026-04-09")},
                                       {"delivery_date", QStringLiteral("2026-04-10")},
                                       {"delivery_time", QStringLiteral("10:00")},
                                       {"invoice_number", QStringLiteral("GST-00007")}}));
    // The first part holds two serials in one text and the second repeats A2. Split at the comma,
    // trimmed and with the repeat dropped, they give A1 and A2.
    for (const QString &serial : {QStringLiteral("A1, A2"), QStringLiteral("A2")})
        insert(*db, QStringLiteral("service_job_card_parts"),
               map({{"job_card_id", jobCard},
                    {"product_id", camera},
                    {"product_name", QStringLiteral("Dome Camera")},
                    {"quantity", 1},
                    {"serial_number", serial}}));
    BillPreviewPage *shown = show(bill(QStringLiteral("GST-00007")),
                                  {line(camera, QStringLiteral("Dome Camera")), line(0, QStringLiteral("Loose"))});
    const QList<QVariantMap> items = shown->itemsForPdf();
    EXPECT_EQ(items.at(0).value(QStringLiteral("serial_numbers")).toStringList(),
              (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
    // Product id 0 matches no part of the job card, so the line has no serial key at all, not an
    // empty list.
    EXPECT_FALSE(items.at(1).contains(QStringLiteral("serial_numbers")));

    // In the test's own folder: a shared temporary folder has other runs of
    // this suite writing and removing the same file at the same time.
    const QString path = QDir(testHome()).filePath(QStringLiteral("bill-preview-test.pdf"));
    files.answer = path;
    QTest::mouseClick(shown->saveButton(), Qt::LeftButton);
    EXPECT_EQ(files.lastSuggested, QStringLiteral("GST-00007.pdf"));
    EXPECT_EQ(snack(), QStringLiteral("PDF saved successfully."));
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("A1"))) << text.toStdString();
    // Counts in the printed text, since a serial could be listed once in the items and still be
    // printed twice.
    EXPECT_EQ(text.count(QStringLiteral("A2")), 1) << text.toStdString();
    QFile::remove(path);

    QTest::mouseClick(shown->printButton(), Qt::LeftButton);
    ASSERT_EQ(printer.jobs.size(), 1);
    // The printer is handed a finished PDF, recognised by the marker such files begin with.
    EXPECT_TRUE(printer.jobs.first().pdf.startsWith("%PDF"));
}

TEST_F(BillPreviewPageTest, PreviewShowsTheStoredAddressAndIgstAsPrinted)
{
    QVariantMap shownBill = bill(QStringLiteral("GST-00009"));
    shownBill.insert(QStringLiteral("customer_address"), QStringLiteral("22 Mint Street, Chennai 600001"));
    // A sale across states: the 18.00 of tax sits in IGST, and both halves of 9.00 are zero on the
    // bill and on its line.
    shownBill.insert(QStringLiteral("cgst"), 0.0);
    shownBill.insert(QStringLiteral("sgst"), 0.0);
    QVariantMap interState = line(1, QStringLiteral("Camera"));
    interState.insert(QStringLiteral("cgst"), 0.0);
    interState.insert(QStringLiteral("sgst"), 0.0);
    interState.insert(QStringLiteral("igst"), 18.0);
    BillPreviewPage *shown = show(shownBill, {interState});

    // What the preview widget draws, caught on a PDF printer of the test's own.
    auto *drawn = test::child<QPrintPreviewWidget>(shown, "bill-preview");
    ASSERT_NE(drawn, nullptr);
    const QString path = QDir(testHome()).filePath(QStringLiteral("preview.pdf"));
    // With PDF as output format the printer object writes to a file and needs no installed
    // printer.
    QPrinter sheet(QPrinter::HighResolution);
    sheet.setOutputFormat(QPrinter::PdfFormat);
    sheet.setOutputFileName(path);
    sheet.setPageSize(QPageSize(QPageSize::A4));
    // Puts the origin at the corner of the paper and not at the margin, so the whole A4 sheet can
    // be drawn on.
    sheet.setFullPage(true);
    // The widget emits this signal when it wants its pages painted. Emitting it here runs the
    // page's own drawing code on this sheet instead.
    Q_EMIT drawn->paintRequested(&sheet);
    // Runs of spaces and line breaks become single spaces, so the phrases below match however the
    // columns are spread out.
    const QString text = pdfText(path).simplified();
    for (const char *expected : {"BILL TO", "Asha Devi", "22 Mint Street, Chennai 600001", "IGST 18% Rs. 18.00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // With a zero amount the CGST entry must be gone, not printed as 0.00.
    EXPECT_FALSE(text.contains(QStringLiteral("CGST"))) << text.toStdString();
}

TEST_F(BillPreviewPageTest, AHeadOfficeBillIsLetterheadedWithTheProfilesTown)
{
    struct Case {
        const char *city;
        const char *town;
    };
    // Without a town the address follows the business name: no stand-in town.
    const Case cases[] = {{"", "12 Main Road, Tamil Nadu, 613001"}, {"Thanjavur", "Thanjavur"}};
    const QString path = QDir(testHome()).filePath(QStringLiteral("bill-letterhead-test.pdf"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.city);
        // Saved before the page is built, so that the page finds this town in the company profile.
        saveCompanyIn(QString::fromUtf8(c.city));
        BillPreviewPage *shown = show(bill(QStringLiteral("GST-00009")), {line(0, QStringLiteral("Wiring"))});
        files.answer = path;
        QTest::mouseClick(shown->saveButton(), Qt::LeftButton);
        ASSERT_EQ(snack(), QStringLiteral("PDF saved successfully."));
        // The line under the business name names the place.
        QStringList lines;
        // The layout option pads lines with spaces to keep their position, so each one is trimmed
        // and blank ones are dropped. The next entry is then the next printed line.
        for (const QString &printed : pdfText(path).split(QLatin1Char('\n'))) {
            if (!printed.trimmed().isEmpty())
                lines << printed.trimmed();
        }
        // Looks for a line that is exactly the business name and gives -1 if there is none, which
        // the assertion below turns into a failure showing all the text.
        const qsizetype business = lines.indexOf(QStringLiteral("Brivane Traders"));
        ASSERT_GE(business, 0) << lines.join(QLatin1Char('\n')).toStdString();
        // For a name on the last line, value() gives an empty string, so this fails without
        // reading past the end.
        EXPECT_EQ(lines.value(business + 1), QString::fromUtf8(c.town));
        EXPECT_FALSE(lines.join(QLatin1Char(' ')).contains(QStringLiteral("Kelvanur")));
        // Both passes write to the same path. Removing the file means the second pass cannot read
        // the first one's letterhead.
        QFile::remove(path);
        // Takes this pass's page off the stack before the next one is shown.
        stack->back();
    }
}

TEST_F(BillPreviewPageTest, TwoQuickPressesOpenOneDialog)
{
    BillPreviewPage *shown = show(bill(QStringLiteral("GST-00001")), {line(1, QStringLiteral("Camera"))});
    files.during = [shown] {
        // The second press arrives while the dialog is open.
        EXPECT_FALSE(shown->saveButton()->isEnabled());
        // Called directly, since a disabled button ignores clicks. The method itself has to turn
        // the second request away.
        shown->savePdf();
    };
    QTest::mouseClick(shown->saveButton(), Qt::LeftButton);
    EXPECT_EQ(files.calls, 1);
    // The refused second call must not leave the button disabled once the first has finished.
    EXPECT_TRUE(shown->saveButton()->isEnabled());
}

TEST_F(BillPreviewPageTest, AFailedWriteLeavesNoFile)
{
    BillPreviewPage *shown = show(bill(QStringLiteral("GST-00001")), {line(1, QStringLiteral("Camera"))});
    // The folder does not exist, so the file cannot be opened for writing.
    files.answer = QStringLiteral("/nonexistent-folder/GST-00001.pdf");
    QTest::mouseClick(shown->saveButton(), Qt::LeftButton);
    // Just the beginning is compared, because the reason after it depends on the system.
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Could not save PDF: "))) << snack().toStdString();
    EXPECT_FALSE(QFile::exists(*files.answer));
    // The saving state has to be cleared after a failure as well, or the page would count as still
    // busy.
    EXPECT_FALSE(shown->isSavingPdf());
}

} // namespace
} // namespace erp::test
