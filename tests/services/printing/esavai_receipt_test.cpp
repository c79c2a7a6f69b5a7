/*
 * Prints E-Sevai and Xerox receipts to PDF and checks the text and page size that poppler-utils
 * reads back. The tests share one sample bill and a list of identical items, and change only the
 * value under test, such as the bill type, the town, an item's figures or the received amount.
 * Between them they cover which lines a bill type prints, how amounts are rounded, how large
 * figures share the row with the work name, and how a long bill continues on further pages.
 */
#include "pdf_probe.h"
#include "services/printing/esavai_receipt.h"
#include "support/utf8_text.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::PdfProbe;

using test::s;

// A skip raised in SetUp also keeps the test body from running, so no test here has to check for
// the tools itself.
class EsavaiReceiptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PdfProbe::available())
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) is not installed";
    }

    // The values vary in form on purpose. The blank customer name has to print as Walk-in, and
    // cash_in is text while the other amounts are numbers, yet it has to print as Rs. 150.00 like
    // them.
    static QVariantMap bill(const char *type, const char *mobile)
    {
        return {{s("bill_number"), s("ESV-00007")},
                {s("bill_type"), s(type)},
                {s("bill_date"), s("2026-05-02T10:15:00.000")},
                {s("customer_name"), s("  ")},
                {s("customer_mobile"), s(mobile)},
                {s("grand_total"), 150.0},
                {s("cash_use"), 100.0},
                {s("cash_in"), s("150")},
                {s("service_income"), 50.0},
                {s("received_amount"), 120.0},
                {s("payment_mode"), s("UPI")}};
    }
    // Each line is the same, 2.5 at 20.00 making 50.00, so the printed lines can be counted by
    // their name.
    static QList<QVariantMap> items(int count = 1)
    {
        QList<QVariantMap> list;
        for (int i = 0; i < count; ++i)
            list.append({{s("item_name"), s("Patta transfer")},
                         {s("quantity"), 2.5},
                         {s("unit_price"), 20.0},
                         {s("total"), 50.0}});
        return list;
    }
};

TEST_F(EsavaiReceiptTest, AnEsavaiReceiptCarriesItsCashLinesOnOneA5Page)
{
    const QString path = PdfProbe::save(EsavaiReceipt::pdf(bill("ESAVAI", "98765 43210"), items()));
    EXPECT_EQ(PdfProbe::pageCount(path), 1);
    const QString text = PdfProbe::flat(PdfProbe::text(path, 0, true));
    for (const char *expected : {"BRIVANE ZURI - E-SEVAI", "E-SEVAI NON-GST RECEIPT Bill No: ESV-00007",
                                 "Date: 02-05-2026", "Customer: Walk-in", "Mobile: 98765 43210",
                                 "Cash Use (Bank): Rs. 100.00", "Cash In: Rs. 150.00", "Service Income: Rs. 50.00",
                                 "Bill Total: Rs. 150.00", "Received: Rs. 120.00", "Payment: UPI", "Thank you."}) {
        EXPECT_TRUE(text.contains(s(expected))) << expected << " in " << text.toStdString();
    }
    // A quantity of 2.5 prints as 3.
    EXPECT_TRUE(QRegularExpression(s("Patta transfer 3 Rs. 20.00 Rs. 50.00")).match(text).hasMatch())
        << text.toStdString();

    // The page size is not in the extracted text, so pdfinfo is run for it. A5 is 148 by 210 mm,
    // and 148 / 25.4 * 72 gives 419.53 points, 210 / 25.4 * 72 gives 595.28.
    QProcess info;
    info.start(s("pdfinfo"), {path});
    info.waitForFinished();
    const QString details = QString::fromUtf8(info.readAllStandardOutput());
    // A5 portrait, to the hundredth of a point.
    EXPECT_TRUE(details.contains(s("419.53 x 595.28 pts"))) << details.toStdString();
}

TEST_F(EsavaiReceiptTest, TheReceiptIsHeadedWithTheTownItIsGivenAndNoneWithout)
{
    // An empty town and one of blanks count as no town. A real one is trimmed and followed by a
    // bar.
    struct Case {
        const char *town;
        const char *heading;
    };
    // Without a town the heading names none.
    const Case cases[] = {{"", "E-SEVAI NON-GST RECEIPT Bill No"},
                          {"  ", "E-SEVAI NON-GST RECEIPT Bill No"},
                          {" Thanjavur ", "E-SEVAI Thanjavur | NON-GST RECEIPT Bill No"}};
    for (const Case &c : cases) {
        const QString path = PdfProbe::save(EsavaiReceipt::pdf(bill("ESAVAI", ""), items(), s(c.town)));
        const QString text = PdfProbe::flat(PdfProbe::text(path, 0, true));
        EXPECT_TRUE(text.contains(s(c.heading))) << c.town << " in " << text.toStdString();
        // A town that was not passed in must not show up in any case.
        EXPECT_FALSE(text.contains(s("Kelvanur"))) << c.town << " in " << text.toStdString();
        // The bar is wrong only when there is no town to separate from the heading, so the
        // condition lets the Thanjavur case through.
        EXPECT_FALSE(text.contains(s("| NON-GST")) && QString::fromUtf8(c.town).trimmed().isEmpty()) << c.town;
    }
}

TEST_F(EsavaiReceiptTest, EveryAmountUpToTheLargestABillTakesPrintsWhole)
{
    // The row is the expected print of one item. headerWhole is false where the figures leave too
    // little width for the full work header, and then only the figure headers are checked.
    struct Case {
        const char *name;
        double quantity;
        double rate;
        double total;
        const char *row;
        bool headerWhole;
    };
    // The largest quantity a bill takes is 9999999.999, the largest amount
    // 999999999.99; the work name keeps what the figures leave.
    // At the largest amounts the figures take nearly the whole width, and
    // the work column's header shortens with the name.
    const Case cases[] = {{"Patta transfer", 1, 1000, 1000, "Patta transfer 1 Rs. 1000.00 Rs. 1000.00", true},
                          {"Patta transfer", 12, 9999.5, 119994, "Patta transfer 12 Rs. 9999.50 Rs. 119994.00", true},
                          {"Copy", 9999999.999, 0.01, 99999.99, "Copy 10000000 Rs. 0.01 Rs. 99999.99", true},
                          {"A4", 1, 999999999.99, 999999999.99, "A4 1 Rs. 999999999.99 Rs. 999999999.99", false},
                          {"A4", 9999999.999, 99.99, 999999999.99, "A4 10000000 Rs. 99.99 Rs. 999999999.99", false}};
    // The total is printed as given, not worked out from quantity and rate: in the last case
    // 9999999.999 times 99.99 is about 999899999.90, but 999999999.99 is expected. The quantity is
    // rounded to a whole number, so 9999999.999 prints as 10000000.
    for (const Case &c : cases) {
        const QList<QVariantMap> lines = {{{s("item_name"), s(c.name)},
                                           {s("quantity"), c.quantity},
                                           {s("unit_price"), c.rate},
                                           {s("total"), c.total}}};
        const QString path = PdfProbe::save(EsavaiReceipt::pdf(bill("XEROX", ""), lines));
        const QString text = PdfProbe::flat(PdfProbe::text(path, 0, true));
        EXPECT_TRUE(text.contains(s(c.row))) << c.row << " in " << text.toStdString();
        EXPECT_TRUE(text.contains(s("Qty Rate Total"))) << c.row << " in " << text.toStdString();
        if (c.headerWhole) {
            EXPECT_TRUE(text.contains(s("Work / Product Qty Rate Total"))) << c.row << " in " << text.toStdString();
            // The character is an ellipsis, the sign of shortened text. Where the header fits, the
            // work name has to be whole too.
            EXPECT_FALSE(text.contains(QChar(0x2026))) << c.row << " in " << text.toStdString();
        }
    }
}

// A bill's amounts print rounded to paise; one that rounds to nothing
// prints as zero, never as "Rs. -0.00".
TEST_F(EsavaiReceiptTest, TheBillsAmountsPrintRoundedAndNothingPrintsWithAMinus)
{
    // The received amount is a QVariant so that a case can pass it as text, as the "-0.004" one
    // does.
    struct Case {
        QVariant received;
        const char *printed;
    };
    // Halves round away from zero: -0.005 becomes -0.01 and 120.005 becomes 120.01. A real
    // negative such as -25.5 keeps its minus.
    const Case cases[] = {{-0.004, "Received: Rs. 0.00"},    {-0.001, "Received: Rs. 0.00"},
                          {-0.005, "Received: Rs. -0.01"},   {0.004, "Received: Rs. 0.00"},
                          {120.005, "Received: Rs. 120.01"}, {s("-0.004"), "Received: Rs. 0.00"},
                          {-25.5, "Received: Rs. -25.50"}};
    for (const Case &c : cases) {
        QVariantMap shown = bill("ESAVAI", "");
        // Replaces the sample bill's 120.00 and leaves its other amounts as they are.
        shown.insert(s("received_amount"), c.received);
        const QString text =
            PdfProbe::flat(PdfProbe::text(PdfProbe::save(EsavaiReceipt::pdf(shown, items())), 0, true));
        EXPECT_TRUE(text.contains(s(c.printed))) << c.printed << " in " << text.toStdString();
        // The whole receipt is searched, so a minus zero on any line fails. The expected -0.01
        // does not match this text.
        EXPECT_FALSE(text.contains(s("-0.00"))) << c.printed << " in " << text.toStdString();
    }
}

// The sample bill still carries its cash and service amounts here, so it is the XEROX type that
// keeps those lines off. The mobile is a single blank, which has to count as none.
TEST_F(EsavaiReceiptTest, AXeroxReceiptHasNoCashLinesNoEmptyMobileAndContinuesOnMorePages)
{
    const QString path = PdfProbe::save(EsavaiReceipt::pdf(bill("XEROX", " "), items(40)));
    const QString text = PdfProbe::text(path);
    EXPECT_FALSE(text.contains(s("Mobile:")));
    EXPECT_FALSE(text.contains(s("Cash Use")));
    EXPECT_FALSE(text.contains(s("Service Income")));
    EXPECT_GT(PdfProbe::pageCount(path), 1);
    // An exact count catches an item lost at a page break as well as one printed on both sides of
    // it.
    EXPECT_EQ(text.count(s("Patta transfer")), 40);
    EXPECT_EQ(EsavaiReceipt::jobName(bill("XEROX", "")), s("ESV-00007.pdf"));
    // A bill without a number falls back to a general name, so the job still has one.
    EXPECT_EQ(EsavaiReceipt::jobName({}), s("E-Sevai.pdf"));
}

} // namespace
} // namespace erp
