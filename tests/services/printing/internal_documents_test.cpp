/*
 * Checks bills and expense vouchers in two ways: as plain lists of text lines, and as finished
 * PDFs. The line checks compare the returned strings directly and need no outside tool. The PDF
 * checks save the result through PdfProbe and read the file back with the poppler tools, so text,
 * fonts, page count and page size are judged as a PDF reader would see them. One counter bill
 * feeds both tests, each time with different items beside it.
 */
#include "pdf_probe.h"
#include "services/printing/internal_documents.h"
#include "support/utf8_text.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::PdfProbe;

using test::s;

// Starts pdfinfo without a shell, so the path needs no quoting, and waits for it to end before
// reading its output. If the tool fails or prints no such line, the match is empty and so is the
// result, which makes the callers' startsWith checks fail.
QString pageSize(const QString &path)
{
    QProcess info;
    info.start(s("pdfinfo"), {path});
    info.waitForFinished();
    return QRegularExpression(s("Page size:\\s+([0-9.]+ x [0-9.]+) pts"))
        .match(QString::fromUtf8(info.readAllStandardOutput()))
        .captured(1);
}

// The figures agree with each other: 20.5 received and 29.5 still due make the 50.0 total. There
// is no notes key, which is why the expected lines end in an empty string.
const QVariantMap kCounterBill = {{s("bill_number"), s("XRX-00012")}, {s("bill_date"), s("2026-12-10T10:00:00.000")},
                                  {s("customer_name"), s("கவிதா")},   {s("customer_mobile"), s("9876543210")},
                                  {s("grand_total"), 50.0},           {s("received_amount"), 20.5},
                                  {s("balance_amount"), 29.5},        {s("payment_mode"), s("Cash")},
                                  {s("payment_status"), s("PARTIAL")}};

TEST(InternalDocumentsTest, ABillPrintsItsLinesInOrderWithNumbersInTheirPlainText)
{
    const QList<QVariantMap> items = {
        {{s("item_name"), s("A4 copy")}, {s("quantity"), 10.0}, {s("unit_price"), 2.0}, {s("total"), 20.0}},
        {{s("item_name"), s("Lamination")}, {s("quantity"), 1.0}, {s("unit_price"), 30.0}, {s("total"), 30.0}}};
    // Comparing the whole list fixes the order, the double spaces and the number format, where
    // 10.0 keeps its decimal. The date is expected exactly as it was stored.
    EXPECT_EQ(InternalDocuments::billLines(kCounterBill, items, false),
              QStringList({s("BRIVANE ZURI"), s("E-Sevai Bill XRX-00012"), s("2026-12-10T10:00:00.000"),
                           s("கவிதா  9876543210"), s("A4 copy  10.0 x 2.0 = 20.0"), s("Lamination  1.0 x 30.0 = 30.0"),
                           s("Total INR 50.0"), s("Received INR 20.5"), s("Balance INR 29.5"), s("Cash / PARTIAL"),
                           QString()}));

    const QVariantMap sale = {{s("sale_number"), s("DEV-SALE-00003")},
                              {s("sale_date"), s("2026-12-01")},
                              {s("customer_name"), s("Arun")},
                              {s("customer_mobile"), s("9000000001")},
                              {s("product_name"), s("Billing App")},
                              {s("amount"), 15000.0},
                              {s("received_amount"), 15000.0},
                              {s("balance_amount"), 0.0},
                              {s("payment_mode"), s("UPI")},
                              {s("payment_status"), s("PAID")},
                              {s("notes"), s("annual")}};
    // With no items, the product name takes the place of the item lines at index 4 and the total
    // follows at index 5. In the bill above, two items push the total to index 6.
    const QStringList saleLines = InternalDocuments::billLines(sale, {}, true);
    EXPECT_EQ(saleLines.value(1), s("Developer Sale DEV-SALE-00003"));
    EXPECT_EQ(saleLines.value(4), s("Billing App"));
    EXPECT_EQ(saleLines.value(5), s("Total INR 15000.0"));
    EXPECT_EQ(saleLines.last(), s("annual"));
    EXPECT_EQ(InternalDocuments::billFileName(sale, true), s("DEV-SALE-00003.pdf"));
}

TEST(InternalDocumentsTest, TheBillIsAnA5PdfWithTamilNamesAndTheVoucherOneA4Page)
{
    if (!PdfProbe::available())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) is not installed";
    QList<QVariantMap> items;
    // Forty items are more than one page holds, so the page count below can be expected to exceed
    // 1.
    for (int i = 0; i < 40; ++i)
        items.append(
            {{s("item_name"), s("Copy %1").arg(i)}, {s("quantity"), 1.0}, {s("unit_price"), 1.0}, {s("total"), 1.0}});
    const QString bill = PdfProbe::save(InternalDocuments::billPdf(kCounterBill, items, false), s("bill.pdf"));
    const QString text = PdfProbe::flat(PdfProbe::text(bill));
    // Extraction splits a Tamil vowel sign from its letter; the Tamil font
    // being embedded is what shows the name printed.
    EXPECT_TRUE(PdfProbe::fonts(bill).join(QLatin1Char('\n')).contains(s("Tamil")));
    // Only the two letters before the first vowel sign of the name are looked for. "Copy 39" is
    // the last item, so finding it shows the list ran to its end. The total stays 50.0 although
    // the items add up to 40.0, because it is taken from the bill.
    for (const char *expected :
         {"E-Sevai Bill XRX-00012", "கவ", "9876543210", "Copy 39 1.0 x 1.0 = 1.0", "Total INR 50.0"})
        EXPECT_TRUE(text.contains(s(expected))) << expected << " in " << text.toStdString();
    EXPECT_GT(PdfProbe::pageCount(bill), 1);
    // A5 is 148 x 210 mm; at 72 points to 25.4 mm that gives 419.53 x 595.28. The A4 voucher
    // below, 210 x 297 mm, gives 595.28 x 841.89.
    EXPECT_TRUE(pageSize(bill).startsWith(s("419.53 x 595.28"))) << pageSize(bill).toStdString();

    const QVariantMap expense = {{s("id"), 12},
                                 {s("expense_date"), s("2026-12-10")},
                                 {s("category"), s("Developer Expense")},
                                 {s("description"), s("Play store fee")},
                                 {s("amount"), 2100.0},
                                 {s("payment_mode"), s("UPI")},
                                 {s("expense_status"), s("ACTIVE")}};
    EXPECT_EQ(InternalDocuments::voucherFileName(expense), s("Expense-12.pdf"));
    const QString voucher = PdfProbe::save(InternalDocuments::voucherPdf(expense, true), s("voucher.pdf"));
    EXPECT_EQ(PdfProbe::pageCount(voucher), 1);
    EXPECT_TRUE(pageSize(voucher).startsWith(s("595.28 x 841.89"))) << pageSize(voucher).toStdString();
    const QString voucherText = PdfProbe::flat(PdfProbe::text(voucher));
    // The expense has no branch and no reference number, yet their labels still print. In the
    // flattened text an empty value therefore lets the next label follow at once, as in "branch:
    // category:".
    for (const char *expected :
         {"BRIVANE ZURI - Expense Voucher", "Voucher DEV-12", "expense date: 2026-12-10",
          "branch: category: Developer Expense", "amount: 2100.0", "reference number: expense status: ACTIVE"})
        EXPECT_TRUE(voucherText.contains(s(expected))) << expected << " in " << voucherText.toStdString();
    // The flag chooses the prefix of the voucher number: the same id 12 reads DEV-12 with true and
    // ESV-12 with false.
    EXPECT_TRUE(InternalDocuments::voucherLines(expense, false).value(1) == s("Voucher ESV-12"));
}

} // namespace
} // namespace erp
