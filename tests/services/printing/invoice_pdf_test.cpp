/*
 * Renders whole invoices to PDF and reads them back with the poppler tools, to check what only
 * shows on the page: page breaks, repeated headings, wrapping and embedded fonts. The fixture
 * holds one company profile and makes bills and item lists of any length; a test adjusts these,
 * writes the file and searches the extracted text. Flattened text serves for phrases, while the
 * column patterns and the order of rows are matched on text that has not been flattened. Without
 * the poppler tools the tests are skipped.
 */
#include "pdf_probe.h"
#include "services/printing/invoice_print_service.h"
#include "support/utf8_text.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::PdfProbe;

using test::s;

// The gaps between columns vary in width, so the patterns accept any run of white space. The plain
// pattern cannot match a GST heading, because HSN stands between Product and Qty there.
const QRegularExpression kGstHeading(s("S\\.No\\s+Product\\s+HSN\\s+Qty\\s+Rate\\s+Taxable\\s+GST\\s+Amount"));
const QRegularExpression kPlainHeading(s("S\\.No\\s+Product\\s+Qty\\s+Rate\\s+Amount"));

class InvoicePdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests need no check of
        // their own.
        if (!PdfProbe::available())
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) is not installed";
        company.businessName = s("Brivane Traders");
        company.address = s("12 Temple Street, Kelvanur, Tamil Nadu, 612001");
        company.phone = s("9443012345");
        company.email = s("accounts@brivane.example");
        company.gstin = s("33ABCDE1234F1Z5");
        company.payment = {s("brivane@okbank"), s("Indian Bank"), s("Brivane Traders"),
                           s("6001234567"),     s("IDIB000K123"), s("")};
    }

    // The figures add up: 1987.86 + 178.90 + 178.91 = 2345.67, and 1000 paid leaves 1345.67. CGST
    // and SGST differ by one paisa, so printing one in place of the other would be noticed.
    static QVariantMap bill(const char *type)
    {
        return {{s("bill_type"), s(type)},
                {s("bill_number"), s("GST-0042")},
                {s("bill_date"), s("2024-04-05")},
                {s("customer_name"), s("Ravi Kumar")},
                {s("customer_mobile"), s("9876543210")},
                {s("subtotal"), 1987.86},
                {s("cgst"), 178.9},
                {s("sgst"), 178.91},
                {s("gst_total"), 357.81},
                {s("grand_total"), 2345.67},
                {s("advance_paid"), 1000.0},
                {s("payment_mode"), s("UPI")}};
    }

    // Numbers start at 1 and are padded to three digits, "Item 001", which the row patterns below
    // rely on. Each total is the rate plus 18%, 10 x 1.18 = 11.80. The lines are not meant to add
    // up to the bill's totals, which are printed as given.
    static QList<QVariantMap> lines(int count)
    {
        QList<QVariantMap> items;
        for (int i = 1; i <= count; ++i) {
            items << QVariantMap{{s("product_name"), s("Item %1").arg(i, 3, 10, QLatin1Char('0'))},
                                 {s("hsn_code"), s("8517")},
                                 {s("quantity"), 1},
                                 {s("rate"), 10.0},
                                 {s("taxable_amount"), 10.0},
                                 {s("gst_percentage"), 18.0},
                                 {s("total"), 11.8}};
        }
        return items;
    }

    // Uses the company as it stands at the moment of the call, so a test must change its fields
    // before writing.
    QString write(const QVariantMap &bill, const QList<QVariantMap> &items, const QString &name)
    {
        return PdfProbe::save(InvoicePrintService::buildPdf(bill, s("Head Office"), items, company), name);
    }

    InvoiceCompanyDetails company;
};

TEST_F(InvoicePdfTest, ThreePageBillRepeatsTheTableHeadingOnEveryPage)
{
    const QString path = write(bill("GST"), lines(80), s("three_pages.pdf"));
    ASSERT_EQ(PdfProbe::pageCount(path), 3);

    // Counts on across the pages and is not reset in the loop. Each item number must be one more
    // than the rows already seen, so a row lost, repeated or moved at a page break fails here.
    int rowsSeen = 0;
    for (int page = 1; page <= 3; ++page) {
        const QString text = PdfProbe::text(path, page, true);
        const QRegularExpressionMatch heading = kGstHeading.match(text);
        ASSERT_TRUE(heading.hasMatch()) << "page " << page << ":\n" << text.toStdString();
        static const QRegularExpression row(s("Item (\\d{3})"));
        int rowsOnPage = 0;
        for (auto it = row.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // Rows continue in order, and each page's rows stand under its heading.
            EXPECT_EQ(match.captured(1).toInt(), rowsSeen + 1);
            // Compares positions in the extracted text: a row found before the heading would stand
            // above it on the page.
            EXPECT_GT(match.capturedStart(), heading.capturedStart());
            ++rowsSeen;
            ++rowsOnPage;
        }
        EXPECT_GT(rowsOnPage, 0) << "page " << page;
        EXPECT_TRUE(text.contains(s("Thank you for your business - Brivane Traders"))) << "page " << page;
    }
    EXPECT_EQ(rowsSeen, 80);

    // The letterhead and the bill information stand on the first page only.
    EXPECT_TRUE(PdfProbe::text(path, 1).contains(s("TAX INVOICE")));
    EXPECT_TRUE(PdfProbe::text(path, 1).contains(s("BILL TO")));
    for (int page = 2; page <= 3; ++page) {
        EXPECT_FALSE(PdfProbe::text(path, page).contains(s("TAX INVOICE")));
        EXPECT_FALSE(PdfProbe::text(path, page).contains(s("BILL TO")));
    }
    // The closing blocks follow the table on its last page.
    const QString last = PdfProbe::flat(PdfProbe::text(path, 3, true));
    EXPECT_TRUE(last.contains(s("GRAND TOTAL Rs. 2345.67")));
    EXPECT_TRUE(last.contains(s("Authorized Signature")));
}

TEST_F(InvoicePdfTest, GstInvoiceShowsTheBillCustomerTotalsAndWords)
{
    // The type is given in lower case, and the page must still say "Type GST".
    const QString path = write(bill("gst"), lines(3), s("gst.pdf"));
    ASSERT_EQ(PdfProbe::pageCount(path), 1);
    const QString layout = PdfProbe::text(path, 0, true);
    const QString text = PdfProbe::flat(PdfProbe::text(path, 0, true));

    EXPECT_TRUE(text.contains(s("TAX INVOICE")));
    EXPECT_TRUE(kGstHeading.match(layout).hasMatch()) << layout.toStdString();
    // Several entries are not stored in the bill: the 9% beside CGST and SGST, which is half of
    // the 18% on each line, the balance, the reordered date and the amount in words.
    for (const char *expected :
         {"Brivane Traders",
          "Kelvanur",
          "12 Temple Street, Kelvanur, Tamil Nadu, 612001",
          "Mobile: 9443012345",
          "Email: accounts@brivane.example",
          "GSTIN: 33ABCDE1234F1Z5",
          "BILL TO",
          "Ravi Kumar",
          "Mobile: 9876543210",
          "Bill No. GST-0042",
          "Date 05-04-2024",
          "Type GST",
          "Subtotal Rs. 1987.86",
          "CGST 9% Rs. 178.90",
          "SGST 9% Rs. 178.91",
          "GST Total Rs. 357.81",
          "GRAND TOTAL Rs. 2345.67",
          "Payment Mode UPI",
          "Received Payment Rs. 1000.00",
          "Balance Amount Rs. 1345.67",
          "Amount in Words: Two Thousand Three Hundred Forty Five Rupees and Sixty Seven Paise Only",
          "PAYMENT DETAILS",
          "UPI ID : brivane@okbank",
          "Bank Name : Indian Bank",
          "Account Holder : Brivane Traders",
          "Account Number : 6001234567",
          "IFSC Code : IDIB000K123",
          "Authorized Signature",
          "For Brivane Traders",
          "Thank you for your business - Brivane Traders"}) {
        EXPECT_TRUE(text.contains(s(expected))) << expected << "\n" << text.toStdString();
    }
    // Matches the cells of one row in column order, which separate searches could not show. Rate
    // and taxable amount are both 10.00, so the value has to appear twice.
    static const QRegularExpression firstRow(s("1\\s+Item 001\\s+8517\\s+1 NOS\\s+Rs\\. 10\\.00\\s+Rs\\. 10\\.00\\s+"
                                               "18\\.00%\\s+Rs\\. 11\\.80"));
    EXPECT_TRUE(firstRow.match(layout).hasMatch()) << layout.toStdString();
}

TEST_F(InvoicePdfTest, PlainInvoiceHasFiveColumnsAndNoGstFigures)
{
    const QString path = write(bill("BILL"), lines(3), s("plain.pdf"));
    const QString layout = PdfProbe::text(path, 0, true);
    const QString text = PdfProbe::flat(PdfProbe::text(path, 0, true));

    EXPECT_TRUE(text.contains(s("INVOICE")));
    // "TAX INVOICE" also contains "INVOICE", so the check above passes for either title and this
    // one tells them apart.
    EXPECT_FALSE(text.contains(s("TAX INVOICE")));
    EXPECT_TRUE(kPlainHeading.match(layout).hasMatch()) << layout.toStdString();
    // The bill and its lines still hold all the GST data; the plain type has to keep every one of
    // these texts off the page.
    for (const char *absent : {"HSN", "Taxable", "8517", "18.00%", "CGST", "SGST", "GST Total"})
        EXPECT_FALSE(text.contains(s(absent))) << absent;
    EXPECT_TRUE(text.contains(s("Type BILL")));
    EXPECT_TRUE(text.contains(s("Subtotal Rs. 1987.86")));
    EXPECT_TRUE(text.contains(s("GRAND TOTAL Rs. 2345.67")));
    // The amount must follow the rate directly, with no taxable value or percentage in between.
    static const QRegularExpression firstRow(s("1\\s+Item 001\\s+1 NOS\\s+Rs\\. 10\\.00\\s+Rs\\. 11\\.80"));
    EXPECT_TRUE(firstRow.match(layout).hasMatch()) << layout.toStdString();
}

TEST_F(InvoicePdfTest, EmptyPaymentSettingsStillPrintTheFiveLabels)
{
    // Clears both the payment details and the contact lines, since the two are treated
    // differently: payment labels stay without a value, contact lines disappear together with
    // their label.
    company.payment = {};
    company.phone.clear();
    company.email.clear();
    company.gstin.clear();
    const QString text = PdfProbe::flat(PdfProbe::text(write(bill("GST"), lines(1), s("empty.pdf")), 0, true));
    for (const char *label : {"UPI ID :", "Bank Name :", "Account Holder :", "Account Number :", "IFSC Code :"})
        EXPECT_TRUE(text.contains(s(label))) << label;
    // Empty letterhead lines are left out.
    for (const char *absent : {"Mobile: 9443", "Email:", "GSTIN:"})
        EXPECT_FALSE(text.contains(s(absent))) << absent;
}

// Every block after the table stays whole: wherever the table ends, each
// block's lines land on one page.
TEST_F(InvoicePdfTest, ClosingBlocksAreNeverSplitAcrossPages)
{
    // The first text of each block is used to find its page, and all its texts must then be on
    // that page. The signature belongs to the payment block and has to move with it.
    const QList<QStringList> blocks{
        {s("Subtotal"), s("GST Total"), s("GRAND TOTAL")},
        {s("Payment Mode"), s("Balance Amount")},
        {s("PAYMENT DETAILS"), s("IFSC Code"), s("Authorized Signature"), s("For Brivane")},
    };
    // Guards against an empty success: if no line count pushed the totals to a new page, the
    // checks in the loop would say nothing about breaks.
    bool sawTotalsMove = false;
    // Adding one row at a time moves the end of the table down step by step, so the blocks meet
    // the bottom of the page at different points.
    for (int count = 18; count <= 30; ++count) {
        const QString path = write(bill("GST"), lines(count), s("flow.pdf"));
        const int pages = PdfProbe::pageCount(path);
        ASSERT_GE(pages, 1);
        QStringList texts;
        for (int page = 1; page <= pages; ++page)
            texts << PdfProbe::text(path, page);
        for (const QStringList &block : blocks) {
            // Ends up as the last page that holds the block's first text; -1 means it was found on
            // none, which stops the test before the index is used.
            int pageOfBlock = -1;
            for (int page = 0; page < pages; ++page) {
                if (texts[page].contains(block.first()))
                    pageOfBlock = page;
            }
            ASSERT_GE(pageOfBlock, 0) << count << " lines: " << block.first().toStdString();
            for (const QString &part : block)
                EXPECT_TRUE(texts[pageOfBlock].contains(part)) << count << " lines: " << part.toStdString();
        }
        // When the totals box moved on, the page before ends with table rows.
        if (pages > 1 && texts[pages - 1].contains(s("Subtotal")) && !texts[pages - 1].contains(s("Item 0")))
            sawTotalsMove = true;
    }
    EXPECT_TRUE(sawTotalsMove) << "no line count pushed the totals box to a new page";
}

TEST_F(InvoicePdfTest, EmbedsNotoFontsSoRupeeSignAndTamilPrint)
{
    // The customer name needs Tamil letters and the product name needs the rupee sign, so both
    // kinds of text pass through the page.
    QVariantMap tamil = bill("GST");
    tamil.insert(s("customer_name"), s("கனி பால"));
    QList<QVariantMap> items = lines(1);
    items[0].insert(s("product_name"), s("Charger ₹ pack"));
    const QString path = write(tamil, items, s("tamil.pdf"));

    const QString text = PdfProbe::text(path);
    EXPECT_TRUE(text.contains(s("கனி பால"))) << text.toStdString();
    EXPECT_TRUE(text.contains(s("Charger ₹ pack"))) << text.toStdString();

    const QStringList fonts = PdfProbe::fonts(path);
    // Looks for the family inside the first column, since pdffonts puts a subset prefix before the
    // name of a font embedded in part. value(0) gives an empty text for a blank line, so such a
    // line is passed over.
    auto embedded = [&fonts](const char *family) {
        for (const QString &line : fonts) {
            const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (columns.value(0).contains(QLatin1String(family)) && columns.contains(s("yes")))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(embedded("NotoSans-Regular")) << fonts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(embedded("NotoSans-Bold"));
    EXPECT_TRUE(embedded("NotoSansTamil")) << fonts.join(QLatin1Char('\n')).toStdString();
}

TEST_F(InvoicePdfTest, LongProductNamesWrapInsideTheirCell)
{
    QList<QVariantMap> items = lines(2);
    // Long enough to need several lines in its cell. Trimming removes the space left after the
    // sixth copy.
    items[0].insert(s("product_name"), s("Very long product description ").repeated(6).trimmed());
    items[0].insert(s("serial_numbers"), QStringList{s("SN-0001"), s("SN-0002")});
    const QString path = write(bill("GST"), items, s("wrap.pdf"));
    const QString text = PdfProbe::flat(PdfProbe::text(path));
    // Flattening joins phrases that were broken across lines, so exactly six show that wrapping
    // neither cut nor repeated any text. The checks below make sure that the serial numbers and
    // the next row still follow.
    EXPECT_EQ(text.count(s("Very long product description")), 6);
    EXPECT_TRUE(text.contains(s("Serial No: SN-0001, SN-0002")));
    EXPECT_TRUE(text.contains(s("Item 002")));
}

} // namespace
} // namespace erp
