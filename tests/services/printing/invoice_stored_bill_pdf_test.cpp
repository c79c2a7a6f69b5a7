/*
 * Puts bills and their lines into the database, prints them, and checks the tax rows, the rate
 * column and the customer's box in the PDF text. storeBill() writes the rows and returns the
 * bill's id; the tests then load the bill through BillHistoryStore and its lines through
 * SalesStore, as printed() does. Each test runs a table of cases, storing a new bill for each.
 */
#include "database/sales/bill_history_store.h"
#include "database/sales/sales_store.h"
#include "pdf_probe.h"
#include "services/printing/invoice_print_service.h"
#include "support/session_fixture.h"
#include "support/test_writes.h"
#include "support/utf8_text.h"

#include <QRegularExpression>

namespace erp::test {
namespace {

// Bills as the program stores them, read back through the stores the bill
// screens read them with, printed and read back from the PDF.
class InvoiceStoredBillPdfTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (!PdfProbe::available())
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) is not installed";
    }

    // Amounts for one bill line. The taxes are given, not worked out, so a case must keep them in
    // step with the fixed 18% rate: 197100 on 1095000, or 9 and 9 on 100.
    struct Line {
        double taxable;
        double cgst;
        double sgst;
        double igst;
    };

    // Sums the lines into the bill's totals, so a case states each amount once. Entries in extra
    // are applied last and replace a default of the same name.
    qint64 storeBill(const QVariantMap &extra, const QList<Line> &lines)
    {
        double taxable = 0;
        double cgst = 0;
        double sgst = 0;
        double igst = 0;
        for (const Line &line : lines) {
            taxable += line.taxable;
            cgst += line.cgst;
            sgst += line.sgst;
            igst += line.igst;
        }
        // Numbers run GST-00001, GST-00002 and so on within a test. IGST counts towards gst_total
        // and grand_total, but the row gets no igst value of its own unless a case passes one in
        // extra.
        QVariantMap bill{{s("bill_number"), s("GST-%1").arg(++m_numbers, 5, 10, QLatin1Char('0'))},
                         {s("bill_date"), s("2026-04-05")},
                         {s("bill_type"), s("GST")},
                         {s("customer_name"), s("Kaveri Infra Pvt Ltd")},
                         {s("customer_mobile"), s("9876543210")},
                         {s("customer_gst"), s("29AAACK1234L1Z3")},
                         {s("branch"), s("Head Office")},
                         {s("subtotal"), taxable},
                         {s("cgst"), cgst},
                         {s("sgst"), sgst},
                         {s("gst_total"), cgst + sgst + igst},
                         {s("grand_total"), taxable + cgst + sgst + igst}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            bill.insert(it.key(), it.value());
        // The bill goes in before its lines because each line needs the new id as its bill_id.
        const qint64 id = insert(*db, s("bills"), bill);
        int position = 0;
        for (const Line &line : lines) {
            // The line keeps its own igst even where the bill row has none, which is what the
            // first inter-state case depends on.
            insert(*db, s("bill_items"),
                   {{s("bill_id"), id},
                    {s("product_name"), s("Site survey %1").arg(++position)},
                    {s("hsn_code"), s("998719")},
                    {s("quantity"), 1},
                    {s("rate"), line.taxable},
                    {s("taxable_amount"), line.taxable},
                    {s("gst_percentage"), 18.0},
                    {s("cgst"), line.cgst},
                    {s("sgst"), line.sgst},
                    {s("igst"), line.igst},
                    {s("total"), line.taxable + line.cgst + line.sgst + line.igst}});
        }
        return id;
    }

    // The PDF text of a stored bill, laid out as printed.
    QString printed(qint64 id)
    {
        // EXPECT_TRUE records a failure but carries on, so value_or below supplies an empty row
        // instead of reading a missing one.
        const std::optional<Row> bill = BillHistoryStore(*db).getBill(id);
        EXPECT_TRUE(bill.has_value());
        const QList<QVariantMap> items = SalesStore(*db).getBillItems(id);
        const QByteArray pdf =
            InvoicePrintService::buildPdf(bill.value_or(Row()), s("Head Office"), items, *session, helper());
        return PdfProbe::text(PdfProbe::save(pdf, s("bill-%1.pdf").arg(id)), 0, true);
    }

private:
    int m_numbers = 0;
};

TEST_F(InvoiceStoredBillPdfTest, InterStateTaxPrintsAnIgstRowAndRateColumn)
{
    struct Case {
        const char *name;
        QVariantMap bill;
        QList<Line> lines;
        QStringList present;
        QStringList absent;
        const char *rateHeading;
    };
    // The mixed case shows that a rate belongs to the lines bearing that tax: 9.00 CGST is 9% of
    // the first line's 100, not 3% of the whole 300. Its GST total is 9 + 9 + 36 = 54.00. In the
    // first case 1095000 + 197100 gives the grand total of 1292100.00.
    const Case cases[] = {
        {"inter-state service invoice, IGST on the lines only",
         {},
         {{1095000, 0, 0, 197100}},
         {s("IGST 18% Rs. 197100.00"), s("GST Total Rs. 197100.00"), s("GRAND TOTAL Rs. 1292100.00")},
         {s("CGST"), s("SGST")},
         "IGST"},
        {"IGST kept on the bill row too",
         {{s("igst"), 36.0}},
         {{200, 0, 0, 36}},
         {s("IGST 18% Rs. 36.00"), s("GST Total Rs. 36.00")},
         {s("CGST"), s("SGST")},
         "IGST"},
        {"both kinds of tax print all three rows",
         {},
         {{100, 9, 9, 0}, {200, 0, 0, 36}},
         {s("CGST 9% Rs. 9.00"), s("SGST 9% Rs. 9.00"), s("IGST 18% Rs. 36.00"), s("GST Total Rs. 54.00")},
         {},
         "IGST"},
        {"intra-state bill as before",
         {},
         {{100, 9, 9, 0}},
         {s("CGST 9% Rs. 9.00"), s("SGST 9% Rs. 9.00"), s("GST Total Rs. 18.00")},
         {s("IGST")},
         "GST"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString layout = printed(storeBill(c.bill, c.lines));
        // The phrases are looked for in the flattened text, while the heading check further down
        // uses the layout, where the column titles stand in one row.
        const QString text = PdfProbe::flat(layout);
        for (const QString &expected : c.present)
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        for (const QString &absent : c.absent)
            EXPECT_FALSE(text.contains(absent)) << absent.toStdString() << "\n" << text.toStdString();
        // White space must come right before the rate heading, so a case expecting GST does not
        // pass on a column headed IGST.
        const QRegularExpression heading(
            s("S\\.No\\s+Product\\s+HSN\\s+Qty\\s+Rate\\s+Taxable\\s+%1\\s+Amount").arg(s(c.rateHeading)));
        EXPECT_TRUE(heading.match(layout).hasMatch()) << layout.toStdString();
    }
}

TEST_F(InvoiceStoredBillPdfTest, StoredAddressPrintsUnderTheCustomerName)
{
    // A QVariant, so that a case can store a null address as well as a text.
    struct Case {
        QVariant address;
        const char *billTo;
    };
    // Spaces around an address are dropped. A blank or null one leaves no gap, so the mobile
    // number follows straight after the customer's name.
    const Case cases[] = {
        {s("14 Brigade Road, Bengaluru 560001"),
         "BILL TO Kaveri Infra Pvt Ltd 14 Brigade Road, Bengaluru 560001 Mobile: 9876543210 GSTIN: 29AAACK1234L1Z3"},
        {s("  No. 7, Anna Salai  "), "BILL TO Kaveri Infra Pvt Ltd No. 7, Anna Salai Mobile: 9876543210"},
        {s("   "), "BILL TO Kaveri Infra Pvt Ltd Mobile: 9876543210"},
        {QVariant(), "BILL TO Kaveri Infra Pvt Ltd Mobile: 9876543210"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.billTo);
        // The address reaches the bill row through extra; the plain 100 + 9 + 9 line is there just
        // to make a complete bill.
        const qint64 id = storeBill({{s("customer_address"), c.address}}, {{100, 9, 9, 0}});
        const std::optional<Row> bill = BillHistoryStore(*db).getBill(id);
        const QByteArray pdf = InvoicePrintService::buildPdf(bill.value_or(Row()), s("Head Office"),
                                                             SalesStore(*db).getBillItems(id), *session, helper());
        // Read without the layout option that printed() uses, since this check follows the order
        // of the text and not its columns. The file name is reused, which works because each PDF
        // is read before the next is saved.
        QString text = PdfProbe::flat(PdfProbe::text(PdfProbe::save(pdf, s("address.pdf"))));
        // The box beside the customer's is read in between its lines: take
        // its rows out, and the customer's box reads top to bottom.
        static const QRegularExpression billInformation(s("(Bill No\\. GST-\\d+|Date 05-04-2026|Type GST) "));
        // The pattern takes the space after each entry too, so "Pvt Ltd Date 05-04-2026 Mobile:"
        // closes up to "Pvt Ltd Mobile:" with a single space.
        text.remove(billInformation);
        EXPECT_TRUE(text.contains(s(c.billTo))) << text.toStdString();
    }
}

} // namespace
} // namespace erp::test
