// A month's GSTR-1 tables as the return reads them, from bills and posted
// returns stored as the program stores them, and their sum against 3B.
#include "database/gst/gst_filing_store.h"
#include "database/reports/report_store.h"
#include "database/returns/return_fixture.h"
#include "models/gst/gst_filing_view.h"
#include "models/gst/gst_return_tables.h"
#include "services/printing/gst_filing_papers.h"
#include "support/csv_cells.h"
#include "support/openpyxl_read_back.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

namespace erp::test {
namespace {

// The shop is in Tamil Nadu (33).
const QString kShopState = QStringLiteral("33");
// The first two digits of a GSTIN are the state code. Kavin and Selvam share the shop's 33, so
// their bills carry CGST and SGST.
const QString kKavin = QStringLiteral("33AAAAA1111A1Z5");
const QString kSelvam = QStringLiteral("33BBBBB2222B1Z5");
// State 29, Karnataka: the one buyer outside the shop's state, so the sale carries IGST and 29 as
// its place of supply.
const QString kBangalore = QStringLiteral("29AAACB1234C1Z5");

// One stored line: quantity, HSN/SAC, rate and amounts.
struct MonthLine {
    // Quantity counts units, while the amounts below are for the whole line: 5 laptops for 8,000
    // taxable, not 8,000 each.
    qint64 quantity;
    const char *hsn;
    // The full GST rate. An in-state line splits it in halves, so 18 on 8,000 gives 720 CGST and
    // 720 SGST.
    double rate;
    double taxable;
    // Stands for SGST as well; the two are stored equal.
    double cgst;
    double igst = 0;
};

// Stores a month through the returns fixture, then loads it into one view that both tests read.
// The view has no figures until the month has been made.
class GstReturnTablesTest : public ReturnsDatabaseTest {
protected:
    // The base class comes first because the report tables are prepared on the database it opens.
    // One customer and one product serve every bill; what tells the bills apart is written onto
    // their rows afterwards.
    void SetUp() override
    {
        ReturnsDatabaseTest::SetUp();
        ReportStore::prepare(*db);
        customer = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"));
        product = addProduct(QStringLiteral("Laptop"), 50);
    }

    // Stores the bill through the shared fixture, then writes the GSTIN, status, HSN code and
    // rates straight into its rows. An empty GSTIN becomes NULL, which marks a walk-in buyer.
    Bill sale(const char *number, const QString &gstin, const QList<MonthLine> &lines, const char *status = "ACTIVE")
    {
        QList<SourceLine> source;
        double grand = 0;
        for (const MonthLine &line : lines) {
            // In the state, 3,000 + 2 × 270 + 0 = 3,540; to Karnataka, 20,000 + 0 + 3,600 =
            // 23,600.
            const double total = line.taxable + 2 * line.cgst + line.igst;
            source.append({product, line.quantity, total, line.taxable, line.cgst, line.cgst});
            grand += total;
        }
        const Bill bill =
            addSaleBill(customer, grand, 0, source, QStringLiteral("2026-04-08"), kBranch, QString::fromLatin1(number));
        execute(*db, QStringLiteral("UPDATE bills SET customer_gst = ?, bill_status = ? WHERE id = ?"),
                {gstin.isEmpty() ? QVariant() : QVariant(gstin), QString::fromLatin1(status), bill.id});
        // Relies on the fixture giving the line ids in the order in which the lines were passed.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const MonthLine &line = lines.at(i);
            // An inter-state line carries IGST alone.
            execute(*db,
                    QStringLiteral("UPDATE bill_items SET hsn_code = ?, gst_percentage = ?, igst = ?, cgst = ?, "
                                   "sgst = ? WHERE id = ?"),
                    {QString::fromLatin1(line.hsn), line.rate, line.igst, line.cgst, line.cgst, bill.lineIds.at(i)});
        }
        return bill;
    }

    // Returns units of the bill's first line only, settled as credit. The date, 20 April, lies
    // after the sale on the 8th and in the same month, so the note reduces that month's tables.
    qint64 giveBack(const Bill &bill, qint64 quantity)
    {
        ReturnPostRequest posted = request(bill.id, {{bill.lineIds.at(0), quantity, {}}}, ReturnSettlement::credit);
        posted.date = at(QStringLiteral("2026-04-20T11:00:00.000"));
        return post(posted);
    }

    // April 2026: two registered buyers in the state, one in Karnataka
    // (IGST), two walk-in buyers (one with a nil rated line) and a cancelled
    // invoice; one registered and one walk-in buyer return what they bought.
    void makeMonth()
    {
        // 9% of 8,000 is 720 each of CGST and SGST.
        sale("TN/0001", kKavin, {{5, "8471", 18, 8000, 720}});
        const Bill selvam = sale("TN/0002", kSelvam, {{2, "8471", 18, 3000, 270}});
        // 18% of 20,000 is 3,600, all of it IGST.
        sale("TN/0003", kBangalore, {{1, "8528", 18, 20000, 0, 3600}});
        // One walk-in bill that feeds two tables: the laptops go to table 7, the line at 0% to
        // table 8.
        sale("TN/0004", QString(), {{2, "8471", 18, 3000, 270}, {4, "0401", 0, 1000, 0}});
        // Matches by HSN code, so only the milk line changes its unit; the other lines are
        // expected as NOS.
        execute(*db, QStringLiteral("UPDATE bill_items SET unit = 'LTR' WHERE hsn_code = '0401'"));
        const Bill phone = sale("TN/0005", QString(), {{1, "8517", 12, 1000, 60}});
        // Counts in table 13, as issued and as cancelled, and adds nothing to any amount.
        sale("TN/0006", kKavin, {{1, "8471", 18, 1000, 90}}, "CANCELLED");
        // Selvam returns both laptops; the walk-in buyer returns the phone.
        selvamNote = giveBack(selvam, 2);
        // Posted second, so it takes the number after Selvam's note. The tests expect CN-00001 for
        // Selvam, which makes this order matter.
        phoneNote = giveBack(phone, 1);

        const GstFilingFilter filter = GstFilingFilter::startingOn(QDate(2026, 4, 10), kBranch, kBranch);
        // Loaded only now, when the bills, the cancellation and both notes are stored; rows
        // written later would not be in the view.
        GstFilingData data = GstFilingStore(*db).load(filter, 1);
        // Must be set before the data goes to the view. A walk-in buyer has no GSTIN to take a
        // state from, and the place of supply expected for one is the shop's own.
        data.shopState = kShopState;
        view.setInputs(std::make_shared<GstFilingData>(std::move(data)), std::make_shared<GstTwoBData>(), filter);
    }

    static inline const QString kBranch = QStringLiteral("Head Office");
    qint64 customer = 0;
    qint64 product = 0;
    qint64 selvamNote = 0;
    qint64 phoneNote = 0;
    GstReportCache cache;
    // Built on the cache above, so the cache has to stay declared first: members are made in the
    // order of their declaration.
    GstFilingView view{cache};
};

TEST_F(GstReturnTablesTest, AMonthsTablesAreNetOfItsCreditNotesAndSumToThe3BFigures)
{
    makeMonth();
    // Table 12: 8471 at 18% is 5 + 2 + 2 − 2 = 7 laptops, 8,000 + 3,000 +
    // 3,000 − 3,000 = 11,000 taxable, CGST and SGST 720 + 270 + 270 − 270 =
    // 990 each; the phone is returned whole.
    struct Hsn {
        // One row of table 12 as expected. CGST is checked against both halves of the tax, so SGST
        // has no field.
        const char *code;
        const char *unit;
        double rate, quantity, taxable, cgst, igst;
    };
    // In order of HSN code. The 8517 row stays in the table with zeros although the only phone
    // came back.
    const Hsn hsn[] = {{"0401", "LTR", 0, 4, 1000, 0, 0},
                       {"8471", "NOS", 18, 7, 11000, 990, 0},
                       {"8517", "NOS", 12, 0, 0, 0, 0},
                       {"8528", "NOS", 18, 1, 20000, 0, 3600}};
    const QList<GstHsnRow> hsnRows = view.hsnRows();
    // Stops the test here if the count is off, since the loop below reads rows by index.
    ASSERT_EQ(hsnRows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(hsn[i].code);
        EXPECT_EQ(hsnRows.at(i).hsnCode, QString::fromLatin1(hsn[i].code));
        EXPECT_EQ(hsnRows.at(i).unit, QString::fromLatin1(hsn[i].unit));
        EXPECT_DOUBLE_EQ(hsnRows.at(i).gstPercentage, hsn[i].rate);
        EXPECT_NEAR(hsnRows.at(i).quantity, hsn[i].quantity, 1e-9);
        EXPECT_NEAR(hsnRows.at(i).taxableAmount, hsn[i].taxable, 0.005);
        EXPECT_NEAR(hsnRows.at(i).cgst, hsn[i].cgst, 0.005);
        EXPECT_NEAR(hsnRows.at(i).sgst, hsn[i].cgst, 0.005);
        EXPECT_NEAR(hsnRows.at(i).igst, hsn[i].igst, 0.005);
    }

    const GstReturnTables tables = view.returnTables();
    // Table 4: every registered invoice gross, with its place of supply.
    ASSERT_EQ(tables.b2b.size(), 3);
    EXPECT_EQ(tables.b2b.at(0).gstin, kKavin);
    EXPECT_EQ(tables.b2b.at(1).number, QStringLiteral("TN/0002"));
    // Still 3,000 although both laptops came back: table 4 keeps the invoice whole and the note
    // stands in table 9B.
    EXPECT_NEAR(tables.b2b.at(1).totals.taxable, 3000, 0.005);
    // Taken from the buyer's GSTIN, 29AAACB1234C1Z5.
    EXPECT_EQ(tables.b2b.at(2).placeOfSupply, QStringLiteral("29"));
    EXPECT_NEAR(tables.b2b.at(2).totals.igst, 3600, 0.005);
    EXPECT_NEAR(tables.b2b.at(2).value, 23600, 0.005);
    // 8,000 + 3,000 + 20,000, before any note is taken off.
    EXPECT_NEAR(view.b2bTaxable(), 31000, 0.005);
    // Table 9B: Selvam's note, against his invoice.
    ASSERT_EQ(tables.cdnr.size(), 1);
    EXPECT_EQ(tables.cdnr.at(0).gstin, kSelvam);
    // Under the number it was posted with: Selvam's return was the first.
    EXPECT_EQ(tables.cdnr.at(0).number, QStringLiteral("CN-00001"));
    EXPECT_EQ(tables.cdnr.at(0).original, QStringLiteral("TN/0002"));
    EXPECT_NEAR(tables.cdnr.at(0).totals.taxable, 3000, 0.005);
    EXPECT_NEAR(tables.cdnr.at(0).totals.cgst, 270, 0.005);
    // 3,000 + 270 + 270: the note's value includes its tax.
    EXPECT_NEAR(tables.cdnr.at(0).value, 3540, 0.005);
    // Table 7: the walk-in laptops; the phone less its note; no nil value.
    ASSERT_EQ(tables.b2cs.size(), 2);
    EXPECT_EQ(tables.b2cs.at(0).placeOfSupply, kShopState);
    // The lower rate comes first: the phone at 12%, then the laptops at 18%.
    EXPECT_DOUBLE_EQ(tables.b2cs.at(0).rate, 12);
    // 1,000 sold less 1,000 returned. The row remains at zero, as in table 12.
    EXPECT_NEAR(tables.b2cs.at(0).totals.taxable, 0, 0.005);
    EXPECT_NEAR(tables.b2cs.at(1).totals.taxable, 3000, 0.005);
    EXPECT_NEAR(tables.b2cs.at(1).totals.sgst, 270, 0.005);
    EXPECT_NEAR(view.b2cTaxable(), 3000, 0.005);
    // Table 5 is for large inter-state sales to unregistered buyers, and both walk-in sales are
    // within the state.
    EXPECT_TRUE(tables.b2cl.isEmpty());
    // Table 8: the nil rated milk, only there.
    ASSERT_EQ(tables.nil.size(), 4);
    // The last of the four rows holds the milk. With the sum below also 1,000, the other three add
    // nothing.
    EXPECT_NEAR(tables.nil.at(3).value, 1000, 0.005);
    EXPECT_NEAR(GstReturnTables::sum(tables.nil), 1000, 0.005);
    // Table 13: one invoice series with its cancelled one, and the notes.
    ASSERT_EQ(tables.documents.size(), 2);
    EXPECT_EQ(tables.documents.at(0).series, QStringLiteral("TN/"));
    EXPECT_EQ(tables.documents.at(0).first, QStringLiteral("TN/0001"));
    EXPECT_EQ(tables.documents.at(0).last, QStringLiteral("TN/0006"));
    // TN/0001 to TN/0006 without a gap: six issued, the cancelled TN/0006 included.
    EXPECT_EQ(tables.documents.at(0).total, 6);
    EXPECT_EQ(tables.documents.at(0).cancelled, 1);
    EXPECT_EQ(tables.documents.at(1).series, QStringLiteral("CN-"));
    EXPECT_EQ(tables.documents.at(1).first, QStringLiteral("CN-00001"));
    EXPECT_EQ(tables.documents.at(1).last, QStringLiteral("CN-00002"));
    EXPECT_EQ(tables.documents.at(1).total, 2);

    // GSTR-1: 31,000 + 3,000 − 3,000 = 31,000 taxable; tax 5,580 + 540 −
    // 540 = 5,580. 3B 3.1(a): 35,000 of taxed lines less 4,000 returned.
    const GstOutwardCheck check = view.outwardCheck();
    EXPECT_NEAR(check.gstr1.taxable, 31000, 0.005);
    EXPECT_NEAR(check.gstr3b.taxable, 31000, 0.005);
    EXPECT_NEAR(check.gstr1.gst, 5580, 0.005);
    // By lines: 1,440 + 540 + 3,600 + 540 + 120 = 6,240, less 540 and 120 returned, gives 5,580.
    // GSTR-1 reaches the same figure from its tables.
    EXPECT_NEAR(check.gstr3b.gst, 5580, 0.005);
    EXPECT_NEAR(check.gstr1Nil, 1000, 0.005);
    EXPECT_NEAR(check.gstr3bNil, 1000, 0.005);
    // An empty text means that the two returns agree; otherwise it says where they differ and is
    // printed with the failure.
    EXPECT_TRUE(check.difference.isEmpty()) << check.difference.toStdString();
}

// The rows of the CSV section under `title`, its header first, up to the
// blank line that ends it.
QList<QStringList> section(const QList<QStringList> &rows, const QString &title)
{
    QList<QStringList> found;
    bool inside = false;
    for (const QStringList &row : rows) {
        // A blank line counts only once inside the section, so blank lines before the title do not
        // end the search. A blank line reads as one empty cell.
        if (inside && row == QStringList{QString()})
            break;
        if (inside)
            found.append(row);
        // Comes after the append, so the title row itself is left out and the header is the first
        // row found. A title that is absent gives an empty list.
        inside = inside || row == QStringList{title};
    }
    return found;
}

// A sheet's rows as texts (numbers to paise), from openpyxl's reading.
QList<QStringList> sheetTexts(const QJsonArray &sheets, const QString &name)
{
    // Stays empty if no sheet has the name, so the callers' size checks fail instead of reading a
    // wrong sheet.
    QList<QStringList> rows;
    for (const QJsonValue &sheet : sheets) {
        if (sheet.toObject().value(QStringLiteral("name")).toString() != name)
            continue;
        for (const QJsonValue &row : sheet.toObject().value(QStringLiteral("rows")).toArray()) {
            QStringList cells;
            for (const QJsonValue &cell : row.toArray()) {
                const QJsonObject c = cell.toObject();
                const QString value = c.value(QStringLiteral("value")).toString();
                // Numbers get two decimals to match the CSV's amounts, which also turns a count of
                // 8 into "8.00". Texts are left as they are.
                cells.append(c.value(QStringLiteral("kind")).toString() == QStringLiteral("number")
                                 ? GstFilingRules::fixed2(value.toDouble())
                                 : value);
            }
            rows.append(cells);
        }
    }
    return rows;
}

TEST_F(GstReturnTablesTest, ThePapersCarryEveryTableWithItsTotalsAndTheSetOffFigures)
{
    makeMonth();
    const GstFilingFilter april = GstFilingFilter::startingOn(QDate(2026, 4, 10), kBranch, kBranch);
    const GstFilingPapers papers = GstFilingPapers::from(
        view, QStringLiteral("Zuri Mobiles"), GstFilingFilterRules::label(april), GstFilingPapers::periodTagOf(april));
    // The tag is the year and month of the filter and goes into both file names.
    EXPECT_EQ(GstFilingPapers::csvName(papers.periodTag), QStringLiteral("GSTR1_Register_2026-04.csv"));
    EXPECT_EQ(GstFilingPapers::workbookName(papers.periodTag), QStringLiteral("GST_Papers_2026-04.xlsx"));

    // Each table's totals row as every paper shows it, worked by hand; its
    // cells joined by "|".
    struct Totals {
        const char *title;
        const char *sheet;
        // Data rows only; the header and the totals row are not counted.
        qsizetype rows;
        // Empty cells between the bars are kept, so a total in the wrong column fails as surely as
        // a wrong amount.
        const char *totals;
    };
    // Worked from the month: B2B has CGST of 720 + 270 = 990. HSN has 11,000 + 20,000 + 1,000 =
    // 32,000 taxable, and 32,000 + 5,580 = 37,580 in all. Documents are 6 + 2 = 8, less 1
    // cancelled, 7.
    const Totals tables[] = {
        {"B2B Invoices (Table 4)", "B2B (4)", 3, "Total|||||||31000.00|3600.00|990.00|990.00"},
        {"B2C Large Invoices (Table 5)", "B2CL (5)", 0, "Total|||||0.00|0.00|0.00|0.00"},
        {"B2C Others (Table 7), net of credit notes", "B2CS (7)", 2, "Total||3000.00|0.00|270.00|270.00"},
        {"Nil Rated and Exempt Supplies (Table 8)", "Nil Exempt (8)", 4, "Total|1000.00"},
        {"Credit / Debit Notes to Registered Buyers (Table 9B)", "CDNR (9B)", 1,
         "Total||||||||3000.00|0.00|270.00|270.00"},
        {"HSN Summary (Table 12), net of credit notes", "HSN Summary", 4,
         "Total||||32000.00|990.00|990.00|3600.00|5580.00|37580.00"},
        {"Documents Issued (Table 13)", "Docs (13)", 2, "Total||||8|1|7"},
    };

    const QByteArray csv = papers.csvFile();
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(csv.endsWith("\r\n"));
    // Skips the three bytes of the byte order mark, which would otherwise stick to the first cell.
    const QList<QStringList> csvRows = readCsv(QString::fromUtf8(csv.mid(3)));
    // The file is a local of the lambda, so it is closed and fully written before openpyxl is
    // given the path.
    const QJsonArray sheets = openpyxlSheets([&papers] {
        const QString path = QDir(testHome()).filePath(QStringLiteral("month.xlsx"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(papers.workbook());
        return path;
    }());
    for (const Totals &table : tables) {
        SCOPED_TRACE(table.title);
        const QList<QStringList> inCsv = section(csvRows, QString::fromUtf8(table.title));
        // The two extra rows are the header and the totals. Stopping here also keeps the calls to
        // last() below off an empty list.
        ASSERT_EQ(inCsv.size(), table.rows + 2);
        const QStringList totals = QString::fromUtf8(table.totals).split(QLatin1Char('|'));
        EXPECT_EQ(inCsv.last(), totals);
        const QList<QStringList> inSheet = sheetTexts(sheets, QString::fromUtf8(table.sheet));
        ASSERT_EQ(inSheet.size(), table.rows + 2);
        EXPECT_EQ(inSheet.first(), inCsv.first());
        QStringList sheetTotals = inSheet.last();
        // Brings the sheet's row to the width of the CSV's totals row, so a different number of
        // trailing cells does not fail the comparison.
        sheetTotals.resize(totals.size());
        // The sheet's counts are numbers too.
        QStringList wanted = totals;
        // Only whole numbers change: "8" becomes "8.00", while "Total", empty cells and amounts
        // that already have a point stay as they are.
        for (QString &cell : wanted) {
            if (!cell.isEmpty() && cell.at(0).isDigit() && !cell.contains(QLatin1Char('.')))
                cell += QStringLiteral(".00");
        }
        EXPECT_EQ(sheetTotals, wanted);
    }
    // Selvam's note in table 9B, as the portal asks for it.
    const QList<QStringList> notes =
        section(csvRows, QStringLiteral("Credit / Debit Notes to Registered Buyers (Table 9B)"));
    // Row 0 is the header, so this is the only note. The date is written day first, and 3540.00 is
    // 3000.00 plus 270.00 twice.
    EXPECT_EQ(notes.at(1), QStringList({kSelvam, QStringLiteral("Ravi Kumar"), QStringLiteral("CN-00001"),
                                        QStringLiteral("20-04-2026"), QStringLiteral("TN/0002"), kShopState,
                                        QStringLiteral("18.00"), QStringLiteral("3540.00"), QStringLiteral("3000.00"),
                                        QStringLiteral("0.00"), QStringLiteral("270.00"), QStringLiteral("270.00")}));

    // No purchases: the output tax is payable whole, no credit is carried.
    const QList<QStringList> summary = sheetTexts(sheets, QStringLiteral("GSTR Summary"));
    const auto line = [&summary](const char *label) { return valueBeside(summary, label); };
    EXPECT_EQ(line("Taxable Sales"), QStringLiteral("31000.00"));
    EXPECT_EQ(line("Nil Rated / Exempt Sales"), QStringLiteral("1000.00"));
    // 720 + 270 + 270 is 1,260 of CGST sold, less Selvam's 270, gives 990. The phone's 60 cancels
    // against its own note.
    EXPECT_EQ(line("CGST Payable after set-off"), QStringLiteral("990.00"));
    EXPECT_EQ(line("SGST Payable after set-off"), QStringLiteral("990.00"));
    EXPECT_EQ(line("IGST Payable after set-off"), QStringLiteral("3600.00"));
    // 990 + 990 + 3,600.
    EXPECT_EQ(line("Net GST Payable"), QStringLiteral("5580.00"));
    EXPECT_EQ(line("CGST Credit Carried Forward"), QStringLiteral("0.00"));
    // 31,000 B2B + 3,000 B2C + 0 B2CL − 3,000 of notes.
    EXPECT_EQ(line("GSTR-1 Outward Taxable (B2B + B2C + B2CL - notes)"), QStringLiteral("31000.00"));
    EXPECT_EQ(line("GSTR-3B 3.1(c)"), QStringLiteral("1000.00"));
    EXPECT_EQ(line("GSTR-1 against GSTR-3B"), QStringLiteral("Agree"));
}

} // namespace
} // namespace erp::test
