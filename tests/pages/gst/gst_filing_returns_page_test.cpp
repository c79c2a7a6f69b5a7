// The month's posted returns and nil rated lines as the filing assistant
// shows them: the overview's figures, the registers' rows and the files the
// accountant receives.
#include "pages/gst/gst_filing_page_fixture.h"

#include "database/returns/return_store.h"
#include "pages/gst/gst_card_list.h"
#include "services/spreadsheet/xlsx_workbook_reader.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/portal_two_b_workbook.h"
#include "support/scripted_file_dialogs.h"
#include "support/test_environment.h"
#include "utils/all_branches.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace erp::test {
namespace {

// The fixture seeds one branch with an April 2026 sale and purchase, then posts back one unit of
// each, so both sides of the month carry a document and a note against it. The tests read that
// same data through the page's tabs, its exported files and an imported supplier statement.
// Changing an amount here shifts expected strings in several tests at once.
class GstFilingReturnsTest : public GstFilingPageTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the inserts below write through its db.
        GstFilingPageTest::SetUp();
        // This is an UPDATE, so product 1 must already exist from the base fixture. The bill lines
        // and the purchase line below all point at it, and giving it a known stock of 10 comes
        // before the returns are posted.
        execute(*db, QStringLiteral("UPDATE products SET stock = 10 WHERE id = 1"));
        const qint64 customer =
            insert(*db, QStringLiteral("customers"), map({{"name", t("Ravi")}, {"mobile", t("9876543210")}}));
        // The bill's totals are the sum of the two lines added after it: 90 + 90 is the 180 of
        // GST, and 1180 + 400 is the grand total of 1580. The customer's GST number is what puts
        // the bill among the B2B invoices.
        const qint64 supplier = insert(*db, QStringLiteral("suppliers"), map({{"name", t("Acme")}}));
        // Two routers at 500 + 45 + 45 each, and a nil rated service of 400.
        const qint64 sale = insert(*db, QStringLiteral("bills"),
                                   map({{"bill_number", t("GST-1")},
                                        {"bill_date", t("2026-04-04")},
                                        {"branch", t("North")},
                                        {"bill_type", t("GST")},
                                        {"customer_id", customer},
                                        {"customer_name", t("Ravi")},
                                        {"customer_gst", t("33ABCDE1234F1Z5")},
                                        {"gst_total", 180.0},
                                        {"grand_total", 1580.0}}));
        // The taxed line's id is kept because the return below names the line it gives back. The
        // nil rated line is never returned, so its id is dropped.
        routers = saleLine(sale, 2, 1000.0, 18, 90.0, 1180.0);
        saleLine(sale, 1, 400.0, 0, 0.0, 400.0);
        // The bill has two numbers: PUR-1 is the books' own and A-77 is the supplier's. The
        // register shows both, and the imported statement is matched on A-77.
        const qint64 bought = insert(*db, QStringLiteral("purchase_bills"),
                                     map({{"purchase_number", t("PUR-1")},
                                          {"purchase_date", t("2026-04-02")},
                                          {"branch", t("North")},
                                          {"supplier_id", supplier},
                                          {"supplier_name", t("Acme")},
                                          {"supplier_gstin", t("27AAAAA0000A1Z5")},
                                          {"supplier_invoice_number", t("A-77")},
                                          {"gst_total", 180.0},
                                          {"grand_total", 1180.0}}));
        // Two cables at 500 make 1000 taxable, and 18% of that is 180, split as 90 + 90. One cable
        // given back is therefore 500 + 45 + 45 = 590.
        const qint64 cables = insert(*db, QStringLiteral("purchase_items"),
                                     map({{"purchase_bill_id", bought},
                                          {"product_id", 1},
                                          {"product_name", t("Cable")},
                                          {"hsn_code", t("8544")},
                                          {"quantity", 2},
                                          {"purchase_rate", 500.0},
                                          {"taxable_amount", 1000.0},
                                          {"gst_percentage", 18.0},
                                          {"cgst", 90.0},
                                          {"sgst", 90.0},
                                          {"total", 1180.0}}));
        // The returns refer to lines by id, so they can be posted only once the bill and the
        // purchase are stored. One router of two takes back half of the taxed line: 500 taxable
        // and 90 of tax.
        saleReturn = giveBack(ReturnKind::sale, sale, routers, QStringLiteral("2026-04-08T10:00:00.000"));
        // The supplier's credit note number is the return's reference.
        purchaseReturn = giveBack(ReturnKind::purchase, bought, cables, QStringLiteral("2026-04-09T10:00:00.000"),
                                  QStringLiteral("CN-9"));
    }

    // The cgst argument is written to both halves of the tax, so pass half of the line's GST: for
    // 1000 at 18% the tax is 180 and the argument is 90. The rate is stored as given and nothing
    // here checks it against the amounts.
    qint64 saleLine(qint64 billId, int quantity, double taxable, double rate, double cgst, double total)
    {
        return insert(*db, QStringLiteral("bill_items"),
                      map({{"bill_id", billId},
                           {"product_id", 1},
                           {"product_name", t("Router")},
                           {"hsn_code", t("8517")},
                           {"quantity", quantity},
                           {"taxable_amount", taxable},
                           {"gst_percentage", rate},
                           {"cgst", cgst},
                           {"sgst", cgst},
                           {"total", total}}));
    }

    // One unit of the line back, posted as the returns page posts it.
    qint64 giveBack(ReturnKind kind, qint64 sourceId, qint64 lineId, const QString &date, const QString &reference = {})
    {
        ReturnPostRequest request;
        request.actor.userId = 1;
        request.actor.branchScope = AllBranches::kName;
        // The callback does nothing, so it raises no objection to the post.
        request.authorize = [] {};
        request.date = QDateTime::fromString(date, Qt::ISODateWithMs);
        request.kind = kind;
        // The request takes one line with a quantity of 1, and the third member keeps its default.
        request.lines = {{lineId, 1, {}}};
        request.paymentMode = QStringLiteral("Cash");
        request.reason = QStringLiteral("Damaged");
        request.reference = reference;
        request.requestKey =
            QStringLiteral("gst-return-%1-000000000").arg(lineId + (kind == ReturnKind::sale ? 0 : 50));
        request.sourceId = sourceId;
        return ReturnStore::post(*db, request);
    }

    // The cells of one column of a register table the user sees.
    static QStringList column(GstFilingPage *page, const char *table, int index)
    {
        // The table is found by its object name. A missing one yields a single marker text, so a
        // comparison fails with a readable message instead of a null dereference.
        auto *view = page->findChild<GstReportTable *>(QString::fromLatin1(table));
        if (!view)
            return {QStringLiteral("<no table>")};
        QStringList cells;
        // The default display role is read, so the cells come back formatted as on screen, such as
        // ₹-500.00. A table without rows gives an empty list, on which a caller must not use
        // last().
        for (int r = 0; r < view->view()->model()->rowCount(); ++r)
            cells << view->view()->model()->index(r, index).data().toString();
        return cells;
    }

    // SetUp fills these ids; zero means that nothing has been posted yet.
    qint64 routers = 0;
    qint64 saleReturn = 0;
    qint64 purchaseReturn = 0;
};

TEST_F(GstFilingReturnsTest, TheMonthsReturnsLowerItsOutputTaxAndCredit)
{
    // The figures are checked from the overview down to the registers, and then for a month
    // without documents. A load error stops the test at once, since the figures would mean nothing
    // after it.
    GstFilingPage *page = open();
    ASSERT_TRUE(page->errorText().isEmpty()) << page->errorText().toStdString();
    // Taxable sales are the taxed lines less the router returned; the nil
    // rated service stands apart.
    EXPECT_EQ(metric(page, QStringLiteral("GSTR-1 Taxable Sales")), QStringLiteral("₹500.00"));
    EXPECT_EQ(summary(page, QStringLiteral("Nil rated / exempt")), QStringLiteral("₹400.00"));
    // The sale's tax of 180 less the 90 on the returned router leaves 90, shown as 45 + 45 below.
    // The purchase side comes to the same 180 - 90, so the net figure is zero.
    EXPECT_EQ(metric(page, QStringLiteral("Output GST")), QStringLiteral("₹90.00"));
    EXPECT_EQ(summary(page, QStringLiteral("Output CGST")), QStringLiteral("₹45.00"));
    EXPECT_EQ(summary(page, QStringLiteral("SGST")), QStringLiteral("₹45.00"));
    EXPECT_EQ(metric(page, QStringLiteral("Potential ITC")), QStringLiteral("₹90.00"));
    EXPECT_EQ(summary(page, QStringLiteral("Potential ITC SGST")), QStringLiteral("₹45.00"));
    EXPECT_EQ(metric(page, QStringLiteral("Estimated Net GST")), QStringLiteral("₹0.00"));
    // Table 4 takes the taxed lines; the nil rated 400 is table 8's.
    EXPECT_EQ(summary(page, QStringLiteral("B2B invoices")), QStringLiteral("1 • ₹1000.00 taxable"));
    // The one bill has a customer GST number, so nothing falls to B2C. The B2B line above still
    // shows the full 1000, because the return lowers the taxable sales figure and not the invoice
    // summary.
    EXPECT_EQ(summary(page, QStringLiteral("B2C invoices")), QStringLiteral("0 • ₹0.00 taxable"));

    const QString creditNote = QStringLiteral("CN-00001 against GST-1");
    showTab(page, 1);
    // The bill comes first and its return second, which is why the checks below read the note with
    // last().
    EXPECT_EQ(column(page, "gst-sales-table", 1), (QStringList{QStringLiteral("GST-1"), creditNote}));
    EXPECT_EQ(column(page, "gst-sales-table", 2), (QStringList{QStringLiteral("B2B"), QStringLiteral("Credit note")}));
    EXPECT_EQ(column(page, "gst-sales-table", 4).last(), QStringLiteral("33ABCDE1234F1Z5"));
    // The note's amounts are negative: half of 1000 is -500, each half of the tax is -45, and the
    // total is -(500 + 45 + 45) = -590.
    EXPECT_EQ(column(page, "gst-sales-table", 5).last(), QStringLiteral("₹-500.00"));
    EXPECT_EQ(column(page, "gst-sales-table", 6).last(), QStringLiteral("₹-45.00"));
    EXPECT_EQ(column(page, "gst-sales-table", 9).last(), QStringLiteral("₹-590.00"));
    showTab(page, 2);
    // A purchase return gets its own DN number, although the last column calls the row a credit
    // note. The row also keeps the supplier's invoice number A-77 rather than the reference CN-9.
    EXPECT_EQ(column(page, "gst-purchase-table", 1),
              (QStringList{QStringLiteral("PUR-1"), QStringLiteral("DN-00001 against PUR-1")}));
    EXPECT_EQ(column(page, "gst-purchase-table", 4).last(), QStringLiteral("A-77"));
    EXPECT_EQ(column(page, "gst-purchase-table", 9).last(), QStringLiteral("₹-90.00"));
    EXPECT_EQ(column(page, "gst-purchase-table", 10).last(), QStringLiteral("Credit note"));

    // A month later the returns are gone with the bills.
    choose(page, "gst-month", QStringLiteral("May"));
    showTab(page, 0);
    EXPECT_EQ(metric(page, QStringLiteral("Output GST")), QStringLiteral("₹0.00"));
    EXPECT_EQ(metric(page, QStringLiteral("Potential ITC")), QStringLiteral("₹0.00"));
}

TEST_F(GstFilingReturnsTest, TheFilesListTheCreditNotes)
{
    GstFilingPage *page = open();
    ScriptedFileDialogs dialogs;
    // The page takes its file paths from this object, so the answer has to be set before each
    // export button is clicked.
    page->setFileDialogs(&dialogs);
    const QString creditNote = QStringLiteral("CN-00001 against GST-1");

    dialogs.answer = QDir(testHome()).filePath(QStringLiteral("sales.csv"));
    QTest::mouseClick(test::child<QPushButton>(page, "gst-csv"), Qt::LeftButton);
    QFile csv(*dialogs.answer);
    // The CSV is read straight after the click, whereas the workbook and the PDF below need
    // finishExport first.
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The file opens with the three byte UTF-8 mark. It is cut off with mid(3) before splitting,
    // or it would stick to the first row's text.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList rows = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // This guards the at() calls below, which must not go past the end of the list.
    ASSERT_GT(rows.size(), 4);
    // Row 2 is the note, after the heading and the bill. The amounts are plain signed numbers
    // without the rupee sign, and -500 - 45 - 45 - 0 gives the closing -590.
    EXPECT_EQ(rows.at(2), QStringLiteral("08-04-2026,%1,Credit note,Ravi,33ABCDE1234F1Z5,-500.00,-45.00,-45.00,0.00,"
                                         "-90.00,-590.00")
                              .arg(creditNote));
    // The register ends; the note is table 9B's row against its invoice.
    EXPECT_EQ(rows.at(3), QString());
    // A missing title makes indexOf return -1, which the assertion catches. The title is followed
    // by a heading row, so the first note is two rows down. Here the note's number and its invoice
    // stand in separate columns, unlike the register's joined text.
    const qsizetype notes = rows.indexOf(QStringLiteral("Credit / Debit Notes to Registered Buyers (Table 9B)"));
    ASSERT_GT(notes, 0);
    EXPECT_TRUE(rows.value(notes + 2).startsWith(QStringLiteral("33ABCDE1234F1Z5,Ravi,CN-00001,08-04-2026,GST-1,")))
        << rows.value(notes + 2).toStdString();

    dialogs.answer = QDir(testHome()).filePath(QStringLiteral("papers.xlsx"));
    QTest::mouseClick(test::child<QPushButton>(page, "gst-excel"), Qt::LeftButton);
    finishExport(page);
    QFile workbook(*dialogs.answer);
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    XlsxWorkbookReader reader(workbook.readAll());
    // Three rows are the heading, the bill and its note, so index 2 is the note. The same holds
    // for the purchase sheet, where the type stands in column 11 although the page's table has it
    // in column 10.
    ASSERT_EQ(reader.sheet(1).size(), 3);
    EXPECT_EQ(reader.sheet(1).at(2).at(1), creditNote);
    EXPECT_EQ(reader.sheet(1).at(2).at(2), QStringLiteral("Credit note"));
    ASSERT_EQ(reader.sheet(2).size(), 3);
    EXPECT_EQ(reader.sheet(2).at(2).at(11), QStringLiteral("Credit note"));
    EXPECT_EQ(reader.sheet(0).at(1).at(1), QStringLiteral("500"));

    // GTEST_SKIP leaves the test body, so the PDF part has to stay last. Without pdftotext the CSV
    // and workbook checks above have still run.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    dialogs.answer = QDir(testHome()).filePath(QStringLiteral("papers.pdf"));
    QTest::mouseClick(test::child<QPushButton>(page, "gst-save-pdf"), Qt::LeftButton);
    finishExport(page);
    QProcess text;
    // The dash makes pdftotext write to its standard output, where the test can read it without a
    // second file.
    text.start(QStringLiteral("pdftotext"), {*dialogs.answer, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    // Runs of spaces and line breaks are folded into single spaces, so the layout of the page
    // cannot split a searched text. The PDF writes Rs where the screen has the rupee sign.
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(printed.contains(QStringLiteral("Credit note"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Rs -500.00"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Rs -90.00"))) << printed.toStdString();
}

// The statement has the supplier's invoice (1,000 + 90 + 90) and its credit
// note for the unit given back (500 + 45 + 45): the credit it gives is
// 180 - 90 = 90, as the books have it, and the note meets the return.
TEST_F(GstFilingReturnsTest, TheStatementsCreditNoteLowersTheSuppliersCreditAndMeetsItsReturn)
{
    PortalTwoBWorkbook workbook;
    workbook.invoices = {{"27AAAAA0000A1Z5", "Acme", "A-77", "2026-04-02", 1180, 1000, 0, 90, 90}};
    // The note's number CN-9 equals the reference stored with the purchase return in SetUp, and
    // its 500 + 45 + 45 = 590 equals the value of the unit given back.
    workbook.notes = {{"27AAAAA0000A1Z5", "Acme", "CN-9", "Credit Note", "2026-04-09", 590, 500, 0, 45, 45}};
    GstFilingPage *page = open(1280, 720);
    ScriptedFileDialogs dialogs;
    dialogs.openAnswer = writeTestFile(QStringLiteral("GSTR2B_33ZZZZZ9999Z1Z9_042026.xlsx"), workbook.bytes());
    page->setFileDialogs(&dialogs);
    showTab(page, 4);
    QTest::mouseClick(test::child<QPushButton>(page, "gst-import2-b"), Qt::LeftButton);
    // The import finishes some time after the click. Two rows, the invoice and the note, show that
    // the whole statement has been read.
    ASSERT_TRUE(eventually([&] { return page->twoBRows().size() == 2; }));
    showTab(page, 4);
    auto *cards = test::child<GstCardList>(page, "gst-card-list");
    ASSERT_NE(cards, nullptr);
    // There is one card for each of the two matched documents and one for the supplier's credit.
    // The count is asserted because card(2) is read below.
    ASSERT_EQ(cards->cardCount(), 3);
    EXPECT_EQ(cards->card(0).title, QStringLiteral("Matched • 27AAAAA0000A1Z5 • A-77"));
    EXPECT_EQ(cards->card(1).title, QStringLiteral("Matched • 27AAAAA0000A1Z5 • CN-9"));
    const GstCard credit = cards->card(2);
    EXPECT_EQ(credit.title, QStringLiteral("2B credit • 27AAAAA0000A1Z5"));
    EXPECT_EQ(credit.figure, QStringLiteral("₹90.00"));
    // CGST and SGST are each 90 - 45 = 45, and their sum is the card's ₹90.00.
    EXPECT_EQ(credit.lines, (QStringList{QStringLiteral("IGST ₹0.00 • CGST ₹45.00 • SGST ₹45.00"),
                                         QStringLiteral("In the books ₹90.00")}));
}

} // namespace
} // namespace erp::test
