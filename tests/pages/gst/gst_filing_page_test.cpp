/*
 * Drives the GST filing page from the outside and checks its filters, registers, credit set-off,
 * return tables, checklist, statement import and exports. Each test stores bills and purchases
 * first, opens the page, changes a filter or presses a button, waits for the load or export, and
 * compares the texts shown. The first group of tests needs the database alone; the second adds
 * eleven purchases, a scripted file dialog and a recording printer, so that files can be picked,
 * written and printed without a user. Many expected figures depend on the fixture's fixed day in
 * April 2026 and on the order in which rows are inserted.
 */
#include "pages/gst/gst_card_list.h"
#include "pages/gst/gst_filing_page.h"
#include "pages/gst/gst_filing_page_fixture.h"

#include "platform/user_folders.h"
#include "services/spreadsheet/xlsx_workbook_reader.h"
#include "support/find_child.h"
#include "support/portal_two_b_workbook.h"
#include "support/recording_print_dialog_service.h"
#include "support/sales_fixture.h"
#include "support/scripted_file_dialogs.h"
#include "support/test_environment.h"
#include "widgets/reports/gst_report_table.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace erp::test {
namespace {

// Checks the label for each kind of period, and that the boxes belonging to another kind are
// hidden.
TEST_F(GstFilingPageTest, FiltersStartOnTheCurrentMonthAndDescribeThemselves)
{
    GstFilingPage *page = open();
    EXPECT_EQ(test::child<QLabel>(page, "gst-filter-label")->text(), QStringLiteral("Apr 2026 • All Branches"));
    auto *years = test::child<QComboBox>(page, "gst-year");
    QStringList offered;
    for (int i = 0; i < years->count(); ++i)
        offered << years->itemText(i);
    // The years run from five before the session's current year to two after it: 2026 gives 2021
    // to 2028.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("2021"), QStringLiteral("2022"), QStringLiteral("2023"),
                                    QStringLiteral("2024"), QStringLiteral("2025"), QStringLiteral("2026"),
                                    QStringLiteral("2027"), QStringLiteral("2028")}));

    // Quarters are those of the calendar year, so April falls in Q2. Custom then opens on the
    // current month, 1 to 30 April, and not on the quarter just shown, which would end on 30 June.
    choose(page, "gst-period", QStringLiteral("Quarter"));
    EXPECT_EQ(page->filterLabel(), QStringLiteral("Q2 2026 • All Branches"));
    EXPECT_TRUE(test::child<QComboBox>(page, "gst-quarter")->isVisibleTo(page));
    EXPECT_FALSE(test::child<QComboBox>(page, "gst-month")->isVisibleTo(page));
    choose(page, "gst-period", QStringLiteral("Custom"));
    EXPECT_EQ(test::child<QLabel>(page, "gst-filter-label")->text(),
              QStringLiteral("01-04-2026 to 30-04-2026 • All Branches"));
    EXPECT_EQ(test::child<QPushButton>(page, "gst-from")->text(), QStringLiteral("From 01-04-2026"));
    EXPECT_FALSE(test::child<QComboBox>(page, "gst-year")->isVisibleTo(page));

    // A From after To moves To along, and a To before From moves From back.
    page->pickCustomFrom(QDate(2026, 5, 3));
    settle(page);
    // To stood at 30-04, earlier than the new From, so both become 03-05. The next pick does the
    // reverse and both become 20-04. Either way the range keeps at least one day.
    EXPECT_EQ(page->filterLabel(), QStringLiteral("03-05-2026 to 03-05-2026 • All Branches"));
    page->pickCustomTo(QDate(2026, 4, 20));
    settle(page);
    EXPECT_EQ(page->filterLabel(), QStringLiteral("20-04-2026 to 20-04-2026 • All Branches"));
    EXPECT_EQ(test::child<QPushButton>(page, "gst-to")->text(), QStringLiteral("To 20-04-2026"));
    choose(page, "gst-period", QStringLiteral("All"));
    EXPECT_EQ(page->filterLabel(), QStringLiteral("All periods • All Branches"));
}

// Each bill tries one rule: two date formats, a date that cannot be read, a cancelled status in
// another case, a bill type outside GST, and a branch that differs from North by its first
// letter's case alone.
TEST_F(GstFilingPageTest, BillsFallInTheirDaysBranchesAndTypes)
{
    line(bill("GST-MAR", t("31-03-2026")), t("8471"), 100.0, 18, 9.0);
    line(bill("GST-APR", t("2026-04-01T00:30")), t("8471"), 100.0, 18, 9.0);
    bill("GST-BAD", t("someday"));
    bill("GST-OFF", t("2026-04-02"), QVariant(), "Cancelled");
    bill("BILL-1", t("2026-04-02"), QVariant(), "ACTIVE", "NON-GST");
    bill("GST-LOW", t("2026-04-03"), QVariant(), "ACTIVE", "GST", "north");

    GstFilingPage *page = open();
    // GST-LOW of 3 April comes before GST-APR of 1 April, newest first. The bill with the
    // unreadable date belongs to no month, so it is absent here.
    EXPECT_EQ(salesInvoices(page), (QStringList{QStringLiteral("GST-LOW"), QStringLiteral("GST-APR")}));
    choose(page, "gst-branch", QStringLiteral("North"));
    // Branch names are compared with case: choosing North drops the bill of "north". The branch
    // stays chosen for the rest of the test.
    EXPECT_EQ(salesInvoices(page), QStringList{QStringLiteral("GST-APR")});
    choose(page, "gst-month", QStringLiteral("Mar"));
    EXPECT_EQ(salesInvoices(page), QStringList{QStringLiteral("GST-MAR")});
    choose(page, "gst-period", QStringLiteral("Quarter"));
    choose(page, "gst-quarter", QStringLiteral("Q1"));
    EXPECT_EQ(salesInvoices(page), QStringList{QStringLiteral("GST-MAR")});
    choose(page, "gst-period", QStringLiteral("Custom"));
    page->pickCustomFrom(QDate(2026, 3, 1));
    page->pickCustomTo(QDate(2026, 3, 31));
    settle(page);
    EXPECT_EQ(salesInvoices(page), QStringList{QStringLiteral("GST-MAR")});
    // A range of one day includes bills with a time on that day, so GST-APR at 00:30 on 1 April is
    // found. To still stands at 31 March when From is picked, so the two picks pass through the
    // rule that moves To along.
    page->pickCustomFrom(QDate(2026, 4, 1));
    page->pickCustomTo(QDate(2026, 4, 1));
    settle(page);
    EXPECT_EQ(salesInvoices(page), QStringList{QStringLiteral("GST-APR")});
    // By the stored date text, newest first.
    choose(page, "gst-period", QStringLiteral("All"));
    // The dates compare as text, not as days: "someday" sorts above "31-03-2026", which sorts
    // above "2026-04-01T00:30", since s is greater than 3 and 3 is greater than 2. March therefore
    // stands before April. GST-LOW is missing because the branch is still North.
    EXPECT_EQ(salesInvoices(page),
              (QStringList{QStringLiteral("GST-BAD"), QStringLiteral("GST-MAR"), QStringLiteral("GST-APR")}));

    // salesInvoices left the sales tab open, and the readers below pass over hidden labels. The
    // cancelled bill is counted on a line of its own and is not among the 3 invoices loaded.
    showTab(page, 0);
    EXPECT_EQ(summary(page, QStringLiteral("Cancelled invoices excluded")), QStringLiteral("1"));
    EXPECT_EQ(checkDetail(page, QStringLiteral("GST sales register loaded")), QStringLiteral("3 invoices"));
}

// One month's set-off, with different credit under each tax head so that a wrong order or a wrong
// pairing changes the payable figures.
TEST_F(GstFilingPageTest, OverviewSetsCreditOffInTheOrderOfTheLaw)
{
    // GSTINs whose check characters are right: the month has nothing to warn of.
    line(bill("GST-1", t("2026-04-04"), t("33ABCDE1234F1Z7")), t("8471"), 10000.0, 18, 900.0);
    // The header's 1700 is the sum of the line's 1000, 400 and 300.
    purchaseLine(purchase("PUR-1", t("27AAAAA0000A1Z2"), 1700), 1000, 400, 300);
    // Credit that needs a GSTIN, and a purchase without GST, add nothing.
    purchaseLine(purchase("PUR-2", QVariant(), 18), 9, 9, 0);
    purchase("PUR-3", t("27AAAAA0000A1Z2"), 18); // its lines carry no tax

    // Output 900/900 against credit CGST 1000, SGST 400, IGST 300: the IGST
    // credit pays SGST, the CGST credit left over is carried forward.
    GstFilingPage *page = open();
    EXPECT_EQ(metric(page, QStringLiteral("GSTR-1 Taxable Sales")), QStringLiteral("₹10000.00"));
    EXPECT_EQ(metric(page, QStringLiteral("Output GST")), QStringLiteral("₹1800.00"));
    // PUR-1 alone counts. PUR-2 has 18 of tax but no GSTIN, and PUR-3 has 18 in its header but
    // none on its lines, so a total taken from the headers would come out too high.
    EXPECT_EQ(metric(page, QStringLiteral("Potential ITC")), QStringLiteral("₹1700.00"));
    // CGST: 900 less 1000 of credit leaves nothing to pay and 100 over. SGST: 900 less 400 of its
    // own credit less 300 of IGST credit leaves 200. The 100 of CGST credit may not pay SGST, so
    // the net is 200 and not 1800 - 1700 = 100.
    EXPECT_EQ(metric(page, QStringLiteral("Estimated Net GST")), QStringLiteral("₹200.00"));
    EXPECT_EQ(summary(page, QStringLiteral("Estimated CGST payable")), QStringLiteral("₹0.00"));
    EXPECT_EQ(summary(page, QStringLiteral("Estimated SGST payable")), QStringLiteral("₹200.00"));
    EXPECT_EQ(summary(page, QStringLiteral("Estimated IGST payable")), QStringLiteral("₹0.00"));
    EXPECT_EQ(summary(page, QStringLiteral("CGST credit carried forward")), QStringLiteral("₹100.00"));
    EXPECT_EQ(summary(page, QStringLiteral("SGST credit carried forward")), QStringLiteral("₹0.00"));
    EXPECT_EQ(summary(page, QStringLiteral("IGST credit carried forward")), QStringLiteral("₹0.00"));
    EXPECT_EQ(summary(page, QStringLiteral("Potential ITC IGST")), QStringLiteral("₹300.00"));
    EXPECT_EQ(summary(page, QStringLiteral("B2B invoices")), QStringLiteral("1 • ₹10000.00 taxable"));
    EXPECT_EQ(summary(page, QStringLiteral("B2C invoices")), QStringLiteral("0 • ₹0.00 taxable"));

    auto *checklist = test::child<QFrame>(page, "gst-checklist");
    // A step still to be done, such as the statement import checked below, leaves its row unpassed
    // without turning the checklist into one with errors.
    EXPECT_FALSE(checklist->property("hasErrors").toBool()); // warnings only
    EXPECT_EQ(checkDetail(page, QStringLiteral("No blocking GST validation errors")),
              QStringLiteral("0 error(s), 0 warning(s)"));
    EXPECT_FALSE(check(page, QStringLiteral("GSTR-2B reconciliation imported"))->property("passed").toBool());
    EXPECT_EQ(checkDetail(page, QStringLiteral("GSTR-2B reconciliation imported")),
              QStringLiteral("Import CSV/XLSX in the GSTR-2B tab"));

    // Columns 1, 9 and 10 hold the number, the credit and the status. The three purchases share
    // one date, and the one inserted last comes first. A missing GSTIN gives a different status
    // from missing tax, though both count for ₹0.00.
    showTab(page, 2);
    auto *purchases = test::child<GstReportTable>(page, "gst-purchase-table");
    ASSERT_NE(purchases, nullptr);
    QStringList statuses;
    for (int r = 0; r < purchases->view()->model()->rowCount(); ++r)
        statuses << purchases->view()->model()->index(r, 1).data().toString() + QLatin1Char(' ') +
                        purchases->view()->model()->index(r, 9).data().toString() + QLatin1Char(' ') +
                        purchases->view()->model()->index(r, 10).data().toString();
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("PUR-3 ₹0.00 No GST"), QStringLiteral("PUR-2 ₹0.00 Review GSTIN"),
                                     QStringLiteral("PUR-1 ₹1700.00 Potential ITC")}));
}

// April: output 400 + 400 against credit CGST 500, SGST 400 leaves 100 of
// CGST credit. May: output 500 + 500 and no purchase: CGST 500 - 100 = 400
// and SGST 500 are payable, 900 in all. June: a purchase of CGST credit 200
// and no sale; it cannot pay May's tax, so the quarter owes what April and
// May do and carries June's 200.
TEST_F(GstFilingPageTest, UnusedCreditIsCarriedFromMonthToMonth)
{
    // The taxable amounts are chosen to fit the tax at 9% a head: 4444.44 gives 400.00, and
    // 5555.56 in May gives 500.00.
    line(bill("GST-1", t("2026-04-04"), t("33ABCDE1234F1Z5")), t("8471"), 4444.44, 18, 400.0);
    purchaseLine(purchase("PUR-1", t("27AAAAA0000A1Z5"), 900, "2026-04-05"), 500, 400, 0);
    line(bill("GST-2", t("2026-05-06T11:20:00.000"), t("33ABCDE1234F1Z5")), t("8471"), 5555.56, 18, 500.0);
    purchaseLine(purchase("PUR-2", t("27AAAAA0000A1Z5"), 200, "2026-06-02"), 200, 0, 0);

    GstFilingPage *page = open();
    EXPECT_EQ(summary(page, QStringLiteral("Estimated CGST payable")), QStringLiteral("₹0.00"));
    EXPECT_EQ(summary(page, QStringLiteral("CGST credit carried forward")), QStringLiteral("₹100.00"));

    choose(page, "gst-month", QStringLiteral("May"));
    settle(page);
    // May has no purchase of its own, so this 100 comes from a month before the chosen one. The
    // page has to work out earlier months even when their rows are not in the period shown.
    EXPECT_EQ(summary(page, QStringLiteral("CGST credit brought forward")), QStringLiteral("₹100.00"));
    EXPECT_EQ(summary(page, QStringLiteral("SGST credit brought forward")), QStringLiteral("₹0.00"));
    EXPECT_EQ(summary(page, QStringLiteral("Estimated CGST payable")), QStringLiteral("₹400.00"));
    EXPECT_EQ(summary(page, QStringLiteral("Estimated SGST payable")), QStringLiteral("₹500.00"));
    EXPECT_EQ(metric(page, QStringLiteral("Estimated Net GST")), QStringLiteral("₹900.00"));
    EXPECT_EQ(summary(page, QStringLiteral("CGST credit carried forward")), QStringLiteral("₹0.00"));

    // The quarter is settled month by month and not as one sum. Pooled, CGST would owe 900 - 700 =
    // 200 and SGST 900 - 400 = 500, which is 700 in all; the right answer is May's 900, because
    // June's credit comes too late for it.
    choose(page, "gst-period", QStringLiteral("Quarter"));
    choose(page, "gst-quarter", QStringLiteral("Q2"));
    settle(page);
    // Brought forward means from before the period. April's 100 arises inside the quarter, so it
    // is used up in May and does not appear on this line.
    EXPECT_EQ(summary(page, QStringLiteral("CGST credit brought forward")), QStringLiteral("₹0.00"));
    EXPECT_EQ(summary(page, QStringLiteral("Apr 2026 payable")),
              QStringLiteral("CGST ₹0.00 • SGST ₹0.00 • IGST ₹0.00"));
    EXPECT_EQ(summary(page, QStringLiteral("May 2026 payable")),
              QStringLiteral("CGST ₹400.00 • SGST ₹500.00 • IGST ₹0.00"));
    EXPECT_EQ(summary(page, QStringLiteral("Jun 2026 payable")),
              QStringLiteral("CGST ₹0.00 • SGST ₹0.00 • IGST ₹0.00"));
    EXPECT_EQ(summary(page, QStringLiteral("Estimated CGST payable")), QStringLiteral("₹400.00"));
    EXPECT_EQ(metric(page, QStringLiteral("Estimated Net GST")), QStringLiteral("₹900.00"));
    EXPECT_EQ(summary(page, QStringLiteral("CGST credit carried forward")), QStringLiteral("₹200.00"));

    // July starts with June's credit, whichever way it is chosen.
    choose(page, "gst-period", QStringLiteral("Month"));
    choose(page, "gst-month", QStringLiteral("Jul"));
    settle(page);
    // July has neither sales nor purchases, so the 200 it receives passes on unchanged to the
    // month after.
    EXPECT_EQ(summary(page, QStringLiteral("CGST credit brought forward")), QStringLiteral("₹200.00"));
    EXPECT_EQ(summary(page, QStringLiteral("CGST credit carried forward")), QStringLiteral("₹200.00"));
}

// The same sales are added up in two ways, by the tables of GSTR-1 and by the boxes of GSTR-3B,
// and the overview has to find that they agree. The second bill mixes a taxed line with a nil
// rated one, so it must be split by line and not placed whole in one table.
TEST_F(GstFilingPageTest, TheReturnsTablesHaveTabsOfTheirOwnAndTheOverviewSetsThemAgainst3B)
{
    // A registered buyer's invoice of 10,000 at 18%, a walk-in buyer's of
    // 2,000 at 18% with 500 of nil rated goods.
    line(bill("GST-1", t("2026-04-04"), t("33ABCDE1234F1Z5")), t("8471"), 10000.0, 18, 900.0);
    const qint64 walkIn = bill("GST-2", t("2026-04-05"));
    line(walkIn, t("8471"), 2000.0, 18, 180.0);
    line(walkIn, t("0401"), 500.0, 0, 0.0);

    GstFilingPage *page = open();
    // B2C is 2,000: the nil rated 500 is table 8's alone.
    EXPECT_EQ(summary(page, QStringLiteral("B2C invoices")), QStringLiteral("1 • ₹2000.00 taxable"));
    // 10,000 from the registered buyer and 2,000 from the walk-in buyer make 12,000. Their tax is
    // 1,800 + 360 = 2,160. The nil rated 500 stays out of both figures and has lines of its own
    // below.
    EXPECT_EQ(summary(page, QStringLiteral("GSTR-1 taxable (B2B + B2C + B2CL − credit notes)")),
              QStringLiteral("₹12000.00"));
    EXPECT_EQ(summary(page, QStringLiteral("GSTR-3B 3.1(a) taxable")), QStringLiteral("₹12000.00"));
    EXPECT_EQ(summary(page, QStringLiteral("GSTR-1 tax")), QStringLiteral("₹2160.00"));
    EXPECT_EQ(summary(page, QStringLiteral("GSTR-1 nil rated / exempt (table 8)")), QStringLiteral("₹500.00"));
    EXPECT_EQ(summary(page, QStringLiteral("GSTR-3B 3.1(c)")), QStringLiteral("₹500.00"));
    EXPECT_EQ(summary(page, QStringLiteral("GSTR-1 against GSTR-3B")), QStringLiteral("Agree"));

    showTab(page, 1);
    auto *sections = test::child<QTabWidget>(page, "gst-gstr1-sections");
    ASSERT_NE(sections, nullptr);
    QStringList titles;
    for (int i = 0; i < sections->count(); ++i)
        titles << sections->tabText(i);
    // The order matters below: one press of the right arrow from Register has to land on B2B.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Register"), QStringLiteral("B2B (4)"), QStringLiteral("B2CL (5)"),
                                   QStringLiteral("B2CS (7)"), QStringLiteral("Nil Exempt (8)"),
                                   QStringLiteral("CDNR (9B)"), QStringLiteral("Docs (13)")}));
    // By keys, from the register to table 4.
    sections->tabBar()->setFocus();
    QTest::keyClick(sections->tabBar(), Qt::Key_Right);
    ASSERT_EQ(sections->currentIndex(), 1);
    auto *b2b = test::child<GstReportTable>(page, "gst-table-b2b-4");
    ASSERT_NE(b2b, nullptr);
    ASSERT_TRUE(b2b->isVisibleTo(page));
    QAbstractItemModel *model = b2b->view()->model();
    // One row for the invoice's single rate, then the total row.
    ASSERT_EQ(model->rowCount(), 2);
    QStringList first;
    for (int c = 0; c < model->columnCount(); ++c)
        first << model->index(0, c).data().toString();
    // The invoice value, ₹987.60, is the total stored with the bill, not the 11,800 its line would
    // add up to. The place of supply, 33, equals the first two digits of the buyer's GSTIN.
    EXPECT_EQ(first, (QStringList{QStringLiteral("33ABCDE1234F1Z5"), QStringLiteral("Ravi"), QStringLiteral("GST-1"),
                                  QStringLiteral("04-04-2026"), QStringLiteral("33"), QStringLiteral("18.00"),
                                  QStringLiteral("₹987.60"), QStringLiteral("₹10000.00"), QStringLiteral("₹0.00"),
                                  QStringLiteral("₹900.00"), QStringLiteral("₹900.00")}));
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("Total"));
    auto *nil = test::child<GstReportTable>(page, "gst-table-nil-exempt-8");
    ASSERT_NE(nil, nullptr);
    EXPECT_EQ(nil->view()->model()->index(4, 1).data().toString(), QStringLiteral("₹500.00"));
}

// Covers both ends of the checklist: a month with no rows at all, and one bill that blocks filing
// because its line has no HSN code.
TEST_F(GstFilingPageTest, AnEmptyPeriodAndAnErrorShowOnTheChecklist)
{
    GstFilingPage *page = open();
    // A register that was read and found empty counts as loaded, so the row passes with 0 invoices
    // and the month has no errors.
    EXPECT_TRUE(check(page, QStringLiteral("GST sales register loaded"))->property("passed").toBool());
    EXPECT_EQ(checkDetail(page, QStringLiteral("GST sales register loaded")), QStringLiteral("0 invoices"));
    EXPECT_TRUE(check(page, QStringLiteral("Purchase / ITC register loaded"))->property("passed").toBool());
    EXPECT_FALSE(test::child<QFrame>(page, "gst-checklist")->property("hasErrors").toBool());

    // The page is already open, so the new bill stays unseen until the refresh reads the database
    // again.
    line(bill("GST-1", t("2026-04-04")), QVariant(), 100.0, 18, 9.0);
    QTest::mouseClick(test::child<QToolButton>(page, "gst-refresh"), Qt::LeftButton);
    settle(page);
    EXPECT_TRUE(test::child<QFrame>(page, "gst-checklist")->property("hasErrors").toBool());
    EXPECT_EQ(checkDetail(page, QStringLiteral("No blocking GST validation errors")),
              QStringLiteral("1 error(s), 0 warning(s)"));
    EXPECT_FALSE(check(page, QStringLiteral("HSN/SAC complete for taxed sales"))->property("passed").toBool());

    showTab(page, 3);
    auto *hsn = test::child<GstReportTable>(page, "gst-hsn-table");
    ASSERT_NE(hsn, nullptr);
    // Lines without a code are gathered under MISSING with their rate, so their amounts still
    // appear in the HSN summary.
    EXPECT_EQ(hsn->view()->model()->index(0, 0).data().toString(), QStringLiteral("MISSING"));
    EXPECT_EQ(hsn->view()->model()->index(0, 1).data().toString(), QStringLiteral("18.00"));

    showTab(page, 5);
    auto *issues = test::child<GstCardList>(page, "gst-issue-list");
    ASSERT_NE(issues, nullptr);
    // The error stands first. The list closes with a reminder to check the place of supply by
    // hand, which is not counted as a warning: the checklist above says 0 warnings.
    EXPECT_EQ(issues->card(0).title, QStringLiteral("Missing HSN/SAC • GST-1"));
    EXPECT_EQ(issues->card(0).figure, QStringLiteral("ERROR"));
    EXPECT_EQ(issues->card(issues->cardCount() - 1).title, QStringLiteral("Place of supply review • Manual check"));

    showTab(page, 4);
    EXPECT_EQ(test::child<QLabel>(page, "two-b-file")->text(), QStringLiteral("No GSTR-2B file imported."));
}

// Walks the page through loaded, loading, failed and loaded again, using the keyboard for both the
// refresh and the retry.
TEST_F(GstFilingPageTest, AFailedLoadSaysSoAndTryingAgainByKeysShowsTheTabs)
{
    line(bill("GST-1", t("2026-04-04")), t("8517"), 100.0, 18, 9.0);
    GstFilingPage *page = open();
    EXPECT_EQ(checkDetail(page, QStringLiteral("GST sales register loaded")), QStringLiteral("1 invoices"));

    // The lines' table away from the file: the read pool's own connection
    // fails to read them.
    execute(*db, QStringLiteral("ALTER TABLE bill_items RENAME TO bill_items_away"));
    // The key press starts the load at once, so the busy state has to be checked before settle;
    // afterwards the load has ended.
    auto *refresh = test::child<QToolButton>(page, "gst-refresh");
    refresh->setFocus();
    QTest::keyClick(refresh, Qt::Key_Space);
    // The busy bar stands in the tabs' place while the read runs.
    EXPECT_TRUE(test::child<QWidget>(page, "load-state-loading")->isVisible());
    EXPECT_FALSE(test::child<QWidget>(page, "gst-tab-views")->isVisible());
    settle(page);
    auto *error = test::child<QLabel>(page, "load-state-error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Could not load GST data: "))) << error->text().toStdString();
    // The message carries the database's own words, which name the table that could not be read.
    EXPECT_TRUE(error->text().contains(QStringLiteral("bill_items"))) << error->text().toStdString();
    EXPECT_EQ(page->errorText(), error->text());
    EXPECT_FALSE(test::child<QWidget>(page, "gst-tab-views")->isVisible());
    // With no figures loaded there is nothing to export, so the menu stays off until a load
    // succeeds.
    EXPECT_FALSE(page->exportMenuEnabled());

    // The table gets its name back before the retry is pressed; otherwise the second load would
    // fail like the first.
    execute(*db, QStringLiteral("ALTER TABLE bill_items_away RENAME TO bill_items"));
    auto *retry = test::child<QPushButton>(page, "load-state-retry");
    EXPECT_EQ(retry->text(), QStringLiteral("TRY AGAIN"));
    retry->setFocus();
    QTest::keyClick(retry, Qt::Key_Space);
    settle(page);
    EXPECT_TRUE(page->errorText().isEmpty()) << page->errorText().toStdString();
    EXPECT_FALSE(error->isVisible());
    EXPECT_TRUE(test::child<QWidget>(page, "gst-tab-views")->isVisible());
    EXPECT_EQ(checkDetail(page, QStringLiteral("GST sales register loaded")), QStringLiteral("1 invoices"));
    EXPECT_TRUE(page->exportMenuEnabled());
}

// The statement's rows belong to the page and not to the database, so a refresh has to keep them
// and match them against the purchases it reads anew.
TEST_F(GstFilingPageTest, ImportedStatementRowsSurviveAReload)
{
    purchaseLine(purchase("PUR-1", t("27AAAAA0000A1Z5"), 180), 90, 90, 0);
    purchaseLine(purchase("PUR-2", t("27AAAAA0000A1Z5"), 18), 9, 9, 0);
    GstFilingPage *page = open();
    showTab(page, 4);
    auto *missing = test::child<GstCardList>(page, "gst-card-list");
    ASSERT_NE(missing, nullptr);
    ASSERT_EQ(missing->cardCount(), 2); // both purchases are missing in an empty statement
    // The purchase inserted last comes first, as both have the same date.
    EXPECT_EQ(missing->card(0).title, QStringLiteral("Missing in 2B • 27AAAAA0000A1Z5 • PUR-2"));

    // Hands the rows over without a file. The number is in lower case and still has to match
    // PUR-1, and an invoice value of 0 does not prevent the match, as taxable value and tax agree.
    page->setTwoBRows({map({{"gstin", t("27AAAAA0000A1Z5")},
                            {"invoice_number", t("pur-1")},
                            {"taxable_value", 1000.0},
                            {"cgst", 90.0},
                            {"sgst", 90.0},
                            {"igst", 0.0},
                            {"invoice_value", 0.0}})},
                      QStringLiteral("2b.csv"));
    QTest::mouseClick(test::child<QToolButton>(page, "gst-refresh"), Qt::LeftButton);
    settle(page);
    showTab(page, 0);
    EXPECT_TRUE(check(page, QStringLiteral("GSTR-2B reconciliation imported"))->property("passed").toBool());
    // PUR-1 matches. PUR-2 has no row in the statement and is the one to review, so the two counts
    // together exceed the single row imported.
    EXPECT_EQ(checkDetail(page, QStringLiteral("GSTR-2B reconciliation imported")),
              QStringLiteral("1 matched • 1 need review"));
    showTab(page, 4);
    EXPECT_EQ(test::child<QLabel>(page, "two-b-file")->text(),
              QStringLiteral("Imported: 2b.csv\n1 rows • 1 matched • 1 need review"));
}

// Two subjects: text in amount columns is read as a number where it can be, and a tab's widgets
// are kept until the data or the filter changes.
TEST_F(GstFilingPageTest, CellsReadAmountsLenientlyAndTabSwitchesBuildNothingNew)
{
    const qint64 id = bill("GST-1", t("2026-04-04"));
    // The taxable amount is the text "987.6", read as a number. The tax is "abc", which counts as
    // zero instead of failing the load.
    line(id, t("8471"), t("987.6"), 18, t("abc"));
    bill("GST-2", t("2026-04-05"));

    GstFilingPage *page = open();
    showTab(page, 1);
    auto *sales = test::child<GstReportTable>(page, "gst-sales-table");
    ASSERT_NE(sales, nullptr);
    QAbstractItemModel *model = sales->view()->model();
    ASSERT_EQ(model->rowCount(), 2);
    // Newest first: the bill without lines shows zeros.
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("GST-2"));
    EXPECT_EQ(model->index(0, 5).data().toString(), QStringLiteral("₹0.00"));
    EXPECT_EQ(model->index(1, 4).data().toString(), QString()); // no customer GSTIN
    EXPECT_EQ(model->index(1, 5).data().toString(), QStringLiteral("₹987.60"));
    EXPECT_EQ(model->index(1, 6).data().toString(), QStringLiteral("₹0.00"));
    EXPECT_EQ(model->index(1, 9).data().toString(), QStringLiteral("₹987.60"));

    // The count is taken after the sales tab has been built, so going to the overview and back
    // must add nothing. The comparison of pointers below shows that the very same table is used
    // again.
    const int builds = page->tabBuilds();
    showTab(page, 0);
    showTab(page, 1);
    EXPECT_EQ(page->tabBuilds(), builds);
    EXPECT_EQ(page->findChild<GstReportTable *>(QStringLiteral("gst-sales-table")), sales);
    // May is one key press from Apr, so the filter changes once and one build is added. A month
    // further away would pass through those between. The table is looked up again afterwards, as
    // the rebuild may have replaced the old one.
    choose(page, "gst-month", QStringLiteral("May"));
    EXPECT_EQ(page->tabBuilds(), builds + 1);
    EXPECT_EQ(test::child<GstReportTable>(page, "gst-sales-table")->view()->model()->rowCount(), 0);
}

// At 600 pixels wide the page is compact, at 1000 it is not. The same page is taken from one
// layout to the other without being opened again.
TEST_F(GstFilingPageTest, CompactLayoutHidesFiltersBehindAToggleAndShowsCards)
{
    bill("GST-1", t("2026-04-04"));
    GstFilingPage *page = open(600, 720);
    EXPECT_TRUE(page->isCompact());
    auto *toggle = test::child<QToolButton>(page, "gst-filter-toggle");
    auto *area = test::child<QScrollArea>(page, "gst-filter-area");
    ASSERT_TRUE(toggle->isVisibleTo(page));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Show filters"));
    EXPECT_FALSE(area->isVisibleTo(page));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Hide filters"));
    EXPECT_TRUE(area->isVisibleTo(page));
    // The panel may take at most 28% of the page's height: 720 * 0.28 = 201.6, cut to 201.
    EXPECT_LE(area->maximumHeight(), static_cast<int>(720 * 0.28));
    // The layout gives the opened panel its height while events are handled, so the height is
    // measured after this. The smaller of the two limits applies, since filters that need less
    // than 201 pixels are not stretched.
    QCoreApplication::processEvents();
    EXPECT_GE(area->height(), std::min(area->widget()->sizeHint().height(), static_cast<int>(720 * 0.28)))
        << "the open panel gets the filters' room up to its cap, not a sliver";
    // The panel stays open across filter changes.
    choose(page, "gst-period", QStringLiteral("Quarter"));
    EXPECT_TRUE(area->isVisibleTo(page));

    showTab(page, 1);
    auto *cards = test::child<GstCardList>(page, "gst-card-list");
    ASSERT_NE(cards, nullptr);
    // In the compact layout a card list takes the place of the sales table. The bill has no lines,
    // so taxable and GST are zero, while the figure is the total stored with the bill.
    ASSERT_EQ(cards->cardCount(), 1);
    EXPECT_EQ(cards->card(0).title, QStringLiteral("GST-1 • B2C"));
    EXPECT_EQ(cards->card(0).lines, (QStringList{QStringLiteral("04-04-2026 • Ravi"), QStringLiteral("GSTIN: -"),
                                                 QStringLiteral("Taxable ₹0.00 • GST ₹0.00")}));
    EXPECT_EQ(cards->card(0).figure, QStringLiteral("₹987.60"));

    // Growing the page changes the layout by itself: the toggle goes, the filters show without it,
    // and the current tab gets its table back.
    page->resize(1000, 720);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->isCompact());
    EXPECT_FALSE(toggle->isVisibleTo(page));
    EXPECT_TRUE(area->isVisibleTo(page));
    EXPECT_NE(page->findChild<GstReportTable *>(QStringLiteral("gst-sales-table")), nullptr);
}

// Answers the open dialog too, as the user picking a statement file.
class StatementDialogs : public ScriptedFileDialogs {
public:
    // An empty openAnswer stands for the user cancelling. The types offered are recorded before
    // the answer is given, so they can be checked in both cases.
    std::optional<QString> openFile(const QString &, const QList<FileType> &types) override
    {
        openTypes = types;
        return openAnswer;
    }
    // Records the start folder and leaves the rest to openFile, so both ways of asking give the
    // same answer and record the types.
    std::optional<QString> openFileIn(const QString &title, const QList<FileType> &types,
                                      const QString &startFolder) override
    {
        openFolder = startFolder;
        return openFile(title, types);
    }
    std::optional<QString> openAnswer;
    QList<FileType> openTypes;
    QString openFolder;
};

class GstFilingFilesTest : public GstFilingPageTest {
protected:
    void SetUp() override
    {
        GstFilingPageTest::SetUp();
        // PUR-1 to PUR-11, each 1000 taxable with 90 + 90 of tax, in April. The statement below
        // lists nine of them, which leaves PUR-10 and PUR-11 to be reported as missing. The
        // converted number is a temporary that lives until the whole statement ends, long enough
        // for the insert.
        for (int i = 1; i <= 11; ++i)
            purchaseLine(purchase(QStringLiteral("PUR-%1").arg(i).toUtf8().constData(), t("27AAAAA0000A1Z5"), 180), 90,
                         90, 0);
    }

    static QString file(const QString &name, const QByteArray &bytes) { return writeTestFile(name, bytes); }

    // 12 rows: PUR-1 to PUR-9 as bought, an invoice the shop has no bill
    // for, and another one twice.
    static QByteArray statement()
    {
        // A title and an empty line come before the headers, so the import has to search for the
        // header row. There is no column for integrated tax, and the taxable header carries the
        // rupee sign.
        QByteArray csv = "GSTR-2B B2B invoices\r\n\r\nGSTIN of supplier,Invoice No.,Invoice date,Taxable Value (₹),"
                         "Central Tax,State/UT Tax\r\n";
        // The GSTIN and the number are in lower case, and the amount is quoted because it holds a
        // comma; all three have to be normalised before the row can match its purchase.
        for (int i = 1; i <= 9; ++i)
            csv += "27aaaaa0000a1z5,pur-" + QByteArray::number(i) + ",05-04-2026,\"1,000.00\",90,90\r\n";
        csv += "27AAAAA0000A1Z5,OTHER-1,06-04-2026,500,45,45\r\n";
        // The last row has no line end and must still be read, or the count would be 11 and the
        // invoice would not be a duplicate.
        csv += "27AAAAA0000A1Z5,TWICE,06-04-2026,500,45,45\r\n27AAAAA0000A1Z5,TWICE,06-04-2026,500,45,45";
        return csv;
    }

    GstFilingPage *openWithDialogs(int width = 1280)
    {
        GstFilingPage *page = open(width, 720);
        page->setFileDialogs(&dialogs);
        page->setPrintDialog(&printer);
        return page;
    }

    // The label is looked up on each call, since a filter change or an import can rebuild the tab
    // that holds it.
    static QString status(GstFilingPage *page)
    {
        auto *label = page->findChild<QLabel *>(QStringLiteral("two-b-file"));
        return label ? label->text() : QStringLiteral("<no status>");
    }

    static QString snack(GstFilingPage *page)
    {
        SnackBar *bar = SnackBar::current(page);
        return bar ? bar->text() : QString();
    }

    // Any older message is removed first, so the one read afterwards comes from this import.
    // Nothing is waited for: the tests read the outcome straight after the click. The GSTR-2B tab
    // has to be showing, as its button is pressed with the mouse.
    void importFile(GstFilingPage *page, const QString &path)
    {
        dialogs.openAnswer = path;
        if (SnackBar *old = SnackBar::current(page))
            delete old;
        QTest::mouseClick(test::child<QPushButton>(page, "gst-import2-b"), Qt::LeftButton);
    }

    // Set dialogs.answer for saving and dialogs.openAnswer for opening; the two are independent.
    StatementDialogs dialogs;
    RecordingPrintDialogService printer;
};

TEST_F(GstFilingFilesTest, ImportReconcilesTheStatementAndKeepsItAcrossFilterChanges)
{
    GstFilingPage *page = openWithDialogs();
    showTab(page, 4);
    EXPECT_EQ(status(page), QStringLiteral("No GSTR-2B file imported."));

    // The statement comes from the portal: the dialog opens in Downloads.
    const QString downloads = QDir(testHome()).filePath(QStringLiteral("Downloads"));
    // The folder is set by a static call and not on an object of this test, so it is put back as
    // soon as the import has used it.
    UserFolders::setDownloadsFolder(downloads);
    importFile(page, file(QStringLiteral("2b.csv"), statement()));
    UserFolders::setDownloadsFolder(QString());
    EXPECT_EQ(dialogs.openFolder.toStdString(), downloads.toStdString());
    ASSERT_EQ(dialogs.openTypes.size(), 1);
    EXPECT_EQ(dialogs.openTypes.first().label, QStringLiteral("GSTR-2B CSV / Excel"));
    EXPECT_EQ(dialogs.openTypes.first().extensions, (QStringList{QStringLiteral("csv"), QStringLiteral("xlsx")}));
    EXPECT_EQ(snack(page), QStringLiteral("Imported 12 GSTR-2B rows."));
    // Five to review are OTHER-1, the two TWICE rows, and PUR-10 and PUR-11. The last two come
    // from the books, so 9 + 5 = 14 is more than the 12 rows of the file.
    EXPECT_EQ(status(page), QStringLiteral("Imported: 2b.csv\n12 rows • 9 matched • 5 need review"));
    auto *cards = test::child<GstCardList>(page, "gst-card-list");
    ASSERT_NE(cards, nullptr);
    // The results, then the one supplier's credit as the statement gives it.
    ASSERT_EQ(cards->cardCount(), 15);
    EXPECT_EQ(cards->card(0).title, QStringLiteral("Matched • 27AAAAA0000A1Z5 • PUR-1"));
    EXPECT_EQ(cards->card(0).icon, QStringLiteral("check_circle"));
    EXPECT_EQ(cards->card(0).figureColor, ThemePalette::color(ThemeColor::Success));
    EXPECT_EQ(cards->card(9).title, QStringLiteral("Missing in ERP • 27AAAAA0000A1Z5 • OTHER-1"));
    EXPECT_EQ(cards->card(9).figureColor, ThemePalette::color(ThemeColor::Alert));
    EXPECT_EQ(cards->card(10).title, QStringLiteral("Duplicate • 27AAAAA0000A1Z5 • TWICE"));
    EXPECT_EQ(cards->card(10).icon, QStringLiteral("warning"));
    EXPECT_EQ(cards->card(10).figureColor, ThemePalette::color(ThemeColor::Danger));
    // Both titles are looked for in either place, so the test does not depend on the order of the
    // two.
    const QStringList missing = {cards->card(12).title, cards->card(13).title};
    EXPECT_TRUE(missing.contains(QStringLiteral("Missing in 2B • 27AAAAA0000A1Z5 • PUR-10")));
    EXPECT_TRUE(missing.contains(QStringLiteral("Missing in 2B • 27AAAAA0000A1Z5 • PUR-11")));
    EXPECT_EQ(cards->card(13).lines,
              QStringList{QStringLiteral("Purchase Bill has GST but no matching row was found in imported 2B data.")});
    // Nine rows of 90 + 90 and three of 45 + 45, the repeated row counted
    // as often as it stands; the books have eleven purchases of 90 + 90.
    EXPECT_EQ(cards->card(14).title, QStringLiteral("2B credit • 27AAAAA0000A1Z5"));
    // 9 * 180 + 3 * 90 = 1890 in the statement, against 11 * 180 = 1980 in the books.
    EXPECT_EQ(cards->card(14).figure, QStringLiteral("₹1890.00"));
    EXPECT_EQ(cards->card(14).lines.last(), QStringLiteral("In the books ₹1980.00"));

    // Another month has none of the purchases: the same rows, reconciled again.
    choose(page, "gst-month", QStringLiteral("May"));
    showTab(page, 4);
    // With no purchases in May nothing can match and nothing is missing from the statement, so the
    // count to review is exactly the file's 12 rows.
    EXPECT_EQ(status(page), QStringLiteral("Imported: 2b.csv\n12 rows • 0 matched • 12 need review"));
    choose(page, "gst-month", QStringLiteral("Apr"));
    QTest::mouseClick(test::child<QToolButton>(page, "gst-refresh"), Qt::LeftButton);
    settle(page);
    showTab(page, 4);
    EXPECT_EQ(status(page), QStringLiteral("Imported: 2b.csv\n12 rows • 9 matched • 5 need review"));
}

// Tries an unreadable workbook, a cancelled dialog and a file without invoices in turn. After
// each, the statement imported first must still be in place.
TEST_F(GstFilingFilesTest, AFailedOrCancelledImportKeepsThePreviousOne)
{
    GstFilingPage *page = openWithDialogs();
    showTab(page, 4);
    importFile(page, file(QStringLiteral("2b.csv"), statement()));
    const GstRows imported = page->twoBRows();
    ASSERT_EQ(imported.size(), 12);

    // The file's ending decides how it is read. The content is the same CSV that was accepted
    // before, but under .xlsx it has to be a workbook and is refused.
    importFile(page, file(QStringLiteral("broken.xlsx"), statement()));
    EXPECT_EQ(snack(page), QStringLiteral("Could not import GSTR-2B file: The file is not a valid XLSX workbook."));
    EXPECT_EQ(page->twoBRows(), imported);
    EXPECT_EQ(status(page), QStringLiteral("Imported: 2b.csv\n12 rows • 9 matched • 5 need review"));

    // The button is pressed directly, because importFile would set an answer. Deleting a null
    // pointer does nothing, so no check is needed before it. A cancel must bring up no message of
    // its own.
    dialogs.openAnswer.reset();
    delete SnackBar::current(page);
    QTest::mouseClick(test::child<QPushButton>(page, "gst-import2-b"), Qt::LeftButton);
    EXPECT_EQ(SnackBar::current(page), nullptr);
    EXPECT_EQ(page->twoBFileName(), QStringLiteral("2b.csv"));

    // A name that is not .xlsx is read as text; no invoice comes out of it,
    // which is refused rather than shown as every purchase missing.
    importFile(page, file(QStringLiteral("returns.xls"), QByteArray("PK\x03\x04 binary")));
    EXPECT_EQ(snack(page), QStringLiteral("Could not import GSTR-2B file: The file has no invoice rows under GSTIN "
                                          "and invoice number headers."));
    EXPECT_EQ(page->twoBRows(), imported);
    EXPECT_EQ(status(page), QStringLiteral("Imported: 2b.csv\n12 rows • 9 matched • 5 need review"));
}

// Reads a workbook laid out like the portal's and follows each of its five invoices to a different
// or repeated result, then refuses one that lacks the invoice sheets.
TEST_F(GstFilingFilesTest, ThePortalsWorkbookIsReconciledFromItsB2BSheet)
{
    // The bills' totals as the supplier invoiced them: 1000 + 180 GST.
    db->transaction(
        [](Transaction &txn) { txn.execute(QStringLiteral("UPDATE purchase_bills SET grand_total = 1180.0")); });
    // PUR-1 and pur-2 agree with the books. PUR-3 has 90 of tax against 180, so its total differs
    // too, yet it is reported as a GST mismatch: the tax difference takes precedence. PUR-4 has
    // the right tax but 900 taxable and 1080 in all, which makes it an amount mismatch. The last
    // supplier is not in the books.
    PortalTwoBWorkbook workbook;
    workbook.realDates = true;
    workbook.invoices = {
        {"27AAAAA0000A1Z5", "Acme", "PUR-1", "2026-04-05", 1180, 1000, 0, 90, 90},
        {"27AAAAA0000A1Z5", "Acme", "pur-2", "2026-04-05", 1180, 1000, 0, 90, 90},
        {"27AAAAA0000A1Z5", "Acme", "PUR-3", "2026-04-05", 1090, 1000, 0, 45, 45},
        {"27AAAAA0000A1Z5", "Acme", "PUR-4", "2026-04-05", 1080, 900, 0, 90, 90},
        {"33ABCDE1234F1Z5", "Sharma Traders", "INV/26-27/0042", "2026-04-18", 11800, 10000, 0, 900, 900},
    };
    const QString path = file(QStringLiteral("GSTR2B_33ZZZZZ9999Z1Z9_042026.xlsx"), workbook.bytes());
    GstFilingPage *page = openWithDialogs();
    showTab(page, 4);
    importFile(page, path);
    EXPECT_EQ(snack(page), QStringLiteral("Imported 5 GSTR-2B rows."));
    // Ten to review: the three other rows of the file, and PUR-5 to PUR-11, seven purchases it
    // does not mention.
    EXPECT_EQ(status(page), QStringLiteral("Imported: GSTR2B_33ZZZZZ9999Z1Z9_042026.xlsx\n5 rows • 2 matched • 10 "
                                           "need review"));
    ASSERT_EQ(page->twoBRows().size(), 5);
    // The workbook is built with realDates set, and the page still keeps the date as
    // day-month-year text.
    EXPECT_EQ(page->twoBRows().at(4).value(QStringLiteral("invoice_date")).toString(), QStringLiteral("18-04-2026"));
    auto *cards = test::child<GstCardList>(page, "gst-card-list");
    ASSERT_NE(cards, nullptr);
    // Five rows of the file, seven missing purchases, and a credit card for each of the two
    // suppliers.
    ASSERT_EQ(cards->cardCount(), 14);
    const QStringList imported = {
        QStringLiteral("Matched • 27AAAAA0000A1Z5 • PUR-1"),
        QStringLiteral("Matched • 27AAAAA0000A1Z5 • PUR-2"),
        QStringLiteral("GST mismatch • 27AAAAA0000A1Z5 • PUR-3"),
        QStringLiteral("Amount mismatch • 27AAAAA0000A1Z5 • PUR-4"),
        QStringLiteral("Missing in ERP • 33ABCDE1234F1Z5 • INV/26-27/0042"),
    };
    QStringList titles;
    for (int i = 0; i < cards->cardCount(); ++i)
        titles.append(cards->card(i).title);
    EXPECT_EQ(titles.mid(0, 5), imported);
    EXPECT_EQ(cards->card(2).lines, QStringList{QStringLiteral("GST differs by 90.00.")});
    // The amended invoice of the B2BA sheet is not read.
    QStringList missing = titles.mid(5, 7);
    // Sorted as text, PUR-10 and PUR-11 come before PUR-5, which is why the expected list is built
    // with 10 and 11 first.
    missing.sort();
    QStringList expectedMissing;
    for (int i = 10; i <= 11; ++i)
        expectedMissing.append(QStringLiteral("Missing in 2B • 27AAAAA0000A1Z5 • PUR-%1").arg(i));
    for (int i = 5; i <= 9; ++i)
        expectedMissing.append(QStringLiteral("Missing in 2B • 27AAAAA0000A1Z5 • PUR-%1").arg(i));
    EXPECT_EQ(missing, expectedMissing);

    // A workbook of the portal's other sheets only is refused and leaves the
    // statement as it was.
    const GstRows before = page->twoBRows();
    PortalTwoBWorkbook others;
    others.invoices = workbook.invoices;
    others.withInvoiceSheets = false;
    importFile(page, file(QStringLiteral("others.xlsx"), others.bytes()));
    EXPECT_EQ(snack(page), QStringLiteral("Could not import GSTR-2B file: The workbook has no sheet with GSTIN and "
                                          "invoice number headers in its first 20 rows."));
    EXPECT_EQ(page->twoBRows(), before);
    EXPECT_EQ(status(page), QStringLiteral("Imported: GSTR2B_33ZZZZZ9999Z1Z9_042026.xlsx\n5 rows • 2 matched • 10 "
                                           "need review"));
}

// Runs each save action twice, first cancelled and then answered, and afterwards opens the files
// to check their content. Printing comes last, as it asks for no file name.
TEST_F(GstFilingFilesTest, ExportsWriteTheChosenFileAndACancelWritesNothing)
{
    const qint64 id = bill("GST-1", t("2026-04-04"), t("33AAAAA0000A1Z5"));
    line(id, t("8517"), 1250.0, 18, 112.5);
    GstFilingPage *page = openWithDialogs();

    struct Export {
        const char *button;
        const char *name;
        const char *type;
        const char *extension;
        const char *done;
    };
    // The suggested names carry the chosen period as 2026-04, which comes from the page's current
    // month.
    const Export exports[] = {
        {"gst-csv", "GSTR1_Register_2026-04.csv", "CSV", "csv", "GST Sales CSV exported."},
        {"gst-excel", "GST_Papers_2026-04.xlsx", "Excel", "xlsx", "GST Excel exported."},
        {"gst-save-pdf", "GST_Papers_2026-04.pdf", "PDF", "pdf", "GST PDF saved."},
    };
    for (const Export &action : exports) {
        SCOPED_TRACE(action.button);
        const QString path = QDir(testHome()).filePath(QString::fromLatin1(action.name));
        delete SnackBar::current(page);
        // No answer means the user cancels. The suggestion and the types are recorded all the
        // same, and neither a file nor a message may follow.
        dialogs.answer.reset();
        QTest::mouseClick(page->findChild<QPushButton *>(QString::fromLatin1(action.button)), Qt::LeftButton);
        // The wait comes before the dialog's record is read, because a workbook or PDF is made
        // first and the dialog asks for its place afterwards.
        finishExport(page);
        EXPECT_EQ(dialogs.lastSuggested, QString::fromLatin1(action.name));
        ASSERT_EQ(dialogs.lastTypes.size(), 1);
        EXPECT_EQ(dialogs.lastTypes.first().label, QString::fromLatin1(action.type));
        EXPECT_EQ(dialogs.lastTypes.first().extensions, QStringList{QString::fromLatin1(action.extension)});
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(SnackBar::current(page), nullptr);

        dialogs.answer = path;
        QTest::mouseClick(page->findChild<QPushButton *>(QString::fromLatin1(action.button)), Qt::LeftButton);
        finishExport(page);
        EXPECT_EQ(snack(page), QString::fromLatin1(action.done));
        EXPECT_TRUE(QFile::exists(path));
    }
    QFile csv(QDir(testHome()).filePath(QStringLiteral("GSTR1_Register_2026-04.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // A byte-order mark, the register, then the return's tables; the last
    // line ends too.
    const QByteArray written = csv.readAll();
    // The tax is 112.50 twice, so the GST total is 225.00, while the invoice total is the 987.60
    // stored with the bill. Lines end with CR and LF, and an empty line parts the register from
    // the first table.
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF"
                                   "Date,Invoice,Class,Customer,GSTIN,Taxable,CGST,SGST,IGST,GST Total,Invoice "
                                   "Total\r\n04-04-2026,GST-1,B2B,Ravi,33AAAAA0000A1Z5,1250.00,112.50,112.50,"
                                   "0.00,225.00,987.60\r\n\r\nB2B Invoices (Table 4)\r\n"))
        << written.toStdString();
    EXPECT_TRUE(written.endsWith("Total,,,,1,0,1\r\n")) << written.toStdString();
    QFile workbook(QDir(testHome()).filePath(QStringLiteral("GST_Papers_2026-04.xlsx")));
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    XlsxWorkbookReader reader(workbook.readAll());
    EXPECT_EQ(reader.sheetNames().size(), 12);
    EXPECT_EQ(reader.sheet(1).at(1).at(1), QStringLiteral("GST-1"));

    // A folder that does not exist: the failure is told, nothing is written.
    dialogs.answer = QDir(testHome()).filePath(QStringLiteral("missing/out.csv"));
    QTest::mouseClick(test::child<QPushButton>(page, "gst-csv"), Qt::LeftButton);
    EXPECT_TRUE(snack(page).startsWith(QStringLiteral("Could not export GST CSV: "))) << snack(page).toStdString();
    EXPECT_TRUE(SnackBar::current(page)->isError());

    // The error message is removed so that the check for no message at the end speaks for the
    // print alone.
    delete SnackBar::current(page);
    QTest::mouseClick(test::child<QPushButton>(page, "gst-print"), Qt::LeftButton);
    finishExport(page);
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_TRUE(printer.jobs.first().pdf.startsWith("%PDF"));
    // The dialog asks the printer for the report's own A4 landscape sheet.
    EXPECT_EQ(printer.jobs.first().sheet.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.jobs.first().sheet.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(SnackBar::current(page), nullptr);
}

// Checks the time between the click and the finished file for each of the three slow actions, and
// that the page is usable again afterwards.
TEST_F(GstFilingFilesTest, AWorkbookOrPdfIsMadeWhileTheWindowWaitsWithTheActionsBusy)
{
    const qint64 id = bill("GST-1", t("2026-04-04"), t("33AAAAA0000A1Z5"));
    line(id, t("8517"), 1250.0, 18, 112.5);
    GstFilingPage *page = openWithDialogs();
    auto *actions = test::child<QWidget>(page, "gst-actions");
    ASSERT_NE(actions, nullptr);

    struct Made {
        const char *button;
        const char *file;
    };
    // Printing has no file name, as it opens no save dialog; its outcome is read from the recorded
    // jobs.
    for (const Made &made : {Made{"gst-excel", "busy.xlsx"}, Made{"gst-save-pdf", "busy.pdf"}, Made{"gst-print", ""}}) {
        SCOPED_TRACE(made.button);
        const QString path = QDir(testHome()).filePath(QString::fromLatin1(made.file));
        dialogs.answer = path;
        // Cleared so that an empty value after the click proves the save dialog has not been
        // opened yet. The job count is taken for the same reason, and shows below that two clicks
        // on Print gave a single job.
        dialogs.lastSuggested.clear();
        const qsizetype jobs = printer.jobs.size();
        delete SnackBar::current(page);
        auto *button = page->findChild<QPushButton *>(QString::fromLatin1(made.button));
        QTest::mouseClick(button, Qt::LeftButton);
        // The click returns at once: the file is still being made, the
        // actions wait and the page shows it is busy.
        EXPECT_TRUE(page->isExporting());
        EXPECT_FALSE(actions->isEnabled());
        EXPECT_EQ(page->cursor().shape(), Qt::BusyCursor);
        EXPECT_TRUE(dialogs.lastSuggested.isEmpty());
        EXPECT_EQ(printer.jobs.size(), jobs);
        // A second click while it is made asks for nothing more.
        QTest::mouseClick(button, Qt::LeftButton);

        finishExport(page);
        EXPECT_TRUE(actions->isEnabled());
        EXPECT_NE(page->cursor().shape(), Qt::BusyCursor);
        if (QByteArray(made.button) == "gst-print") {
            ASSERT_EQ(printer.jobs.size(), jobs + 1);
            EXPECT_TRUE(printer.jobs.last().pdf.startsWith("%PDF"));
        } else {
            QFile written(path);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            // A workbook is a ZIP archive and starts with PK; a PDF starts with %PDF.
            EXPECT_TRUE(written.readAll().startsWith(QByteArray(made.button) == "gst-excel" ? "PK" : "%PDF"));
        }
    }

    // The sales CSV is small text: it is written before the click returns.
    dialogs.answer = QDir(testHome()).filePath(QStringLiteral("busy.csv"));
    QTest::mouseClick(test::child<QPushButton>(page, "gst-csv"), Qt::LeftButton);
    EXPECT_FALSE(page->isExporting());
    EXPECT_EQ(snack(page), QStringLiteral("GST Sales CSV exported."));
}

// In the compact layout one menu replaces the row of buttons, and it follows the state of the
// load.
TEST_F(GstFilingFilesTest, TheCompactExportMenuOffersTheFourActionsAfterASuccessfulLoad)
{
    GstFilingPage *page = openWithDialogs(600);
    auto *menuButton = test::child<QToolButton>(page, "gst-export-menu");
    ASSERT_NE(menuButton, nullptr);
    EXPECT_TRUE(menuButton->isVisibleTo(page));
    EXPECT_FALSE(test::child<QWidget>(page, "gst-actions")->isVisibleTo(page));
    EXPECT_EQ(menuButton->toolTip(), QStringLiteral("Export report"));
    EXPECT_TRUE(menuButton->isEnabled());
    QStringList entries;
    for (QAction *action : menuButton->menu()->actions())
        entries << action->text();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Print"), QStringLiteral("PDF"), QStringLiteral("Excel"),
                                    QStringLiteral("CSV")}));
    // Entries are triggered by position, so 0 has to stay Print as listed above.
    menuButton->menu()->actions().at(0)->trigger();
    finishExport(page);
    EXPECT_EQ(printer.jobs.size(), 1);

    // Starting a load turns the menu off at once, before settle lets it finish, so no export can
    // begin on figures that are being replaced.
    page->load();
    EXPECT_FALSE(menuButton->isEnabled());
    settle(page);
    EXPECT_TRUE(menuButton->isEnabled());
}

} // namespace
} // namespace erp::test
