#include "pdf_probe.h"
#include "services/printing/return_note_print_service.h"
#include "support/utf8_text.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::PdfProbe;

using test::s;

const QRegularExpression kHeading(s("Item / HSN\\s+Qty\\s+Taxable\\s+CGST\\s+SGST\\s+IGST\\s+Total"));

class ReturnNotePdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PdfProbe::available())
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) is not installed";
    }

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
    static Rows lines(int count, bool withHsn = true)
    {
        Rows rows;
        for (int i = 0; i < count; ++i) {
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
    static QString text(const QByteArray &pdf, int page = 0)
    {
        return PdfProbe::flat(PdfProbe::text(PdfProbe::save(pdf, s("return.pdf")), page, true));
    }
};

TEST_F(ReturnNotePdfTest, TitleFollowsKindAndNoteNumber)
{
    const Row bill{
        {s("customer_name"), s("Ravi Kumar")}, {s("customer_gst"), QVariant()}, {s("bill_date"), s("2024-05-30")}};
    const Row purchase{{s("supplier_name"), s("Kovai Traders")},
                       {s("supplier_gstin"), s("33AAAAA0000A1Z5")},
                       {s("purchase_date"), s("2024-05-20")}};
    const Row customer{{s("name"), s("Ravi")}, {s("gst"), s("33BBBBB1111B1Z5")}};
    struct Case {
        const char *kind;
        std::optional<QString> number;
        QString title;
        QString reference;
    };
    const Case cases[] = {
        {"sale", std::nullopt, s("Sales return statement"), s("Return reference: ret-req-0001-abcdefgh")},
        {"sale", s("CN-7"), s("Credit note"), s("Note number: CN-7")},
        {"purchase", std::nullopt, s("Purchase return statement"), s("Return reference: ret-req-0001-abcdefgh")},
        {"purchase", s("DN-3"), s("Purchase return / debit note"), s("Note number: DN-3")},
    };
    for (const Case &c : cases) {
        const bool sale = QLatin1String(c.kind) == QLatin1String("sale");
        const QString pdf = text(ReturnNotePrintService::build(
            s("12 Temple Street, Kelvanur"), s("Brivane Traders"), s("33ABCDE1234F1Z5"), lines(1), note(c.kind, 0),
            c.number, sale ? bill : purchase, sale ? customer : Row{}));
        EXPECT_TRUE(pdf.contains(c.title)) << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(c.reference));
        EXPECT_TRUE(pdf.contains(s("Date: 2024-06-01 Branch: Kelvanur")));
        EXPECT_TRUE(pdf.contains(s("Original bill remains unchanged")));
        EXPECT_TRUE(pdf.contains(s("1/1")));
        EXPECT_TRUE(pdf.contains(s("Refund: INR 0.00 / UPI")));
        EXPECT_FALSE(pdf.contains(s("Payment reference")));
        EXPECT_TRUE(pdf.contains(sale ? s("Party GSTIN: 33BBBBB1111B1Z5") : s("Party GSTIN: 33AAAAA0000A1Z5")));
        EXPECT_TRUE(pdf.contains(sale ? s("Original bill: GST-0042 / 2024-05-30") : s("Supplier: Kovai Traders")));
    }
}

TEST_F(ReturnNotePdfTest, ManyLinesContinueWithHeadingsAndPageNumbers)
{
    const QByteArray pdf =
        ReturnNotePrintService::build(s("Kelvanur"), s("Brivane Traders"), QString(), lines(60, false),
                                      note("sale", 10000), std::nullopt, Row{}, Row{});
    const QString path = PdfProbe::save(pdf, s("long.pdf"));
    const int pages = PdfProbe::pageCount(path);
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        const QString pageText = PdfProbe::flat(PdfProbe::text(path, page, true));
        EXPECT_TRUE(kHeading.match(pageText).hasMatch()) << page;
        EXPECT_TRUE(pageText.contains(s("%1/%2").arg(page).arg(pages))) << page;
        EXPECT_TRUE(pageText.contains(s("Original bill remains unchanged")));
    }
    const QString all = PdfProbe::flat(PdfProbe::text(path));
    EXPECT_TRUE(all.contains(s("Camera 60")));
    EXPECT_TRUE(all.contains(s("Payment reference: UTR-99")));
    EXPECT_TRUE(all.contains(s("Total return: INR 1250.00")));
    EXPECT_FALSE(all.contains(s("GSTIN:")));
}

} // namespace
} // namespace erp
