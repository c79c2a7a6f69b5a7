/*
 * Turns named sheets of values into the bytes of an .xlsx workbook, which is a zip of XML parts
 * that refer to one another by path and id. The one-sheet write wraps its arguments for the list
 * version, which checks the names, adds the fixed parts, streams the sheets and closes the
 * archive. Sheet i of the list, from 0, is sheet number i + 1 in the content types, the
 * relationships, the workbook part and the entry names, so a change to the numbering in one place
 * must be made in all of them. Nothing is kept between calls.
 */
#include "services/printing/xlsx_workbook_writer.h"

#include "services/printing/xlsx_sheet_xml.h"
#include "services/printing/zip_package_writer.h"
#include "utils/erp_error.h"

#include <QDateTime>

#include <algorithm>
#include <string>

namespace erp {

namespace {

// The quickest deflate: a year's GST sheets (32 MB of markup) pack to 4.8 MB
// in 150 ms, where the default level makes 3.7 MB in 480 ms.
constexpr int kCompression = 1;
// A sheet name's longest, in characters.
constexpr int kMaxSheetName = 31;

// A refused sheet name ends here with the same text the zip writer throws, so a caller sees one
// message for both.
[[noreturn]] void fail()
{
    throw GeneralError(QStringLiteral("Could not create Excel file."));
}

// Each part builder below starts its text with this, because an XML declaration may stand only at
// the very start of a document.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves both as the namespace behind the "r:" prefix in the workbook part and as the stem of
// relationship types, completed by endings such as "/worksheet" or "/styles". It must therefore
// have no slash at its end.
const char kRelationship[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A text for an attribute value, or with `quotes` false for element content.
QByteArray escaped(const QByteArray &utf8, bool quotes = true)
{
    std::string out;
    // Element content may hold a double quote as it is, but in an attribute it would end the value
    // early, so only that mode escapes it.
    XlsxSheetXml::appendText(out, utf8, quotes ? XlsxSheetXml::Escape::Attribute : XlsxSheetXml::Escape::Content);
    return QByteArray::fromStdString(out);
}

// A name a spreadsheet accepts for a sheet: at most 31 characters, none of
// "[]:*?/\", not starting or ending with an apostrophe, and not the name of
// an earlier sheet in any case of its letters.
bool validName(const QByteArray &name, const QList<QByteArray> &earlier)
{
    // Counts characters, not bytes, by leaving out UTF-8 continuation bytes (binary 10xxxxxx). An
    // "é" is stored as C3 A9: C3 is counted, A9 is not, so it adds one.
    const auto characters = std::count_if(name.cbegin(), name.cend(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    // A NUL has to be refused here, since the escaping and the comparison below both stop at one
    // and would see only the part of the name before it.
    if (characters > kMaxSheetName || name.contains('\0'))
        return false;
    // Testing single bytes is enough: these are all ASCII, and the bytes of a longer UTF-8
    // character are 0x80 or above, so none can match by accident.
    if (std::any_of(name.cbegin(), name.cend(), [](char c) { return QByteArrayView("[]:*?/\\").contains(c); }))
        return false;
    if (name.startsWith('\'') || name.endsWith('\''))
        return false;
    // With "Sales" already taken, "SALES" compares equal and is refused. The first sheet has no
    // earlier names and passes this test.
    return std::none_of(earlier.cbegin(), earlier.cend(), [&name](const QByteArray &other) {
        return qstricmp(other.constData(), name.constData()) == 0;
    });
}

QByteArray contentTypes(qsizetype sheets)
{
    QByteArray out = kDeclaration;
    out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/docProps/app.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
           "<Override PartName=\"/docProps/core.xml\" "
           "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    // The "xml" default above would class a sheet as plain XML, so each sheet needs its own
    // override. The part names begin with a slash here, while the zip entries they stand for do
    // not.
    for (qsizetype i = 1; i <= sheets; ++i)
        out += "<Override PartName=\"/xl/worksheets/sheet" + QByteArray::number(i) +
               ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    out += "</Types>";
    return out;
}

QByteArray packageRelationships()
{
    QByteArray out = kDeclaration;
    out += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"";
    out += kRelationship;
    out += "/officeDocument\" Target=\"xl/workbook.xml\"/>"
           "<Relationship Id=\"rId2\" "
           "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
           "Target=\"docProps/core.xml\"/><Relationship Id=\"rId3\" Type=\"";
    // The core properties type above is spelled out in full because it belongs to the package
    // namespace, not to the one in kRelationship.
    out += kRelationship;
    out += "/extended-properties\" Target=\"docProps/app.xml\"/></Relationships>";
    return out;
}

QByteArray workbookRelationships(qsizetype sheets)
{
    QByteArray out = kDeclaration;
    out += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Targets are relative to the folder of the workbook part: "worksheets/sheet1.xml" means the
    // entry "xl/worksheets/sheet1.xml".
    for (qsizetype i = 1; i <= sheets; ++i)
        out += "<Relationship Id=\"rId" + QByteArray::number(i) + "\" Type=\"" + kRelationship +
               "/worksheet\" Target=\"worksheets/sheet" + QByteArray::number(i) + ".xml\"/>";
    // The styles take the first id after the sheets, so it cannot clash with theirs: three sheets
    // use rId1 to rId3 and the styles rId4.
    out += "<Relationship Id=\"rId" + QByteArray::number(sheets + 1) + "\" Type=\"" + kRelationship +
           "/styles\" Target=\"styles.xml\"/></Relationships>";
    return out;
}

QByteArray workbookPart(const QList<QByteArray> &names)
{
    QByteArray out = kDeclaration;
    out += QByteArray("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRelationship +
           "\"><fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>"
           "<workbookPr defaultThemeVersion=\"124226\"/><bookViews><workbookView xWindow=\"240\" yWindow=\"15\" "
           "windowWidth=\"16095\" windowHeight=\"9660\"/></bookViews><sheets>";
    // The r:id must name the relationship that workbookRelationships gives the same sheet. The
    // list's order is the order of the tabs.
    for (qsizetype i = 0; i < names.size(); ++i)
        out += "<sheet name=\"" + escaped(names.at(i)) + "\" sheetId=\"" + QByteArray::number(i + 1) + "\" r:id=\"rId" +
               QByteArray::number(i + 1) + "\"/>";
    out += "</sheets><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";
    return out;
}

// The fixed cell styles, in XlsxSheetXml::Style order: plain, the bold
// header, money with two decimals, a day shown "dd-mm-yyyy".
QByteArray styles()
{
    QByteArray out = kDeclaration;
    // A cell refers to its style by position in cellXfs, counted from 0. Money is 2, so it takes
    // the third entry, whose numFmtId 164 is the "0.00" format; Day is 3 and takes the fourth,
    // with 165. New styles go at the end, together with the enum, and each count attribute is kept
    // by hand. Custom number formats start at 164, as lower ids are reserved for built-in ones,
    // and the first two fills are the pair a spreadsheet expects to find there.
    out += QByteArray("<styleSheet xmlns=\"") + kMain +
           "\"><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"0.00\"/>"
           "<numFmt numFmtId=\"165\" formatCode=\"dd-mm-yyyy\"/></numFmts><fonts count=\"2\">"
           "<font><sz val=\"11\"/><color rgb=\"FF000000\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
           "<font><b/><sz val=\"11\"/><color rgb=\"FF000000\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
           "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
           "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/><top/><bottom/>"
           "<diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"4\">"
           "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
           "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
           "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
           "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
           "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
           "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";
    return out;
}

QByteArray coreProperties()
{
    // Read once, so the created and modified times agree. It is UTC, as the literal "Z" states.
    // Although zip entries carry a fixed stamp, this time makes workbooks of the same data differ
    // when written in different seconds.
    const QByteArray now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toLatin1();
    QByteArray out = kDeclaration;
    out += "<cp:coreProperties "
           "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>"
           "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
           now + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + now +
           "</dcterms:modified></cp:coreProperties>";
    return out;
}

QByteArray appProperties(const QList<QByteArray> &names)
{
    // Used twice, for the number of worksheets in the heading pair and for the size of the title
    // list; both must equal the number of names written below.
    const QByteArray count = QByteArray::number(names.size());
    QByteArray out = kDeclaration;
    out += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
           "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
           "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
           "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr>"
           "</vt:variant><vt:variant><vt:i4>" +
           count + "</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"" + count +
           "\" baseType=\"lpstr\">";
    for (const QByteArray &name : names)
        out += "<vt:lpstr>" + escaped(name, false) + "</vt:lpstr>";
    out += "</vt:vector></TitlesOfParts><Company></Company><LinksUpToDate>false</LinksUpToDate>"
           "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged><AppVersion>12.0000</AppVersion>"
           "</Properties>";
    return out;
}

} // namespace

QByteArray XlsxWorkbookWriter::write(const QString &sheetName, const QList<SheetRow> &rows)
{
    // The fields not given keep their defaults, so this sheet has no header, fitted columns or
    // money columns. Its name goes through the same checks.
    return write(QList<Sheet>{{sheetName, rows}});
}

QByteArray XlsxWorkbookWriter::write(const QList<Sheet> &given)
{
    // A workbook has at least one sheet.
    const QList<Sheet> sheets = given.isEmpty() ? QList<Sheet>{{QStringLiteral("Sheet1"), {}}} : given;
    QList<QByteArray> names;
    for (const Sheet &sheet : sheets) {
        const QByteArray name = sheet.name.toUtf8();
        // Checked before the name joins the list, so a name is compared only with those before it.
        // All names are settled before any deflating starts.
        if (!validName(name, names))
            fail();
        names.append(name);
    }
    ZipPackageWriter zip(kCompression);
    zip.add("[Content_Types].xml", contentTypes(sheets.size()));
    zip.add("_rels/.rels", packageRelationships());
    zip.add("xl/_rels/workbook.xml.rels", workbookRelationships(sheets.size()));
    zip.add("xl/workbook.xml", workbookPart(names));
    zip.add("xl/styles.xml", styles());
    // Each sheet is deflated as its rows are made: a year's registers are
    // never held as XML.
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        // The zip writer holds one streamed body at a time, so a sheet must be finished before the
        // next one begins.
        zip.begin("xl/worksheets/sheet" + QByteArray::number(i + 1) + ".xml");
        // The rows reach the zip through the callback while this call runs; the returned text
        // belongs before them, as the used range and widths depend on the rows. If it throws for
        // too many rows, the unfinished archive is dropped with zip and the caller gets no bytes.
        const std::string opening = XlsxSheetXml::of(
            sheets.at(i), i == 0, [&zip](const char *data, std::size_t size) { zip.write(data, size); });
        zip.finish(QByteArray::fromStdString(opening));
    }
    zip.add("docProps/core.xml", coreProperties());
    zip.add("docProps/app.xml", appProperties(names));
    // Writes the directory of the entries added so far, so it has to come last.
    return zip.close();
}

} // namespace erp
