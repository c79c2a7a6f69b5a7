/*
 * Builds the stock report as a PDF from made-up product rows and totals, then reads it back page
 * by page with PdfProbe. One test fills several pages and checks what must repeat on each of them,
 * what stands only in the summary and that no product is lost at a page break. The other gives no
 * rows and expects a single page that says so. Both skip when the PDF tools are not installed.
 */
#include "services/printing/stock_report_pdf.h"

#include "models/products/product.h"
#include "pdf_probe.h"

#include <gtest/gtest.h>

using namespace erp;
using erp::test::PdfProbe;

namespace {

// Rows are made from the highest number down, so Item 001 is the last one handed over.
Rows products(int count)
{
    Rows rows;
    for (int i = count; i >= 1; --i) {
        Product product;
        product.id = i;
        // Padding to three digits gives all names up to 999 the same length, so no name is the
        // beginning of another when they are counted in the text.
        product.name = QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0'));
        product.category = QStringLiteral("Cat");
        product.sku = QStringLiteral("SKU%1").arg(i);
        // Runs from -1 to 5 and, against a minimum of 2, covers negative, zero, low and sufficient
        // stock: item 7 gets -1, item 1 gets 0 and item 6 gets 5.
        product.stock = i % 7 - 1;
        product.minimumStock = 2;
        // Only item 1 has this price, so finding ₹98765.50 later shows that a row's own amount was
        // printed.
        product.purchasePrice = i == 1 ? 98765.5 : 10.25;
        product.salePrice = 12.5;
        rows.append(product.toMap());
    }
    return rows;
}

TEST(StockReportPdfTest, EveryPageCarriesTheHeaderAndItsNumberAndTheRupeeAmountsPrint)
{
    if (!PdfProbe::available())
        GTEST_SKIP() << "poppler-utils not installed";
    StockReportPdf::Content content;
    content.businessName = QStringLiteral("Brivane Zuri Stores");
    content.today = QDate(2026, 3, 5);
    content.shown = products(150);
    // These totals cannot come from the rows: 150 products with at most 5 units each reach 750,
    // not 4242. Finding them in the PDF shows that the report prints what it is given and does not
    // add up again.
    content.shownTotals.units = 4242;
    content.shownTotals.purchaseValue = 1234.5;
    content.shownTotals.saleValue = -20;
    content.shownTotals.lowCount = 17;
    content.shownTotals.outOfStockCount = 3;
    content.allCount = 400;

    const QString path = PdfProbe::save(StockReportPdf::build(content), QStringLiteral("stock.pdf"));
    const int pages = PdfProbe::pageCount(path);
    ASSERT_GE(pages, 3);
    // The page count worked out from the report's content must agree with the pages really in the
    // file, since "Page 1 of N" depends on it.
    EXPECT_EQ(pages, A4LandscapeReport::pageCount(StockReportPdf::report(content)));
    QStringList everyRow;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString text = PdfProbe::flat(PdfProbe::text(path, page));
        EXPECT_TRUE(text.contains(QStringLiteral("Brivane Zuri Stores")));
        EXPECT_TRUE(text.contains(QStringLiteral("INVENTORY STOCK REPORT")));
        EXPECT_TRUE(text.contains(QStringLiteral("Generated: 05-03-2026")));
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)));
        EXPECT_TRUE(text.contains(QStringLiteral("Purchase Price")));
        everyRow << text;
    }
    // The check for at least three pages above guarantees that the list has a first entry.
    const QString first = everyRow.first();
    EXPECT_TRUE(first.contains(QStringLiteral("Showing 150 of 400 products")));
    // The boxes show the totals handed in (those of the filtered rows).
    for (const char *figure : {"4242", "₹1234.50", "₹-20.00", "17"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(figure))) << figure;
    const QString all = everyRow.join(QLatin1Char(' '));
    EXPECT_TRUE(all.contains(QStringLiteral("₹98765.50")));
    EXPECT_TRUE(all.contains(QStringLiteral("OUT OF STOCK")));
    // Every product is printed once, none cut at a page break.
    for (int i = 1; i <= 150; ++i)
        EXPECT_EQ(all.count(QStringLiteral("Item %1 ").arg(i, 3, 10, QLatin1Char('0'))), 1) << i;
}

TEST(StockReportPdfTest, NoRowsPrintsTheEmptyLineOnOnePage)
{
    if (!PdfProbe::available())
        GTEST_SKIP() << "poppler-utils not installed";
    // No rows and no totals are set, only the count of all products, so the summary must read 0 of
    // 5.
    StockReportPdf::Content content;
    content.businessName = QStringLiteral("Shop");
    content.today = QDate(2026, 1, 2);
    content.allCount = 5;
    const QString path = PdfProbe::save(StockReportPdf::build(content), QStringLiteral("empty.pdf"));
    EXPECT_EQ(PdfProbe::pageCount(path), 1);
    const QString text = PdfProbe::flat(PdfProbe::text(path));
    EXPECT_TRUE(text.contains(QStringLiteral("No matching products found.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Showing 0 of 5 products")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of 1")));
}

} // namespace
