/*
 * Feeds files to GstTwoBFile::read and checks the rows that come back, or the FormatError message
 * when a file is refused. The file name takes part in the result, so the bytes are first written
 * to disk under a chosen name: .xlsx in either case goes to the workbook reader, and the other
 * names used here are read as CSV text. Small workbooks are put together from raw cell XML, while
 * PortalTwoBWorkbook builds ones laid out like the portal's. Rows are maps under fixed keys such
 * as gstin and invoice_number, and whole lists are compared, so order, extra keys and missing keys
 * count.
 */
#include "services/spreadsheet/gst_two_b_file.h"
#include "support/portal_two_b_workbook.h"
#include "support/utf8_text.h"
#include "utils/erp_error.h"
#include "workbook_package.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

// The statement file: which reader a name picks, and the size limit.
class GstTwoBFileTest : public testing::Test {
protected:
    static QString write(const QString &name, const QByteArray &bytes) { return writeTestFile(name, bytes); }

    // The smallest workbook that yields an invoice: a header row and one data row on a sheet named
    // B2B. C2 is a bare numeric cell in exponent form, to test number parsing beyond plain digits.
    static QByteArray statementWorkbook()
    {
        return WorkbookPackage::workbook(
            {{u("B2B"), "<row r=\"1\">" + WorkbookPackage::text("A1", u("GSTIN of supplier")) +
                            WorkbookPackage::text("B1", u("Invoice number")) +
                            WorkbookPackage::text("C1", u("Taxable Value (₹)")) + "</row><row r=\"2\">" +
                            WorkbookPackage::text("A2", u("33ABCDE1234F1Z5")) +
                            WorkbookPackage::text("B2", u("INV-7")) + "<c r=\"C2\"><v>1.2E+5</v></c></row>"}});
    }

    // Returns the refusal's message, or "read N rows" if the file was accepted, so an unexpected
    // success fails the comparison with a readable count. Exceptions of other types pass through
    // and fail the test.
    static QString refusal(const QString &name, const QByteArray &bytes)
    {
        try {
            const GstRows rows = GstTwoBFile::read(write(name, bytes));
            return QStringLiteral("read %1 rows").arg(rows.size());
        } catch (const FormatError &error) {
            return error.message();
        }
    }
};

TEST_F(GstTwoBFileTest, AnUpperCaseXlsxNameIsReadAsAWorkbookAndNumbersParse)
{
    const GstRows rows = GstTwoBFile::read(write(u("RETURNS.XLSX"), statementWorkbook()));
    // Must stop the test on an empty list, because first() requires at least one element.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(u("gstin")).toString(), u("33ABCDE1234F1Z5"));
    EXPECT_EQ(rows.first().value(u("invoice_number")).toString(), u("INV-7"));
    // 1.2E+5 is 1.2 × 100000 = 120000. The value is also found although its header carries "(₹)"
    // after the words.
    EXPECT_DOUBLE_EQ(rows.first().value(u("taxable_value")).toDouble(), 120000);
}

TEST_F(GstTwoBFileTest, AnyOtherNameIsReadAsCsvText)
{
    // A workbook named .xls is zip bytes read as text: no invoice comes out
    // of it, which is a refusal rather than an import of nothing.
    EXPECT_EQ(refusal(u("returns.xls"), statementWorkbook()),
              u("The file has no invoice rows under GSTIN and invoice number headers."));
    // Malformed UTF-8 is replaced, not a failure.
    const GstRows rows =
        GstTwoBFile::read(write(u("2b.csv"), QByteArray("GSTIN,Invoice No\r\n33ABCDE1234F1Z5,INV-\xff\x31")));
    ASSERT_EQ(rows.size(), 1);
    // Byte FF cannot occur in UTF-8 and becomes U+FFFD, while byte 31 is the digit 1 and survives.
    // The input spells that digit as \x31 because a plain 1 after \xff would be taken as part of
    // the same hex escape.
    EXPECT_EQ(rows.first().value(u("invoice_number")).toString(), u("INV-\uFFFD1"));
}

TEST_F(GstTwoBFileTest, RefusesFilesAboveTwentyMebibytesAndUnreadableOnes)
{
    const QByteArray header = "GSTIN,Invoice No\n";
    const QByteArray row = "33ABCDE1234F1Z5,INV-1\n";
    // Header (17 bytes) and row (22 bytes) come before the padding, so the file is 39 bytes over
    // the limit. The valid row matters: a file without an invoice is refused with FormatError too,
    // which would hide whether size was the cause.
    const QString big = write(u("big.csv"), header + row + QByteArray(GstTwoBFile::kMaxFileBytes, ' '));
    EXPECT_THROW(GstTwoBFile::read(big), FormatError);
    // Cuts 39 spaces off the end and keeps the invoice, leaving a file of exactly the limit, which
    // must still be accepted.
    QFile::resize(big, GstTwoBFile::kMaxFileBytes);
    EXPECT_NO_THROW(GstTwoBFile::read(big));
    // A file that cannot be opened raises the same exception type as bad content, so a caller can
    // handle both in one place.
    EXPECT_THROW(GstTwoBFile::read(QDir(testHome()).filePath(u("missing.csv"))), FormatError);
}

// The amounts run value, taxable, IGST, CGST, SGST, and the first is the sum of the rest: 11800 =
// 10000 + 0 + 900 + 900, and 245610.75 = 208144.7 + 37466.05. One GSTIN appears twice with
// different invoice numbers, so rows of the same supplier must stay apart.
const QList<PortalTwoBWorkbook::Invoice> kInvoices = {
    {"33ABCDE1234F1Z5", "Sharma Traders", "INV/26-27/0042", "2026-04-05", 11800, 10000, 0, 900, 900},
    {"29AAACB1234C1Z2", "Bengaluru Parts Pvt Ltd", "KA-7781", "2026-04-18", 245610.75, 208144.7, 37466.05, 0, 0},
    {"33ABCDE1234F1Z5", "Sharma Traders", "INV/26-27/0057", "2026-04-30", 590, 500, 0, 45, 45},
};

// The row the reader should give for an invoice. The date is expected in the portal's form, not
// the ISO form of the test data, and the supplier's name has no key, so a reader that adds one
// breaks the comparison.
QVariantMap twoBRow(const PortalTwoBWorkbook::Invoice &invoice)
{
    return {{u("gstin"), u(invoice.gstin)},
            {u("invoice_number"), u(invoice.number)},
            {u("invoice_date"), PortalTwoBWorkbook::portalDate(invoice.date)},
            {u("taxable_value"), invoice.taxable},
            {u("cgst"), invoice.cgst},
            {u("sgst"), invoice.sgst},
            {u("igst"), invoice.igst},
            {u("invoice_value"), invoice.value}};
}

// The workbook the portal gives: its invoices come out of the B2B sheet,
// whatever sheets stand before it, with dates written either way.
TEST_F(GstTwoBFileTest, ThePortalWorkbookGivesEachInvoiceOfItsB2BSheet)
{
    // The expected rows are the same in both passes, so a date stored as text and one stored as a
    // real date cell must end up as the same string.
    for (const bool realDates : {false, true}) {
        SCOPED_TRACE(realDates ? "real dates" : "text dates");
        PortalTwoBWorkbook workbook;
        workbook.invoices = kInvoices;
        workbook.realDates = realDates;
        const QByteArray bytes = workbook.bytes();
        ASSERT_FALSE(bytes.isEmpty());
        const GstRows rows = GstTwoBFile::read(write(u("GSTR2B_33ZZZZZ9999Z1Z9_042026.xlsx"), bytes));
        GstRows expected;
        for (const PortalTwoBWorkbook::Invoice &invoice : kInvoices)
            expected.append(twoBRow(invoice));
        EXPECT_EQ(rows, expected);
    }
}

// The suppliers' notes come from the "B2B-CDNR" sheet after the invoices,
// under the invoices' keys with their type; an invoice at two rates is the
// portal's two rows. The amended invoice of "B2BA" is not read.
TEST_F(GstTwoBFileTest, ThePortalWorkbookGivesTheNotesOfItsCreditNoteSheetAfterTheInvoices)
{
    PortalTwoBWorkbook workbook;
    // Both A-80 rows repeat the invoice value 1680 but have their own taxable amounts, 1000 and
    // 500. The reader must neither merge them nor drop the second as a duplicate, so five rows are
    // expected with the two notes.
    workbook.invoices = {
        {"27AAAAA0000A1Z5", "Acme", "A-77", "2026-04-05", 11800, 10000, 0, 900, 900},
        {"27AAAAA0000A1Z5", "Acme", "A-80", "2026-04-07", 1680, 1000, 0, 90, 90},
        {"27AAAAA0000A1Z5", "Acme", "A-80", "2026-04-07", 1680, 500, 0, 30, 30},
    };
    workbook.notes = {
        {"27AAAAA0000A1Z5", "Acme", "CN-9", "Credit Note", "2026-04-20", 2360, 2000, 0, 180, 180},
        {"29AAACB1234C1Z2", "Bengaluru Parts Pvt Ltd", "DN-1", "Debit Note", "2026-04-22", 118, 100, 18, 0, 0},
    };
    const GstRows rows = GstTwoBFile::read(write(u("GSTR2B_33ZZZZZ9999Z1Z9_042026.xlsx"), workbook.bytes()));
    GstRows expected;
    for (const PortalTwoBWorkbook::Invoice &invoice : workbook.invoices)
        expected.append(twoBRow(invoice));
    for (const PortalTwoBWorkbook::Note &note : workbook.notes) {
        // A note's number goes under invoice_number. The note_type key belongs to notes alone:
        // twoBRow() does not set it, so an invoice row that carried it would fail. The sheet's
        // "Debit Note" is expected back as "Debit note".
        expected.append(
            {{u("gstin"), u(note.gstin)},
             {u("invoice_number"), u(note.number)},
             {u("invoice_date"), PortalTwoBWorkbook::portalDate(note.date)},
             {u("taxable_value"), note.taxable},
             {u("cgst"), note.cgst},
             {u("sgst"), note.sgst},
             {u("igst"), note.igst},
             {u("invoice_value"), note.value},
             {u("note_type"), QByteArray(note.type).startsWith("Debit") ? u("Debit note") : u("Credit note")}});
    }
    EXPECT_EQ(rows, expected);
}

TEST_F(GstTwoBFileTest, AFileThatGivesNoInvoiceIsRefusedWithASentence)
{
    PortalTwoBWorkbook noInvoices;
    PortalTwoBWorkbook noInvoiceSheets;
    // Invoices are supplied on purpose, so this refusal comes from the missing sheets and not from
    // a lack of data. noInvoices is the opposite case: its sheets are there but hold no rows.
    noInvoiceSheets.invoices = kInvoices;
    noInvoiceSheets.withInvoiceSheets = false;
    const QString noRows = u("The file has no invoice rows under GSTIN and invoice number headers.");
    // A missing header sheet and a sheet without rows get different sentences. The totals line has
    // an amount but neither GSTIN nor invoice number, so it is no invoice; the quotes keep
    // "1,200.00" in one field.
    const struct {
        const char *name;
        QByteArray bytes;
        QString sentence;
    } cases[] = {
        {"portal.xlsx", noInvoiceSheets.bytes(),
         u("The workbook has no sheet with GSTIN and invoice number headers in its first 20 rows.")},
        {"empty-b2b.xlsx", noInvoices.bytes(), noRows},
        {"header-only.csv", "GSTIN of supplier,Invoice number,Invoice Value\r\n", noRows},
        {"totals-only.csv", "GSTIN,Invoice No,Invoice Value\n,,\"1,200.00\"\n", noRows},
        {"empty.csv", "", noRows},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        // Guards against a workbook that failed to build, whose empty bytes would be refused for
        // the wrong reason. The empty CSV is intended and passes.
        ASSERT_FALSE(QByteArray(item.name).endsWith("xlsx") && item.bytes.isEmpty());
        EXPECT_EQ(refusal(u(item.name), item.bytes), item.sentence);
    }
}

} // namespace
} // namespace erp::test
