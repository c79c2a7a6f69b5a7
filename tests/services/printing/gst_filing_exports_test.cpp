/*
 * Stores bills in a test database, loads them through the filing store and view, and checks the
 * CSV and workbook made from them. A test first adds its bills and then calls papers(), which
 * takes in what the database holds at that moment; a bill added later is missing from papers
 * already made. The exports are read back by a CSV parser and by openpyxl, so the checks concern
 * what another program finds in the file. Both registers list the newest bill first, which decides
 * the row numbers the tests expect.
 */
#include "database/gst/gst_filing_store.h"
#include "pdf_probe.h"
#include "services/printing/gst_filing_papers.h"
#include "support/csv_cells.h"
#include "support/openpyxl_read_back.h"
#include "support/session_fixture.h"
#include "support/test_writes.h"
#include "support/utf8_text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <nlohmann/json.hpp>

namespace erp::test {
namespace {

// The filing assistant's papers for April 2026, from bills stored in the
// program's database and read as the page reads them.
class GstFilingExportsTest : public SessionFixture {
protected:
    // Stores an active GST bill of one line at 18 percent. The cgst argument serves for SGST as
    // well and IGST is zero, so the tax is twice cgst: 100 with 9 and 9 makes 118. The date is
    // stored as given, time included, and must lie in April 2026 to pass the filter in papers().
    qint64 bill(const QString &number, const QString &date, const QString &customer, double taxable, double cgst,
                double grandTotal)
    {
        const qint64 id = insert(*db, s("bills"),
                                 {{s("bill_number"), number},
                                  {s("bill_date"), date},
                                  {s("branch"), s("North")},
                                  {s("bill_status"), s("ACTIVE")},
                                  {s("bill_type"), s("GST")},
                                  {s("customer_name"), customer},
                                  {s("customer_gst"), s("33AAAAA0000A1Z5")},
                                  {s("grand_total"), grandTotal}});
        // The line refers to its bill by id, so the bill has to be inserted first.
        insert(*db, s("bill_items"),
               {{s("bill_id"), id},
                {s("product_name"), s("Router")},
                {s("hsn_code"), s("8517")},
                {s("quantity"), 1},
                {s("taxable_amount"), taxable},
                {s("gst_percentage"), 18.0},
                {s("cgst"), cgst},
                {s("sgst"), cgst},
                {s("igst"), 0.0},
                {s("total"), grandTotal}});
        return id;
    }

    // Follows the path from database to papers: load the month, hand the data to the view, then
    // build the papers from the view. The GSTR-2B side is an empty GstTwoBData, so no portal rows
    // take part.
    GstFilingPapers papers()
    {
        GstFilingFilter filter;
        filter.branch = s("All Branches");
        filter.month = 4;
        filter.year = 2026;
        filter.defaultBranch = s("North");
        auto data = std::make_shared<const GstFilingData>(GstFilingStore(*db).load(filter, 1));
        m_view.setInputs(data, std::make_shared<const GstTwoBData>(), filter);
        return GstFilingPapers::from(m_view, s("Zuri Mobiles"), GstFilingFilterRules::label(filter));
    }

private:
    // The cache must stay declared before the view, which is constructed with it. Members are
    // built in the order of declaration and destroyed in reverse, so the cache outlives the view.
    GstReportCache m_cache;
    GstFilingView m_view{m_cache};
};

// A text that starts with =, +, -, @, a tab or a carriage return gets an apostrophe in front. The
// same characters further inside a name, as in "Sri-Ram", change nothing.
TEST_F(GstFilingExportsTest, CsvTextThatASpreadsheetWouldRunStaysText)
{
    // The expected cell is the value after CSV parsing, so quotes added for commas or line breaks
    // are already gone.
    struct Case {
        const char *customer;
        const char *cell;
    };
    const Case cases[] = {
        {"=HYPERLINK(\"http://pay.example\",\"Pay\")", "'=HYPERLINK(\"http://pay.example\",\"Pay\")"},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\tTabbed Traders", "'\tTabbed Traders"},
        {"\rReturn Traders", "'\rReturn Traders"},
        {"Mid\rline Stores", "Mid\rline Stores"},
        {"Kumar, Madurai", "Kumar, Madurai"},
        {"Sri-Ram Agencies", "Sri-Ram Agencies"},
    };
    int day = 0;
    // The zero in front of the day is fixed text, so this numbering holds for nine cases at most:
    // a tenth would be dated 2026-04-010.
    for (const Case &c : cases) {
        ++day;
        bill(s("GST-%1").arg(day), s("2026-04-0%1").arg(day), s(c.customer), 100, 9, 118);
    }

    const QString path = PdfProbe::save(papers().salesCsv().toUtf8(), s("register.csv"));
    QFile file(path);
    // Opened without text mode, so line endings are not translated and the carriage returns inside
    // names arrive as written.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = readCsv(QString::fromUtf8(file.readAll()));
    const auto count = static_cast<qsizetype>(std::size(cases));
    ASSERT_EQ(rows.size(), 1 + count);
    EXPECT_EQ(rows.first().value(3), s("Customer"));
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        // A badly quoted comma would split a name and give a twelfth cell, so the width is checked
        // before any cell is read by position.
        ASSERT_EQ(row.size(), 11) << row.join(s("|")).toStdString();
        // The register lists the newest bill first.
        const Case &c = cases[count - r];
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(row.at(3), s(c.cell));
        // With nine cases, row 1 belongs to cases[8] and is dated 09-04-2026; row 9 belongs to
        // cases[0] and is dated 01-04-2026.
        EXPECT_EQ(row.at(0), s("0%1-04-2026").arg(count - r + 1));
        // The amounts stay plain numbers.
        EXPECT_EQ(row.mid(5).join(s(",")), s("100.00,9.00,9.00,0.00,18.00,118.00"));
    }
}

// Holds for columns 0 to 25, A to Z.
QString columnLetter(int column)
{
    return QString(QChar(u'A' + column));
}

TEST_F(GstFilingExportsTest, WorkbookRoundsAmountsToPaiseKeepsDatesAndFreezesTheHeader)
{
    // openpyxl runs under Python, so without an interpreter there is nothing to read the file with
    // and the test is skipped.
    const QString python = systemPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed: the workbook cannot be read back with openpyxl";
    // The long fractions must end at two decimals: 87543.20249999998 becomes 87543.2 and
    // 7878.888225 becomes 7878.89.
    bill(s("GST-1"), s("2026-04-03"), s("=HYPERLINK(\"http://pay.example\")"), 87543.20249999998, 7878.888225,
         103301.97645);
    // 100.125 is exact in binary, so it is a true tie and has to go up to 100.13. The time must be
    // dropped without moving the day: 18:30 shifted by five and a half hours would already be 5
    // April.
    bill(s("GST-2"), s("2026-04-04T18:30:00.000"), s("Ravi"), 100.125, 9.01125, 118.1475);

    const QJsonArray sheets = openpyxlSheets(PdfProbe::save(papers().workbook(), s("filing.xlsx")));
    // Must stop the test here, since the loop below uses the sheet's position as an index into
    // expected.
    ASSERT_EQ(sheets.size(), 12);

    // header tells whether the first row is a bold, frozen header; money lists the amount columns,
    // counted from 0.
    struct Expected {
        const char *name;
        bool header;
        QList<int> money;
    };
    const Expected expected[] = {
        {"GSTR Summary", false, {1}},
        {"Sales Register", true, {5, 6, 7, 8, 9, 10}},
        {"Purchase ITC", true, {5, 6, 7, 8, 9, 10}},
        {"HSN Summary", true, {4, 5, 6, 7, 8, 9}},
        {"GSTR-2B Reconciliation", true, {}},
        {"Validation", true, {}},
        {"B2B (4)", true, {6, 7, 8, 9, 10}},
        {"B2CL (5)", true, {4, 5, 6, 7, 8}},
        {"B2CS (7)", true, {2, 3, 4, 5}},
        {"Nil Exempt (8)", true, {1}},
        {"CDNR (9B)", true, {7, 8, 9, 10, 11}},
        {"Docs (13)", true, {}},
    };
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const QJsonObject sheet = sheets.at(i).toObject();
        const Expected &e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(sheet.value(s("name")).toString(), s(e.name));
        // A freeze at A2 keeps row 1 in view while the rest scrolls. The summary starts with a
        // title row in plain type and is not frozen.
        EXPECT_EQ(sheet.value(s("freeze")).toString(), e.header ? s("A2") : QString());
        const QJsonArray rows = sheet.value(s("rows")).toArray();
        const QJsonObject widths = sheet.value(s("widths")).toObject();
        const QJsonArray first = rows.at(0).toArray();
        for (int c = 0; c < first.size(); ++c) {
            const QJsonObject cell = first.at(c).toObject();
            EXPECT_EQ(cell.value(s("bold")).toBool(), e.header) << c;
            // Each column is at least as wide as its first row's text.
            EXPECT_GE(widths.value(columnLetter(c)).toDouble(), cell.value(s("value")).toString().size())
                << columnLetter(c).toStdString();
        }
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QJsonArray row = rows.at(r).toArray();
            for (int c = 0; c < row.size(); ++c) {
                const QJsonObject cell = row.at(c).toObject();
                EXPECT_FALSE(cell.value(s("bold")).toBool()) << r << "," << c;
                // Amount columns may also hold text, such as a heading or a remark beside a label,
                // and those cells have no number to check.
                if (!e.money.contains(c) || cell.value(s("kind")).toString() != s("number"))
                    continue;
                const double amount = cell.value(s("value")).toString().toDouble();
                // In paise an amount must be a whole number, give or take floating point noise.
                // The unrounded 87543.20249999998 would miss by a quarter of a paisa.
                EXPECT_NEAR(amount * 100, std::round(amount * 100), 1e-6) << r << "," << c << " " << amount;
                EXPECT_EQ(cell.value(s("format")).toString(), s("0.00")) << r << "," << c;
            }
        }
    }

    // Joins kind, value and number format into one text, so a single comparison covers all three.
    // Sheet, row and column count from 0 here, and row 0 is the header or title.
    const auto cell = [&sheets](int sheet, int row, int column) {
        const QJsonObject found =
            sheets.at(sheet).toObject().value(s("rows")).toArray().at(row).toArray().at(column).toObject();
        return found.value(s("kind")).toString() + s(":") + found.value(s("value")).toString() + s(":") +
               found.value(s("format")).toString();
    };
    // Row 1 of the register is GST-2 of 4 April and row 2 is GST-1 of 3 April. The summary's
    // 87643.33 is both taxable amounts together, 87543.2025 and 100.125. The HSN row has quantity
    // 2 because both bills sell one piece under the same code.
    const QList<std::pair<QString, const char *>> cells = {
        {cell(0, 1, 1), "number:87643.33:0.00"},
        {cell(1, 1, 0), "date:2026-04-04:dd-mm-yyyy"},
        {cell(1, 1, 5), "number:100.13:0.00"},
        {cell(1, 1, 10), "number:118.15:0.00"},
        {cell(1, 2, 0), "date:2026-04-03:dd-mm-yyyy"},
        {cell(1, 2, 3), "text:=HYPERLINK(\"http://pay.example\"):General"},
        {cell(1, 2, 5), "number:87543.2:0.00"},
        {cell(1, 2, 6), "number:7878.89:0.00"},
        {cell(1, 2, 10), "number:103301.98:0.00"},
        // Rates and quantities are not amounts.
        {cell(3, 1, 1), "number:18.0:General"},
        {cell(3, 1, 2), "number:2.0:General"},
    };
    for (const auto &[actual, wanted] : cells)
        EXPECT_EQ(actual, s(wanted));
}

} // namespace
} // namespace erp::test
