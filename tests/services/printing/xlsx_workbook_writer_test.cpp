/*
 * Checks the workbook writer by opening the package it returns and comparing the XML parts inside,
 * and checks the zip writer beneath it by reading back its entries. partsOf unpacks a package with
 * libzip, and styleIndex finds a style by its look, so the tests do not depend on the order in
 * which styles are stored. Some workbooks are also read again through XlsxWorkbookReader, which
 * shows that names and values survive the round trip. The tests share no state, as each builds its
 * own sheets.
 */
#include "services/printing/xlsx_workbook_writer.h"
#include "services/printing/zip_package_writer.h"
#include "services/spreadsheet/xlsx_workbook_reader.h"
#include "support/utf8_text.h"
#include "utils/erp_error.h"
#include "utils/money_text.h"

#include <QDate>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <limits>

namespace erp::test {
namespace {

using Column = XlsxWorkbookWriter::Column;
using Row = XlsxWorkbookWriter::SheetRow;
using Sheet = XlsxWorkbookWriter::Sheet;

// The parts of a written package, by name.
QMap<QString, QByteArray> partsOf(const QByteArray &package)
{
    QMap<QString, QByteArray> parts;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It only borrows the bytes, so package has to
    // outlive the archive, which is closed before this function returns.
    zip_source_t *source =
        zip_source_buffer_create(package.constData(), static_cast<zip_uint64_t>(package.size()), 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    // An opened archive owns its source, but after a failed open the source is still ours to free.
    // The caller then gets an empty map, in which each part it looks for is missing.
    if (!zip) {
        zip_source_free(source);
        return parts;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        // The entry's size is needed before reading, so the stat comes first. An entry that cannot
        // be examined or opened is passed over and shows up as a missing part.
        zip_file_t *file = zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat) == 0
                               ? zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0)
                               : nullptr;
        if (!file)
            continue;
        QByteArray bytes(static_cast<qsizetype>(stat.size), '\0');
        // Reading past the end checks the entry's CRC.
        char past = 0;
        // Both reads must succeed: the full size first, then 0 bytes at the end, where a wrong
        // checksum gives -1. A damaged entry is left out of the map, so a test sees it as missing
        // and not as wrong content.
        if (zip_fread(file, bytes.data(), stat.size) == static_cast<zip_int64_t>(stat.size) &&
            zip_fread(file, &past, 1) == 0)
            parts.insert(QString::fromUtf8(stat.name), bytes);
        zip_fclose(file);
    }
    zip_close(zip);
    return parts;
}

// The style index that shows a cell bold, with two decimals, or as a day,
// read from the package's style part; -1 when it has none.
int styleIndex(const QByteArray &styles, const char *kind)
{
    // Custom number formats by their id. An id without a numFmt element is not in the map and
    // later yields an empty format.
    QMap<QString, QString> formats;
    const QRegularExpression numberFormat(u("<numFmt numFmtId=\"(\\d+)\" formatCode=\"([^\"]*)\"/>"));
    for (const QRegularExpressionMatch &match : numberFormat.globalMatch(QString::fromUtf8(styles)))
        formats.insert(match.captured(1), match.captured(2));
    const QString text = QString::fromUtf8(styles);
    // Cutting at each closing tag leaves the fonts in their stored order, so a fontId is directly
    // the position in this list.
    const QStringList fonts = text.section(u("<fonts"), 1).section(u("</fonts>"), 0, 0).split(u("</font>"));
    // Only cellXfs is searched, because the style part may hold xf elements in other sections too
    // and counting those would shift the index.
    const QString cellFormats = text.section(u("<cellXfs"), 1).section(u("</cellXfs>"), 0, 0);
    const QRegularExpression xf(u("<xf numFmtId=\"(\\d+)\" fontId=\"(\\d+)\""));
    int index = 0;
    for (const QRegularExpressionMatch &match : xf.globalMatch(cellFormats)) {
        const QString format = formats.value(match.captured(1));
        const bool bold = fonts.value(match.captured(2).toInt()).contains(u("<b/>"));
        const QString wanted = QString::fromLatin1(kind);
        // Bold means a bold font and no custom format. Any other kind must match the format code
        // exactly and not be bold, so a bold style with "0.00" would satisfy neither request.
        if ((wanted == u("bold") && bold && format.isEmpty()) || (wanted != u("bold") && !bold && format == wanted))
            return index;
        // Counts each xf that did not match, so index equals the position that a cell's s
        // attribute refers to.
        ++index;
    }
    return -1;
}

struct CellCase {
    const char *what;
    QVariant value;
    Column column;
    // "" for none, else the format it is shown in: "bold", "0.00" or
    // "dd-mm-yyyy".
    const char *style;
    // The cell's XML after its reference and style.
    const char *xml;
};

// Each case is the first cell of a row of its own, in a sheet whose first
// row is a header; every expected XML is what the workbook has always held.
TEST(XlsxWorkbookWriter, WritesEachCellAsTheSheetXmlHoldsIt)
{
    // Covers codes 1 to 31. NUL is left out because it ends a text and has a case of its own.
    QString controls;
    for (char16_t c = 1; c < 32; ++c)
        controls += QChar(c);
    // The NUL stands in the middle as a real character of the string; only the "ab" before it may
    // reach the sheet.
    QString nul = u("ab");
    nul += QChar(u'\0');
    nul += u("cd");
    // Numbers carry 16 significant digits, so 0.1 + 0.2 is written as 0.3, and 9007199254740993,
    // which a double cannot hold, ends in 2. Money is rounded half up as it reads in decimal:
    // 1.005 is stored slightly below that value, yet must give 1.01. Days count from 31 December
    // 1899 as 0. 28 February 1900 is 59 and 1 March is 61, because spreadsheets give 60 to a 29
    // February that never was.
    const CellCase cases[] = {
        {"a header text is bold", u("Head"), Column::General, "bold", " t=\"inlineStr\"><is><t>Head</t></is></c>"},
        {"XML specials escaped, quotes not", u("a&b<c>d\"e'f"), Column::General, "",
         " t=\"inlineStr\"><is><t>a&amp;b&lt;c&gt;d\"e'f</t></is></c>"},
        {"control characters as codes, tab and line end kept", controls, Column::General, "",
         " t=\"inlineStr\"><is><t>_x0001__x0002__x0003__x0004__x0005__x0006__x0007__x0008_\t\n_x000B__x000C__x000D_"
         "_x000E__x000F__x0010__x0011__x0012__x0013__x0014__x0015__x0016__x0017__x0018__x0019__x001A__x001B__x001C_"
         "_x001D__x001E__x001F_</t></is></c>"},
        {"leading space kept", u(" sp"), Column::General, "",
         " t=\"inlineStr\"><is><t xml:space=\"preserve\"> sp</t></is></c>"},
        {"leading tab kept", u("\tlead"), Column::General, "",
         " t=\"inlineStr\"><is><t xml:space=\"preserve\">\tlead</t></is></c>"},
        {"trailing line end kept", u("trail\n"), Column::General, "",
         " t=\"inlineStr\"><is><t xml:space=\"preserve\">trail\n</t></is></c>"},
        {"an escaped end is no space", u("X\r"), Column::General, "", " t=\"inlineStr\"><is><t>X_x000D_</t></is></c>"},
        {"a code-like text as it is", u("_x0041_"), Column::General, "",
         " t=\"inlineStr\"><is><t>_x0041_</t></is></c>"},
        {"a formula-like text stays text", u("=1+1"), Column::General, "", " t=\"inlineStr\"><is><t>=1+1</t></is></c>"},
        {"Tamil as UTF-8", u("முருகன்"), Column::General, "", " t=\"inlineStr\"><is><t>முருகன்</t></is></c>"},
        {"a text ends at a NUL", nul, Column::General, "", " t=\"inlineStr\"><is><t>ab</t></is></c>"},
        {"a yes/no value is its text", true, Column::General, "", " t=\"inlineStr\"><is><t>true</t></is></c>"},
        {"16 significant digits", 0.1 + 0.2, Column::General, "", "><v>0.3</v></c>"},
        {"large in exponent form", 1e20, Column::General, "", "><v>1E+20</v></c>"},
        {"small in exponent form", -1.5e-7, Column::General, "", "><v>-1.5E-07</v></c>"},
        {"long number rounded to 16 digits", 123456789012345678.0, Column::General, "",
         "><v>1.234567890123457E+17</v></c>"},
        {"whole number", qint64(9007199254740993LL), Column::General, "", "><v>9007199254740992</v></c>"},
        {"negative zero", -0.0, Column::General, "", "><v>-0</v></c>"},
        {"a float's own digits", 1.1f, Column::General, "", "><v>1.100000023841858</v></c>"},
        {"infinite", std::numeric_limits<double>::infinity(), Column::General, "", "><v>INF</v></c>"},
        {"money rounded to paise", 1.005, Column::Money, "0.00", "><v>1.01</v></c>"},
        {"money rounded half up", 2.675, Column::Money, "0.00", "><v>2.68</v></c>"},
        {"negative money", -1250.555, Column::Money, "0.00", "><v>-1250.56</v></c>"},
        {"money not a number is zero", std::nan(""), Column::Money, "0.00", "><v>0</v></c>"},
        {"a day", QDate(2026, 4, 3), Column::General, "dd-mm-yyyy", "><v>46115</v></c>"},
        {"after the false leap day", QDate(1900, 3, 1), Column::General, "dd-mm-yyyy", "><v>61</v></c>"},
        {"before it", QDate(1900, 2, 28), Column::General, "dd-mm-yyyy", "><v>59</v></c>"},
        {"the day before the first", QDate(1899, 12, 31), Column::General, "dd-mm-yyyy", "><v>0</v></c>"},
        {"earlier days count back", QDate(1800, 6, 15), Column::General, "dd-mm-yyyy", "><v>-36358</v></c>"},
        {"the first year", QDate(1, 1, 1), Column::General, "dd-mm-yyyy", "><v>-693593</v></c>"},
        {"a year before it", QDate(-5, 3, 1), Column::General, "dd-mm-yyyy", "><v>-695726</v></c>"},
        {"the last day", QDate(9999, 12, 31), Column::General, "dd-mm-yyyy", "><v>2958465</v></c>"},
        {"a day in a money column", QDate(2026, 4, 3), Column::Money, "dd-mm-yyyy", "><v>46115</v></c>"},
    };
    // Column A general, B money: each case's value goes in its column, the
    // other cell of the row left empty (no cell).
    Sheet sheet{u("Cells"), {Row{u("Head")}}};
    sheet.header = true;
    sheet.columns = {Column::General, Column::Money};
    // Starts at 1 because the first case is already the header row. Each later case adds exactly
    // one row, which keeps case i in row i + 1.
    for (qsizetype i = 1; i < qsizetype(std::size(cases)); ++i)
        sheet.rows.append(cases[i].column == Column::Money ? Row{QString(), cases[i].value} : Row{cases[i].value});
    const QMap<QString, QByteArray> parts = partsOf(XlsxWorkbookWriter::write({sheet}));
    const QByteArray xml = parts.value(u("xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(xml.isEmpty()) << parts.keys().join(u(", ")).toStdString();
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const CellCase &cell = cases[i];
        SCOPED_TRACE(cell.what);
        // Builds the start of the cell from its place in the table. The case "money rounded to
        // paise" has index 20 and sits in column B, so its cell must begin with r="B21", then its
        // style, then the value 1.01.
        QByteArray expected =
            "<c r=\"" + QByteArray(cell.column == Column::Money ? "B" : "A") + QByteArray::number(i + 1) + "\"";
        // Without a style the expected XML follows the reference at once, so a cell that carries
        // an unwanted s attribute fails the match.
        if (*cell.style) {
            const int style = styleIndex(parts.value(u("xl/styles.xml")), cell.style);
            // Index 0 would be the default style and -1 means that none was found, so neither can
            // stand for a special look.
            ASSERT_GT(style, 0) << "no style shows " << cell.style;
            expected += " s=\"" + QByteArray::number(style) + "\"";
        }
        expected += cell.xml;
        EXPECT_TRUE(xml.contains(expected)) << expected.toStdString();
    }
}

TEST(XlsxWorkbookWriter, HeaderRowKeepsItsBoldOverMoneyAndDays)
{
    // Four values but only two column kinds, so C and D have none set. The header's bold replaces
    // the money and day styles, but the values are still converted: 12.345 is rounded to 12.35 and
    // the day becomes 46115.
    Sheet sheet{u("Head"), {Row{u("Total"), 12.345, QDate(2026, 4, 3), qint64(7)}}};
    sheet.header = true;
    sheet.columns = {Column::General, Column::Money};
    const QMap<QString, QByteArray> parts = partsOf(XlsxWorkbookWriter::write({sheet}));
    const QByteArray bold = QByteArray::number(styleIndex(parts.value(u("xl/styles.xml")), "bold"));
    EXPECT_TRUE(parts.value(u("xl/worksheets/sheet1.xml"))
                    .contains("<row r=\"1\"><c r=\"A1\" s=\"" + bold +
                              "\" t=\"inlineStr\"><is><t>Total</t></is></c>"
                              "<c r=\"B1\" s=\"" +
                              bold + "\"><v>12.35</v></c><c r=\"C1\" s=\"" + bold +
                              "\"><v>46115</v></c><c r=\"D1\" s=\"" + bold + "\"><v>7</v></c></row>"))
        << parts.value(u("xl/worksheets/sheet1.xml")).toStdString();
}

// What surrounds the cells: the used range, the frozen header, fitted
// widths, the sheet shown first, rows and cells with nothing in them left
// out, and the parts that name each sheet.
TEST(XlsxWorkbookWriter, FramesEachSheetWithItsRangeViewAndWidths)
{
    Sheet registerSheet{
        u("Sales & <Register>"),
        {Row{u("Date"), u("Amount")}, Row{QDate(2026, 4, 3), 1250.5}, Row{}, Row{u("two\nlines, the longer"), 1.0}}};
    registerSheet.header = true;
    registerSheet.fitColumns = true;
    registerSheet.columns = {Column::General, Column::Money};
    // The null strings leave no cells, so the used range starts at B, where the 5 is, and ends at
    // C3. The second row holds nothing and disappears.
    const Sheet sparse{u("Sparse"), {Row{QString(), 5}, Row{QString()}, Row{QString(), QString(), u("x")}}};
    // Asks for a header and fitted columns but has no rows, so there is nothing to freeze or
    // measure. The sheet is written with the range A1, no pane and no column widths.
    Sheet empty{u("Empty \"head\""), {}};
    empty.header = true;
    empty.fitColumns = true;
    const QString longest = QString(40, QLatin1Char('w'));
    Sheet wide{u("Wide"), {Row{longest + longest}}};
    wide.fitColumns = true;
    const QMap<QString, QByteArray> parts = partsOf(XlsxWorkbookWriter::write({registerSheet, sparse, empty, wide}));

    // Returns the text from the first marker up to, but without, the second. When the first is
    // absent the result is empty and the comparison fails.
    const auto between = [](const QByteArray &xml, const char *from, const char *to) {
        const qsizetype start = xml.indexOf(from);
        return start < 0 ? QByteArray() : xml.mid(start, xml.indexOf(to, start) - start);
    };
    const QByteArray first = parts.value(u("xl/worksheets/sheet1.xml"));
    EXPECT_EQ(between(first, "<dimension", "<sheetFormatPr"),
              "<dimension ref=\"A1:B4\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"><pane "
              "ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/><selection "
              "pane=\"bottomLeft\"/></sheetView></sheetViews>");
    // "two" and "lines, the longer" are two lines: the wider counts; a day
    // is 10 wide and "1250.50" 7; two characters of room each.
    EXPECT_EQ(between(first, "<cols>", "<sheetData>"),
              "<cols><col min=\"1\" max=\"1\" width=\"19.7109375\" customWidth=\"1\"/><col min=\"2\" max=\"2\" "
              "width=\"9.7109375\" customWidth=\"1\"/></cols>");
    // The empty row is left out, but the next one keeps its number 4, so cells stay where the
    // caller put them.
    EXPECT_FALSE(first.contains("<row r=\"3\""));
    EXPECT_TRUE(first.contains("<row r=\"4\">"));

    const QByteArray second = parts.value(u("xl/worksheets/sheet2.xml"));
    EXPECT_TRUE(second.contains("<dimension ref=\"B1:C3\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
                                "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData><row r=\"1\"><c r=\"B1\"><v>5</v>"
                                "</c></row><row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
                                "</sheetData>"))
        << second.toStdString();
    EXPECT_TRUE(parts.value(u("xl/worksheets/sheet3.xml"))
                    .contains("<dimension ref=\"A1\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
                              "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData/>"));
    // A fitted column is at most 60 characters wide, plus its room.
    EXPECT_TRUE(parts.value(u("xl/worksheets/sheet4.xml"))
                    .contains("<cols><col min=\"1\" max=\"1\" width=\"62.7109375\" customWidth=\"1\"/></cols>"));

    EXPECT_TRUE(
        parts.value(u("xl/workbook.xml"))
            .contains("<sheets><sheet name=\"Sales &amp; &lt;Register&gt;\" sheetId=\"1\" r:id=\"rId1\"/>"
                      "<sheet name=\"Sparse\" sheetId=\"2\" r:id=\"rId2\"/><sheet name=\"Empty &quot;head&quot;\" "
                      "sheetId=\"3\" r:id=\"rId3\"/><sheet name=\"Wide\" sheetId=\"4\" r:id=\"rId4\"/></sheets>"));
    const QByteArray relations = parts.value(u("xl/_rels/workbook.xml.rels"));
    const QByteArray types = parts.value(u("[Content_Types].xml"));
    // A sheet opens only if its number agrees in three places: the rId named in the workbook part,
    // the relation that leads to the file and the content type declared for that file.
    for (int i = 1; i <= 4; ++i) {
        const QByteArray part = "worksheets/sheet" + QByteArray::number(i) + ".xml";
        EXPECT_TRUE(relations.contains("Id=\"rId" + QByteArray::number(i) + "\"") && relations.contains(part)) << i;
        EXPECT_TRUE(types.contains("<Override PartName=\"/xl/" + part + "\"")) << i;
    }
    EXPECT_TRUE(relations.contains("Target=\"styles.xml\""));
    // Quotes stay as they are in this part, where the names are element text; in the workbook part
    // above they stand inside an attribute and have to be escaped.
    EXPECT_TRUE(parts.value(u("docProps/app.xml"))
                    .contains("<vt:lpstr>Sales &amp; &lt;Register&gt;</vt:lpstr><vt:lpstr>Sparse</vt:lpstr>"
                              "<vt:lpstr>Empty \"head\"</vt:lpstr><vt:lpstr>Wide</vt:lpstr>"));
    for (const char *name : {"_rels/.rels", "docProps/core.xml", "xl/styles.xml"})
        EXPECT_TRUE(parts.contains(QString::fromLatin1(name))) << name;

    // Read back as a spreadsheet reads it.
    XlsxWorkbookReader reader(XlsxWorkbookWriter::write({registerSheet, sparse}));
    EXPECT_EQ(reader.sheetNames(), QStringList({u("Sales & <Register>"), u("Sparse")}));
    // The reader returns texts: the day in its shown form, but the amount as stored, 1250.5
    // without the second decimal. The empty third row is not in the table.
    EXPECT_EQ(reader.sheet(0),
              XlsxWorkbookReader::Table(
                  {{u("Date"), u("Amount")}, {u("03-04-2026"), u("1250.5")}, {u("two\nlines, the longer"), u("1")}}));
}

// A fitted money column is as wide as the money text the program shows for
// its widest amount: the same width as a column holding that text.
TEST(XlsxWorkbookWriter, FitsMoneyColumnsToTheirShownText)
{
    // Includes values that round to zero from either side, both signs of zero, very large amounts
    // and values that are not finite, where the measured text and the shown text could easily
    // differ in length.
    const double amounts[] = {0,
                              -0.0,
                              -0.001,
                              0.005,
                              -0.005,
                              99.995,
                              -1250.555,
                              123456789.125,
                              1e15,
                              -1e15,
                              1e300,
                              std::nan(""),
                              std::numeric_limits<double>::infinity()};
    // Writes a sheet of one cell and returns only its column widths, so two calls differ just in
    // the value and the kind of column.
    const auto columns = [](const Row &row, Column column) {
        Sheet sheet{u("Money"), {row}};
        sheet.fitColumns = true;
        sheet.columns = {column};
        const QByteArray xml = partsOf(XlsxWorkbookWriter::write({sheet})).value(u("xl/worksheets/sheet1.xml"));
        return xml.mid(xml.indexOf("<cols>"), xml.indexOf("</cols>") - xml.indexOf("<cols>"));
    };
    for (const double amount : amounts) {
        SCOPED_TRACE(amount);
        const QByteArray shown = columns(Row{MoneyText::fixed2(amount)}, Column::General);
        // If neither sheet had column widths, both results would be empty and would compare equal,
        // so this has to be ruled out first.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(columns(Row{amount}, Column::Money), shown);
    }
}

TEST(XlsxWorkbookWriter, RefusesNamesASpreadsheetCannotOpen)
{
    const QString tooLong(32, QLatin1Char('x'));
    const QString tamil31 = QString(31, QChar(0x0BAE));
    // A name may have 31 characters, counted as characters and not bytes: 31 Tamil letters take 93
    // bytes in UTF-8 and are accepted. An apostrophe is allowed inside a name but not at either
    // end, and two names that differ only in case count as the same.
    const std::pair<QList<QString>, bool> cases[] = {
        {{QString(31, QLatin1Char('x'))}, true},
        {{tamil31}, true},
        {{tamil31 + QChar(0x0BAE)}, false},
        {{tooLong}, false},
        {{u("it's")}, true},
        {{u("'quoted")}, false},
        {{u("quoted'")}, false},
        {{u("Sales"), u("sales")}, false},
        {{u("Sales"), u("Sales 2")}, true},
        {{u("a[b")}, false},
        {{u("a]b")}, false},
        {{u("a:b")}, false},
        {{u("a*b")}, false},
        {{u("a?b")}, false},
        {{u("a/b")}, false},
        {{u("a\\b")}, false},
    };
    for (const auto &[names, accepted] : cases) {
        SCOPED_TRACE(names.join(u(" | ")).toStdString());
        QList<Sheet> sheets;
        for (const QString &name : names)
            sheets.append(Sheet{name, {Row{u("x")}}});
        // Accepted names must come back unchanged and in order; refused ones must raise an error
        // and not be shortened or altered.
        if (accepted)
            EXPECT_EQ(XlsxWorkbookReader(XlsxWorkbookWriter::write(sheets)).sheetNames(), names);
        else
            EXPECT_THROW(XlsxWorkbookWriter::write(sheets), GeneralError);
    }
}

// Every entry reads back whole and checked, also a streamed one given in
// many pieces with its opening last, an empty one, and one of megabytes.
TEST(ZipPackageWriter, EntriesReadBackWholeWhateverPiecesTheyCameIn)
{
    QByteArray large;
    // The changing numbers keep the rows from being identical. At roughly 34 bytes a row the loop
    // ends near row 92,000; a much larger size would need a wider type, since i * 7919 exceeds an
    // int after about 271,000 rows.
    for (int i = 0; large.size() < 3 * 1024 * 1024; ++i)
        large += "<row r=\"" + QByteArray::number(i) + "\"><c><v>" + QByteArray::number(i * 7919 % 100003) + "</v></c>";
    struct Streamed {
        const char *name;
        QByteArray opening;
        QList<QByteArray> pieces;
    };
    // Covers an empty piece between others, a single piece of 70,000 bytes, and entries that lack
    // an opening, a body or both.
    const Streamed streamed[] = {
        {"pieces.xml", "<head>", {"a", "", "bc", QByteArray(70000, 'd'), "</end>"}},
        {"no-opening.xml", "", {"only the body"}},
        {"no-body.xml", "only the opening", {}},
        {"nothing.xml", "", {}},
        {"large.xml", "<sheet>", {large.left(1000), large.mid(1000), "</sheet>"}},
    };
    ZipPackageWriter zip(1);
    zip.add("whole.xml", "<whole/>");
    zip.add("empty.xml", "");
    // The calls have a fixed order: begin names the entry, write adds to it and finish ends it.
    // The opening is handed over last but must come first in the entry, as the comparison below
    // requires.
    for (const Streamed &entry : streamed) {
        zip.begin(entry.name);
        for (const QByteArray &piece : entry.pieces)
            zip.write(piece.constData(), static_cast<std::size_t>(piece.size()));
        zip.finish(entry.opening);
    }
    const QByteArray archive = zip.close();
    const QMap<QString, QByteArray> parts = partsOf(archive);
    // Two entries added whole and five streamed make seven. partsOf leaves out any entry it cannot
    // read fully, so a damaged one lowers the count.
    EXPECT_EQ(parts.size(), 2 + qsizetype(std::size(streamed)));
    EXPECT_EQ(parts.value(u("whole.xml")), "<whole/>");
    // Looking up a missing name also gives empty bytes, so the entry's presence has to be checked
    // before its emptiness means anything.
    EXPECT_TRUE(parts.contains(u("empty.xml")));
    EXPECT_TRUE(parts.value(u("empty.xml")).isEmpty());
    for (const Streamed &entry : streamed) {
        SCOPED_TRACE(entry.name);
        QByteArray whole = entry.opening;
        for (const QByteArray &piece : entry.pieces)
            whole += piece;
        // Matters most for nothing.xml, whose expected content is empty and would also match an
        // entry that was never written.
        ASSERT_TRUE(parts.contains(QString::fromLatin1(entry.name)));
        EXPECT_EQ(parts.value(QString::fromLatin1(entry.name)), whole);
    }
    // Deflated: the large entry's repeated markup packs well.
    EXPECT_LT(archive.size(), large.size() / 3);
}

} // namespace
} // namespace erp::test
