/*
 * Checks which seller details a bill carries, first as values worked out in memory by
 * InvoiceCompanyDetails::forBranch, then as text read back from a finished PDF. Both halves start
 * from the same profile() and branches(), so one set of expected addresses and GSTINs serves them
 * all. The PDF tests go through the fixture, which stores that data and a payment row before
 * printedText() builds, saves and reads a document. The last test changes the font folder and has
 * to put it back before it prints again.
 */
#include "database/company/company_store.h"
#include "models/company/company_identity.h"
#include "pdf_probe.h"
#include "services/printing/invoice_print_service.h"
#include "services/printing/pdf_fonts.h"
#include "support/session_fixture.h"
#include "support/test_environment.h"
#include "support/test_writes.h"
#include "support/utf8_text.h"

#include <QDir>

namespace erp::test {
namespace {

// The two GSTINs differ so that a printed bill shows which of the two sellers it was made for.
const QString kHeadGstin = s("33ABCDE1234F1Z5");
const QString kNorthGstin = s("33FGHIJ5678K1Z2");

QVariantMap profile()
{
    return {{s("business_name"), s("Brivane Traders")},
            {s("address_line1"), s("12 Temple Street")},
            {s("city"), s("Kelvanur")},
            {s("state"), s("Tamil Nadu")},
            {s("pin_code"), s("612001")},
            {s("phone"), s("9443012345")},
            {s("email"), s("accounts@brivane.example")},
            {s("gstin"), kHeadGstin}};
}

// The name goes in last, so it wins over a branch_name already present in the values.
QVariantMap branchRow(const char *name, QVariantMap values = {})
{
    values.insert(s("branch_name"), s(name));
    return values;
}

// North has its own street, city, PIN, phone and GSTIN but no state; South has nothing but a PIN.
// North comes first, and the reprint test relies on that order when it edits rows by index.
Rows branches()
{
    return {branchRow("North", {{s("address_line1"), s("4 Market Road")},
                                {s("city"), s("Thanjavur")},
                                {s("pin_code"), s("613001")},
                                {s("contact_number"), s("9500011111")},
                                {s("gstin"), kNorthGstin}}),
            branchRow("South", {{s("pin_code"), s("627001")}})};
}

const QString kHeadAddress = s("12 Temple Street, Kelvanur, Tamil Nadu, 612001");
// North's row has no state and none is expected here: a branch with address parts of its own is
// not topped up with the company's "Tamil Nadu".
const QString kNorthAddress = s("4 Market Road, Thanjavur, 613001");

// The letterhead of each branch: its own values where it has them, the
// company's field by field where it has not, and the company's throughout
// for a name that matches no active branch.
TEST(InvoiceSellerDetails, LetterheadOfEachBranchWithItsFallbacks)
{
    // The identity is built straight from these rows with no database, so Head Office has to be
    // listed here beside the two shared branches.
    Rows loaded{branchRow("Head Office", {{s("address_line1"), s("12 Temple Street")},
                                          {s("city"), s("Kelvanur")},
                                          {s("state"), s("Tamil Nadu")},
                                          {s("pin_code"), s("612001")},
                                          {s("contact_number"), s("9443012345")},
                                          {s("gstin"), kHeadGstin}})};
    loaded += branches();
    const CompanyIdentity identity(profile(), loaded);
    const InvoicePaymentDetails payment{s("brivane@okbank"), s("Indian Bank"), s("Brivane Traders"),
                                        s("6001234567"),     s("IDIB000K123"), QString()};

    struct Case {
        const char *branch;
        QString address;
        QString phone;
        QString gstin;
    };
    // NORTH finds North, so letter case does not matter, but " North" with a leading space finds
    // no branch and gets the company's details. South shows the fallback at work: its address is
    // its PIN alone, 627001, while phone and GSTIN come from the company.
    const QList<Case> cases{
        {"Head Office", kHeadAddress, s("9443012345"), kHeadGstin},
        {"North", kNorthAddress, s("9500011111"), kNorthGstin},
        {"NORTH", kNorthAddress, s("9500011111"), kNorthGstin},
        {"South", s("627001"), s("9443012345"), kHeadGstin},
        {"Closed Branch", kHeadAddress, s("9443012345"), kHeadGstin},
        {" North", kHeadAddress, s("9443012345"), kHeadGstin},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.branch);
        const InvoiceCompanyDetails details = InvoiceCompanyDetails::forBranch(identity, s(c.branch), payment);
        // Name, email and payment details are the same for every case; the address, phone and
        // GSTIN are what vary by branch.
        EXPECT_EQ(details.displayBusinessName(), s("Brivane Traders"));
        EXPECT_EQ(details.letterheadEmail(), s("accounts@brivane.example"));
        EXPECT_EQ(details.letterheadAddress(), c.address);
        EXPECT_EQ(details.letterheadPhone(), c.phone);
        EXPECT_EQ(details.letterheadGstin(), c.gstin);
        EXPECT_EQ(details.payment.upiId, s("brivane@okbank"));
        EXPECT_EQ(details.payment.ifscCode, s("IDIB000K123"));
    }

    // Before anything is loaded the letterhead is the placeholder name alone.
    const InvoiceCompanyDetails empty = InvoiceCompanyDetails::forBranch(CompanyIdentity(), s("North"), {});
    EXPECT_EQ(empty.displayBusinessName(), s("Your Business"));
    EXPECT_EQ(empty.letterheadAddress(), QString());
    EXPECT_EQ(empty.letterheadGstin(), QString());
}

class InvoiceSellerPdfTest : public SessionFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the saves below work on its database.
        SessionFixture::SetUp();
        // A skip here returns from SetUp and keeps the test body from running, so nothing below is
        // stored either.
        if (!PdfProbe::available())
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) is not installed";
        CompanyStore(*db).saveCompanyProfile(profile(), branches());
        // One payment settings row: the seeded one, if any, goes first.
        test::remove(*db, s("payment_settings"));
        test::insert(*db, s("payment_settings"),
                     {{s("upi_id"), s("brivane@okbank")},
                      {s("bank_name"), s("Indian Bank")},
                      {s("account_holder_name"), s("Brivane Traders")},
                      {s("account_number"), s("6001234567")},
                      {s("ifsc_code"), s("IDIB000K123")}});
    }

    // The figures agree with the single line in items(): 100.00 taxable plus 9.00 CGST and 9.00
    // SGST gives 118.00.
    static QVariantMap bill(const char *branch)
    {
        return {{s("bill_type"), s("GST")},
                {s("bill_number"), s("GST-00042")},
                {s("bill_date"), s("2026-04-05")},
                {s("customer_name"), s("Ravi Kumar")},
                {s("subtotal"), 100.0},
                {s("cgst"), 9.0},
                {s("sgst"), 9.0},
                {s("gst_total"), 18.0},
                {s("grand_total"), 118.0},
                {s("branch"), s(branch)}};
    }

    static QList<QVariantMap> items()
    {
        return {{{s("product_name"), s("Router")},
                 {s("hsn_code"), s("8517")},
                 {s("quantity"), 1},
                 {s("rate"), 100.0},
                 {s("taxable_amount"), 100.0},
                 {s("gst_percentage"), 18.0},
                 {s("total"), 118.0}}};
    }

    // The branch goes in twice, on the bill row and as the seller's branch, so the two cannot
    // disagree.
    QString printedText(const char *branch, const char *file)
    {
        const QByteArray pdf = InvoicePrintService::buildPdf(bill(branch), s(branch), items(), *session, helper());
        return PdfProbe::flat(PdfProbe::text(PdfProbe::save(pdf, s(file))));
    }
};

TEST_F(InvoiceSellerPdfTest, BranchBillPrintsThatBranchsAddressAndGstin)
{
    const QString north = printedText("North", "north.pdf");
    for (const QString &expected :
         {s("Brivane Traders"), s("North"), kNorthAddress, s("Mobile: 9500011111"), s("GSTIN: ") + kNorthGstin,
          s("Email: accounts@brivane.example"), s("UPI ID : brivane@okbank"), s("IFSC Code : IDIB000K123")})
        EXPECT_TRUE(north.contains(expected)) << expected.toStdString() << "\n" << north.toStdString();
    // The company's name and email print on a North bill as well, so finding them proves little;
    // the head office GSTIN and address must be absent to show that North's replaced them.
    EXPECT_FALSE(north.contains(kHeadGstin)) << north.toStdString();
    EXPECT_FALSE(north.contains(kHeadAddress));

    const QString head = printedText("Head Office", "head.pdf");
    for (const QString &expected : {kHeadAddress, s("Mobile: 9443012345"), s("GSTIN: ") + kHeadGstin})
        EXPECT_TRUE(head.contains(expected)) << expected.toStdString() << "\n" << head.toStdString();
    EXPECT_FALSE(head.contains(kNorthGstin));
    EXPECT_FALSE(head.contains(kNorthAddress));
}

TEST_F(InvoiceSellerPdfTest, EachDocumentReadsTheCompanyProfileAfresh)
{
    // Printing once before the change means a profile remembered from the first document would
    // show up in the second.
    EXPECT_TRUE(printedText("North", "before.pdf").contains(kNorthAddress));
    // Just the street changes, so the expected line keeps North's city and PIN: 9 New Bazaar,
    // Thanjavur, 613001.
    Rows moved = branches();
    moved[0].insert(s("address_line1"), s("9 New Bazaar"));
    // The ids read back from company_branches travel with the rows, so the save refers to the
    // branches already stored.
    moved[0].insert(s("id"), db->scalar(s("SELECT id FROM company_branches WHERE branch_name = 'North'")));
    moved[1].insert(s("id"), db->scalar(s("SELECT id FROM company_branches WHERE branch_name = 'South'")));
    CompanyStore(*db).saveCompanyProfile(profile(), moved);
    // The session still holds the old identity; the document must not.
    EXPECT_TRUE(printedText("North", "after.pdf").contains(s("9 New Bazaar, Thanjavur, 613001")));
}

TEST_F(InvoiceSellerPdfTest, MissingFontFolderStopsTheDocumentNamingTheFont)
{
    // The folder exists but holds no fonts, so the refusal has to name the missing file.
    const QString empty = testHome() + s("/no_fonts");
    QDir().mkpath(empty);
    PdfFonts::setFontFolder(empty);
    const QString refusal = SessionFixture::refusal(
        [&] { InvoicePrintService::buildPdf(bill("North"), s("North"), items(), *session, helper()); });
    // The setting outlasts the failed build, so it is undone at once; the second half of this test
    // needs the real fonts.
    PdfFonts::setFontFolder(QString());
    EXPECT_TRUE(refusal.startsWith(s("Bad state: The font file NotoSans-Regular.ttf is missing from ")))
        << refusal.toStdString();

    // From the program's own folder the document embeds the Noto faces and
    // nothing else: Tamil in a bold line uses the bold Tamil face.
    QVariantMap tamil = bill("North");
    // bill() is all Latin letters and would bring in no Tamil face, so the name and payment mode
    // are replaced to call for both weights.
    tamil.insert(s("customer_name"), s("கனி பால"));
    tamil.insert(s("payment_mode"), s("ரொக்கம்"));
    const QString path =
        PdfProbe::save(InvoicePrintService::buildPdf(tamil, s("North"), items(), *session, helper()), s("fonts.pdf"));
    // A set, because a face may be listed more than once.
    QSet<QString> faces;
    for (const QString &line : PdfProbe::fonts(path)) {
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString name = columns.value(0);
        // An embedded subset carries a tag before its name: ABCDEF+NotoSans-Bold becomes
        // NotoSans-Bold. With no plus sign indexOf gives -1, so mid starts at 0 and the name stays
        // whole.
        name = name.mid(name.indexOf(QLatin1Char('+')) + 1);
        EXPECT_TRUE(columns.contains(s("yes"))) << line.toStdString();
        faces.insert(name);
    }
    // Comparing whole sets fails on a missing face as well as on an extra one, such as a system
    // font used as a substitute.
    EXPECT_EQ(faces, (QSet<QString>{s("NotoSans-Regular"), s("NotoSans-Bold"), s("NotoSansTamil-Regular"),
                                    s("NotoSansTamil-Bold")}));
}

} // namespace
} // namespace erp::test
