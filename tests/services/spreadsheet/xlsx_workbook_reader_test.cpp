/*
 * Checks how XlsxWorkbookReader turns the bytes of a workbook into tables of text, and which
 * packages it refuses. The reading tests take a package from WorkbookPackage or from the project's
 * own writer, construct a reader over it and compare whole tables, so a wrong width or an extra
 * row fails just as a wrong cell does. The refusal cases share one parameterised body that expects
 * a FormatError containing a given phrase. styledWorkbook and withPart both start from
 * workbookParts and change the list of parts before it is zipped.
 */
#include "services/printing/xlsx_workbook_writer.h"
#include "services/spreadsheet/xlsx_workbook_reader.h"
#include "support/utf8_text.h"
#include "utils/erp_error.h"
#include "workbook_package.h"

#include <QFile>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

using Table = XlsxWorkbookReader::Table;

// Sheet files are numbered backwards by workbookParts: with two sheets, First is stored as
// sheet2.xml and Second as sheet1.xml. A reader that sorted by file name would return the wrong
// table for index 0.
TEST(XlsxWorkbookReader, ReadsEveryKindOfCellAsTextInWorkbookOrder)
{
    // Cells of type s index this list from zero. Entry 1 is split into two runs that must be
    // joined into "Invoice number", while the x inside rPh is a phonetic hint and must not reach
    // the text.
    const QByteArray shared = "<si><t>GSTIN</t></si>"
                              "<si><r><t>Invoice </t></r><r><rPr><b/></rPr><t>number</t></r><rPh><t>x</t></rPh></si>"
                              "<si><t>சென்னை</t></si>";
    // C1 is absent, so a column has to come from the cell's reference and not from counting cells:
    // D1 belongs in the fourth column. Exponents are written out, 1.2E+5 as 120000 and 2.5E-3 as
    // 0.0025. B4 gives its stored value, not its formula. Index 99 lies past the three shared
    // strings.
    const QByteArray data = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                            "<c r=\"D1\" t=\"s\"><v>2</v></c></row>"
                            "<row r=\"3\"><c r=\"A3\"><v>1.2E+5</v></c><c r=\"B3\"><v>0.1</v></c>"
                            "<c r=\"C3\"><v>2.5E-3</v></c><c r=\"D3\" t=\"b\"><v>1</v></c></row>"
                            "<row r=\"4\"><c r=\"B4\" t=\"str\"><f>A3*2</f><v>240000</v></c>"
                            "<c r=\"C4\" t=\"inlineStr\"><is><t>A &amp; B</t></is></c>"
                            "<c r=\"E4\"><v>45383</v></c></row>"
                            "<row r=\"5\"><c r=\"A5\" t=\"s\"><v>99</v></c></row>";
    const QByteArray bytes = WorkbookPackage::workbook({{u("First"), data}, {u("Second"), QByteArray()}}, shared);
    XlsxWorkbookReader reader(bytes);
    EXPECT_EQ(reader.sheetNames(), QStringList({u("First"), u("Second")}));
    // Row 2 has no cells and row 5 only a broken reference: neither is kept;
    // every row is as wide as the sheet (A to E).
    const Table expected = {
        {u("GSTIN"), u("Invoice number"), u(""), u("சென்னை"), u("")},
        {u("120000"), u("0.1"), u("0.0025"), u("TRUE"), u("")},
        {u(""), u("240000"), u("A & B"), u(""), u("45383")},
    };
    EXPECT_EQ(reader.sheet(0), expected);
    // A sheet without rows is an empty table here, not an error.
    EXPECT_TRUE(reader.sheet(1).isEmpty());
}

TEST(XlsxWorkbookReader, TakesTheFirstSheetWithRowsAndReadsOnlyThatOne)
{
    // The row in Empty has no cells, so that sheet counts as empty. "Read me" is then taken
    // although B2B has a row too: the choice follows workbook order, not what a sheet contains.
    const QByteArray bytes = WorkbookPackage::workbook(
        {{u("Empty"), QByteArray("<row r=\"1\"/>")},
         {u("Read me"), "<row r=\"1\">" + WorkbookPackage::text("A1", u("About this file")) + "</row>"},
         {u("B2B"), "<row r=\"1\">" + WorkbookPackage::text("A1", u("GSTIN")) + "</row>"}});
    XlsxWorkbookReader reader(bytes);
    EXPECT_EQ(reader.firstNonEmptySheet(), Table({{u("About this file")}}));

    // With no cells in the whole workbook there is no table to return, so firstNonEmptySheet
    // throws where sheet() would give an empty table.
    XlsxWorkbookReader blank(WorkbookPackage::workbook({{u("Empty"), QByteArray()}}));
    EXPECT_THROW(blank.firstNonEmptySheet(), FormatError);
}

// A workbook with number formats: `styles` is the styles part, `workbookPr`
// goes into the workbook part.
QByteArray styledWorkbook(const QByteArray &data, const QByteArray &styles, const QByteArray &workbookPr = {})
{
    WorkbookPackage::Parts parts = WorkbookPackage::workbookParts({{u("Dates"), data}});
    // The properties go directly before the sheets element. With an empty workbookPr the
    // replacement puts back the same text, so the workbook part is unchanged.
    for (auto &part : parts) {
        if (part.first == u("xl/workbook.xml"))
            part.second.replace("<sheets>", workbookPr + "<sheets>");
    }
    // The relationships part still lists only the worksheet, so the reader has to find the styles
    // by this path.
    parts.append({u("xl/styles.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
                                      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                                          styles + "</styleSheet>"});
    return WorkbookPackage::zipOf(parts);
}

// The style is a zero-based position in cellXfs, not a numFmtId: style 1 picks the second xf,
// which refers to format 14.
QByteArray number(const char *reference, int style, const char *value)
{
    return QByteArray("<c r=\"") + reference + "\" s=\"" + QByteArray::number(style) + "\"><v>" + value + "</v></c>";
}

// If the single xf of cellStyleXfs were counted too, all styles would shift by one: style 0 would
// land on format 14 and GeneralFormat would come out as a date.
TEST(XlsxWorkbookReader, ReadsNumbersInADateFormatAsDatesAndOthersAsNumbers)
{
    // The cell style list counts only the xf entries of cellXfs.
    const QByteArray styles =
        "<numFmts count=\"5\"><numFmt numFmtId=\"164\" formatCode=\"dd\\-mm\\-yyyy\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00\\ [$₹-4009]\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"&quot;day&quot;\\ 0\"/>"
        "<numFmt numFmtId=\"167\" formatCode=\"[h]:mm\"/>"
        "<numFmt numFmtId=\"168\" formatCode=\"d-mmm-yy h:mm\"/></numFmts>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
        "<cellXfs count=\"8\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
        "<xf numFmtId=\"166\"/><xf numFmtId=\"167\"/><xf numFmtId=\"168\"/><xf numFmtId=\"4\"/></cellXfs>";
    // A d or an h in a format code does not make a date by itself: quoted text and the elapsed
    // hours of [h]:mm leave the number alone. The fraction of a serial is the time of day, so
    // 46117.75 is 18:00 on 5 April 2026. The 1900 calendar counts a 29 February that did not exist
    // as day 60, which puts day 61 on 1 March. Day 0 and a style past the eight entries fall back
    // to the plain number.
    const struct {
        const char *name;
        QByteArray cell;
        const char *text;
    } cases[] = {
        {"GeneralFormat", number("A1", 0, "46117"), "46117"},
        {"BuiltInDate", number("A1", 1, "46117"), "05-04-2026"},
        {"CustomDate", number("A1", 2, "46117"), "05-04-2026"},
        {"RupeeAmount", number("A1", 3, "46117.5"), "46117.5"},
        {"QuotedDayIsText", number("A1", 4, "7"), "7"},
        {"ElapsedHours", number("A1", 5, "1.5"), "1.5"},
        {"DateAndTime", number("A1", 6, "46117.75"), "05-04-2026 18:00:00"},
        {"BuiltInAmount", number("A1", 7, "46117"), "46117"},
        {"FirstDay", number("A1", 1, "1"), "01-01-1900"},
        {"AfterTheDayThatNeverWas", number("A1", 1, "61"), "01-03-1900"},
        {"NoDayBeforeTheFirst", number("A1", 1, "0"), "0"},
        {"StyleBeyondTheList", number("A1", 40, "46117"), "46117"},
        {"TextInADateStyle", "<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>Apr'26</t></is></c>", "Apr'26"},
        {"IsoDateCell", "<c r=\"A1\" t=\"d\"><v>2026-04-05T00:00:00</v></c>", "05-04-2026"},
        {"IsoDateAndTimeCell", "<c r=\"A1\" t=\"d\"><v>2026-04-05T09:30:00</v></c>", "05-04-2026 09:30:00"},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        XlsxWorkbookReader reader(styledWorkbook("<row r=\"1\">" + item.cell + "</row>", styles));
        EXPECT_EQ(reader.sheet(0), Table({{u(item.text)}}));
    }

    // A workbook that counts from 1904 has day 0 on 1 January 1904.
    XlsxWorkbookReader from1904(
        styledWorkbook("<row r=\"1\">" + number("A1", 1, "0") + number("B1", 1, "44655") + "</row>", styles,
                       "<workbookPr date1904=\"1\"/>"));
    // The two calendars lie 1462 days apart, so 44655 here is the same date as 46117 in the cases
    // above.
    EXPECT_EQ(from1904.sheet(0), Table({{u("01-01-1904"), u("05-04-2026")}}));
}

TEST(XlsxWorkbookReader, ReadsBackTheProjectWritersSheetsWithUnroundedNumbers)
{
    // "=1+1" is passed as a string and must come back as that text, not as a formula or its
    // result. The second row has one value and is padded to the width of the first.
    const QByteArray bytes = XlsxWorkbookWriter::write(
        QList<XlsxWorkbookWriter::Sheet>{{u("One"), {{u("=1+1"), 1250.125}, {u("x")}}}, {u("Two"), {{7}}}});
    XlsxWorkbookReader reader(bytes);
    EXPECT_EQ(reader.sheetNames(), QStringList({u("One"), u("Two")}));
    EXPECT_EQ(reader.sheet(0), Table({{u("=1+1"), u("1250.125")}, {u("x"), u("")}}));
    EXPECT_EQ(reader.sheet(1), Table({{u("7")}}));
}

// The package is a callable, so it is built when its test runs and not while the suite is being
// registered. The name becomes the suffix of the test name, so it must be unique and made of
// letters, digits or underscores.
struct Refusal {
    const char *name;
    std::function<QByteArray()> bytes;
    const char *sentence;
};

class RefusedWorkbook : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedWorkbook, FailsWithASentenceAndReadsNothing)
{
    const QByteArray bytes = GetParam().bytes();
    // zipOf returns empty bytes when it cannot write or read its file. Without this check, a
    // failed setup could pass as a refusal.
    ASSERT_FALSE(bytes.isEmpty());
    // Construction and reading both stand inside the try, since a refusal may come from either
    // step. An exception other than FormatError is not caught and fails the test.
    try {
        XlsxWorkbookReader reader(bytes);
        reader.firstNonEmptySheet();
        FAIL() << "the workbook was read";
    } catch (const FormatError &error) {
        EXPECT_TRUE(error.message().contains(u(GetParam().sentence))) << error.message().toStdString();
    }
}

// The single sheet is stored as sheet1.xml, the name the cases pass in. A name that matches no
// part leaves the workbook intact, and the test then fails because it can be read.
QByteArray withPart(const QString &name, const QByteArray &content)
{
    WorkbookPackage::Parts parts = WorkbookPackage::workbookParts(
        {{u("Sheet1"), "<row r=\"1\">" + WorkbookPackage::text("A1", u("GSTIN")) + "</row>"}});
    for (auto &part : parts) {
        if (part.first == name)
            part.second = content;
    }
    return WorkbookPackage::zipOf(parts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedWorkbook,
    testing::Values(
        Refusal{"NotAZip", [] { return QByteArray("GSTIN,Invoice number\n"); }, "not a valid XLSX workbook"},
        Refusal{"TruncatedZip",
                [] {
                    // A zip keeps its directory at the end, so the first half alone has lost it.
                    const QByteArray whole = WorkbookPackage::workbook({{u("S"), QByteArray("<row r=\"1\"/>")}});
                    return whole.left(whole.size() / 2);
                },
                "not a valid XLSX workbook"},
        Refusal{"NoWorkbookPart",
                [] {
                    return WorkbookPackage::zipOf({{u("docProps/app.xml"), QByteArray("<Properties/>")}});
                },
                "has no part"},
        Refusal{"DamagedSheetXml",
                [] { return withPart(u("xl/worksheets/sheet1.xml"), QByteArray("<worksheet><sheetData><row>")); },
                "XML is damaged"},
        Refusal{"DocumentTypeDeclaration",
                [] {
                    // The entity expands to just ten characters, so the refusal has to come from
                    // the declaration and not from the size of the expansion.
                    return withPart(u("xl/worksheets/sheet1.xml"),
                                    QByteArray("<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\">]>"
                                               "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>"
                                               "<t>&a;</t></is></c></row></sheetData></worksheet>"));
                },
                "DTD"},
        Refusal{"PackedTooTightly",
                [] {
                    // The XML is well formed and has one ordinary cell. Only the ratio is out of
                    // line: 4 MiB of equal bytes deflate to a few kilobytes.
                    QByteArray sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>";
                    sheet += QByteArray(4 * 1024 * 1024, ' ');
                    sheet += "x</t></is></c></row></sheetData></worksheet>";
                    return withPart(u("xl/worksheets/sheet1.xml"), sheet);
                },
                "times its packed size"},
        Refusal{"TooManyParts",
                [] {
                    // One sheet without shared strings makes three parts, so the 10000 added below
                    // bring the package to 10003, just over the limit.
                    WorkbookPackage::Parts parts = WorkbookPackage::workbookParts({{u("S"), QByteArray()}});
                    for (int i = 0; i < 10000; ++i)
                        parts.append({u("xl/media/p%1.txt").arg(i), QByteArray("x")});
                    return WorkbookPackage::zipOf(parts);
                },
                "more than 10000 parts"},
        Refusal{"FarAwayCellReference",
                [] {
                    // ZZZZ is column 475254, while the format ends at XFD, column 16384. As rows
                    // are padded to the width of the sheet, accepting it would make this one cell
                    // a row of that length.
                    return withPart(u("xl/worksheets/sheet1.xml"),
                                    QByteArray("<worksheet><sheetData><row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c>"
                                               "</row></sheetData></worksheet>"));
                },
                "beyond the last one"}),
    [](const testing::TestParamInfo<Refusal> &param) { return std::string(param.param.name); });

} // namespace
} // namespace erp::test
