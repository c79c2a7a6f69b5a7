/*
 * Checks how a loosely typed bill, its items and the company details become the ready-to-print
 * texts of an InvoiceDocument, without rendering a page. Most tests start from one consistent GST
 * bill, override the few keys that matter and compare the resulting strings. Between them they
 * cover alternative keys, values that are null or no number, number and date formats, and the
 * figures worked out from others. The last group reads the payment details from a real SQLite
 * file, where a test that needs the settings table creates it first.
 */
#include "database/schema/core_schema.h"
#include "database/sqlite/database.h"
#include "services/printing/invoice_print_service.h"
#include "support/test_environment.h"
#include "support/test_writes.h"
#include "support/utf8_text.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::s;

// The default figures agree: 100 plus 9 plus 9 is 118, and 50 paid leaves 68. Tests that expect a
// derived figure rely on these numbers, so changing one here changes expectations further down.
QVariantMap gstBill(QVariantMap extra = {})
{
    QVariantMap bill{{s("bill_type"), s("GST")},
                     {s("bill_number"), s("GST-0007")},
                     {s("bill_date"), s("2024-04-05")},
                     {s("customer_name"), s("Anitha Stores")},
                     {s("subtotal"), 100.0},
                     {s("cgst"), 9.0},
                     {s("sgst"), 9.0},
                     {s("gst_total"), 18.0},
                     {s("grand_total"), 118.0},
                     {s("advance_paid"), 50.0}};
    // insert replaces the value of a key that is already there. Passing QVariant() therefore keeps
    // the key with a null value; a test that wants the key gone must call remove on the returned
    // map.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        bill.insert(it.key(), it.value());
    return bill;
}

// Puts the arguments in order of how often tests vary them, so that a test names only what it
// changes. The default branch is the head office.
InvoiceDocument documentOf(const QVariantMap &bill, const QList<QVariantMap> &items = {},
                           const InvoiceCompanyDetails &company = {}, const QString &branch = s("Head Office"))
{
    return InvoicePrintService::document(bill, branch, items, company);
}

// Returns the value of the first row with exactly this label. The failure is recorded here because
// a null QString compares equal to an empty one: without it, an absent row would pass a check that
// expects an empty value.
QString rowValue(const QList<InvoiceDocument::Row> &rows, const char *label)
{
    for (const InvoiceDocument::Row &row : rows) {
        if (row.label == QLatin1String(label))
            return row.value;
    }
    ADD_FAILURE() << "no row " << label;
    return {};
}

// Gives the labels in row order, so that one comparison catches a row that is absent, added or out
// of place.
QStringList labels(const QList<InvoiceDocument::Row> &rows)
{
    QStringList out;
    for (const InvoiceDocument::Row &row : rows)
        out << row.label;
    return out;
}

TEST(InvoiceDocument, GstBillIsATaxInvoiceWithEightColumnsAndGstTotals)
{
    // The letter case of the type must not matter, and the Type row prints GST in capitals
    // whichever way it was stored.
    for (const char *type : {"GST", "gst", "Gst"}) {
        const InvoiceDocument doc = documentOf(gstBill({{s("bill_type"), s(type)}}));
        EXPECT_TRUE(doc.gst) << type;
        EXPECT_EQ(doc.title, s("TAX INVOICE"));
        EXPECT_EQ(doc.columns, QStringList({s("S.No"), s("Product"), s("HSN"), s("Qty"), s("Rate"), s("Taxable"),
                                            s("GST"), s("Amount")}));
        EXPECT_EQ(labels(doc.totals), QStringList({s("Subtotal"), s("CGST"), s("SGST"), s("GST Total")}));
        EXPECT_EQ(rowValue(doc.billInfo, "Type"), s("GST"));
    }
}

TEST(InvoiceDocument, OtherBillsAreAPlainInvoiceWithFiveColumns)
{
    // Anything but GST falls back to the plain form, including an empty or null type and one that
    // merely contains the letters GST. The Type row then reads BILL and does not echo the stored
    // text.
    for (const QVariant &type : {QVariant(s("BILL")), QVariant(s("")), QVariant(), QVariant(s(" GST-X"))}) {
        const InvoiceDocument doc = documentOf(gstBill({{s("bill_type"), type}}));
        EXPECT_FALSE(doc.gst);
        EXPECT_EQ(doc.title, s("INVOICE"));
        EXPECT_EQ(doc.columns, QStringList({s("S.No"), s("Product"), s("Qty"), s("Rate"), s("Amount")}));
        // The bill still carries its CGST, SGST and GST total here, so it is the type alone that
        // keeps those rows out.
        EXPECT_EQ(labels(doc.totals), QStringList({s("Subtotal")}));
        EXPECT_EQ(doc.grandTotal.label, s("GRAND TOTAL"));
        EXPECT_EQ(rowValue(doc.billInfo, "Type"), s("BILL"));
    }
}

TEST(InvoiceDocument, LineCellsFollowTheColumns)
{
    // The serial list mixes usable entries with an empty one, a null and one with spaces around
    // it. Blank entries are dropped and the rest trimmed, giving "A1, B2" on a second line of the
    // product cell. The empty unit becomes NOS, and a whole quantity prints without decimals while
    // money and percentages get two.
    const QVariantMap item{{s("product_name"), s("Router")},
                           {s("serial_numbers"), QVariantList{s("A1"), s(""), QVariant(), s("  B2 ")}},
                           {s("hsn_code"), s("8517")},
                           {s("quantity"), 2},
                           {s("unit"), s("")},
                           {s("rate"), 10.5},
                           {s("taxable_amount"), 21.0},
                           {s("gst_percentage"), 18},
                           {s("total"), 24.78}};
    // The same item is passed twice, so the second line can differ only in its running number,
    // which starts at 1.
    const InvoiceDocument gst = documentOf(gstBill(), {item, item});
    ASSERT_EQ(gst.lines.size(), 2);
    EXPECT_EQ(gst.lines[0].cells, QStringList({s("1"), s("Router\nSerial No: A1, B2"), s("8517"), s("2 NOS"),
                                               s("Rs. 10.50"), s("Rs. 21.00"), s("18.00%"), s("Rs. 24.78")}));
    EXPECT_EQ(gst.lines[1].cells.first(), s("2"));

    // The same item on a plain bill loses the HSN, Taxable and GST cells, so that cells and column
    // headings stay in step.
    const InvoiceDocument plain = documentOf(gstBill({{s("bill_type"), s("BILL")}}), {item});
    EXPECT_EQ(plain.lines[0].cells,
              QStringList({s("1"), s("Router\nSerial No: A1, B2"), s("2 NOS"), s("Rs. 10.50"), s("Rs. 24.78")}));
}

TEST(InvoiceDocument, LineValuesComeFromTheFirstPresentKey)
{
    struct Case {
        QVariantMap item;
        QStringList cells;
    };
    // Numbers may arrive as text: "3" and "4.5" print as 3 NOS and Rs. 4.50. A quantity that is
    // not whole gets two decimals, so 1.5 with the unit "meters" prints as 1.50 METER. For the
    // labour line, "n/a" gives way to 4 x 2.5 = 10.00.
    const QList<Case> cases{
        // Older key names.
        {{{s("product"), s("Cable")},
          {s("qty"), s("3")},
          {s("price"), s("4.5")},
          {s("amount"), s("13.5")},
          {s("hsn"), s("8544")},
          {s("serials"), s(" S-9 ")}},
         {s("1"), s("Cable\nSerial No: S-9"), s("8544"), s("3 NOS"), s("Rs. 4.50"), s("Rs. 0.00"), s("0.00%"),
          s("Rs. 13.50")}},
        // A null value counts as absent; the next key is used.
        {{{s("product_name"), QVariant()},
          {s("name"), s("Mouse")},
          {s("quantity"), 1.5},
          {s("unit"), s("meters")},
          {s("rate"), 2},
          {s("amount"), QVariant()},
          {s("total"), 3}},
         {s("1"), s("Mouse"), s(""), s("1.50 METER"), s("Rs. 2.00"), s("Rs. 0.00"), s("0.00%"), s("Rs. 3.00")}},
        // An amount that is no number is quantity x rate; a missing one is 0.
        {{{s("product_name"), s("Labour")}, {s("quantity"), 4}, {s("rate"), 2.5}, {s("total"), s("n/a")}},
         {s("1"), s("Labour"), s(""), s("4 NOS"), s("Rs. 2.50"), s("Rs. 0.00"), s("0.00%"), s("Rs. 10.00")}},
        {{{s("product_name"), s("Free")}, {s("quantity"), s("x")}, {s("rate"), s("y")}},
         {s("1"), s("Free"), s(""), s("0 NOS"), s("Rs. 0.00"), s("Rs. 0.00"), s("0.00%"), s("Rs. 0.00")}},
    };
    for (const Case &c : cases) {
        const InvoiceDocument doc = documentOf(gstBill(), {c.item});
        EXPECT_EQ(doc.lines[0].cells, c.cells);
    }
}

TEST(InvoiceDocument, RefusesAUnitTheUnitRuleRefuses)
{
    const QVariantMap item{{s("product_name"), s("Pipe")}, {s("unit"), s("9 FEET")}};
    // The message is compared as well as the type, which EXPECT_THROW alone cannot do. FAIL
    // returns from the test when nothing was thrown; it does not throw, so the catch below never
    // sees it.
    try {
        documentOf(gstBill(), {item});
        FAIL() << "expected the unit to be refused";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.message(), s("Enter a unit using letters, numbers or spaces (maximum 24 characters)."));
    }
    // Building the PDF must refuse the item in the same way and not print it with some other unit.
    EXPECT_THROW(InvoicePrintService::buildPdf(gstBill(), s("Head Office"), {item}, {}), ArgumentError);
}

TEST(InvoiceDocument, BillValuesAndDerivedFigures)
{
    // The null customer_mobile stands first and must be passed over in favour of the older mobile
    // key.
    const InvoiceDocument doc = documentOf(gstBill({{s("customer_mobile"), QVariant()},
                                                    {s("mobile"), s("9876543210")},
                                                    {s("customer_gst"), s("33ABCDE1234F1Z5")},
                                                    {s("payment_mode"), s("UPI")}}));
    EXPECT_EQ(doc.customerName, s("Anitha Stores"));
    EXPECT_EQ(doc.customerMobile, s("9876543210"));
    EXPECT_EQ(doc.customerGstin, s("33ABCDE1234F1Z5"));
    EXPECT_EQ(rowValue(doc.billInfo, "Bill No."), s("GST-0007"));
    EXPECT_EQ(rowValue(doc.totals, "Subtotal"), s("Rs. 100.00"));
    EXPECT_EQ(rowValue(doc.totals, "CGST"), s("Rs. 9.00"));
    EXPECT_EQ(rowValue(doc.totals, "GST Total"), s("Rs. 18.00"));
    EXPECT_EQ(doc.grandTotal.value, s("Rs. 118.00"));
    EXPECT_EQ(doc.paymentMode, s("UPI"));
    EXPECT_EQ(doc.receivedPayment, s("Rs. 50.00"));
    // The balance is not stored in the bill; it is the grand total less the advance, 118 - 50 =
    // 68.
    EXPECT_EQ(doc.balanceAmount, s("Rs. 68.00"));
    EXPECT_EQ(doc.amountInWords, s("One Hundred Eighteen Rupees Only"));

    // Overpaid: the balance never goes below zero. No payment mode: "Cash".
    const InvoiceDocument overpaid =
        documentOf(gstBill({{s("advance_paid"), s("500")}, {s("payment_mode"), QVariant()}}));
    // Here 118 - 500 would be -382. Only the balance is held at zero; the received amount still
    // shows the full 500, which was given as text.
    EXPECT_EQ(overpaid.balanceAmount, s("Rs. 0.00"));
    EXPECT_EQ(overpaid.receivedPayment, s("Rs. 500.00"));
    EXPECT_EQ(overpaid.paymentMode, s("Cash"));

    // Alternative keys for customer and number.
    QVariantMap older = gstBill();
    // The newer keys are removed outright here, where other tests set them to null. Both forms
    // must lead to the alternative key.
    older.remove(s("customer_name"));
    older.remove(s("bill_number"));
    older.insert(s("customerName"), s("Old Customer"));
    older.insert(s("invoice_number"), s("BILL-0001"));
    const InvoiceDocument olderDoc = documentOf(older);
    EXPECT_EQ(olderDoc.customerName, s("Old Customer"));
    EXPECT_EQ(rowValue(olderDoc.billInfo, "Bill No."), s("BILL-0001"));
}

TEST(InvoiceDocument, GstTotalFallsBackOnlyWhenItIsNoNumber)
{
    // "pending" cannot be read as a number, so the total is rebuilt from CGST and SGST, 9 + 9 =
    // 18.
    EXPECT_EQ(rowValue(documentOf(gstBill({{s("gst_total"), s("pending")}})).totals, "GST Total"), s("Rs. 18.00"));
    QVariantMap missing = gstBill();
    // An absent total is not rebuilt: it reads as 0.00 even though CGST and SGST are there. Only a
    // value that is present and unreadable leads to the sum.
    missing.remove(s("gst_total"));
    EXPECT_EQ(rowValue(documentOf(missing).totals, "GST Total"), s("Rs. 0.00"));
    // Spaces around a number do not make it unreadable. The result stays 17.50 and is not replaced
    // by the sum of 18.
    EXPECT_EQ(rowValue(documentOf(gstBill({{s("gst_total"), s(" 17.5 ")}})).totals, "GST Total"), s("Rs. 17.50"));
    // An inter-state bill's tax is its IGST, kept on its lines.
    const QList<QVariantMap> interState{{{s("product_name"), s("Survey")}, {s("igst"), 36.0}}};
    // With CGST and SGST at zero, the 36 can only have come from the igst value of the item.
    EXPECT_EQ(
        rowValue(documentOf(gstBill({{s("cgst"), 0.0}, {s("sgst"), 0.0}, {s("gst_total"), s("pending")}}), interState)
                     .totals,
                 "GST Total"),
        s("Rs. 36.00"));
    // Other figures that are no number read as 0.
    const InvoiceDocument doc = documentOf(gstBill({{s("grand_total"), s("abc")}, {s("advance_paid"), s("x")}}));
    // The words follow the figure that was read, so an unreadable total gives zero in both places.
    EXPECT_EQ(doc.grandTotal.value, s("Rs. 0.00"));
    EXPECT_EQ(doc.amountInWords, s("Zero Rupees Only"));
}

TEST(InvoiceDocument, DatesPrintDayFirstWhenTheyParse)
{
    struct Case {
        QVariantMap fields;
        const char *shown;
    };
    // ISO dates parse with or without a time, and with either T or a space before it. Text in
    // another form, or a day that does not exist such as 30 February, is printed unchanged. A null
    // bill_date gives way to date or created_at, and with none of them the row stays but is empty.
    const QList<Case> cases{
        {{{s("bill_date"), s("2024-04-05")}}, "05-04-2024"},
        {{{s("bill_date"), s("2024-04-05T10:20:30.123")}}, "05-04-2024"},
        {{{s("bill_date"), s("2024-04-05 10:20")}}, "05-04-2024"},
        {{{s("bill_date"), s("05/04/2024")}}, "05/04/2024"},
        {{{s("bill_date"), s("2024-02-30")}}, "2024-02-30"},
        {{{s("bill_date"), QVariant()}, {s("date"), s("2023-12-31")}}, "31-12-2023"},
        {{{s("bill_date"), QVariant()}, {s("created_at"), s("2025-01-02T08:00:00")}}, "02-01-2025"},
        {{{s("bill_date"), QVariant()}}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rowValue(documentOf(gstBill(c.fields)).billInfo, "Date"), s(c.shown));
}

TEST(InvoiceDocument, LetterheadPrefersTheBranchAndFallsBackToTheProfile)
{
    InvoiceCompanyDetails company;
    company.businessName = s("  Brivane Traders ");
    company.address = s("1 Main Road, Kelvanur");
    company.phone = s("04362 222333");
    company.gstin = s("33AAAAA0000A1Z5");
    company.email = s(" sales@example.com ");
    // The branch's first value becomes the address, trimmed. The other two are empty or only
    // spaces and count as not given, so phone and GSTIN come from the profile.
    company.branch = {s(" 5 Market Street "), s(""), s("  ")};
    company.payment = {s("shop@upi"), s("State Bank"), s("Brivane"), s("1234567890"), s("SBIN0000001"), s("")};

    const InvoiceDocument doc = documentOf(gstBill(), {}, company, s("Thanjavur "));
    EXPECT_EQ(doc.businessName, s("Brivane Traders"));
    EXPECT_EQ(doc.branchName, s("Thanjavur"));
    EXPECT_EQ(doc.address, s("5 Market Street"));
    EXPECT_EQ(doc.phone, s("04362 222333"));
    EXPECT_EQ(doc.gstin, s("33AAAAA0000A1Z5"));
    EXPECT_EQ(doc.email, s("sales@example.com"));
    EXPECT_EQ(doc.footer, s("Thank you for your business - Brivane Traders"));
    // The sixth payment value, left empty above, gets no labelled row; the five texts do, in this
    // order.
    EXPECT_EQ(labels(doc.paymentDetails),
              QStringList({s("UPI ID"), s("Bank Name"), s("Account Holder"), s("Account Number"), s("IFSC Code")}));
    EXPECT_EQ(rowValue(doc.paymentDetails, "IFSC Code"), s("SBIN0000001"));

    // Without a town in the profile the head office's bill names none.
    for (const char *headOffice : {"", "head office", "HEAD OFFICE", "Kelvanur"})
        EXPECT_EQ(documentOf(gstBill(), {}, {}, s(headOffice)).branchName, QString()) << headOffice;
    // With no company details at all the letterhead and the footer share one default name. The UPI
    // ID row is still there with an empty value, as rowValue would report its absence.
    const InvoiceDocument unnamed = documentOf(gstBill(), {}, {});
    EXPECT_EQ(unnamed.businessName, s("Your Business"));
    EXPECT_EQ(unnamed.footer, s("Thank you for your business - Your Business"));
    EXPECT_EQ(rowValue(unnamed.paymentDetails, "UPI ID"), s(""));
}

// Opens a database file in the test home but creates no table. Tests that need payment_settings
// create it themselves, and the failure test depends on its absence.
class PaymentDetailsTest : public ::testing::Test {
protected:
    void SetUp() override { db = Database::open(test::testHome() + s("/payments.db")); }
    std::unique_ptr<Database> db;
};

TEST_F(PaymentDetailsTest, ReadsTheRowWithTheLowestId)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createPaymentSettingsTable(txn); });
    // The row with id 9 goes in first and the one with id 4 second, so a loader that took the
    // first row inserted would return 'later@upi' and fail.
    erp::test::execute(*db,
                       s("INSERT INTO payment_settings (id, upi_id, bank_name, account_holder_name, account_number, "
                         "ifsc_code, upi_qr_path) VALUES (9, 'later@upi', 'B', 'H', 'N', 'I', '')"));
    erp::test::execute(
        *db, s("INSERT INTO payment_settings (id, upi_id, bank_name, account_holder_name, account_number, "
               "ifsc_code, upi_qr_path) VALUES (4, 'shop@upi', 'Indian Bank', 'Brivane', '0011', 'IDIB000K001', "
               "'/qr.png')"));
    const InvoicePaymentDetails details = InvoicePrintService::loadPaymentDetails(*db);
    EXPECT_EQ(details.upiId, s("shop@upi"));
    EXPECT_EQ(details.bankName, s("Indian Bank"));
    EXPECT_EQ(details.accountHolderName, s("Brivane"));
    // The leading zeros survive because the account number is handled as text.
    EXPECT_EQ(details.accountNumber, s("0011"));
    EXPECT_EQ(details.ifscCode, s("IDIB000K001"));
    EXPECT_EQ(details.qrImagePath, s("/qr.png"));
}

TEST_F(PaymentDetailsTest, NoRowOrNullValuesGiveEmptyTexts)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createPaymentSettingsTable(txn); });
    // A table without rows is a normal state, not an error: the details come back with empty
    // texts.
    const InvoicePaymentDetails none = InvoicePrintService::loadPaymentDetails(*db);
    EXPECT_TRUE(none.upiId.isEmpty() && none.bankName.isEmpty() && none.accountHolderName.isEmpty() &&
                none.accountNumber.isEmpty() && none.ifscCode.isEmpty());

    // A table from before the columns were NOT NULL, without the QR column.
    erp::test::execute(*db, s("DROP TABLE payment_settings"));
    erp::test::execute(*db, s("CREATE TABLE payment_settings (id INTEGER PRIMARY KEY, upi_id TEXT, bank_name TEXT, "
                              "account_holder_name TEXT, account_number TEXT, ifsc_code TEXT)"));
    // bank_name is not named in the insert and ifsc_code is set to NULL, so both are NULL in the
    // row. They must arrive as empty texts, and the absent QR column must not make the load fail.
    erp::test::execute(*db, s("INSERT INTO payment_settings (id, upi_id, ifsc_code) VALUES (1, 'a@upi', NULL)"));
    const InvoicePaymentDetails partial = InvoicePrintService::loadPaymentDetails(*db);
    EXPECT_EQ(partial.upiId, s("a@upi"));
    EXPECT_EQ(partial.bankName, s(""));
    EXPECT_EQ(partial.ifscCode, s(""));
    EXPECT_EQ(partial.qrImagePath, s(""));
}

TEST_F(PaymentDetailsTest, DatabaseFailuresReachTheCaller)
{
    // No table was created, so the query itself fails. That must surface as a DatabaseError and
    // not look like the empty details of a table without rows.
    EXPECT_THROW(InvoicePrintService::loadPaymentDetails(*db), DatabaseError);
}

} // namespace
} // namespace erp
