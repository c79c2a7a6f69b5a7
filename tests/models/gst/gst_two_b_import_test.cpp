/*
 * Checks how a GSTR-2B sheet becomes rows the GST code can use: CSV text is cut into a table of
 * strings, the header row is found, its names are reduced to keys, and the cells below become
 * variant maps with fixed keys. The early tests call the small steps alone (header keys, amounts,
 * alias lookup); the later ones pass tables to normalize2BTable and normalize2BNotes, where those
 * steps work together. Tables are built in memory, so no test depends on a spreadsheet file or on
 * another test.
 */
#include "models/gst/gst_two_b_import.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using Table = GstTwoBImport::Table;

// The literals hold the rupee sign, which takes several bytes in UTF-8. Read as Latin-1 it would
// become several wrong characters, and the header and amount cases would no longer test the text
// they show.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

struct CsvCase {
    // Becomes part of the test's name, so it must be unique within the suite and may not hold
    // spaces or punctuation.
    const char *name;
    const char *text;
    Table expected;
};

class ParseCsv : public testing::TestWithParam<CsvCase> {};

TEST_P(ParseCsv, GivesTheRowsAUserWrote)
{
    // The whole table is compared, so a leftover blank row or an untrimmed cell fails just as a
    // wrong value does.
    EXPECT_EQ(GstTwoBImport::parseCsv(u(GetParam().text)), GetParam().expected);
}

// Quotes may open in the middle of a cell: ab"c,d"e gives abc,de, because the comma between the
// quotes is text. Outside quotes, CRLF, LF and a lone CR each end a row. The row ",," has three
// empty cells and is dropped, while "a,b," keeps its empty third cell because the row holds other
// text. Rows are not padded to a common length, so code that reads a table must check a column
// index against each row.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCsv,
    testing::Values(
        CsvCase{"QuotedCommaAndDoubledQuote",
                "a,\"Shop, \"\"Main\"\" Road\",c",
                {{u("a"), u("Shop, \"Main\" Road"), u("c")}}},
        CsvCase{"QuotedCellSpansLines", "\"two\nlines\",x\r\ny,z", {{u("two\nlines"), u("x")}, {u("y"), u("z")}}},
        CsvCase{"CrLfLfAndLoneCrEndLines",
                "a,b\r\nc,d\ne,f\rg,h",
                {{u("a"), u("b")}, {u("c"), u("d")}, {u("e"), u("f")}, {u("g"), u("h")}}},
        CsvCase{"BlankLinesAndEmptyRowsVanish", "\n\r\n,,\n a , b \n", {{u("a"), u("b")}}},
        CsvCase{"QuotesCountAnywhereInACell", "ab\"c,d\"e,f", {{u("abc,de"), u("f")}}},
        CsvCase{"OnlyTheCommaSeparates", "a;b\tc,d", {{u("a;b\tc"), u("d")}}},
        CsvCase{"TrailingCommaGivesAnEmptyLastCell", "a,b,", {{u("a"), u("b"), u("")}}},
        CsvCase{"RowsMayDifferInLength", "a\nb,c,d", {{u("a")}, {u("b"), u("c"), u("d")}}},
        CsvCase{"EmptyText", "", {}}),
    [](const testing::TestParamInfo<CsvCase> &param) { return std::string(param.param.name); });

TEST(GstTwoBImport, HeaderKeysKeepOnlyLettersAndDigits)
{
    // Letter case, spaces, brackets and the rupee sign go, so small differences in how a sheet
    // writes a heading do not matter.
    EXPECT_EQ(GstTwoBImport::headerKey(u("Taxable Value (₹)")), u("taxablevalue"));
    EXPECT_EQ(GstTwoBImport::headerKey(u("Invoice No.")), u("invoiceno"));
    EXPECT_EQ(GstTwoBImport::headerKey(u("State/UT Tax")), u("stateuttax"));
    // The trailing word stays in the key, so this heading does not equal "integratedtax". The
    // title test below relies on that.
    EXPECT_EQ(GstTwoBImport::headerKey(u("Integrated Tax (₹) IGST")), u("integratedtaxigst"));
}

TEST(GstTwoBImport, AmountsReadGroupingCommasAndRefuseSignsAndWords)
{
    // A leading minus is read, but a currency sign or a word makes the whole cell 0 instead of
    // being skipped over. Qt's own number parsing accepts "nan" and "inf", so they need refusing
    // separately; one of them in a sum would spoil the total.
    const std::pair<const char *, double> cases[] = {{"2,45,610.75", 245610.75},
                                                     {"1250", 1250},
                                                     {"-12.5", -12.5},
                                                     {" 99.10 ", 99.1},
                                                     {"120000", 120000},
                                                     {"₹100", 0},
                                                     {"100 Rs", 0},
                                                     {"", 0},
                                                     {"abc", 0},
                                                     {"1.2.3", 0},
                                                     {"nan", 0},
                                                     {"inf", 0}};
    for (const auto &[text, expected] : cases)
        EXPECT_DOUBLE_EQ(GstTwoBImport::amount(u(text)), expected) << text;
}

TEST(GstTwoBImport, CellByAliasesTakesTheFirstAliasWithAColumnEvenWhenEmpty)
{
    // The map goes from a reduced header key to a column index, while the aliases below are
    // written as headings: "Invoice number" has to be reduced to "invoicenumber" before it can be
    // found. Index 9 lies past the end of the short rows used here.
    const QHash<QString, int> headers = {{u("invoicenumber"), 0}, {u("documentnumber"), 1}, {u("late"), 9}};
    // Column 0 exists and is empty, so the answer is empty; falling through to DOC-1 would pass
    // off a document number as the invoice number.
    EXPECT_EQ(GstTwoBImport::cellByAliases(headers, {u(""), u("DOC-1")}, {u("Invoice number"), u("Document number")}),
              u(""));
    EXPECT_EQ(GstTwoBImport::cellByAliases(headers, {u("  INV-1 "), u("DOC-1")}, {u("Invoice number")}), u("INV-1"));
    // A column beyond the row's end does not count; the next alias is tried.
    EXPECT_EQ(GstTwoBImport::cellByAliases(headers, {u("A"), u("B")}, {u("Late"), u("Document number")}), u("B"));
    // An alias without a column gives an empty string, the same result as an empty cell.
    EXPECT_EQ(GstTwoBImport::cellByAliases(headers, {u("A")}, {u("Nothing")}), u(""));
}

// Builds the full row that normalize2BTable is expected to give. Maps are compared whole, so a row
// that gained another key, such as rate, would not equal it. The amounts are doubles and the date
// stays the text of the sheet.
QVariantMap twoB(const char *gstin, const char *invoice, const char *date, double taxable, double cgst, double sgst,
                 double igst, double value)
{
    return {{u("gstin"), u(gstin)},
            {u("invoice_number"), u(invoice)},
            {u("invoice_date"), u(date)},
            {u("taxable_value"), taxable},
            {u("cgst"), cgst},
            {u("sgst"), sgst},
            {u("igst"), igst},
            {u("invoice_value"), value}};
}

TEST(GstTwoBImport, NormalizeFindsTheHeaderBelowATitleAndSkipsTotals)
{
    // The blank line vanishes in parseCsv, which leaves the title as row 0 and the header as row
    // 1. The two total rows differ on purpose: one has "Total" under the trade name and no GSTIN,
    // the other has it in the GSTIN column itself, and neither may become an invoice.
    const Table table = GstTwoBImport::parseCsv(
        u("GSTR-2B statement for April\n"
          "\n"
          "GSTIN of supplier,Trade name,Invoice No.,Invoice date,Taxable Value (₹),Central Tax,State/UT Tax,"
          "Integrated Tax (₹) IGST,Invoice Value\n"
          "33ABCDE1234F1Z5,Acme,INV-1,01-04-2026,\"2,45,610.75\",100,100,55,\"2,45,810.75\"\n"
          ",Total,,,\"2,45,610.75\",100,100,55,\n"
          "Total,,,,\"2,45,610.75\",100,100,55,\n"
          "33ABCDE1234F1Z5,Acme,INV-2,02-04-2026,₹50,x,,,\n"));
    const GstRows rows = GstTwoBImport::normalize2BTable(table);
    // Stops the test here on a wrong count, since at() below must not be called with an index past
    // the end.
    ASSERT_EQ(rows.size(), 2);
    // "Integrated Tax (₹) IGST" is no IGST column.
    EXPECT_EQ(rows.at(0), twoB("33ABCDE1234F1Z5", "INV-1", "01-04-2026", 245610.75, 100, 100, 0, 245810.75));
    // The amounts "₹50" and "x" cannot be read and the rest are empty, so all become 0. The row
    // still counts because it has a GSTIN and an invoice number.
    EXPECT_EQ(rows.at(1), twoB("33ABCDE1234F1Z5", "INV-2", "02-04-2026", 0, 0, 0, 0, 0));
}

struct HeaderCase {
    const char *name;
    Table table;
    GstRows expected;
};

class TwoRowHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(TwoRowHeader, TakesColumnNamesFromTheRowUnderTheHeaderOnlyWhenItContinuesIt)
{
    EXPECT_EQ(GstTwoBImport::normalize2BTable(GetParam().table), GetParam().expected);
}

// The upper header row of the portal's sheet, 11 columns wide. A merged heading has its text in
// its first cell and leaves the others empty: "Invoice Details" covers columns 2 to 5 and "Tax
// Amount" columns 7 to 10. This row alone has no invoice number column.
const QStringList kPortalGroups = {u("GSTIN of supplier"),
                                   u("Trade/Legal name"),
                                   u("Invoice Details"),
                                   u(""),
                                   u(""),
                                   u(""),
                                   u("Taxable Value (₹)"),
                                   u("Tax Amount"),
                                   u(""),
                                   u(""),
                                   u("")};
// The lower header row, aligned by index with kPortalGroups. It is empty at 0, 1 and 6, where the
// upper row already gives the name, so a full set of names needs both rows.
const QStringList kPortalColumns = {u(""),
                                    u(""),
                                    u("Invoice number"),
                                    u("Invoice type"),
                                    u("Invoice Date"),
                                    u("Invoice Value(₹)"),
                                    u(""),
                                    u("Integrated Tax(₹)"),
                                    u("Central Tax(₹)"),
                                    u("State/UT Tax(₹)"),
                                    u("Cess(₹)")};
// One cell for each header column: 10,000 + 900 + 900 = 11,800, the invoice value in column 5.
const QStringList kPortalInvoice = {u("33ABCDE1234F1Z5"),
                                    u("Sharma Traders"),
                                    u("INV-1"),
                                    u("Regular"),
                                    u("05-04-2026"),
                                    u("11800"),
                                    u("10000"),
                                    u("0"),
                                    u("900"),
                                    u("900"),
                                    u("0")};

// In the first case the GSTIN and taxable value names come from the upper row, the invoice number
// and tax names from the lower one. Its total row has 10 cells against 11 columns, so a short row
// must be handled too. In the last case the second row must be read as data: taking it for a
// header would lose the only invoice.
INSTANTIATE_TEST_SUITE_P(
    Cases, TwoRowHeader,
    testing::Values(HeaderCase{"PortalGroupsOverColumnNames",
                               {{u("Goods and Services Tax - GSTR-2B")},
                                kPortalGroups,
                                kPortalColumns,
                                kPortalInvoice,
                                {u(""), u("Total"), u(""), u(""), u(""), u("11800"), u("10000"), u("0"), u("900"),
                                 u("900")}},
                               {twoB("33ABCDE1234F1Z5", "INV-1", "05-04-2026", 10000, 900, 900, 0, 11800)}},
                    // A merged cell written out into each of its cells.
                    HeaderCase{"MergedNamesRepeatedInTheSecondRow",
                               {kPortalGroups,
                                [] {
                                    // Fills just the three cells that kPortalColumns leaves empty,
                                    // so the lower row now names the GSTIN and invoice number
                                    // columns by itself, and the upper row must not become an
                                    // invoice.
                                    QStringList columns = kPortalColumns;
                                    columns[0] = u("GSTIN of supplier");
                                    columns[1] = u("Trade/Legal name");
                                    columns[6] = u("Taxable Value (₹)");
                                    return columns;
                                }(),
                                kPortalInvoice},
                               {twoB("33ABCDE1234F1Z5", "INV-1", "05-04-2026", 10000, 900, 900, 0, 11800)}},
                    // An invoice whose number reads like a column name is still an
                    // invoice: it has a GSTIN.
                    HeaderCase{"OneRowHeaderKeepsAnInvoiceNamedLikeAColumn",
                               {{u("GSTIN"), u("Invoice No"), u("CGST")}, {u("33ABCDE1234F1Z5"), u("CGST"), u("5")}},
                               {twoB("33ABCDE1234F1Z5", "CGST", "", 0, 5, 0, 0, 0)}}),
    [](const testing::TestParamInfo<HeaderCase> &param) { return std::string(param.param.name); });

TEST(GstTwoBImport, OnlyAHeaderWithGstinAndInvoiceNumberColumnsNamesInvoices)
{
    // Neither portal row has both columns; the answer is true only because the two are read as one
    // header below the title.
    EXPECT_TRUE(GstTwoBImport::namesInvoiceColumns({{u("Title")}, kPortalGroups, kPortalColumns}));
    EXPECT_TRUE(GstTwoBImport::namesInvoiceColumns({{u("Supplier GSTIN"), u("Document number")}}));
    // A read-me sheet's help line names the GSTIN column and speaks of
    // invoices, but has no invoice number column.
    EXPECT_FALSE(GstTwoBImport::namesInvoiceColumns({{u("GSTIN"), u("33ZZZZZ9999Z1Z9")},
                                                     {u("GSTIN of supplier"), u("GSTIN of the supplier's invoice")},
                                                     {u("Invoice number"), u("As the supplier gave it")}}));
    // A note number does not count as an invoice number, which keeps a notes sheet from being
    // taken for an invoice sheet.
    EXPECT_FALSE(GstTwoBImport::namesInvoiceColumns({{u("GSTIN of supplier"), u("Note number")}}));
    EXPECT_FALSE(GstTwoBImport::namesInvoiceColumns({}));
}

// The rate is a key of its own only where the sheet has the column; a note's
// type keeps to two words whatever the portal calls it.
TEST(GstTwoBImport, ARateColumnAndTheNotesSheetGiveTheirOwnKeys)
{
    const GstRows rated =
        GstTwoBImport::normalize2BTable({{u("GSTIN"), u("Invoice No"), u("Rate (%)"), u("Taxable Value")},
                                         {u("33ABCDE1234F1Z5"), u("A-1"), u("12"), u("500")}});
    ASSERT_EQ(rated.size(), 1);
    EXPECT_DOUBLE_EQ(rated.first().value(u("rate")).toDouble(), 12);
    // Without the column the key is absent, not 0, since 0 would read as a real rate of 0%.
    EXPECT_FALSE(GstTwoBImport::normalize2BTable({{u("GSTIN"), u("Invoice No")}, {u("33ABCDE1234F1Z5"), u("A-1")}})
                     .first()
                     .contains(u("rate")));

    // Note number and note value land under invoice_number and invoice_value, so code that reads
    // invoice rows can read notes as well. The title row and the total row give no note.
    const GstRows notes = GstTwoBImport::normalize2BNotes(
        {{u("Debit/Credit notes (Original)")},
         {u("GSTIN of supplier"), u("Note number"), u("Note type"), u("Note Value (₹)"), u("Central Tax(₹)")},
         {u("33ABCDE1234F1Z5"), u("CN-1"), u("Credit Note"), u("118"), u("9")},
         {u("33ABCDE1234F1Z5"), u("DN-1"), u("DEBIT NOTE"), u("59"), u("4.5")},
         {u("Total"), u(""), u(""), u("177"), u("13.5")}});
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes.at(0).value(u("invoice_number")).toString(), u("CN-1"));
    // "Credit Note" and "DEBIT NOTE" are matched whatever their case and replaced by the two
    // constants, which later code can compare directly.
    EXPECT_EQ(notes.at(0).value(u("note_type")).toString(), GstTwoBImport::kCreditNote);
    EXPECT_DOUBLE_EQ(notes.at(0).value(u("invoice_value")).toDouble(), 118);
    EXPECT_DOUBLE_EQ(notes.at(0).value(u("cgst")).toDouble(), 9);
    EXPECT_EQ(notes.at(1).value(u("note_type")).toString(), GstTwoBImport::kDebitNote);
    EXPECT_TRUE(GstTwoBImport::isNotesSheet(u("B2B-CDNR")));
    // The longer name contains the accepted one, so a plain search for "CDNR" would wrongly accept
    // it.
    EXPECT_FALSE(GstTwoBImport::isNotesSheet(u("B2B-CDNRA")));
}

TEST(GstTwoBImport, InvoiceNumberColumnWinsOverDocumentNumberEvenWhenEmpty)
{
    // A GSTIN or an invoice number alone is enough to keep a row: the first has only the GSTIN,
    // the second only the number. DOC-1 and DOC-2 are ignored because an invoice number column
    // exists.
    const GstRows rows =
        GstTwoBImport::normalize2BTable({{u("GSTIN"), u("Document number"), u("Invoice number"), u("CGST"), u("GSTIN")},
                                         {u("ignored"), u("DOC-1"), u(""), u("5"), u("33AAAAA0000A1Z5")},
                                         {u(""), u("DOC-2"), u("INV-2"), u("6"), u("")}});
    ASSERT_EQ(rows.size(), 2);
    // The later GSTIN column replaces the earlier one in the header map.
    EXPECT_EQ(rows.at(0).value(u("gstin")).toString(), u("33AAAAA0000A1Z5"));
    EXPECT_EQ(rows.at(0).value(u("invoice_number")).toString(), u(""));
    EXPECT_EQ(rows.at(1).value(u("gstin")).toString(), u(""));
    EXPECT_EQ(rows.at(1).value(u("invoice_number")).toString(), u("INV-2"));
    EXPECT_DOUBLE_EQ(rows.at(1).value(u("cgst")).toDouble(), 6);
}

TEST(GstTwoBImport, WithoutAHeaderInTheFirstTwentyRowsTheFirstRowIsTheHeader)
{
    Table table;
    table.append({u("Read me"), u("GSTIN")});
    // Twenty filler rows push the real header to the 22nd row, beyond the search. The first row
    // has a GSTIN heading but no invoice number column, so it is used only as the fallback.
    for (int i = 0; i < 20; ++i)
        table.append({u("note %1").arg(i), u("x")});
    table.append({u("GSTIN"), u("Invoice number")});
    table.append({u("33ABCDE1234F1Z5"), u("INV-9")});
    // The table has 1 + 20 + 1 + 1 = 23 rows; less the first, 22 remain, among them the real
    // header read as data.
    const GstRows rows = GstTwoBImport::normalize2BTable(table);
    // Row 22 was never looked at; every row has a "GSTIN" under the first
    // row's heading, so each counts.
    ASSERT_EQ(rows.size(), 22);
    EXPECT_EQ(rows.first().value(u("gstin")).toString(), u("x"));
    EXPECT_EQ(rows.first().value(u("invoice_number")).toString(), u(""));
    // An empty table has no first row to fall back on and must give no rows.
    EXPECT_TRUE(GstTwoBImport::normalize2BTable({}).isEmpty());
}

} // namespace
} // namespace erp
