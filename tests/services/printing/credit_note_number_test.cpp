// A sale return posted without the company server is numbered there and
// then: the paper, the customer's ledger, the GST register and its exports
// and the report's return lines all show that one number.
#include "database/customers/customer_ledger_store.h"
#include "database/customers/customer_store.h"
#include "database/gst/gst_filing_store.h"
#include "database/returns/return_fixture.h"
#include "database/returns/return_history_store.h"
#include "models/customers/customer_account_summary.h"
#include "models/customers/customer_ledger.h"
#include "models/gst/gst_filing_view.h"
#include "models/reports/business_report_data.h"
#include "pdf_probe.h"
#include "services/printing/gst_filing_papers.h"
#include "services/printing/return_note_print_service.h"

namespace erp::test {
namespace {

// Holds one customer, one supplier and one product that the test's bills and returns refer to. The
// two helpers build on these ids, so they work only after SetUp has run.
class CreditNoteNumberTest : public ReturnsDatabaseTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because the add helpers below write through the database
        // fixture it prepares.
        ReturnsDatabaseTest::SetUp();
        customer = addCustomer(QStringLiteral("Karthik Stores"), QStringLiteral("9876543210"));
        supplier = addSupplier(QStringLiteral("Kovai Traders"));
        product = addProduct(QStringLiteral("Router"), 10);
    }

    // A GST invoice to the Bengaluru customer, one router at 1000 + 18% IGST.
    Bill interStateInvoice(const QString &date)
    {
        // The line goes in with zeros in its last two fields, where the purchase bill in the test
        // has 90 and 90. The updates below then put the whole tax of 180 into IGST, so 1000 + 180
        // gives the bill total of 1180.
        const Bill bill = addSaleBill(customer, 1180.0, 0, {{product, 1, 1180.0, 1000.0, 0, 0}}, date);
        // The buyer's GSTIN starts with state code 29 and the seller's, passed to the paper later,
        // with 33. The expected place of supply, Karnataka (29), agrees with this number and with
        // the Bengaluru address.
        execute(*db,
                QStringLiteral("UPDATE bills SET gst_total = 180, customer_gst = ?, customer_name = ?, "
                               "customer_address = ? WHERE id = ?"),
                {QStringLiteral("29AABCK5678D1ZB"), QStringLiteral("Karthik Stores"),
                 QStringLiteral("14 MG Road, Bengaluru"), bill.id});
        execute(*db, QStringLiteral("UPDATE bill_items SET igst = 180, gst_percentage = 18 WHERE bill_id = ?"),
                {bill.id});
        // This Bill was filled before the two updates, so it does not carry their values. Callers
        // use only its id and line ids, which the updates leave alone.
        return bill;
    }
    // Returns one unit of the bill's first line as credit and hands back the id of the posted
    // return. The bill must have at least one line. For the purchase of two routers this is a part
    // return, for the invoices a full one.
    qint64 giveBack(ReturnKind kind, const Bill &bill, const QString &date)
    {
        ReturnPostRequest posted = request(bill.id, {{bill.lineIds.first(), 1, {}}}, ReturnSettlement::credit, kind);
        // An explicit date places each return in April 2026, which the 2026-27 ledger and the GST
        // filing below both depend on.
        posted.date = at(date);
        return post(posted);
    }

    qint64 customer = 0;
    qint64 supplier = 0;
    qint64 product = 0;
};

// Posts three returns, then follows the last one through each place that shows its number. Each
// section reads the database again, so a number made up separately in one place would differ from
// the stored one.
TEST_F(CreditNoteNumberTest, OneNumberOnThePaperTheLedgerTheRegisterAndTheExports)
{
    if (!PdfProbe::available())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) is not installed";
    // A purchase return and an earlier credit note come first, so the note's
    // number (CN-00002) is neither its id (3) nor shared with a debit note.
    const Bill bought =
        addPurchaseBill(supplier, 1180.0, 0, {{product, 2, 1180.0, 1000.0, 90.0, 90.0}}, QStringLiteral("2026-04-01"));
    // This return takes id 1 and the first credit note id 2, which leaves id 3 for the note under
    // test. Credit and debit notes count separately, so the numbers run DN-00001, CN-00001,
    // CN-00002.
    EXPECT_GT(giveBack(ReturnKind::purchase, bought, QStringLiteral("2026-04-02T10:00:00.000")), 0);
    const Bill first = interStateInvoice(QStringLiteral("2026-04-03"));
    giveBack(ReturnKind::sale, first, QStringLiteral("2026-04-04T10:00:00.000"));
    const Bill invoice = interStateInvoice(QStringLiteral("2026-04-05"));
    const qint64 note = giveBack(ReturnKind::sale, invoice, QStringLiteral("2026-04-20T11:00:00.000"));
    ASSERT_EQ(note, 3);
    const QString invoiceNumber =
        db->scalar(QStringLiteral("SELECT bill_number FROM bills WHERE id = ?"), {invoice.id}).toString();

    // The whole stored row is kept because the paper is built from it further down.
    const Row row = db->rawQuery(QStringLiteral("SELECT * FROM document_returns WHERE id = ?"), {note}).first();
    EXPECT_EQ(row.value(QStringLiteral("note_number")).toString(), QStringLiteral("CN-00002"));
    EXPECT_EQ(row.value(QStringLiteral("sync_status")).toString(), QStringLiteral("pending")) << "never synced";
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT note_number FROM document_returns WHERE kind = 'purchase'")).toString(),
              QStringLiteral("DN-00001"));

    // The paper, as the return history prints it.
    ReturnHistoryStore reads(*db);
    // The note's lines, its source bill and the party are read separately and joined only in
    // build. The source bill has to be found, since its result is dereferenced at once.
    const QByteArray pdf = ReturnNotePrintService::build(
        QStringLiteral("5 Car Street, Salem"), QStringLiteral("Brivane Traders"), QStringLiteral("33AAPFU0939F1ZV"),
        reads.noteLines(note), row, *reads.sourceBill(ReturnKind::sale, invoice.id),
        reads.party(ReturnKind::sale, customer));
    const QString paper = PdfProbe::flat(PdfProbe::text(PdfProbe::save(pdf, QStringLiteral("credit-note.pdf"))));
    // The invoice date 2026-04-05 prints day first as 05-04-2026, and the tax of 180 is 18% of the
    // returned 1000.
    for (const QString &shown :
         {QStringLiteral("Credit Note"), QStringLiteral("Note number: CN-00002"),
          QStringLiteral("Original invoice: ") + invoiceNumber + QStringLiteral(" dated 05-04-2026"),
          QStringLiteral("Recipient: Karthik Stores"), QStringLiteral("Address: 14 MG Road, Bengaluru"),
          QStringLiteral("Recipient GSTIN: 29AABCK5678D1ZB"), QStringLiteral("Place of Supply: Karnataka (29)"),
          QStringLiteral("Tax payable on reverse charge: No"), QStringLiteral("IGST 18%: INR 180.00"),
          QStringLiteral("Authorised Signatory")}) {
        EXPECT_TRUE(paper.contains(shown)) << shown.toStdString() << "\n" << paper.toStdString();
    }
    // No reference with the RET- prefix may appear anywhere on the paper, as it would give the
    // note a second number.
    EXPECT_FALSE(paper.contains(QStringLiteral("RET-")));

    // The customer's ledger.
    CustomerStore customers(*db);
    CustomerAccountSummary account = CustomerAccountSummary::calculate(
        customers.getCustomerBills(customer), *customers.getCustomer(customer), customers.getCustomerPayments(customer),
        AllBranches::kName, QStringLiteral("2026-27"));
    // The carried forward balance is loaded separately and has to be set before the ledger is
    // built from this account.
    account.setCarriedForward(
        CustomerLedgerStore(*db).getCarriedForward(customer, AllBranches::kName, QStringLiteral("2026-27")));
    const CustomerLedger ledger =
        CustomerLedger::build(account, QStringLiteral("2026-27"), QDateTime(QDate(2026, 4, 30), QTime(12, 0)));
    QStringList ledgerReturns;
    // Only return entries are collected, because the two invoices are in the same ledger.
    // Comparing the full list also checks that the notes come in date order, 4 April before 20
    // April, and that the supplier's debit note is not among them.
    for (const QVariantMap &entry : ledger.rows()) {
        if (entry.value(QStringLiteral("type")) == CustomerLedger::kReturn)
            ledgerReturns << entry.value(QStringLiteral("reference")).toString();
    }
    EXPECT_EQ(ledgerReturns, (QStringList{QStringLiteral("CN-00001"), QStringLiteral("CN-00002")}));

    // The GST register, its CSV and workbook.
    GstReportCache cache;
    GstFilingView view(cache);
    const GstFilingFilter april =
        GstFilingFilter::startingOn(QDate(2026, 4, 10), AllBranches::kName, QStringLiteral("Head Office"));
    // The view gets its data here, before its register is read or the papers are made from it. The
    // second input stays empty because nothing below looks at purchases.
    view.setInputs(std::make_shared<GstFilingData>(GstFilingStore(*db).load(april, 1)), std::make_shared<GstTwoBData>(),
                   april);
    const QString registered = QStringLiteral("CN-00002 against ") + invoiceNumber;
    QStringList saleNumbers;
    for (const GstSaleEntry &entry : view.salesRegister()) {
        // Filtering by return id leaves out the invoices and the earlier note, so the comparison
        // below also proves that this note has exactly one entry.
        if (entry.returnId == note)
            saleNumbers << GstFilingRules::text(entry.bill.billNumber);
    }
    EXPECT_EQ(saleNumbers, QStringList{registered});
    const GstFilingPapers papers = GstFilingPapers::from(view, QStringLiteral("Shop"), QStringLiteral("Apr 2026"));
    // The comma at the end closes the field, so a longer number that merely starts with the
    // expected text would not match.
    EXPECT_TRUE(papers.salesCsv().contains(QStringLiteral("20-04-2026,") + registered + QLatin1Char(',')))
        << papers.salesCsv().toStdString();
    // The register is the second sheet, index 1. A cell has to equal the whole text, not just
    // contain it.
    bool inWorkbook = false;
    for (const QList<QVariant> &cells : papers.workbookSheets().at(1).rows)
        inWorkbook = inWorkbook || cells.contains(QVariant(registered));
    EXPECT_TRUE(inWorkbook);

    // The report's return lines.
    QStringList reported;
    // The other returns are reported here too, so the check is that the number is present, not
    // that it stands alone.
    for (const Row &line : ReturnStore(*db).reportTableLines())
        reported << ReturnLineCells::noteNumber(line);
    EXPECT_TRUE(reported.contains(QStringLiteral("CN-00002"))) << reported.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace erp::test
