// Posted returns as the GST filing assistant reads them: credit notes that
// lower the period's output tax and input tax credit, listed in the
// registers, and agreeing with what the business reports take off for them.
#include "database/gst/gst_filing_store.h"
#include "database/reports/report_store.h"
#include "database/returns/return_fixture.h"
#include "models/gst/gst_credit_notes.h"
#include "models/gst/gst_filing_view.h"
#include "models/reports/report_filter.h"
#include "services/printing/gst_filing_papers.h"
#include "utils/money.h"

#include <memory>

namespace erp::test {
namespace {

// Stores sale and purchase bills, posts returns against them, then loads the rows through
// GstFilingStore and derives tax figures, registers and papers in a GstFilingView. Each test
// writes bills first, returns second and loads last, because the view works on the data it is
// handed. Expected values come from amounts worked out by hand, from ReportStore over the same
// period, and from SQL on the stored rows. The bills of a test share one customer, supplier and
// product, so they differ by date, branch, type or GSTIN.
const char *kCustomerGstin = "33ABCDE1234F1Z5";
const char *kSupplierGstin = "27AAAAA0000A1Z5";

class GstCreditNoteTest : public ReturnsDatabaseTest {
protected:
    void SetUp() override
    {
        ReturnsDatabaseTest::SetUp();
        ReportStore::prepare(*db);
        customer = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"));
        supplier = addSupplier(QStringLiteral("Kovai Traders"));
        product = addProduct(QStringLiteral("Camera"), 10);
    }

    // A GST invoice as billing writes it: its GST total is its lines' tax.
    Bill saleBill(const QList<SourceLine> &lines, const QString &date, const QString &branch = kBranch,
                  const char *type = "GST")
    {
        // Totals are added up from the lines so that bill and lines agree: 1180 and 300 give a
        // grand total of 1480, and 90 + 90 a GST total of 180. IGST is not added, so a line with
        // IGST would need this sum widened.
        double grand = 0;
        double gst = 0;
        for (const SourceLine &line : lines) {
            grand += line.total;
            gst += line.cgst + line.sgst;
        }
        const Bill bill = addSaleBill(customer, grand, 0, lines, date, branch);
        // addSaleBill is not given the GST columns, so they are written onto the stored row
        // afterwards. The update leaves the id and line ids in the returned Bill as they were.
        execute(*db, QStringLiteral("UPDATE bills SET gst_total = ?, customer_gst = ?, bill_type = ? WHERE id = ?"),
                {gst, QString::fromLatin1(kCustomerGstin), QString::fromLatin1(type), bill.id});
        return bill;
    }
    Bill purchaseBill(const QList<SourceLine> &lines, const QString &date, const char *gstin = kSupplierGstin)
    {
        double grand = 0;
        double gst = 0;
        for (const SourceLine &line : lines) {
            grand += line.total;
            gst += line.cgst + line.sgst;
        }
        const Bill bill = addPurchaseBill(supplier, grand, 0, lines, date);
        // The invoice number is made from the bill's own id, so no two purchases share one and a
        // test can rebuild it. The GSTIN is a parameter because an invalid one keeps the
        // purchase's tax out of the credit.
        execute(*db,
                QStringLiteral("UPDATE purchase_bills SET gst_total = ?, supplier_gstin = ?, "
                               "supplier_invoice_number = ? WHERE id = ?"),
                {gst, QString::fromLatin1(gstin), QStringLiteral("INV-%1").arg(bill.id), bill.id});
        return bill;
    }
    // The line is an index into bill.lineIds, counted from 0, and must lie inside it. The result
    // is the id of the stored return, which a test can look up in document_returns.
    qint64 giveBack(ReturnKind kind, const Bill &bill, int line, qint64 quantity, const QString &date)
    {
        ReturnPostRequest posted =
            request(bill.id, {{bill.lineIds.at(line), quantity, {}}}, ReturnSettlement::credit, kind);
        // The date decides which month the return lowers, whatever month its bill belongs to.
        posted.date = at(date);
        return post(posted);
    }

    // The filing assistant's derived values over one load, as the page has them.
    struct Filing {
        // Must stay declared before view: members are built in declaration order, and view is
        // built from cache.
        GstReportCache cache;
        GstFilingView view{cache};
    };
    static std::unique_ptr<Filing> filing(const GstFilingData &data, const GstFilingFilter &filter)
    {
        // Kept on the heap so that cache and view stay at one address while the pointer is handed
        // back. The data is copied, so the caller can go on using its own.
        auto made = std::make_unique<Filing>();
        made->view.setInputs(std::make_shared<GstFilingData>(data), std::make_shared<GstTwoBData>(), filter);
        return made;
    }
    std::unique_ptr<Filing> filing(const GstFilingFilter &filter) const
    {
        return filing(GstFilingStore(*db).load(filter, 1), filter);
    }

    GstFilingFilter april(const QString &branch = QStringLiteral("All Branches")) const
    {
        // The 10th picks the whole month, not the days from then on: bills of 5 April count, and a
        // return of 2 May does not.
        return GstFilingFilter::startingOn(QDate(2026, 4, 10), branch, kBranch);
    }

    // Static because saleBill and april use it as a default argument, which a non-static member
    // cannot be.
    static inline const QString kBranch = QStringLiteral("Head Office");
    qint64 customer = 0;
    qint64 supplier = 0;
    qint64 product = 0;
};

TEST_F(GstCreditNoteTest, AMonthsReturnsGiveTheSameOutputTaxAndCreditAsTheBusinessReports)
{
    // Two cameras at 500 + 45 + 45 each, and a nil rated line of 300.
    const Bill sale = saleBill({{product, 2, 1180.0, 1000.0, 90.0, 90.0}, {product, 1, 300.0, 300.0, 0, 0}},
                               QStringLiteral("2026-04-05"));
    // Four units for 2000 + 180 + 180, so the one sent back below takes 500 + 45 + 45 with it:
    // taxable 2000 - 500 = 1500 and credit 360 - 90 = 270.
    const Bill bought = purchaseBill({{product, 4, 2360.0, 2000.0, 180.0, 180.0}}, QStringLiteral("2026-04-02"));
    giveBack(ReturnKind::sale, sale, 0, 1, QStringLiteral("2026-04-20T11:00:00.000"));
    giveBack(ReturnKind::sale, sale, 1, 1, QStringLiteral("2026-04-21T11:00:00.000"));
    giveBack(ReturnKind::purchase, bought, 0, 1, QStringLiteral("2026-04-22T11:00:00.000"));

    const GstFilingFilter filter = april();
    const std::unique_ptr<Filing> made = filing(filter);
    GstFilingView &view = made->view;
    const GstOverviewFigures figures = view.overview();

    const ReportFilter report = GstFilingFilterRules::asReportFilter(filter);
    const ReportStore store(*db);
    const ProfitLossFigures profit = store.profitLoss(report);
    const ReturnReportSummary returns =
        ReturnReportSummary::calculate(store.periodReturnLines(report), report.branch, [&report](const QVariant &date) {
            return ReportFilterRules::dateMatches(report, date);
        });
    // Sums the tax of every purchase line stored, with no period or branch condition, which fits
    // because the test's one purchase lies in April. The returned tax is in paise and becomes
    // rupees before it is taken off.
    double purchaseTax = 0;
    for (const QVariantMap &line : db->rawQuery(QStringLiteral("SELECT cgst + sgst + igst AS tax FROM purchase_items")))
        purchaseTax += line.value(QStringLiteral("tax")).toDouble();

    // The tolerance is half a paisa, enough for binary rounding but not for a figure that is one
    // paisa out.
    EXPECT_NEAR(figures.output.gst, profit.gstCollected, 0.005);
    EXPECT_NEAR(figures.output.gst, 90.0, 0.005);
    EXPECT_NEAR(figures.output.taxable + figures.nilRated, profit.salesRevenue, 0.005);
    EXPECT_NEAR(figures.itcCgst + figures.itcSgst + figures.itcIgst,
                purchaseTax - Money::fromPaise(returns.purchaseTaxPaise), 0.005);
    EXPECT_NEAR(figures.itcCgst + figures.itcSgst, 270.0, 0.005);
    EXPECT_NEAR(view.potentialItc(), 270.0, 0.005);
    EXPECT_NEAR(view.purchaseTaxTotals().taxable, 1500.0, 0.005);
    // Only the taxed lines are taxable sales; the nil rated value stands apart.
    EXPECT_NEAR(figures.output.taxable, 500.0, 0.005);
    EXPECT_NEAR(figures.nilRated, 0.0, 0.005);
    // Output is 45 on each head against credit of 135, so nothing is payable and 90 a head, 180 in
    // all, is carried on.
    EXPECT_NEAR(figures.cgstPayable + figures.sgstPayable, 0.0, 0.005);
    EXPECT_NEAR(figures.cgstCarried + figures.sgstCarried, 180.0, 0.005);
}

// Ten routers for 847.46 + 76.27 + 76.27 = 1,000.00 and a line of 12,500 +
// 1,125 + 1,125; one router comes back. Its share of the total is 100.00 and
// of each head 7.627, that is 7.63, so its taxable part is 100.00 - 15.26 =
// 84.74, whatever the note keeps as its own share of 847.46 (84.746, kept as
// 84.75): the month's sales are 847.46 + 12,500 - 84.74 = 13,262.72 in the
// profit and loss and on the GST papers alike.
TEST_F(GstCreditNoteTest, AReturnsTaxablePartIsRoundedOnceSoProfitAndPapersAgreeToThePaisa)
{
    const Bill sale =
        saleBill({{product, 10, 1000.0, 847.46, 76.27, 76.27}, {product, 1, 14750.0, 12500.0, 1125.0, 1125.0}},
                 QStringLiteral("2026-04-05"));
    giveBack(ReturnKind::sale, sale, 0, 1, QStringLiteral("2026-04-20T11:00:00.000"));

    const GstFilingFilter filter = april();
    const std::unique_ptr<Filing> made = filing(filter);
    GstFilingView &view = made->view;
    const ProfitLossFigures profit = ReportStore(*db).profitLoss(GstFilingFilterRules::asReportFilter(filter));
    // Compared as whole paise, without tolerance: taking off 84.75 instead of 84.74 would give
    // 1326271 and fail.
    EXPECT_EQ(Money::toPaise(profit.salesRevenue), 1326272);
    EXPECT_EQ(Money::toPaise(view.salesTaxTotals().taxable), 1326272);
    EXPECT_EQ(Money::toPaise(view.salesRegister().last().totals.taxable), -8474);
}

// March: an invoice of 1,000 + 90 + 90 with one of its two units back (45 +
// 45), and a purchase of 2,000 + 180 + 180 with one of its four units back
// (45 + 45): output 45 + 45 against credit 135 + 135 leaves 90 + 90, which
// April starts with. A purchase from a supplier without a valid GSTIN and a
// cancelled invoice count for nothing.
TEST_F(GstCreditNoteTest, AMonthStartsWithTheCreditTheMonthsBeforeItLeft)
{
    const Bill sale = saleBill({{product, 2, 1180.0, 1000.0, 90.0, 90.0}}, QStringLiteral("2026-03-05"));
    const Bill bought = purchaseBill({{product, 4, 2360.0, 2000.0, 180.0, 180.0}}, QStringLiteral("2026-03-02"));
    giveBack(ReturnKind::sale, sale, 0, 1, QStringLiteral("2026-03-20T11:00:00.000"));
    giveBack(ReturnKind::purchase, bought, 0, 1, QStringLiteral("2026-03-22T11:00:00.000"));
    // If it counted, this purchase would raise the credit brought forward from 90 to 180 on each
    // head.
    purchaseBill({{product, 1, 1180.0, 1000.0, 90.0, 90.0}}, QStringLiteral("2026-03-03"), "NOT-A-GSTIN");
    const Bill cancelled = saleBill({{product, 1, 5900.0, 5000.0, 450.0, 450.0}}, QStringLiteral("2026-03-10"));
    // Only the status changes; the bill's lines stay stored with their 450 + 450. If they counted,
    // output of 495 a head would exceed the credit of 135 and nothing would reach April.
    execute(*db, QStringLiteral("UPDATE bills SET bill_status = 'CANCELLED' WHERE id = ?"), {cancelled.id});
    // April's own invoice: 500 + 45 + 45, paid from the credit brought.
    saleBill({{product, 1, 590.0, 500.0, 45.0, 45.0}}, QStringLiteral("2026-04-07"));

    const GstFilingFilter filter = april(kBranch);
    const GstFilingData data = GstFilingStore(*db).load(filter, 1);
    EXPECT_EQ(data.broughtForward, (GstHeads{0, 9000, 9000}));
    const std::unique_ptr<Filing> made = filing(data, filter);
    GstFilingView &view = made->view;
    const GstOverviewFigures figures = view.overview();
    EXPECT_NEAR(figures.cgstBroughtForward, 90, 0.005);
    EXPECT_NEAR(figures.cgstPayable + figures.sgstPayable + figures.igstPayable, 0, 0.005);
    // 90 brought forward less April's own 45 on the same head.
    EXPECT_NEAR(figures.cgstCarried, 45, 0.005);
    EXPECT_NEAR(figures.sgstCarried, 45, 0.005);
    // Another branch has none of it.
    EXPECT_EQ(GstFilingStore(*db).load(april(QStringLiteral("North")), 2).broughtForward, GstHeads{});
}

// Around the one sale return and one purchase return that belong to April at Head Office, the test
// places returns that must stay out, each for one reason: bill type, branch or month.
TEST_F(GstCreditNoteTest, CreditNotesAreRowsOfTheirOwnInBothRegistersAndTheExports)
{
    const Bill sale = saleBill({{product, 2, 1180.0, 1000.0, 90.0, 90.0}}, QStringLiteral("2026-03-28"));
    const Bill bought = purchaseBill({{product, 2, 1180.0, 1000.0, 90.0, 90.0}}, QStringLiteral("2026-03-20"));
    const Bill plain = saleBill({{product, 1, 500.0, 500.0, 0, 0}}, QStringLiteral("2026-04-02"), kBranch, "NON-GST");
    const Bill north =
        saleBill({{product, 1, 590.0, 500.0, 45.0, 45.0}}, QStringLiteral("2026-04-02"), QStringLiteral("North"));
    const qint64 saleReturn = giveBack(ReturnKind::sale, sale, 0, 1, QStringLiteral("2026-04-03T10:00:00.000"));
    const qint64 purchaseReturn =
        giveBack(ReturnKind::purchase, bought, 0, 1, QStringLiteral("2026-04-04T10:00:00.000"));
    giveBack(ReturnKind::sale, plain, 0, 1, QStringLiteral("2026-04-05T10:00:00.000"));
    giveBack(ReturnKind::sale, north, 0, 1, QStringLiteral("2026-04-06T10:00:00.000"));
    // The invoice's second unit, so the same bill has returns in two months and only the April one
    // may show.
    giveBack(ReturnKind::sale, sale, 0, 1, QStringLiteral("2026-05-02T10:00:00.000"));

    const GstFilingFilter filter = april(kBranch);
    const std::unique_ptr<Filing> made = filing(filter);
    GstFilingView &view = made->view;

    // March's invoice is not in April; its April return is, as a credit
    // note. The non-GST bill's return, North's and May's are not.
    const GstSalesRegister sales = view.salesRegister();
    // Asserted, not expected, because first() below needs a row.
    ASSERT_EQ(sales.size(), 1);
    const GstSaleEntry &note = sales.first();
    const QString saleNumber =
        QStringLiteral("%1 against %2")
            .arg(db->scalar(QStringLiteral("SELECT note_number FROM document_returns WHERE id = ?"), {saleReturn})
                     .toString())
            .arg(db->scalar(QStringLiteral("SELECT bill_number FROM bills WHERE id = ?"), {sale.id}).toString());
    EXPECT_EQ(note.supplyClass, GstCreditNotes::kClass);
    EXPECT_EQ(note.returnId, saleReturn);
    EXPECT_EQ(GstFilingRules::text(note.bill.billNumber), saleNumber);
    EXPECT_EQ(GstFilingRules::text(note.bill.customerGst), QString::fromLatin1(kCustomerGstin));
    EXPECT_EQ(GstFilingRules::text(note.bill.customerName), QStringLiteral("Ravi Kumar"));
    EXPECT_NEAR(note.totals.taxable, -500.0, 0.005);
    EXPECT_NEAR(note.totals.cgst, -45.0, 0.005);
    EXPECT_NEAR(note.totals.sgst, -45.0, 0.005);
    EXPECT_NEAR(GstFilingRules::number(note.bill.grandTotal), -590.0, 0.005);
    EXPECT_NEAR(view.salesTaxTotals().gst, -90.0, 0.005);
    // The note lowers the tax but is not counted as an invoice of either kind.
    EXPECT_EQ(view.overview().b2bCount + view.overview().b2cCount, 0);

    const GstPurchaseRegister purchases = view.purchaseRegister();
    ASSERT_EQ(purchases.size(), 1);
    const GstPurchaseEntry &debit = purchases.first();
    EXPECT_EQ(debit.returnId, purchaseReturn);
    EXPECT_EQ(debit.itcStatus, GstCreditNotes::kClass);
    EXPECT_EQ(GstFilingRules::text(debit.purchase.supplierGstin), QString::fromLatin1(kSupplierGstin));
    EXPECT_EQ(GstFilingRules::text(debit.purchase.supplierInvoiceNumber), QStringLiteral("INV-%1").arg(bought.id));
    EXPECT_NEAR(debit.potentialItc, -90.0, 0.005);
    EXPECT_NEAR(view.overview().itcCgst, -45.0, 0.005);

    // The working papers carry the same rows.
    const GstFilingPapers papers = GstFilingPapers::from(view, QStringLiteral("Shop"), QStringLiteral("Apr 2026"));
    const QStringList csv = papers.salesCsv().split(QStringLiteral("\r\n"));
    // A heading and one row. A line break after the last row would make split() give a third,
    // empty entry.
    ASSERT_EQ(csv.size(), 2);
    // The text is matched in full, so column order, the day-first date, the two decimals and the
    // signs all count. The tax adds up as -45 - 45 = -90, and the last column as -500 - 90 = -590.
    EXPECT_EQ(csv.at(1), QStringLiteral("03-04-2026,%1,Credit note,Ravi Kumar,%2,-500.00,-45.00,-45.00,0.00,-90.00,"
                                        "-590.00")
                             .arg(saleNumber, QString::fromLatin1(kCustomerGstin)));
    const QList<XlsxWorkbookWriter::Sheet> sheets = papers.workbookSheets();
    // Row 0 is the heading in both sheets, so row 1 is the note; sheet 1 holds the sales and sheet
    // 2 the purchases.
    ASSERT_EQ(sheets.at(1).rows.size(), 2);
    EXPECT_EQ(sheets.at(1).rows.at(1).at(2), QVariant(GstCreditNotes::kClass));
    ASSERT_EQ(sheets.at(2).rows.size(), 2);
    EXPECT_EQ(sheets.at(2).rows.at(1).at(11), QVariant(GstCreditNotes::kClass));
}

} // namespace
} // namespace erp::test
