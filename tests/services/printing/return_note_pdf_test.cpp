/*
 * Builds sales and purchase return notes and checks the printed title, parties, branch, tax heads,
 * refund and page headings. The fixture makes a note row and its item lines with amounts in paise,
 * and a helper saves the PDF and returns its text in layout mode with single blanks. Each test
 * changes the few fields it is about and passes the source bill, and sometimes a customer, as
 * separate rows. The amounts have to stay consistent, because the expected phrases are worked out
 * from them.
 */
#include "pdf_probe.h"
#include "services/printing/return_note_print_service.h"
#include "support/utf8_text.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::PdfProbe;

using test::s;

// The gaps between the columns may be of any width, so the pattern holds for raw and flattened
// text alike.
const QRegularExpression kHeading(s("Item / HSN\\s+Qty\\s+Taxable\\s+CGST\\s+SGST\\s+IGST\\s+Total"));

class ReturnNotePdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PdfProbe::available())
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) is not installed";
    }

    // The total of 125000 paise prints as INR 1250.00. A refund is taken out of the due reduction,
    // so the parts still add up: with a refund of 10000 they are 90000, 25000 and 10000.
    static Row note(const char *kind, qint64 refund)
    {
        return {{s("kind"), s(kind)},
                {s("request_key"), s("ret-req-0001-abcdefgh")},
                {s("return_date"), s("2024-06-01T10:15:00")},
                {s("branch"), s("Head Office")},
                {s("source_number"), s("GST-0042")},
                {s("reason"), s("Damaged box")},
                {s("total_paise"), 125000},
                {s("due_reduction_paise"), 100000 - refund},
                {s("credit_paise"), 25000},
                {s("refund_paise"), refund},
                {s("payment_mode"), s("UPI")},
                {s("reference"), s("UTR-99")}};
    }
    // Taxable 105932 plus 9534 for each of CGST and SGST makes 125000, which is 18% tax rounded to
    // whole paise.
    static Rows lines(int count, bool withHsn = true)
    {
        Rows rows;
        for (int i = 0; i < count; ++i) {
            // The product name, and the HSN code when there is one, sit inside a JSON snapshot on
            // the line rather than in fields of their own.
            rows << Row{{s("snapshot"), withHsn ? s("{\"product_name\":\"Camera %1\",\"hsn_code\":\"8525\"}").arg(i + 1)
                                                : s("{\"product_name\":\"Camera %1\"}").arg(i + 1)},
                        {s("quantity"), 1},
                        {s("taxable_paise"), 105932},
                        {s("cgst_paise"), 9534},
                        {s("sgst_paise"), 9534},
                        {s("igst_paise"), 0},
                        {s("total_paise"), 125000}};
        }
        return rows;
    }
    // Each call writes over the same file, so the text has to be read before the next PDF is made.
    static QString text(const QByteArray &pdf, int page = 0)
    {
        return PdfProbe::flat(PdfProbe::text(PdfProbe::save(pdf, s("return.pdf")), page, true));
    }
};

TEST_F(ReturnNotePdfTest, TitleFollowsKindAndNoteNumber)
{
    // The bill has a name but a null GSTIN, and the customer row has both. The note must print the
    // bill's "Ravi Kumar", and take the GSTIN from the customer row.
    const Row bill{
        {s("customer_name"), s("Ravi Kumar")}, {s("customer_gst"), QVariant()}, {s("bill_date"), s("2024-05-30")}};
    const Row purchase{{s("supplier_name"), s("Kovai Traders")},
                       {s("supplier_gstin"), s("33AAAAA0000A1Z5")},
                       {s("purchase_date"), s("2024-05-20")}};
    const Row customer{{s("name"), s("Ravi")}, {s("gst"), s("33BBBBB1111B1Z5")}};
    struct Case {
        const char *kind;
        QVariant number;
        QString title;
        QString reference;
    };
    // A note without a number is a statement that cites the request key. Once it has a number it
    // takes the title of a credit or debit note and cites that number.
    const Case cases[] = {
        {"sale", QVariant(), s("Sales return statement"), s("Return reference: ret-req-0001-abcdefgh")},
        {"sale", s("CN-00007"), s("Credit Note"), s("Note number: CN-00007")},
        {"purchase", QVariant(), s("Purchase return statement"), s("Return reference: ret-req-0001-abcdefgh")},
        {"purchase", s("DN-00003"), s("Purchase return / debit note"), s("Note number: DN-00003")},
    };
    for (const Case &c : cases) {
        // The kind decides which source row goes in. A purchase return has no customer, so it gets
        // an empty row.
        const bool sale = QLatin1String(c.kind) == QLatin1String("sale");
        Row returnRow = note(c.kind, 0);
        returnRow.insert(s("note_number"), c.number);
        const QString pdf = text(ReturnNotePrintService::build(s("12 Temple Street, Kelvanur"), s("Brivane Traders"),
                                                               s("33ABCDE1234F1Z5"), lines(1), returnRow,
                                                               sale ? bill : purchase, sale ? customer : Row{}));
        EXPECT_TRUE(pdf.contains(c.title)) << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(c.reference));
        // No town is given: the head office's note names no branch.
        EXPECT_TRUE(pdf.contains(s("Date: 01-06-2024 Original"))) << pdf.toStdString();
        EXPECT_FALSE(pdf.contains(s("Branch:"))) << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(s("Original bill remains unchanged")));
        EXPECT_TRUE(pdf.contains(s("1/1")));
        EXPECT_TRUE(pdf.contains(s("Refund: INR 0.00 / UPI")));
        // The row does hold a payment reference, but it stays off the paper while the refund is
        // zero. The test with many lines refunds 10000 paise and expects it.
        EXPECT_FALSE(pdf.contains(s("Payment reference")));
        EXPECT_TRUE(pdf.contains(sale ? s("Recipient GSTIN: 33BBBBB1111B1Z5") : s("Supplier GSTIN: 33AAAAA0000A1Z5")));
        EXPECT_TRUE(pdf.contains(sale ? s("Original invoice: GST-0042 dated 30-05-2024")
                                      : s("Original bill: GST-0042 dated 20-05-2024")));
        EXPECT_TRUE(pdf.contains(sale ? s("Recipient: Ravi Kumar") : s("Supplier: Kovai Traders")));
        EXPECT_TRUE(pdf.contains(s("For Brivane Traders Authorised Signatory"))) << pdf.toStdString();
    }
}

TEST_F(ReturnNotePdfTest, TheHeadOfficeBranchPrintsAsTheProfilesTownAndAsNothingWithoutOne)
{
    struct Case {
        const char *branch;
        const char *town;
        const char *dateLine;
    };
    // A town always wins over the branch and is trimmed, and a blank one counts as none. Without a
    // town, "Head Office" and "Kelvanur" both print no branch, while any other name prints
    // trimmed, so " North " becomes "North".
    const Case cases[] = {{"Head Office", " Thanjavur ", "Date: 01-06-2024 Branch: Thanjavur Original"},
                          {"Kelvanur", "Thanjavur", "Date: 01-06-2024 Branch: Thanjavur Original"},
                          {"Head Office", "", "Date: 01-06-2024 Original"},
                          {"Kelvanur", " ", "Date: 01-06-2024 Original"},
                          {" North ", "", "Date: 01-06-2024 Branch: North Original"}};
    const Row bill{{s("customer_name"), s("Ravi Kumar")}, {s("bill_date"), s("2024-05-30")}};
    for (const Case &c : cases) {
        Row returnRow = note("sale", 0);
        returnRow.insert(s("branch"), s(c.branch));
        const QString pdf = text(ReturnNotePrintService::build(s("12 Temple Street"), s("Brivane Traders"), QString(),
                                                               lines(1), returnRow, bill, {}, s(c.town)));
        EXPECT_TRUE(pdf.contains(s(c.dateLine))) << c.branch << "/" << c.town << ": " << pdf.toStdString();
        // The address given above leaves this name out, so finding it would mean that the branch
        // field had printed.
        EXPECT_FALSE(pdf.contains(s("Kelvanur"))) << c.branch << "/" << c.town << ": " << pdf.toStdString();
    }
}

// The credit note of a sale names where the supply was made and each head's
// rate with its amount, as the invoice it credits did.
TEST_F(ReturnNotePdfTest, CreditNoteShowsPlaceOfSupplyAndEachHeadsRate)
{
    struct Case {
        const char *name;
        QVariant customerGstin;
        const char *shopGstin;
        Rows lines;
        QStringList shown;
        QStringList notShown;
    };
    // Makes a line of 100000 paise taxable with the given tax amounts, and adds them for the
    // total. The rate goes into the snapshot and is not worked out from the amounts, so a case may
    // pair a rate with any amount.
    const auto line = [](double rate, qint64 cgst, qint64 sgst, qint64 igst) {
        return Row{
            {s("snapshot"), s("{\"product_name\":\"Router\",\"hsn_code\":\"8517\",\"gst_percentage\":%1}").arg(rate)},
            {s("quantity"), 1},
            {s("taxable_paise"), 100000},
            {s("cgst_paise"), cgst},
            {s("sgst_paise"), sgst},
            {s("igst_paise"), igst},
            {s("total_paise"), 100000 + cgst + sgst + igst}};
    };
    // The first two digits of the customer's GSTIN give the place, then those of the shop's, and
    // with neither no place prints. Different rates print as separate heads: 18000 paise at 18% is
    // INR 180.00 and 5000 at 5% is INR 50.00. Lines with the same rate are added up: 9000 and 4500
    // give INR 135.00 under CGST 9%, half of the stored 18%, although 4500 alone is just 4.5% of
    // its line.
    const Case cases[] = {
        {"registered customer in another state",
         s("29AABCK5678D1ZB"),
         "33AAPFU0939F1ZV",
         {line(18, 0, 0, 18000), line(5, 0, 0, 5000)},
         {s("Place of Supply: Karnataka (29)"), s("IGST 5%: INR 50.00"), s("IGST 18%: INR 180.00")},
         {s("CGST 9%")}},
        {"registered customer in the shop's state",
         s("33AABCK5678D1ZB"),
         "33AAPFU0939F1ZV",
         {line(18, 9000, 9000, 0), line(18, 4500, 4500, 0)},
         {s("Place of Supply: Tamil Nadu (33)"), s("CGST 9%: INR 135.00"), s("SGST 9%: INR 135.00")},
         {s("IGST 18%")}},
        {"unregistered customer: the shop's state",
         QVariant(),
         "29AAGCB7383J1Z4",
         {line(12, 6000, 6000, 0)},
         {s("Place of Supply: Karnataka (29)"), s("CGST 6%: INR 60.00"), s("SGST 6%: INR 60.00")},
         {}},
        {"no GSTIN anywhere: no place printed", QVariant(), "", {line(12, 6000, 6000, 0)}, {}, {s("Place of Supply")}},
    };
    for (const Case &c : cases) {
        Row returnRow = note("sale", 0);
        // With a number the return prints as a credit note, the document this test is about.
        returnRow.insert(s("note_number"), s("CN-00001"));
        const Row bill{{s("customer_name"), s("Karthik Stores")},
                       {s("customer_address"), s("14 MG Road, Bengaluru")},
                       {s("customer_gst"), c.customerGstin},
                       {s("bill_date"), s("2024-05-30T11:00:00.000")}};
        // The customer row is empty, so the address and the GSTIN must come from the bill.
        const QString pdf = text(ReturnNotePrintService::build(
            s("Salem"), s("Brivane Traders"), QString::fromLatin1(c.shopGstin), c.lines, returnRow, bill, Row{}));
        EXPECT_TRUE(pdf.contains(s("Address: 14 MG Road, Bengaluru"))) << c.name;
        for (const QString &shown : c.shown)
            EXPECT_TRUE(pdf.contains(shown)) << c.name << ": " << shown.toStdString() << "\n" << pdf.toStdString();
        for (const QString &hidden : c.notShown)
            EXPECT_FALSE(pdf.contains(hidden)) << c.name << ": " << hidden.toStdString();
    }
}

TEST_F(ReturnNotePdfTest, ManyLinesContinueWithHeadingsAndPageNumbers)
{
    // The shop has no GSTIN and both source rows are empty, which is why no "GSTIN:" label may
    // appear at the end of this test. The lines carry no HSN code, so they must print without one.
    const QByteArray pdf = ReturnNotePrintService::build(s("Kelvanur"), s("Brivane Traders"), QString(),
                                                         lines(60, false), note("sale", 10000), Row{}, Row{});
    const QString path = PdfProbe::save(pdf, s("long.pdf"));
    const int pages = PdfProbe::pageCount(path);
    // Stops on a single page, as there would be no continued page to check.
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        const QString pageText = PdfProbe::flat(PdfProbe::text(path, page, true));
        // The heading repeats on every page the lines continue on.
        if (pageText.contains(s("Camera"))) {
            // Asked just of pages that show an item, because a page holding nothing but the totals
            // needs no column headings.
            EXPECT_TRUE(kHeading.match(pageText).hasMatch()) << page;
        }
        // The page number is printed with the page count, so page 2 of 3 shows "2/3".
        EXPECT_TRUE(pageText.contains(s("%1/%2").arg(page).arg(pages))) << page;
        EXPECT_TRUE(pageText.contains(s("Original bill remains unchanged")));
    }
    // Reads the pages together, since the closing figures may fall on any of them. Finding "Camera
    // 60" shows that the last line was not cut off.
    const QString all = PdfProbe::flat(PdfProbe::text(path));
    EXPECT_TRUE(all.contains(s("Camera 60")));
    EXPECT_TRUE(all.contains(s("Payment reference: UTR-99")));
    EXPECT_TRUE(all.contains(s("Total return: INR 1250.00")));
    EXPECT_FALSE(all.contains(s("GSTIN:")));
}

} // namespace
} // namespace erp
