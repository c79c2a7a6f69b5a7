/*
 * Builds tax invoices, service invoices and quotations for the same sale to three kinds of buyer,
 * then reads the text back from each PDF. A table of cases holds the buyer's GSTIN, the tax split
 * and the phrases that must or must not appear. The fixture turns a case into the maps the print
 * services take, and one shared check compares the phrases with the flattened text. The same table
 * serves the three kinds of document, so a change to a case affects each of them.
 */
#include "models/company/company_identity.h"
#include "models/sales/sale_tax_heads.h"
#include "models/service/service_invoice_figures.h"
#include "pdf_probe.h"
#include "services/printing/a4_pdf_writer.h"
#include "services/printing/invoice_print_service.h"
#include "services/printing/quotation_layout.h"
#include "services/printing/quotation_print_service.h"
#include "support/utf8_text.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::PdfProbe;
using test::s;

// A Salem shop's tax documents for one camera at Rs. 1180 (18% GST) sold to a
// buyer of each kind: what the paper says of the place of supply, the
// reverse charge and each head's rate.
struct SupplyCase {
    const char *name;
    // Empty for a buyer without a GSTIN.
    const char *gstin;
    // Also used as the SGST amount, since the two heads split the tax evenly.
    double cgst;
    double igst;
    QStringList present;
    QStringList absent;
};

// Rs. 1180 with 18% included is 1000 taxable plus 180 tax. The shop's GSTIN starts with 33, so a
// buyer under 29 pays 180 as IGST, while a buyer under 33, or one with no GSTIN, pays 90 CGST and
// 90 SGST.
const SupplyCase kSupplyCases[] = {
    {"Karnataka buyer",
     "29AABCK5678D1ZB",
     0,
     180,
     {s("Place of Supply: Karnataka (29)"), s("IGST 18% Rs. 180.00")},
     {s("CGST"), s("SGST")}},
    {"Salem buyer",
     "33AAACM1111K1Z2",
     90,
     0,
     {s("Place of Supply: Tamil Nadu (33)"), s("CGST 9% Rs. 90.00"), s("SGST 9% Rs. 90.00")},
     {s("IGST")}},
    {"counter sale",
     "",
     90,
     0,
     {s("Place of Supply: Tamil Nadu (33)"), s("CGST 9% Rs. 90.00"), s("SGST 9% Rs. 90.00")},
     {s("IGST"), s("GSTIN: 29")}},
};

// Skipping in SetUp keeps the test body from running, so the tests need no check of their own.
class PlaceOfSupplyPdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PdfProbe::available())
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) is not installed";
    }
    static QVariantMap cameraLine(const SupplyCase &c)
    {
        return {{s("product_name"), s("Dome Camera")},
                {s("hsn_code"), s("8525")},
                {s("quantity"), 1},
                {s("rate"), 1180.0},
                {s("taxable_amount"), 1000.0},
                {s("gst_percentage"), 18.0},
                {s("cgst"), c.cgst},
                {s("sgst"), c.cgst},
                {s("igst"), c.igst},
                {s("total"), 1180.0}};
    }
    // Holds the fields that the bill and the quotation share. Each test adds its own number, date
    // and type before printing.
    static QVariantMap sums(const SupplyCase &c)
    {
        return {{s("customer_name"), s("Kaveri Traders")},
                {s("customer_mobile"), s("9845012345")},
                {s("customer_gst"), s(c.gstin)},
                {s("subtotal"), 1000.0},
                {s("taxable_amount"), 1000.0},
                {s("cgst"), c.cgst},
                {s("sgst"), c.cgst},
                {s("igst"), c.igst},
                {s("gst_total"), 180.0},
                {s("grand_total"), 1180.0}};
    }
    // The invoice prints money as "Rs. 180.00", the quotation as "₹180.00".
    static void expectWords(const QString &text, const SupplyCase &c, const QString &money = s("Rs. "))
    {
        // Each phrase is copied, so changing its money sign leaves the shared table as it was.
        // With "₹" the phrase "CGST 9% Rs. 90.00" becomes "CGST 9% ₹90.00".
        for (QString expected : c.present) {
            expected.replace(s("Rs. "), money);
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        }
        // The absent phrases hold no amounts, so they need no change of money sign.
        for (const QString &absent : c.absent)
            EXPECT_FALSE(text.contains(absent)) << absent.toStdString() << "\n" << text.toStdString();
    }
};

TEST_F(PlaceOfSupplyPdfTest, TaxInvoiceAndServiceInvoicePrintThePlaceReverseChargeAndRates)
{
    InvoiceCompanyDetails company;
    company.businessName = s("Salem Vision");
    company.gstin = s("33ABCDE1234F1Z5");
    for (const SupplyCase &c : kSupplyCases) {
        SCOPED_TRACE(c.name);
        // New Bill's invoice as its preview prints it.
        QVariantMap bill = sums(c);
        // The bill type decides whether the tax details print: the plain bill at the end of this
        // test differs in it and must show neither phrase.
        bill.insert(s("bill_type"), s("GST"));
        bill.insert(s("bill_number"), s("GST-00007"));
        bill.insert(s("bill_date"), s("2026-05-04"));
        // Flattening joins wrapped lines, so a phrase is found even where the page breaks it in
        // two.
        QString text = PdfProbe::flat(PdfProbe::text(PdfProbe::save(
            InvoicePrintService::buildPdf(bill, s("Head Office"), {cameraLine(c)}, company), s("invoice.pdf"))));
        expectWords(text, c);
        EXPECT_TRUE(text.contains(s("Tax payable on reverse charge: No"))) << text.toStdString();

        // The service invoice a job card makes, under the heads the page
        // sets from the place of supply.
        ServiceInvoiceFigures::State state;
        // This line carries no tax amounts, just the rate and the percentage. To print the same
        // words as the bill above, the figures must treat 1180 as including tax and split the 180
        // themselves.
        state.lines = {{{s("description"), s("Camera fitting")},
                        {s("hsn_code"), s("9987")},
                        {s("qty"), 1},
                        {s("rate"), 1180.0},
                        {s("gst_percentage"), 18.0}}};
        // The tax type comes from comparing the two GSTINs. An empty buyer GSTIN has to give the
        // shop's own state, as the counter sale case expects.
        state.gstType = SaleTaxHeads(company.gstin, s(c.gstin)).gstType();
        const ServiceInvoiceFigures service(state);
        ServiceInvoiceHeader header;
        header.customerName = s("Kaveri Traders");
        header.customerGst = s(c.gstin);
        header.invoiceDate = QDateTime(QDate(2026, 5, 4), QTime(10, 0));
        header.branch = s("Head Office");
        header.paymentMode = s("Cash");
        text = PdfProbe::flat(
            PdfProbe::text(PdfProbe::save(InvoicePrintService::buildPdf(service.pdfBill(header, s("GST-00008")),
                                                                        s("Head Office"), service.pdfItems(), company),
                                          s("service-invoice.pdf"))));
        expectWords(text, c);
        EXPECT_TRUE(text.contains(s("Tax payable on reverse charge: No"))) << text.toStdString();
    }
    // A plain bill is no tax invoice and says nothing of either.
    QVariantMap plain = sums(kSupplyCases[0]);
    // The map still holds a Karnataka GSTIN and 180 of IGST, so it is the bill type that keeps the
    // place of supply off the paper.
    plain.insert(s("bill_type"), s("NON_GST"));
    const QString text = PdfProbe::flat(PdfProbe::text(
        PdfProbe::save(InvoicePrintService::buildPdf(plain, s("Head Office"), {cameraLine(kSupplyCases[0])}, company),
                       s("plain.pdf"))));
    EXPECT_FALSE(text.contains(s("Place of Supply"))) << text.toStdString();
    EXPECT_FALSE(text.contains(s("reverse charge"))) << text.toStdString();
}

TEST_F(PlaceOfSupplyPdfTest, QuotationPrintsTheShopsGstinAndThePlaceOfSupply)
{
    // The branch has an empty GSTIN, so the number checked below has to come from the business
    // details.
    const CompanyIdentity company({{s("business_name"), s("Salem Vision")}, {s("gstin"), s("33ABCDE1234F1Z5")}},
                                  {{{s("branch_name"), s("Head Office")}, {s("gstin"), s("")}, {s("is_active"), 1}}});
    for (const SupplyCase &c : kSupplyCases) {
        SCOPED_TRACE(c.name);
        QVariantMap quotation = sums(c);
        quotation.insert(s("quotation_number"), s("QUO-00003"));
        quotation.insert(s("quotation_date"), s("2026-05-04T10:00:00.000"));
        quotation.insert(s("branch"), s("Head Office"));
        // Derived from the case's amounts: IGST of 180 gives "IGST", and 0 gives "CGST + SGST".
        quotation.insert(s("gst_type"), c.igst > 0 ? s("IGST") : s("CGST + SGST"));
        const QuotationLayout layout(QuotationPrintService::document(quotation, {cameraLine(c)}, company));
        // The callback borrows the layout by reference, so the layout must outlive the call that
        // writes the PDF.
        const QByteArray pdf =
            A4PdfWriter::write(s("Quotation"), [&layout](QPagedPaintDevice &device) { layout.render(device); });
        const QString text = PdfProbe::flat(PdfProbe::text(PdfProbe::save(pdf, s("quotation.pdf"))));
        // The sign replaces "Rs. " together with its blank, because the quotation prints the
        // amount right after it.
        expectWords(text, c, s("₹"));
        EXPECT_TRUE(text.contains(s("GSTIN: 33ABCDE1234F1Z5"))) << text.toStdString();
    }
}

} // namespace
} // namespace erp
