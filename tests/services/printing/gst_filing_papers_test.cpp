/*
 * Checks the filing papers without a database: the helpers fill a GstFilingPapers by hand, and the
 * tests turn it into CSV, a workbook and a PDF and compare what comes out. The same small set of
 * sales runs through all three forms, so one awkward value, such as an impossible date or a name
 * with quotes, is followed into each of them. Each call of papers() gives a fresh copy that a test
 * can alter on its own. The PDF tests need the poppler tools and are skipped without them.
 */
#include "pdf_probe.h"
#include "services/printing/gst_filing_papers.h"
#include "services/printing/gst_filing_pdf.h"
#include "services/spreadsheet/xlsx_workbook_reader.h"
#include "support/csv_cells.h"
#include "support/utf8_text.h"
#include "utils/app_date.h"

#include <QDate>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

// A null GSTIN makes the sale B2C, anything else B2B. CGST is used for SGST too and the tax is
// their sum, so 112.5 gives 225; IGST is left untouched. The total is taken as given and is not
// derived from the parts.
GstSaleEntry sale(const QVariant &date, const char *number, const QVariant &customer, const QVariant &gstin,
                  double taxable, double cgst, double total)
{
    GstSaleEntry entry;
    entry.bill.billDate = date;
    entry.bill.billNumber = u(number);
    entry.bill.customerName = customer;
    entry.bill.customerGst = gstin;
    entry.bill.grandTotal = total;
    entry.supplyClass = u(gstin.isNull() ? "B2C" : "B2B");
    entry.totals.taxable = taxable;
    entry.totals.cgst = cgst;
    entry.totals.sgst = cgst;
    entry.totals.gst = 2 * cgst;
    return entry;
}

// Splits the tax evenly, so 180 becomes 90 CGST and 90 SGST. No supplier invoice number is set,
// which is why the workbook test expects an empty cell in that column.
GstPurchaseEntry purchase(const char *date, const char *number, double taxable, double gst, double itc)
{
    GstPurchaseEntry entry;
    entry.purchase.purchaseDate = u(date);
    entry.purchase.purchaseNumber = u(number);
    entry.purchase.supplierName = u("Acme, Madurai");
    entry.purchase.supplierGstin = u("33ABCDE1234F1Z5");
    entry.totals.taxable = taxable;
    entry.totals.cgst = gst / 2;
    entry.totals.sgst = gst / 2;
    entry.totals.gst = gst;
    entry.potentialItc = itc;
    entry.itcStatus = u("Eligible");
    return entry;
}

// The totals are written in by hand and not computed from the registers, so a test that changes
// the rows must not expect the totals to follow.
GstFilingPapers papers()
{
    GstFilingPapers papers;
    papers.businessName = u("Zuri Mobiles");
    papers.filterLabel = u("April 2026 • North");
    // The sales bring one difficulty apiece: a comma in the name, quotes together with a date in
    // month 13, Tamil script, and a bare carriage return. Of the four, GST-1 alone has a GSTIN.
    papers.salesRegister = {
        sale(u("2026-04-03"), "GST-1", u("Kumar, Madurai"), u("33AAAAA0000A1Z5"), 1250, 112.5, 1475),
        sale(u("2026-13-45"), "GST-2", u("The \"Best\" Shop"), QVariant(), 100.125, 9.01125, 118.1475),
        sale(u("2026-04-05"), "GST-3", u("முருகன் ஸ்டோர்ஸ்"), QVariant(), 10, 0.9, 11.8),
        sale(u("2026-04-06"), "GST-4", u("Line\rbreak"), QVariant(), 1, 0, 1),
    };
    papers.purchaseRegister = {purchase("2026-04-02", "PUR-1", 1000, 180, 180)};
    // The unit stands last in the struct but fourth in the sheet, between quantity and taxable
    // value.
    papers.hsnRows = {GstHsnRow{u("8517"), 18, 2, 1250.125, 112.5, 112.5, 0, 225, 1475.125, u("PCS")}};
    // A matched result carries the portal's row as a map and no purchase from the program.
    GstReconciliation matched{u("Matched"), u("GSTIN, invoice number and values match."), u("k"),
                              QVariantMap{{u("gstin"), u("33ABCDE1234F1Z5")}, {u("invoice_number"), u("INV-1")}},
                              std::nullopt};
    // The opposite case has a purchase from the program and no portal row, so GSTIN and invoice
    // number must be taken from the purchase instead.
    GstErpPurchase unmatched;
    unmatched.gstin = u("33ABCDE1234F1Z5");
    unmatched.purchase.supplierInvoiceNumber = u("SUP-9");
    GstReconciliation missing{u("Missing in 2B"), u("No row."), u("k2"), std::nullopt, unmatched};
    papers.twoBResults = {matched, missing};
    papers.validationIssues = {{u("WARNING"), u("Missing HSN/SAC"), u("GST-2"), u("Line has no HSN.")}};
    // In order: taxable, CGST, SGST, IGST, tax and invoice total. They agree with the four sales:
    // 1250 + 100.125 + 10 + 1 is 1361.125.
    papers.salesTaxTotals = {1361.125, 122.41125, 122.41125, 0, 244.8225, 1605.9475};
    papers.purchaseTaxTotals = {1000, 90, 90, 0, 180, 1180};
    papers.potentialItc = 180;
    papers.cancelledBills = 3;
    return papers;
}

// Bills are stamped with their times, so a year's register holds some
// 32,000 distinct stored texts over 365 days: the registers read a day once
// for all its times, and every text must still read as the program's date
// rule reads it alone, times of one day, zones, an hour past the day's end,
// a day no calendar has and loose texts among them, whatever came before.
TEST(GstFilingPapers, DateTextsReadEachStoredValueAsTheDateRuleDoes)
{
    // Many texts share the day 2026-01-01 on purpose: a reader that remembers the day must not let
    // a valid time vouch for a doubtful one such as 25:00:00 or 10:60:00. Null, an empty string
    // and a real QDate are included because a stored value may be any of them.
    const QVariantList stored = {QStringLiteral("2026-01-01T10:00:00.000"),
                                 QStringLiteral("2026-01-01T23:59:59.999"),
                                 QStringLiteral("2026-01-01 00:00:00"),
                                 QStringLiteral("2026-01-01"),
                                 QStringLiteral("2026-01-01T24:00:00"),
                                 QStringLiteral("2026-01-01T25:00:00"),
                                 QStringLiteral("2026-01-01T10:60:00"),
                                 QStringLiteral("2026-01-01T10:00:00Z"),
                                 QStringLiteral("2026-01-01T23:30:00+05:30"),
                                 QStringLiteral("2026-01-01T10:00:00."),
                                 QStringLiteral("2026-02-30T10:00:00"),
                                 QStringLiteral("2026-02-30"),
                                 QStringLiteral(" 2026-03-04T10:00:00"),
                                 QStringLiteral("2026-03-04T10:00:00 "),
                                 QStringLiteral("2026-03-04x10:00:00"),
                                 QStringLiteral("04-03-2026"),
                                 QStringLiteral("not a date"),
                                 QString(),
                                 QVariant(),
                                 QVariant(QDate(2026, 3, 4))};
    // In this order and reversed: what a day reads as never depends on
    // which of its texts came first.
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        // Each pass needs a new reader. One kept from the first pass would already have met every
        // text, and the reversed order would then test nothing.
        GstDateTexts texts;
        for (qsizetype i = 0; i < stored.size(); ++i) {
            const QVariant &value = stored.at(reversed ? stored.size() - 1 - i : i);
            SCOPED_TRACE(value.toString().toStdString());
            // AppDate is the yardstick here: the test states no expected texts of its own, so it
            // keeps holding if the date rule itself changes.
            const std::optional<QDateTime> parsed = AppDate::parse(value);
            EXPECT_EQ(texts(value), AppDate::format(value));
            // For a workbook cell a readable value must come back as a QDate without its time, and
            // an unreadable one as the text "-". Comparing variants also catches a date returned
            // as text.
            EXPECT_EQ(texts.cell(value), parsed ? QVariant(parsed->date()) : QVariant(QStringLiteral("-")));
        }
    }
}

// The comparison is made on the UTF-8 bytes of the whole file, so separators, quoting, line ends
// and the Tamil name are all covered at once.
TEST(GstFilingPapers, SalesCsvIsTheRegisterWithTwoDecimalsAndQuotedCellsOnly)
{
    const QByteArray bytes = papers().salesCsv().toUtf8();
    // Rows are parted by CR LF and the last one has no line end. For GST-2, 100.125 prints as
    // 100.13, the tax of 18.0225 as 18.02, the impossible date as a dash and the null GSTIN as
    // nothing between two commas.
    const QByteArray expected =
        "Date,Invoice,Class,Customer,GSTIN,Taxable,CGST,SGST,IGST,GST Total,Invoice Total\r\n"
        "03-04-2026,GST-1,B2B,\"Kumar, Madurai\",33AAAAA0000A1Z5,1250.00,112.50,112.50,0.00,225.00,1475.00\r\n"
        "-,GST-2,B2C,\"The \"\"Best\"\" Shop\",,100.13,9.01,9.01,0.00,18.02,118.15\r\n"
        "05-04-2026,GST-3,B2C,முருகன் ஸ்டோர்ஸ்,,10.00,0.90,0.90,0.00,1.80,11.80\r\n"
        "06-04-2026,GST-4,B2C,\"Line\rbreak\",,1.00,0.00,0.00,0.00,0.00,1.00";
    EXPECT_EQ(bytes, expected);

    // An empty register still gives the header line, again with no line end after it.
    GstFilingPapers none = papers();
    none.salesRegister.clear();
    EXPECT_EQ(none.salesCsv(), u("Date,Invoice,Class,Customer,GSTIN,Taxable,CGST,SGST,IGST,GST Total,Invoice Total"));
}

// Two steps act on a text, and their order matters: the apostrophe goes in front first, then the
// result is quoted if it holds a comma, a quote or a line break. "=SUM(A1,B1)" therefore has its
// apostrophe inside the quotes.
TEST(GstFilingPapers, CsvEscapeQuotesLineBreaksAndKeepsFormulasText)
{
    // The type of the value counts, not just its look: the text "-1" gets an apostrophe, while the
    // numbers -5 and -12.5 stay as they are. A name that already begins with an apostrophe is not
    // given another.
    const std::pair<QVariant, const char *> cases[] = {{QVariant(), ""},
                                                       {u(""), ""},
                                                       {u("plain"), "plain"},
                                                       {u("a,b"), "\"a,b\""},
                                                       {u("say \"hi\""), "\"say \"\"hi\"\"\""},
                                                       {u("two\nlines"), "\"two\nlines\""},
                                                       {u("cr\ronly"), "\"cr\ronly\""},
                                                       {u("=1+1"), "'=1+1"},
                                                       {u("+1"), "'+1"},
                                                       {u("-1"), "'-1"},
                                                       {u("@A1"), "'@A1"},
                                                       {u("\tA1"), "'\tA1"},
                                                       {u("\rA1"), "\"'\rA1\""},
                                                       {u("=SUM(A1,B1)"), "\"'=SUM(A1,B1)\""},
                                                       {u("a=b-c"), "a=b-c"},
                                                       {u("'apostrophe"), "'apostrophe"},
                                                       {1250, "1250"},
                                                       {-5, "-5"},
                                                       {-12.5, "-12.5"}};
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(GstFilingPapers::csvEscape(value), u(expected)) << value.toString().toStdString();
}

TEST(GstFilingPapers, WorkbookHoldsTheRegistersAndTheReturnTablesWithAmountsInPaiseAndDatesAsDays)
{
    // These overview figures are zero or unset in papers(), so they are given distinct values here
    // to be found again in the summary sheet.
    GstFilingPapers made = papers();
    made.overview.nilRated = 1000;
    made.overview.cgstPayable = 400;
    made.overview.cgstCarried = 25.5;
    // Reads the workbook straight from memory, with no file in between. This reader counts sheets
    // from 0, in the order of the names below.
    XlsxWorkbookReader workbook(made.workbook());
    EXPECT_EQ(workbook.sheetNames(),
              QStringList({u("GSTR Summary"), u("Sales Register"), u("Purchase ITC"), u("HSN Summary"),
                           u("GSTR-2B Reconciliation"), u("Validation"), u("B2B (4)"), u("B2CL (5)"), u("B2CS (7)"),
                           u("Nil Exempt (8)"), u("CDNR (9B)"), u("Docs (13)")}));
    using Table = XlsxWorkbookReader::Table;
    const Table summary = workbook.sheet(0);
    // Compares the title and the five rows after it; later rows are looked up by label instead.
    // Cells hold numbers, so a zero reads "0" and not "0.00" as in the CSV, and 1361.125 has
    // become 1361.13.
    EXPECT_EQ(summary.mid(0, 6), Table({{u("Zuri Mobiles - GST Filing Assistant"), u("April 2026 • North")},
                                        {u("Taxable Sales"), u("1361.13")},
                                        {u("Output CGST"), u("122.41")},
                                        {u("Output SGST"), u("122.41")},
                                        {u("Output IGST"), u("0")},
                                        {u("Potential ITC"), u("180")}}));
    // What the overview shows besides: the nil rated value, the payable after
    // set-off and the credit carried forward per head.
    const auto line = [&summary](const char *label) { return valueBeside(summary, label); };
    // Looking the value up beside its label leaves these checks independent of the row it stands
    // in.
    EXPECT_EQ(line("Nil Rated / Exempt Sales"), u("1000"));
    EXPECT_EQ(line("CGST Payable after set-off"), u("400"));
    EXPECT_EQ(line("CGST Credit Carried Forward"), u("25.5"));
    EXPECT_EQ(line("GSTR-1 against GSTR-3B"), u("Agree"));
    const Table sales = workbook.sheet(1);
    // One header and four sales; the rows are read by position below, so a shorter sheet has to
    // end the test here.
    ASSERT_EQ(sales.size(), 5);
    EXPECT_EQ(sales.at(0).join(u("|")),
              u("Date|Invoice|Class|Customer|GSTIN|Taxable|CGST|SGST|IGST|GST Total|Invoice Total"));
    // An unreadable date stays the text "-"; a readable one is a day (which
    // the reader, like a spreadsheet, shows in its date format).
    EXPECT_EQ(sales.at(2), QStringList({u("-"), u("GST-2"), u("B2C"), u("The \"Best\" Shop"), u(""), u("100.13"),
                                        u("9.01"), u("9.01"), u("0"), u("18.02"), u("118.15")}));
    // The stored text is 2026-04-03.
    EXPECT_EQ(sales.at(1).first(), u("03-04-2026"));
    const Table purchases = workbook.sheet(2);
    ASSERT_EQ(purchases.size(), 2);
    EXPECT_EQ(purchases.at(0).last(), u("Status"));
    // The empty fifth cell is the supplier invoice number, and the two 180s are the tax and the
    // potential credit.
    EXPECT_EQ(purchases.at(1),
              QStringList({u("02-04-2026"), u("PUR-1"), u("Acme, Madurai"), u("33ABCDE1234F1Z5"), u(""), u("1000"),
                           u("90"), u("90"), u("0"), u("180"), u("180"), u("Eligible")}));
    // The rate and quantity show as plain 18 and 2, while 1250.125 and 1475.125 are amounts and go
    // up to the next paisa.
    EXPECT_EQ(workbook.sheet(3).at(1), QStringList({u("8517"), u("18"), u("2"), u("PCS"), u("1250.13"), u("112.5"),
                                                    u("112.5"), u("0"), u("225"), u("1475.13")}));
    // The sheet has a single HSN row, so the total comes right below it.
    EXPECT_EQ(workbook.sheet(3).at(2).first(), u("Total"));
    // Invoice INV-1 comes from the portal's row and SUP-9 from the program's purchase, so both
    // sources of the same column are covered.
    EXPECT_EQ(workbook.sheet(4),
              Table({{u("Status"), u("GSTIN"), u("Invoice"), u("Message")},
                     {u("Matched"), u("33ABCDE1234F1Z5"), u("INV-1"), u("GSTIN, invoice number and values match.")},
                     {u("Missing in 2B"), u("33ABCDE1234F1Z5"), u("SUP-9"), u("No row.")}}));
    EXPECT_EQ(workbook.sheet(5).at(1),
              QStringList({u("WARNING"), u("Missing HSN/SAC"), u("GST-2"), u("Line has no HSN.")}));
}

// Returns what pdfinfo prints. If the tool cannot be started the result is an empty text, so a
// check on its contents fails instead of hanging; a running one is given 30 seconds.
QString pdfInfo(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Follows a register that is too long for one page: header, filter label and page number must be
// repeated, and a table must take up its column titles again.
TEST(GstFilingPdf, EveryPageCarriesTheHeaderAndItsNumberAndTheRegistersFlowOn)
{
    if (!PdfProbe::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    // The extra values go into the overview alone, and each differs from the others, so a figure
    // printed beside the wrong label is noticed.
    GstFilingPapers many = papers();
    many.overview.nilRated = 1000;
    many.overview.cgstPayable = 400;
    many.overview.sgstPayable = 500;
    many.overview.netGst = 900;
    many.overview.cgstCarried = 25.5;
    // The 120 added sales push the register over several pages. They leave salesTaxTotals as it
    // was, which is why the first page must still say 1361.13.
    for (int i = 0; i < 120; ++i)
        many.salesRegister.append(sale(u("2026-04-09"), "GST-X", u("Walk-in"), QVariant(), 1250.5, 112.545, 1475.59));
    const GstFilingPdf document(many);
    const QString path = PdfProbe::save(document.pdf());
    const int pages = PdfProbe::pageCount(path);
    ASSERT_GE(pages, 3);
    // The count from the document object is compared with the pages found in the saved file, since
    // the page footers name that total.
    EXPECT_EQ(pages, document.pageCount());
    EXPECT_TRUE(pdfInfo(path).contains(u("841.89 x 595.28 pts (A4)"))) << pdfInfo(path).toStdString();
    for (int page = 1; page <= pages; ++page) {
        // The text is taken page by page, because a search through the whole document would be
        // satisfied by one page that has the header.
        const QString text = PdfProbe::flat(PdfProbe::text(path, page, true));
        EXPECT_TRUE(text.contains(u("Zuri Mobiles - GST FILING ASSISTANT"))) << page;
        EXPECT_TRUE(text.contains(u("April 2026 • North"))) << page;
        EXPECT_TRUE(text.contains(u("Page %1 of %2").arg(page).arg(pages))) << page;
        // A continued table starts with its header row again.
        EXPECT_TRUE(text.contains(u("Date Invoice Class Customer GSTIN Taxable CGST SGST IGST Total")) ||
                    text.contains(u("Date Purchase Supplier GSTIN Supplier Inv Taxable GST Potential ITC")) ||
                    text.contains(u("(Table ")))
            << page << text.toStdString();
    }
    // Heading, column titles and first row have to follow one another, which places the summary at
    // this spot on page 1.
    const QString first = PdfProbe::flat(PdfProbe::text(path, 1, true));
    EXPECT_TRUE(first.contains(u("GSTR-1 / GSTR-3B Working Summary Particular Value Taxable Sales Rs 1361.13")))
        << first.toStdString();
    // The space after the 3 keeps a larger number such as 30 from matching.
    EXPECT_TRUE(first.contains(u("Cancelled invoices excluded 3 "))) << first.toStdString();
    // The overview's nil rated value, payable after set-off and carried credit.
    // The font draws "ff" as one ligature glyph.
    const QString all = PdfProbe::flat(PdfProbe::text(path, 0, true)).replace(QChar(0xFB00), u("ff"));
    // Amounts in the PDF carry the currency and two decimals, so 25.5 is expected as Rs 25.50.
    for (const char *line : {"Nil Rated / Exempt Sales Rs 1000.00", "CGST Payable after set-off Rs 400.00",
                             "SGST Payable after set-off Rs 500.00", "Net GST Payable Rs 900.00",
                             "CGST Credit Carried Forward Rs 25.50", "GSTR-1 against GSTR-3B Agree"})
        EXPECT_TRUE(all.contains(u(line))) << line;
    EXPECT_TRUE(first.contains(u("Purchase Taxable Rs 1000.00")));
    // The sale with the impossible date is printed with a dash in its place and is not dropped.
    EXPECT_TRUE(all.contains(u("- GST-2 B2C")));
    // One of the added sales: 1250.5 is filled up to two decimals and 112.545 is rounded up to
    // 112.55.
    EXPECT_TRUE(all.contains(u("Rs 1250.50 Rs 112.55")));
    // The font draws "fi" as one ligature glyph.
    const QString last = PdfProbe::flat(PdfProbe::text(path, pages, true)).replace(QChar(0xFB01), u("fi"));
    EXPECT_TRUE(PdfProbe::flat(PdfProbe::text(path)).contains(u("Purchase / Potential ITC Register")));
    // The note is looked for on the last page, so it must come after the tables however many pages
    // they take.
    EXPECT_TRUE(last.contains(u("Note: This is a GST preparation aid. Final ITC eligibility, place of supply, reverse "
                                "charge and filing should be reviewed before GST Portal submission.")))
        << last.toStdString();
    // The HSN summary is a table of the return: the PDF carries it too.
    EXPECT_TRUE(
        PdfProbe::flat(PdfProbe::text(path)).contains(u("HSN Summary (Table 12), net of credit notes HSN/SAC")));
    // The search is for part of the name, because a font embedded as a subset is listed with a
    // prefix before its own name. One match is enough, as the Latin text uses other fonts.
    bool tamil = false;
    for (const QString &font : PdfProbe::fonts(path))
        tamil = tamil || font.contains(u("NotoSansTamil"));
    EXPECT_TRUE(tamil) << "the Tamil customer name is not drawn in the Tamil font";
}

// Clearing the registers does not touch the totals or the HSN rows, so the rest of the document is
// still filled and just the two register tables are bare.
TEST(GstFilingPdf, WithoutInvoicesTheTablesShowTheirHeadersAlone)
{
    if (!PdfProbe::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    GstFilingPapers none = papers();
    none.salesRegister.clear();
    none.purchaseRegister.clear();
    // The line for cancelled invoices must stay and show 0; it is not left out when there are
    // none.
    none.cancelledBills = 0;
    const QString path = PdfProbe::save(GstFilingPdf(none).pdf());
    const int pages = PdfProbe::pageCount(path);
    // The "fi" ligature is undone before searching, as a word drawn with the single glyph would
    // not match its plain spelling.
    const QString text = PdfProbe::flat(PdfProbe::text(path, 0, true)).replace(QChar(0xFB01), u("fi"));
    // One unbroken text proves that no row stands between the headers: the sales titles run
    // straight into the purchase heading, and the purchase titles into the heading of Table 4.
    EXPECT_TRUE(text.contains(u("GST Sales Register Date Invoice Class Customer GSTIN Taxable CGST SGST IGST Total "
                                "Purchase / Potential ITC Register Date Purchase Supplier GSTIN Supplier Inv Taxable "
                                "GST Potential ITC B2B Invoices (Table 4)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u("Cancelled invoices excluded 0 ")));
    // The number of pages is not fixed here; page 1 must merely name the total found in the file.
    EXPECT_TRUE(text.contains(u("Page 1 of %1").arg(pages)));
}

} // namespace
} // namespace erp::test
