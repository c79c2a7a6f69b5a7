// GST over the month: a service invoice, a bill and a converted quotation for
// customers of another state, taxed as IGST, and the filing assistant's March
// held against the P&L.
#include "scenario/shop_month.h"

#include "database/sqlite/database.h"
#include "pages/billing/billing_page.h"
#include "pages/gst/gst_filing_page.h"
#include "pages/reports/reports_page.h"
#include "pages/services/service_job_card_details_sheet.h"
#include "pages/services/service_job_card_page.h"
#include "services/spreadsheet/xlsx_workbook_reader.h"
#include "support/scripted_file_dialogs.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

namespace erp::test {

namespace {

// The figure of the summary line with this label, as shown.
QString summaryShown(QWidget *overview, const QString &label)
{
    // Lines are matched by the whole summaryLabel property, so "IGST" does not pick up "Output
    // IGST". When none matches, the empty text returned makes rupees() report a second failure.
    for (const QLabel *figure : overview->findChildren<QLabel *>(QStringLiteral("summary-value"))) {
        if (figure->property("summaryLabel").toString() == label)
            return figure->text();
    }
    ADD_FAILURE() << "no summary line " << label.toStdString();
    return {};
}

} // namespace

// Takes one job from card to labour line, completion and invoice, then compares the saved bill
// with the screen. It assigns igstInvoiced where the other two inter-state steps add to it, so it
// has to run before them or their amounts are lost.
void ShopMonth::anInterStateServiceInvoice()
{
    // A shop in Bengaluru has its NVR installed; it is billed with its GSTIN.
    ServiceJobCardPage *form = nullptr;
    // The 1180 typed here matches the labour line entered below with its tax: 1000 plus 18
    // percent, 180.
    SHOP_STEP(form = newJobCard({QStringLiteral("Karthik Rao"), QStringLiteral("9880123456"),
                                 QStringLiteral("NVR 16 channel"), QStringLiteral("Install and configure NVR"),
                                 QStringLiteral("1180")}));
    ASSERT_NE(form, nullptr);
    SHOP_STEP(saveTheJobCard(form));
    SHOP_STEP(leaveThePage());

    ServiceJobCardDetailsSheet *sheet = openJobCardSheet();
    ASSERT_NE(sheet, nullptr);
    // The entry row's object name ends in the job card's id, so the line is typed into this card's
    // row.
    auto *labour = sheet->findChild<QWidget *>(QStringLiteral("labour-entry-%1").arg(jobCardId));
    ASSERT_NE(labour, nullptr);
    typeInto(child<QLineEdit>(labour, QStringLiteral("fast-labour-description")), QStringLiteral("NVR installation"));
    typeInto(child<QLineEdit>(labour, QStringLiteral("fast-labour-hsn")), QStringLiteral("9987"));
    typeInto(child<QLineEdit>(labour, QStringLiteral("fast-labour-rate")), QStringLiteral("1000"));
    typeInto(child<QLineEdit>(labour, QStringLiteral("fast-labour-gst")), QStringLiteral("18"));
    // Return goes to whichever widget holds the focus, so nothing may take the focus between the
    // last field and this key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The wait is on the stored row and not on the screen, so the sheet is not closed before the
    // line has been saved.
    ASSERT_TRUE(waitUntil([this] {
        return count(QStringLiteral("SELECT COUNT(*) FROM service_job_card_labour WHERE job_card_id = ?"),
                     {jobCardId}) == 1;
    })) << lastSnack().toStdString();
    sheet->close();
    settle();
    SHOP_STEP(completeTheJobCard());

    // The sheet is opened afresh after completion; the earlier pointer is not used once close()
    // has been called on it.
    sheet = openJobCardSheet();
    ASSERT_NE(sheet, nullptr);
    // The answer is prepared before the click that raises the question, so it is already in place
    // when the dialog appears.
    onDialog(QStringLiteral("billing-type-question"),
             [](QDialog *question) { click(question, QStringLiteral("GST Invoice")); });
    click(sheet, QStringLiteral("CONVERT TO INVOICE"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("service-invoice-page")); }))
        << lastSnack().toStdString();
    QWidget *invoice = workspaceTop();
    settle();
    typeInto(child<QLineEdit>(invoice, QStringLiteral("address")),
             QStringLiteral("14 MG Road, Bengaluru, Karnataka 560001"));
    // The first two digits of a GSTIN are the state's code; 29 is Karnataka.
    typeInto(child<QLineEdit>(invoice, QStringLiteral("gstin")), QStringLiteral("29ABCDE1234F1Z5"));
    // On the service invoice IGST is picked by hand, while on New Bill and the quotation the test
    // types only the GSTIN and expects the tax type to follow.
    chooseIn(child<QComboBox>(invoice, QStringLiteral("gst-type")), QStringLiteral("IGST"));
    settle();
    // Two names are in play: "total-row:IGST" is the whole row, whose visibility is tested, and
    // "IGST" is the label inside the invoice that holds the amount.
    auto *igstRow = child<QWidget>(invoice, QStringLiteral("total-row:IGST"));
    ASSERT_NE(igstRow, nullptr);
    EXPECT_TRUE(igstRow->isVisible()) << "the invoice shows no IGST";
    EXPECT_FALSE(child<QWidget>(invoice, QStringLiteral("total-row:CGST"))->isVisible());
    // The running total starts from the amount on the screen, so the stored tax and the filing
    // page are both held against what the user saw.
    igstInvoiced = rupees(child<QLabel>(invoice, QStringLiteral("IGST"))->text());
    EXPECT_GT(igstInvoiced, 0.0);

    // Set up before the save is clicked; choosing VIEW INVOICE is what leads to the preview
    // awaited below.
    onDialog(QStringLiteral("service-invoice-saved"),
             [](QDialog *saved) { click(saved, QStringLiteral("VIEW INVOICE")); });
    QTest::mouseClick(child<QAbstractButton>(invoice, QStringLiteral("save-invoice")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("bill-preview-page")); }))
        << lastSnack().toStdString();
    // The bill is looked up by the number stored on the job card, which also shows that the card
    // was linked to its invoice.
    const QString number =
        scalar(QStringLiteral("SELECT invoice_number FROM service_job_cards WHERE id = ?"), {jobCardId}).toString();
    ASSERT_FALSE(number.isEmpty());
    const Row bill = db().rawQuery(QStringLiteral("SELECT * FROM bills WHERE bill_number = ?"), {number}).value(0);
    EXPECT_NEAR(bill.value(QStringLiteral("cgst")).toDouble() + bill.value(QStringLiteral("sgst")).toDouble(), 0.0,
                0.005)
        << number.toStdString() << " was taxed within the state";
    // The tax is summed from the bill's item lines, and has to equal an amount already known to be
    // above zero. That gives weight to the check before it, which only asks that CGST and SGST be
    // zero.
    EXPECT_NEAR(scalar(QStringLiteral("SELECT TOTAL(i.igst) FROM bill_items i JOIN bills b ON b.id = i.bill_id WHERE "
                                      "b.bill_number = ?"),
                       {number})
                    .toDouble(),
                igstInvoiced, 0.005);
    SHOP_STEP(leaveThePage());
}

// Bills a registered customer of another state and checks that typing the GSTIN alone moves the
// tax from CGST and SGST to IGST, first on the screen and then in the saved bill.
void ShopMonth::anInterStateBillFromNewBill()
{
    SHOP_STEP(openWorkspace(QStringLiteral("invoice")));
    click(workspaceTop(), QStringLiteral("ADD INVOICE"));
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<BillingPage *>(workspaceTop()) != nullptr; }));
    auto *page = qobject_cast<BillingPage *>(workspaceTop());
    settle();
    // The same product is picked twice on purpose: the second pick must raise the quantity of the
    // one line to 2 and not add another line, which the wait below requires.
    SHOP_STEP(chooseProductIn(page, QStringLiteral("HD"), QStringLiteral("HDMI Cable")));
    SHOP_STEP(chooseProductIn(page, QStringLiteral("HD"), QStringLiteral("HDMI Cable")));
    ASSERT_TRUE(waitUntil([page] { return page->items().size() == 1 && page->items().first().quantity == 2; }))
        << lastSnack().toStdString();
    typeInto(child<QLineEdit>(page, QStringLiteral("customer-name")), QStringLiteral("Kaveri Traders"));
    typeInto(child<QLineEdit>(page, QStringLiteral("customer-mobile")), QStringLiteral("9845012345"));
    // Before the GSTIN the sale is the shop's own state's.
    EXPECT_EQ(child<QLabel>(page, QStringLiteral("tax-heads"))->text(), QStringLiteral("CGST 9% + SGST 9%"));
    click(page, QStringLiteral("More customer details"));
    // The state code 29 turns the sale into an inter-state one. The rate stays the same, 9 + 9 =
    // 18 percent, and only the head it falls under changes.
    typeInto(child<QLineEdit>(page, QStringLiteral("customer-gstin")), QStringLiteral("29AABCK5678D1ZB"));
    settle();
    EXPECT_EQ(child<QLabel>(page, QStringLiteral("tax-heads"))->text(), QStringLiteral("IGST 18%"));
    EXPECT_EQ(child<QLabel>(page, QStringLiteral("place-of-supply"))->text(),
              QStringLiteral("Place of supply: Karnataka (29)"));
    EXPECT_FALSE(child<QLabel>(page, QStringLiteral("CGST"))->isVisible());
    const double shown = rupees(child<QLabel>(page, QStringLiteral("IGST"))->text());
    // All of the bill's tax is IGST.
    EXPECT_GT(shown, 0.0);
    // With the IGST equal to the GST total, nothing is left under another head.
    EXPECT_NEAR(shown, rupees(child<QLabel>(page, QStringLiteral("GST Total"))->text()), 0.005);

    click(page, QStringLiteral("SAVE BILL"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("bill-preview-page")); }))
        << lastSnack().toStdString();
    // The highest id is taken as the bill just saved, which holds as long as nothing else saves a
    // bill in between. The GSTIN compared next confirms that it is the right one.
    const Row bill = db().rawQuery(QStringLiteral("SELECT * FROM bills ORDER BY id DESC LIMIT 1")).value(0);
    EXPECT_EQ(bill.value(QStringLiteral("customer_gst")).toString(), QStringLiteral("29AABCK5678D1ZB"));
    EXPECT_EQ(bill.value(QStringLiteral("gst_type")).toString(), QStringLiteral("IGST"));
    EXPECT_NEAR(bill.value(QStringLiteral("igst")).toDouble(), shown, 0.005);
    EXPECT_NEAR(bill.value(QStringLiteral("cgst")).toDouble() + bill.value(QStringLiteral("sgst")).toDouble(), 0.0,
                0.005);
    // Added to the total that gstAgreesWithTheReports expects under the IGST head; a bill left out
    // here would make that check fail.
    igstInvoiced += shown;
    SHOP_STEP(leaveThePage());
}

// Follows the IGST from the quotation's record to the bill's screen and on to the bill's record,
// and the three amounts have to be the same.
void ShopMonth::anInterStateQuotationConvertedToABill()
{
    SHOP_STEP(startACableQuotationFor(QStringLiteral("Mysore Sound Systems"), QStringLiteral("9880567890")));
    QWidget *page = workspaceTop();
    click(page, QStringLiteral("More customer details"));
    typeInto(child<QLineEdit>(page, QStringLiteral("customer-gstin")), QStringLiteral("29AAACR4849R1ZH"));
    settle();
    // The screen and the record word the type differently: the box reads "WITH GST (IGST)" while
    // the gst_type column, checked below, holds "IGST".
    EXPECT_EQ(child<QComboBox>(page, QStringLiteral("gst-type"))->currentText(), QStringLiteral("WITH GST (IGST)"));
    EXPECT_EQ(child<QLabel>(page, QStringLiteral("place-of-supply"))->text(),
              QStringLiteral("Place of supply: Karnataka (29)"));
    click(page, QStringLiteral("SAVE QUOTATION"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("quotation-preview-page")); }))
        << lastSnack().toStdString();
    const Row quotation = db().rawQuery(QStringLiteral("SELECT * FROM quotations ORDER BY id DESC LIMIT 1")).value(0);
    EXPECT_EQ(quotation.value(QStringLiteral("gst_type")).toString(), QStringLiteral("IGST"));
    EXPECT_GT(quotation.value(QStringLiteral("igst")).toDouble(), 0.0);
    // IGST equal to the whole GST total means that no part of the quotation's tax was stored as
    // CGST or SGST.
    EXPECT_NEAR(quotation.value(QStringLiteral("igst")).toDouble(),
                quotation.value(QStringLiteral("gst_total")).toDouble(), 0.005);

    // The top page is asked for again because the preview now lies over the form that page still
    // points to.
    click(workspaceTop(), QStringLiteral("Convert to Invoice"));
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<BillingPage *>(workspaceTop()) != nullptr; }))
        << lastSnack().toStdString();
    auto *bill = qobject_cast<BillingPage *>(workspaceTop());
    settle();
    // Nothing is typed on this bill, so its tax type can only have come from the quotation.
    EXPECT_EQ(child<QLabel>(bill, QStringLiteral("tax-heads"))->text(), QStringLiteral("IGST 18%"));
    const double shown = rupees(child<QLabel>(bill, QStringLiteral("IGST"))->text());
    click(bill, QStringLiteral("SAVE BILL"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("bill-preview-page")); }))
        << lastSnack().toStdString();
    const Row saved = db().rawQuery(QStringLiteral("SELECT * FROM bills ORDER BY id DESC LIMIT 1")).value(0);
    EXPECT_EQ(saved.value(QStringLiteral("gst_type")).toString(), QStringLiteral("IGST"));
    EXPECT_NEAR(saved.value(QStringLiteral("igst")).toDouble(), quotation.value(QStringLiteral("igst")).toDouble(),
                0.005)
        << "the bill does not carry the quotation's IGST";
    EXPECT_NEAR(saved.value(QStringLiteral("igst")).toDouble(), shown, 0.005);
    igstInvoiced += shown;
    // Goes back one page at a time until the quotation history shows. The test comes before each
    // step, so it does not go past that page, and the limit of four ends the loop if the page
    // never appears.
    for (int pages = 0; pages < 4 && !showing(QStringLiteral("quotation-history-page")); ++pages)
        SHOP_STEP(leaveThePage());
}

// Reaches the filing page through its button on the reports page, as a user does. For the reports
// it waits only until they are idle, without asking for figures as openReports() does. The result
// is nullptr if either page is not the current one at the last poll.
GstFilingPage *ShopMonth::openGstFiling()
{
    openWorkspace(QStringLiteral("reports"));
    ReportsPage *reports = nullptr;
    EXPECT_TRUE(waitUntil([this, &reports] {
        reports = qobject_cast<ReportsPage *>(current());
        return reports && !reports->isBusy();
    }));
    if (!reports)
        return nullptr;
    QTest::mouseClick(child<QToolButton>(reports, QStringLiteral("gst-filing-button")), Qt::LeftButton);
    GstFilingPage *gst = nullptr;
    EXPECT_TRUE(waitUntil([this, &gst] {
        gst = qobject_cast<GstFilingPage *>(current());
        return gst && !gst->isLoading();
    }));
    return gst;
}

// Reads the P&L's tax first, then sets the filing page to the same month and compares its tiles,
// its return figures and its exported workbook. It relies on igstInvoiced holding the IGST of each
// inter-state invoice dated in March 2027; a new step that makes one must add its tax there.
void ShopMonth::gstAgreesWithTheReports()
{
    // The P&L's March.
    ReportsPage *reports = openReports();
    ASSERT_NE(reports, nullptr);
    reports->choosePeriod(QStringLiteral("Month"));
    ASSERT_TRUE(waitUntil([reports] { return !reports->isBusy() && reports->shownFigures().has_value(); }));
    reports->chooseTab(0);
    ASSERT_TRUE(waitUntil([reports] { return !reports->isBusy(); }));
    auto *views = child<QStackedWidget>(reports, QStringLiteral("report-tab-views"));
    ASSERT_NE(views, nullptr);
    // The amount is taken from the card as shown and then checked against the page's own figure,
    // so later differences are the filing page's and not the card's.
    const double collected = rupees(metricShown(views->currentWidget(), QStringLiteral("GST Collected")));
    EXPECT_NEAR(collected, reports->shownFigures()->gstCollected, 0.005);

    // The filing assistant on March of the head office's year.
    GstFilingPage *gst = openGstFiling();
    ASSERT_NE(gst, nullptr);
    // A narrow window folds the filters under their toggle.
    if (gst->isCompact() && !gst->filtersShown())
        QTest::mouseClick(child<QToolButton>(gst, QStringLiteral("gst-filter-toggle")), Qt::LeftButton);
    // Period, year and month are chosen one at a time, and each load is allowed to finish before
    // the next choice, so the figures read later belong to the full selection.
    chooseIn(child<QComboBox>(gst, QStringLiteral("gst-period")), QStringLiteral("Month"));
    ASSERT_TRUE(waitUntil([gst] { return !gst->isLoading(); }));
    // This is the calendar year of the month, not the year in which the financial year began:
    // March of 2026-27 is chosen as 2027.
    chooseIn(child<QComboBox>(gst, QStringLiteral("gst-year")), QStringLiteral("2027"));
    ASSERT_TRUE(waitUntil([gst] { return !gst->isLoading(); }));
    chooseIn(child<QComboBox>(gst, QStringLiteral("gst-month")), QStringLiteral("Mar"));
    ASSERT_TRUE(waitUntil([gst] { return !gst->isLoading(); }));
    EXPECT_TRUE(gst->errorText().isEmpty()) << gst->errorText().toStdString();
    // Confirms that the choices reached the filter, so the amounts below are compared for the
    // intended month.
    EXPECT_EQ(gst->filter().month, 3);
    EXPECT_EQ(gst->filter().year, 2027);
    auto *tabs = child<QTabBar>(gst, QStringLiteral("gst-tabs"));
    ASSERT_NE(tabs, nullptr);
    // A tab bar paints its tabs and has no widget for each, so the click is aimed at the middle of
    // the first tab's rectangle.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QWidget *overview = nullptr;
    // The overview is searched for again on each poll, as it may not exist, or may still be
    // hidden, right after the click.
    ASSERT_TRUE(waitUntil([gst, &overview] {
        overview = gst->findChild<QWidget *>(QStringLiteral("gst-overview"));
        return overview && overview->isVisible();
    }));
    // The month had a sale return: both lower the output tax by its tax.
    EXPECT_NEAR(rupees(metricShown(overview, QStringLiteral("Output GST"))), collected, 0.005)
        << "the filing assistant's output GST is not the P&L's GST collected";
    EXPECT_NEAR(rupees(summaryShown(overview, QStringLiteral("Output IGST"))), igstInvoiced, 0.005)
        << "the IGST head does not hold the inter-state invoice's IGST";
    EXPECT_NEAR(rupees(summaryShown(overview, QStringLiteral("IGST"))), igstInvoiced, 0.005);
    // GSTR-1's tables as the return reads them (B2B + B2C + B2CL − credit
    // notes, each row to paise) give 3B's outward supplies, which is the
    // P&L's GST collected; the rows' rounding may leave a few paise.
    EXPECT_NEAR(rupees(summaryShown(overview, QStringLiteral("GSTR-3B 3.1(a) tax"))), collected, 0.005);
    // Rounding one amount to paise moves it by at most half a paisa, so the 0.1 allowed here
    // covers at least twenty rounded amounts.
    EXPECT_NEAR(rupees(summaryShown(overview, QStringLiteral("GSTR-1 tax"))), collected, 0.1);
    EXPECT_NEAR(rupees(summaryShown(overview, QStringLiteral("GSTR-1 taxable (B2B + B2C + B2CL − credit notes)"))),
                rupees(summaryShown(overview, QStringLiteral("GSTR-3B 3.1(a) taxable"))), 0.1);
    // These two lines are compared as text, so they have to agree in their formatting as well as
    // in the amount.
    EXPECT_EQ(summaryShown(overview, QStringLiteral("GSTR-1 nil rated / exempt (table 8)")),
              summaryShown(overview, QStringLiteral("GSTR-3B 3.1(c)")));
    // Two forms pass: plain "Agree", and "Agree; " followed by a remark. A remark that contains
    // "outside" is refused below.
    const QString verdict = summaryShown(overview, QStringLiteral("GSTR-1 against GSTR-3B"));
    EXPECT_TRUE(verdict == QStringLiteral("Agree") || verdict.startsWith(QStringLiteral("Agree; ")))
        << verdict.toStdString();
    EXPECT_FALSE(verdict.contains(QStringLiteral("outside"))) << verdict.toStdString();

    // The month's workbook holds each tax head as the page shows it, and
    // every register row.
    ScriptedFileDialogs dialogs;
    // The page is given a pointer to a local object, so it has to be taken back before this
    // function returns. That is why the wait for the export uses EXPECT: an ASSERT would return
    // early and leave the page with a dangling pointer.
    gst->setFileDialogs(&dialogs);
    dialogs.answer = QDir(testHome()).filePath(QStringLiteral("march-gst.xlsx"));
    QTest::mouseClick(child<QPushButton>(gst, QStringLiteral("gst-excel")), Qt::LeftButton);
    // The message marks the end of the export; the file is opened only after this wait.
    EXPECT_TRUE(waitUntil([this] { return snack() == QStringLiteral("GST Excel exported."); }))
        << snack().toStdString();
    gst->setFileDialogs(nullptr);
    QFile written(*dialogs.answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    XlsxWorkbookReader workbook(written.readAll());
    // The first sheet is read as pairs of name and amount: a row "Output IGST", "360" is stored as
    // 360 under that name. Rows with fewer than two cells are skipped, a second cell that is not a
    // number becomes 0, and a repeated name keeps its last amount.
    QHash<QString, double> heads;
    for (const QStringList &row : workbook.sheet(0)) {
        if (row.size() >= 2)
            heads.insert(row.first(), row.at(1).toDouble());
    }
    for (const char *name : {"Output CGST", "Output SGST", "Output IGST"}) {
        const QString head = QString::fromLatin1(name);
        // Presence is tested first because a missing name would read as 0 and could pass for a tax
        // head with nothing in it.
        ASSERT_TRUE(heads.contains(head)) << head.toStdString();
        EXPECT_NEAR(heads.value(head), rupees(summaryShown(overview, head)), 0.005) << head.toStdString();
    }
    // One figure has two names: the workbook's "Net GST Payable" is the page's "Estimated Net
    // GST".
    EXPECT_NEAR(heads.value(QStringLiteral("Net GST Payable")),
                rupees(metricShown(overview, QStringLiteral("Estimated Net GST"))), 0.005);
    EXPECT_NEAR(heads.value(QStringLiteral("Nil Rated / Exempt Sales")),
                rupees(summaryShown(overview, QStringLiteral("Nil rated / exempt"))), 0.005);
    // One row is taken off for the headings, so a sheet of 13 rows stands for 12 entries in the
    // register.
    EXPECT_EQ(workbook.sheet(1).size() - 1, gst->view().salesRegister().size())
        << "the workbook's sales register is not the page's";
}

} // namespace erp::test
