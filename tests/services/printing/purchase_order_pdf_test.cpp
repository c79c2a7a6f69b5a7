/*
 * Prints purchase orders to PDF and checks the text on the pages, the page breaks, the job handed
 * to the print dialog and the way stored numbers are written. The fixture supplies one order and
 * any number of identical items, and its text helper saves, reads and flattens a PDF in one step.
 * Because the text is flattened, expected phrases can run across columns and lines with single
 * blanks. The number test needs no PDF tools, so it stays outside the fixture and runs without
 * them.
 */
#include "pdf_probe.h"
#include "services/printing/purchase_order_pdf.h"
#include "support/recording_print_dialog_service.h"
#include "support/utf8_text.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::PdfProbe;

using test::s;

class PurchaseOrderPdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PdfProbe::available())
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) is not installed";
    }

    static Row order()
    {
        return {{s("purchase_number"), s("PO-00042")}, {s("supplier_name"), s("Metro Traders")},
                {s("purchase_date"), s("2026-03-09")}, {s("branch"), s("Kelvanur")},
                {s("order_status"), s("OPEN")},        {s("grand_total"), 1062.0},
                {s("notes"), s("Deliver before noon")}};
    }
    // Two at 450.00 make 900, and 18% GST of 162 brings the total to 1062. The order's grand total
    // stays at 1062 whatever the count, so it prints as stored and is not summed from the items.
    static Rows items(int count)
    {
        Rows rows;
        for (int i = 0; i < count; ++i) {
            rows << Row{{s("product_name"), s("Cable %1").arg(i + 1)},
                        {s("quantity"), 2},
                        {s("unit"), s("pcs")},
                        {s("purchase_rate"), 450.0},
                        {s("gst_percentage"), 18.0},
                        {s("total"), 1062.0}};
        }
        return rows;
    }
    // Each call writes over the same file, so a test that needs a path for later builds its own
    // file instead.
    static QString text(const QByteArray &pdf, int page = 0)
    {
        return PdfProbe::flat(PdfProbe::text(PdfProbe::save(pdf, s("order.pdf")), page, true));
    }
};

TEST_F(PurchaseOrderPdfTest, HeadingItemsAndTotalPrintAsStored)
{
    const QString shown = text(PurchaseOrderPdf::build(order(), items(1)));
    // The item row reads as the name "Cable 1", the quantity 2 and the unit, where the stored
    // "pcs" prints as "NOS". Amounts keep their stored form, 450.0 rather than 450.00.
    for (const char *expected :
         {"PURCHASE ORDER", "PO-00042 | 09-03-2026", "Supplier: Metro Traders", "Branch: Kelvanur",
          "Product Qty / Unit Rate GST Total", "Cable 1 2 NOS 450.0 18.0% 1062.0", "Grand Total: INR 1062.0",
          "Deliver before noon", "Purchase order only. This document is not a tax invoice or payment receipt."})
        EXPECT_TRUE(shown.contains(s(expected))) << expected << "\n" << shown.toStdString();
    // No letterhead and no rupee sign.
    EXPECT_FALSE(shown.contains(QStringLiteral("₹")));
}

TEST_F(PurchaseOrderPdfTest, AnOrderWithoutItemsPrintsTheHeadingRowAlone)
{
    Row bare = order();
    bare.remove(s("supplier_name"));
    // Text that is no date must print as "-" instead of failing or showing through.
    bare.insert(s("purchase_date"), s("next week"));
    const QByteArray pdf = PurchaseOrderPdf::build(bare, {});
    const QString shown = text(pdf);
    // The total follows the heading row directly, which proves that no item row was printed
    // between them.
    EXPECT_TRUE(shown.contains(s("Product Qty / Unit Rate GST Total Grand Total: INR 1062.0"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(s("PO-00042 | -"))) << shown.toStdString();
    // A missing supplier leaves its label with nothing after it, so the next label follows at
    // once.
    EXPECT_TRUE(shown.contains(s("Supplier: Branch:"))) << shown.toStdString();
    EXPECT_EQ(PdfProbe::pageCount(PdfProbe::save(pdf, s("bare.pdf"))), 1);
}

TEST_F(PurchaseOrderPdfTest, EightyItemsContinueOnFurtherPagesUnderTheHeadingRow)
{
    const QByteArray pdf = PurchaseOrderPdf::build(order(), items(80));
    const QString path = PdfProbe::save(pdf, s("long.pdf"));
    const int pages = PdfProbe::pageCount(path);
    // Stops here on a single page, since the last page must differ from the first for the checks
    // below to mean anything.
    ASSERT_GE(pages, 2);
    const QString all = PdfProbe::flat(PdfProbe::text(path, 0, true));
    // The quantity and unit after the number keep "Cable 1" from being matched by "Cable 11".
    for (int i = 1; i <= 80; ++i)
        EXPECT_TRUE(all.contains(s("Cable %1 2 NOS").arg(i))) << i;
    const QString last = PdfProbe::flat(PdfProbe::text(path, pages, true));
    EXPECT_TRUE(last.contains(s("Product Qty / Unit Rate GST Total"))) << last.toStdString();
    EXPECT_TRUE(last.contains(s("Cable 80 "))) << last.toStdString();
    EXPECT_TRUE(last.contains(s("Grand Total: INR 1062.0"))) << last.toStdString();
    // Heading lines print on the first page only.
    EXPECT_FALSE(last.contains(s("PURCHASE ORDER")));
}

TEST_F(PurchaseOrderPdfTest, PrintHandsTheDialogTheNumberedDocument)
{
    test::RecordingPrintDialogService printer;
    PurchaseOrderPdf::print(order(), items(2), printer);
    ASSERT_EQ(printer.jobs.size(), 1);
    // The job is named after the purchase number, with ".pdf" added.
    EXPECT_EQ(printer.jobs.first().name, s("PO-00042.pdf"));
    EXPECT_TRUE(text(printer.jobs.first().pdf).contains(s("Cable 2 2 NOS 450.0 18.0% 1062.0")));
}

TEST(PurchaseOrderNumberTest, StoredNumbersKeepTheirShortestForm)
{
    struct Case {
        QVariant value;
        const char *shown;
    };
    // The stored type decides the form: a double of 1062 keeps its ".0", while an integer prints
    // without it. A null value gives "0", and text passes through unchanged, so "12.50" keeps its
    // last zero.
    for (const Case &c :
         {Case{1062.0, "1062.0"}, Case{18.0, "18.0"}, Case{qint64(1062), "1062"}, Case{1062.5, "1062.5"},
          Case{0.1, "0.1"}, Case{12.345678, "12.345678"}, Case{QVariant(), "0"}, Case{s("12.50"), "12.50"}})
        EXPECT_EQ(PurchaseOrderPdf::storedNumber(c.value), s(c.shown)) << c.shown;
}

} // namespace
} // namespace erp
