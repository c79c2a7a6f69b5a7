#include "services/printing/xlsx_workbook_writer.h"
#include "services/spreadsheet/gst_two_b_file.h"
#include "services/spreadsheet/xlsx_workbook_reader.h"
#include "utils/erp_error.h"
#include "workbook_package.h"

#include <QFile>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

using Table = XlsxWorkbookReader::Table;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(XlsxWorkbookReader, ReadsEveryKindOfCellAsTextInWorkbookOrder)
{
    const QByteArray shared = "<si><t>GSTIN</t></si>"
                              "<si><r><t>Invoice </t></r><r><rPr><b/></rPr><t>number</t></r><rPh><t>x</t></rPh></si>"
                              "<si><t>சென்னை</t></si>";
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
    EXPECT_TRUE(reader.sheet(1).isEmpty());
}

TEST(XlsxWorkbookReader, TakesTheFirstSheetWithRowsAndReadsOnlyThatOne)
{
    const QByteArray bytes = WorkbookPackage::workbook(
        {{u("Empty"), QByteArray("<row r=\"1\"/>")},
         {u("Read me"), "<row r=\"1\">" + WorkbookPackage::text("A1", u("About this file")) + "</row>"},
         {u("B2B"), "<row r=\"1\">" + WorkbookPackage::text("A1", u("GSTIN")) + "</row>"}});
    XlsxWorkbookReader reader(bytes);
    EXPECT_EQ(reader.firstNonEmptySheet(), Table({{u("About this file")}}));

    XlsxWorkbookReader blank(WorkbookPackage::workbook({{u("Empty"), QByteArray()}}));
    EXPECT_THROW(blank.firstNonEmptySheet(), FormatError);
}

TEST(XlsxWorkbookReader, ReadsBackTheProjectWritersSheetsWithUnroundedNumbers)
{
    const QByteArray bytes = XlsxWorkbookWriter::write(
        QList<XlsxWorkbookWriter::Sheet>{{u("One"), {{u("=1+1"), 1250.125}, {u("x")}}}, {u("Two"), {{7}}}});
    XlsxWorkbookReader reader(bytes);
    EXPECT_EQ(reader.sheetNames(), QStringList({u("One"), u("Two")}));
    EXPECT_EQ(reader.sheet(0), Table({{u("=1+1"), u("1250.125")}, {u("x"), u("")}}));
    EXPECT_EQ(reader.sheet(1), Table({{u("7")}}));
}

struct Refusal {
    const char *name;
    std::function<QByteArray()> bytes;
    const char *sentence;
};

class RefusedWorkbook : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedWorkbook, FailsWithASentenceAndReadsNothing)
{
    const QByteArray bytes = GetParam().bytes();
    ASSERT_FALSE(bytes.isEmpty());
    try {
        XlsxWorkbookReader reader(bytes);
        reader.firstNonEmptySheet();
        FAIL() << "the workbook was read";
    } catch (const FormatError &error) {
        EXPECT_TRUE(error.message().contains(u(GetParam().sentence))) << error.message().toStdString();
    }
}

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
                    return withPart(u("xl/worksheets/sheet1.xml"),
                                    QByteArray("<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\">]>"
                                               "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>"
                                               "<t>&a;</t></is></c></row></sheetData></worksheet>"));
                },
                "DTD"},
        Refusal{"PackedTooTightly",
                [] {
                    QByteArray sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>";
                    sheet += QByteArray(4 * 1024 * 1024, ' ');
                    sheet += "x</t></is></c></row></sheetData></worksheet>";
                    return withPart(u("xl/worksheets/sheet1.xml"), sheet);
                },
                "times its packed size"},
        Refusal{"TooManyParts",
                [] {
                    WorkbookPackage::Parts parts = WorkbookPackage::workbookParts({{u("S"), QByteArray()}});
                    for (int i = 0; i < 10000; ++i)
                        parts.append({u("xl/media/p%1.txt").arg(i), QByteArray("x")});
                    return WorkbookPackage::zipOf(parts);
                },
                "more than 10000 parts"},
        Refusal{"FarAwayCellReference",
                [] {
                    return withPart(u("xl/worksheets/sheet1.xml"),
                                    QByteArray("<worksheet><sheetData><row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c>"
                                               "</row></sheetData></worksheet>"));
                },
                "beyond the last one"}),
    [](const testing::TestParamInfo<Refusal> &param) { return std::string(param.param.name); });

// The statement file: which reader a name picks, and the size limit.
class GstTwoBFileTest : public testing::Test {
protected:
    static QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(testHome()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QByteArray statementWorkbook()
    {
        return WorkbookPackage::workbook(
            {{u("B2B"), "<row r=\"1\">" + WorkbookPackage::text("A1", u("GSTIN of supplier")) +
                            WorkbookPackage::text("B1", u("Invoice number")) +
                            WorkbookPackage::text("C1", u("Taxable Value (₹)")) + "</row><row r=\"2\">" +
                            WorkbookPackage::text("A2", u("33ABCDE1234F1Z5")) +
                            WorkbookPackage::text("B2", u("INV-7")) + "<c r=\"C2\"><v>1.2E+5</v></c></row>"}});
    }
};

TEST_F(GstTwoBFileTest, AnUpperCaseXlsxNameIsReadAsAWorkbookAndNumbersParse)
{
    const GstRows rows = GstTwoBFile::read(write(u("RETURNS.XLSX"), statementWorkbook()));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(u("gstin")).toString(), u("33ABCDE1234F1Z5"));
    EXPECT_EQ(rows.first().value(u("invoice_number")).toString(), u("INV-7"));
    EXPECT_DOUBLE_EQ(rows.first().value(u("taxable_value")).toDouble(), 120000);
}

TEST_F(GstTwoBFileTest, AnyOtherNameIsReadAsCsvText)
{
    // A workbook named .xls is zip bytes read as text: no rows, no failure.
    EXPECT_TRUE(GstTwoBFile::read(write(u("returns.xls"), statementWorkbook())).isEmpty());
    // Malformed UTF-8 is replaced, not a failure.
    const GstRows rows =
        GstTwoBFile::read(write(u("2b.csv"), QByteArray("GSTIN,Invoice No\r\n33ABCDE1234F1Z5,INV-\xff\x31")));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(u("invoice_number")).toString(), u("INV-\uFFFD1"));
}

TEST_F(GstTwoBFileTest, RefusesFilesAboveTwentyMebibytesAndUnreadableOnes)
{
    const QByteArray header = "GSTIN,Invoice No\n";
    const QString big = write(u("big.csv"), header + QByteArray(GstTwoBFile::kMaxFileBytes, ' '));
    EXPECT_THROW(GstTwoBFile::read(big), FormatError);
    QFile::resize(big, GstTwoBFile::kMaxFileBytes);
    EXPECT_NO_THROW(GstTwoBFile::read(big));
    EXPECT_THROW(GstTwoBFile::read(QDir(testHome()).filePath(u("missing.csv"))), FormatError);
}

} // namespace
} // namespace erp::test
