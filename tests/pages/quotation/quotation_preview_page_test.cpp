/*
 * Checks the page that shows a saved quotation: the document it lays out, the controls it offers
 * and what its buttons start. A test adds a quotation row, builds the preview from the rows read
 * back, and clicks controls found by their text. Converting to a bill or a job card and editing
 * open another page above the preview, and when that page closes the preview brings itself in line
 * with what was saved. Leaving that page without saving must change nothing and say nothing. The
 * fixture keeps the messages, opened targets, print jobs and file choices that the checks read.
 */
#include "quotation_fixture.h"

#include "database/sales/customer_document_store.h"
#include "widgets/entry/customer_entry_controller.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace erp::test {
namespace {

// Adds a short way to open a preview for a stored quotation and a way to compare labelled amounts
// as plain text.
class QuotationPreviewPageTest : public QuotationFixture {
protected:
    // Reads the quotation and its items at the time of the call, so the rows must be in their
    // final state before it. With `crm` set, the page offers no conversion.
    QuotationPreviewPage *show(qint64 id, bool crm = false)
    {
        auto *shown = previewOf(quotationRow(id), itemRows(id), crm);
        stack->push(shown);
        return shown;
    }
    // Joins each pair as `label=value`, so one list comparison checks labels, amounts and their
    // order together.
    static QStringList texts(const QList<QPair<QString, QString>> &rows)
    {
        QStringList made;
        for (const auto &row : rows)
            made.append(row.first + QLatin1Char('=') + row.second);
        return made;
    }
};

// The amounts come from one item of 2 × 118 = 236 with 18% tax included. 236 / 1.18 = 200 is
// taxable and 36 is tax, shown as 18 and 18 for CGST and SGST or as 36 for IGST.
TEST_F(QuotationPreviewPageTest, DatesFileNamesColumnsAndTotalsFollowTheQuotation)
{
    struct Case {
        QVariantMap extra;
        const char *date;
        const char *file;
        int columns;
        QStringList totals;
    };
    // An ISO date is turned into day, month and year with dashes, while a text like 05/04/2026 is
    // shown as it stands. A quotation without tax has two columns fewer and no tax rows but keeps
    // the same grand total.
    const Case cases[] = {
        {map({{"quotation_date", QStringLiteral("2026-04-05T10:30:00")},
              {"quotation_number", QStringLiteral("QUO-00012")}}),
         "05-04-2026",
         "QUO-00012.pdf",
         7,
         {QStringLiteral("Subtotal=₹236.00"), QStringLiteral("Discount=₹0.00"),
          QStringLiteral("Taxable Amount=₹200.00"), QStringLiteral("CGST 9%=₹18.00"), QStringLiteral("SGST 9%=₹18.00"),
          QStringLiteral("Grand Total=₹236.00")}},
        {map({{"quotation_date", QStringLiteral("05/04/2026")},
              {"quotation_number", QStringLiteral("")},
              {"gst_type", QStringLiteral("WITHOUT TAX")}}),
         "05/04/2026",
         "QUOTATION.pdf",
         5,
         {QStringLiteral("Subtotal=₹236.00"), QStringLiteral("Discount=₹0.00"), QStringLiteral("Grand Total=₹236.00")}},
        {map({{"gst_type", QStringLiteral("IGST")},
              {"cgst", 0.0},
              {"sgst", 0.0},
              {"igst", 36.0},
              {"quotation_number", QStringLiteral("QUO-00013")}}),
         "05-04-2026",
         "QUO-00013.pdf",
         7,
         {QStringLiteral("Subtotal=₹236.00"), QStringLiteral("Discount=₹0.00"),
          QStringLiteral("Taxable Amount=₹200.00"), QStringLiteral("IGST 18%=₹36.00"),
          QStringLiteral("Grand Total=₹236.00")}},
        // Only "WITHOUT TAX" as written is a quotation without tax.
        {map({{"gst_type", QStringLiteral("without tax")}, {"quotation_number", QStringLiteral("QUO-00014")}}),
         "05-04-2026",
         "QUO-00014.pdf",
         7,
         {QStringLiteral("Subtotal=₹236.00"), QStringLiteral("Discount=₹0.00"),
          QStringLiteral("Taxable Amount=₹200.00"), QStringLiteral("CGST 9%=₹18.00"), QStringLiteral("SGST 9%=₹18.00"),
          QStringLiteral("Grand Total=₹236.00")}},
    };
    int sequence = 0;
    for (const Case &c : cases) {
        QVariantMap extra = c.extra;
        // A case without a number is stored under a made-up one, TMP-1, which takes the place of
        // the empty text in the row.
        if (extra.value(QStringLiteral("quotation_number")).toString().isEmpty())
            extra.insert(QStringLiteral("quotation_number"), QStringLiteral("TMP-%1").arg(++sequence));
        const qint64 id = addQuotation(extra.value(QStringLiteral("quotation_number")).toString(), extra);
        QVariantMap row = quotationRow(id);
        // `c.extra` is asked here, not `extra`, because `extra` by now holds the made-up number.
        // Taking the number out of the copied row lets the page see a quotation without one, which
        // gives the file name QUOTATION.pdf.
        if (c.extra.value(QStringLiteral("quotation_number")).toString().isEmpty())
            row.remove(QStringLiteral("quotation_number"));
        auto *shown = previewOf(row, itemRows(id));
        stack->push(shown);
        const QuotationLayout::Document doc = shown->document();
        EXPECT_EQ(doc.date, QString::fromUtf8(c.date));
        EXPECT_EQ(shown->suggestedFileName(), QString::fromUtf8(c.file));
        EXPECT_EQ(doc.columns.size(), c.columns);
        ASSERT_EQ(doc.rows.size(), 1);
        // A row must have as many cells as there are columns, with the line total in the last one,
        // whether the tax columns are there or not.
        EXPECT_EQ(doc.rows.first().size(), c.columns);
        EXPECT_EQ(doc.rows.first().last(), QStringLiteral("₹236.00"));
        EXPECT_EQ(texts(doc.totals), c.totals);
        stack->back();
    }
}

// The conversion type and the status are both looked at. A type of Invoice counts as done even
// while the status still reads Draft, and a status is enough when the type is empty, even with
// spaces around it. With both empty, both conversions are offered. In the CRM variant they are
// held back although the quotation is an open draft.
TEST_F(QuotationPreviewPageTest, ConversionStateDecidesTheControls)
{
    struct Case {
        const char *status;
        const char *type;
        bool crm;
        QStringList present;
        QStringList absent;
    };
    const Case cases[] = {
        {"Draft",
         "Invoice",
         false,
         {QStringLiteral("Invoice Done"), QStringLiteral("INVOICE DONE")},
         {QStringLiteral("SALES INVOICE"), QStringLiteral("Convert to Invoice"), QStringLiteral("SERVICE JOB CARD")}},
        {"  SALE ", "", false, {QStringLiteral("INVOICE DONE")}, {QStringLiteral("SALES INVOICE")}},
        {"",
         "",
         false,
         {QStringLiteral("SALES INVOICE"), QStringLiteral("SERVICE JOB CARD"), QStringLiteral("Convert to Invoice"),
          QStringLiteral("Create Service Job Card")},
         {QStringLiteral("INVOICE DONE"), QStringLiteral("JOB CARD CREATED")}},
        {"Service",
         "Service",
         false,
         {QStringLiteral("Job Card Created"), QStringLiteral("JOB CARD CREATED")},
         {QStringLiteral("SALES INVOICE"), QStringLiteral("SERVICE JOB CARD")}},
        {"Draft",
         "",
         true,
         {QStringLiteral("EDIT QUOTATION"), QStringLiteral("PRINT"), QStringLiteral("SAVE PDF")},
         {QStringLiteral("SALES INVOICE"), QStringLiteral("SERVICE JOB CARD")}},
    };
    int sequence = 40;
    for (const Case &c : cases) {
        const qint64 id = addQuotation(
            QStringLiteral("QUO-000%1").arg(++sequence),
            map({{"status", QString::fromUtf8(c.status)}, {"conversion_type", QString::fromUtf8(c.type)}}));
        QuotationPreviewPage *shown = show(id, c.crm);
        // `control()` looks a control up by its text and gives null when there is none, so both
        // lists can be checked without a click.
        for (const QString &text : c.present)
            EXPECT_NE(shown->control(text), nullptr) << c.status << " " << text.toStdString();
        for (const QString &text : c.absent)
            EXPECT_EQ(shown->control(text), nullptr) << c.status << " " << text.toStdString();
        // `isVisibleTo()` asks whether the note would show if the page did, so the answer does not
        // depend on the window being on screen.
        EXPECT_EQ(shown->crmNote()->isVisibleTo(shown), c.crm);
        stack->back();
    }
}

// Saves a real PDF and reads it back with the command-line tools pdftotext, pdfinfo and pdffonts,
// so the test depends on them.
TEST_F(QuotationPreviewPageTest, ALongTamilQuotationSpansPagesWithEmbeddedTamilFont)
{
    const qint64 id = addQuotation(QStringLiteral("QUO-00060"), map({{"customer_name", QStringLiteral("முருகன் ஸ்டோர்ஸ்")},
                                                                     {"notes", QStringLiteral("Valid for 15 days")},
                                                                     {"grand_total", 14160.0}}));
    // The loop starts at 1 because `addQuotation` has already stored one item. 59 more make 60,
    // and 60 × 236 = 14160, the grand total set above.
    for (int i = 1; i < 60; ++i)
        insert(*db, QStringLiteral("quotation_items"),
               map({{"quotation_id", id},
                    {"product_name", QStringLiteral("கேமரா பொருள் %1").arg(i)},
                    {"quantity", 2},
                    {"rate", 118.0},
                    {"gst_percentage", 18.0},
                    {"total", 236.0}}));
    QuotationPreviewPage *shown = show(id);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("quote.pdf"));
    // The path has to be set before the click asks for it. The folder is removed with its contents
    // when `folder` goes out of scope, after the tools have read the file.
    files.answer = path;
    click(shown, QStringLiteral("SAVE PDF"));
    EXPECT_EQ(files.lastSuggested, QStringLiteral("QUO-00060.pdf"));
    EXPECT_EQ(snack(), QStringLiteral("Quotation PDF saved successfully."));
    // The save is over by the time `click` returns: the message is there and the saving flag is
    // down again.
    EXPECT_FALSE(shown->isSavingPdf());
    // A dash as the output name makes pdftotext write to standard output, which `run` returns.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("QUO-00060")));
    EXPECT_TRUE(text.contains(QStringLiteral("₹14160.00")));
    EXPECT_TRUE(text.contains(QuotationLayout::kClosingLine));
    EXPECT_TRUE(text.contains(QStringLiteral("Valid for 15 days")));
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    // The line break in the pattern matters. Without it the `1` would also match the start of a
    // count such as 12, and a long document would fail the check.
    EXPECT_FALSE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    EXPECT_TRUE(run(QStringLiteral("pdffonts"), {path}).contains(QStringLiteral("NotoSansTamil")));

    // Printing hands the same document to the dialog under the number.
    click(shown, QStringLiteral("PRINT"));
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs.first().name, QStringLiteral("QUO-00060"));
    // A PDF begins with the bytes `%PDF`, so this shows that the print job carries document data
    // and not an empty buffer.
    EXPECT_TRUE(printer.jobs.first().pdf.startsWith("%PDF"));
}

// Checks the inputs given to the billing page and the question asked before it. A quotation with a
// discount needs a yes first, and a no opens nothing. Without a discount no question comes.
// WITHOUT TAX becomes a Non-GST bill, the other two tax types a GST bill.
TEST_F(QuotationPreviewPageTest, SalesConversionOpensTheBillingPageFilledFromTheQuotation)
{
    struct Case {
        const char *gstType;
        double discount;
        bool confirm;
        const char *billType;
        bool opens;
    };
    const Case cases[] = {
        {"WITHOUT TAX", 0, true, "Non-GST", true},
        {"IGST", 0, true, "GST", true},
        {"CGST + SGST", 25, false, "", false},
        {"CGST + SGST", 25, true, "GST", true},
    };
    const qint64 customer = addCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9876500001"));
    int sequence = 70;
    for (const Case &c : cases) {
        const qint64 id = addQuotation(
            QStringLiteral("QUO-000%1").arg(++sequence),
            map({{"customer_id", customer}, {"gst_type", QString::fromUtf8(c.gstType)}, {"discount", c.discount}}));
        QuotationPreviewPage *shown = show(id);
        // The lambdas below fill these two through references, and both are new in each round. An
        // empty `asked` means no question came, and an empty `given` means no billing page was
        // built.
        std::optional<BillingPageInputs> given;
        QString asked;
        // The factory puts a bare widget in place of the billing page, so only the inputs are
        // checked. It must be set before the click.
        shown->opener()->setBillingFactory([&given](const BillingPageInputs &inputs) {
            given = inputs;
            return new QWidget;
        });
        shown->opener()->setConfirm([&](QWidget *, const QString &question) {
            asked = question;
            return c.confirm;
        });
        click(shown, QStringLiteral("SALES INVOICE"));
        EXPECT_EQ(asked.isEmpty(), c.discount == 0);
        if (c.discount > 0) {
            EXPECT_EQ(asked, QStringLiteral("This quotation has a discount of ₹25.00. Bills have no discount: the bill "
                                            "starts at the full line rates. Continue?"));
        }
        // An assertion, because the lines below read through `given` and must not run when it is
        // empty by mistake.
        ASSERT_EQ(given.has_value(), c.opens);
        if (c.opens) {
            EXPECT_EQ(given->billType, QString::fromUtf8(c.billType));
            EXPECT_EQ(given->quotationId, id);
            EXPECT_EQ(given->initialCustomer->value(QStringLiteral("customer_id")).toLongLong(), customer);
            EXPECT_EQ(given->initialItems.size(), 1);
            EXPECT_EQ(given->branch, QStringLiteral("Head Office"));
            // Left without saving: nothing changes and nothing is said.
            clearSnack();
            ASSERT_TRUE(stack->back());
            EXPECT_EQ(stack->top(), shown);
            EXPECT_EQ(snack(), QString());
            EXPECT_NE(shown->control(QStringLiteral("SALES INVOICE")), nullptr);
        }
        // Opening the billing page does not convert the quotation, so the status is still Draft
        // whether the question was answered yes or no.
        EXPECT_EQ(quotationRow(id).value(QStringLiteral("status")).toString(), QStringLiteral("Draft"));
        stack->back();
    }
}

// Plays the billing page's part by hand: a bill is stored for the quotation, then the page is
// finished with that bill as its result. The preview must then show the invoice as done, hold the
// bill number as its reference and open the bill from the same place.
TEST_F(QuotationPreviewPageTest, ASavedBillShowsInvoiceDoneWhichOpensItsPreview)
{
    const qint64 customer = addCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9876500001"));
    const qint64 id = addQuotation(QStringLiteral("QUO-00080"), map({{"customer_id", customer}}));
    QuotationPreviewPage *shown = show(id);
    // Kept outside the factory because `finish` needs the very widget that was put on the stack.
    QWidget *billing = nullptr;
    BillingPageInputs given;
    shown->opener()->setBillingFactory([&](const BillingPageInputs &inputs) {
        given = inputs;
        billing = new QWidget;
        return billing;
    });
    click(shown, QStringLiteral("SALES INVOICE"));
    ASSERT_EQ(stack->top(), billing);
    // The bill is posted from the quotation, as the billing page posts it.
    const CustomerDocumentResult bill =
        CustomerDocumentStore(*db).saveSale(std::nullopt, *CustomerSearchStore(*db).customerById(customer),
                                            {map({{"product_name", QStringLiteral("Installation")},
                                                  {"item_type", QStringLiteral("Labour")},
                                                  {"hsn_code", QStringLiteral("998719")},
                                                  {"gst_percentage", 18.0},
                                                  {"quantity", 1},
                                                  {"rate", 236.0},
                                                  {"total", 236.0}})},
                                            given.quotationId, {},
                                            map({{"bill_type", QStringLiteral("GST")},
                                                 {"bill_date", QStringLiteral("2026-04-06T10:00:00.000")},
                                                 {"branch", QStringLiteral("Head Office")},
                                                 {"grand_total", 236.0}}));
    // The bill is stored before the page is finished, so the quotation in the database is already
    // linked to it when the preview comes back on top.
    stack->finish(billing, bill.document);
    EXPECT_EQ(stack->top(), shown);
    ASSERT_NE(shown->control(QStringLiteral("Invoice Done")), nullptr);
    EXPECT_EQ(shown->control(QStringLiteral("SALES INVOICE")), nullptr);
    // The number is taken from the stored bill and not from a fixed text, so the test does not
    // depend on how bills are numbered.
    const QString number = bill.document.value(QStringLiteral("bill_number")).toString();
    EXPECT_EQ(shown->quotation().value(QStringLiteral("conversion_reference")).toString(), number);
    click(shown, QStringLiteral("INVOICE DONE"));
    ASSERT_EQ(stack->top(), preview);
    EXPECT_EQ(preview->title(), QStringLiteral("Bill Preview - ") + number);
}

// Checks the navigation request that the click makes, not the job card form itself. The notes name
// both a laptop and a phone, and the expected category is Mobile. The quotation's id travels in
// the prefill, which gives the form what it needs to link the card.
TEST_F(QuotationPreviewPageTest, ServiceConversionHandsThePrefillToTheJobCardForm)
{
    // This test adds no customer with id 5. An id that is set is enough here, while a null one
    // stops the conversion with a message.
    const qint64 id = addQuotation(QStringLiteral("QUO-00090"),
                                   map({{"customer_id", 5}, {"notes", QStringLiteral("laptop and phone repair")}}));
    QuotationPreviewPage *shown = show(id);
    click(shown, QStringLiteral("SERVICE JOB CARD"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().target, NavigationTarget::NewJobCard);
    const QVariantMap prefill = opened.first().arguments.value(QStringLiteral("prefill")).toMap();
    EXPECT_EQ(prefill.value(QStringLiteral("service_category")).toString(), QStringLiteral("Mobile"));
    EXPECT_EQ(prefill.value(QStringLiteral("quotation_id")).toLongLong(), id);
    EXPECT_EQ(prefill.value(QStringLiteral("product_or_project")).toString(), QStringLiteral("Dome Camera"));
    // The form saved a card from the quotation before it closed.
    db->transaction([&](Transaction &txn) {
        txn.update(QStringLiteral("quotations"),
                   {{QStringLiteral("status"), QStringLiteral("Service")},
                    {QStringLiteral("conversion_type"), QStringLiteral("Service")},
                    {QStringLiteral("conversion_reference"), QStringLiteral("JC-MOB-001")}},
                   QStringLiteral("id = ?"), {id});
    });
    // `back()` carries no result, so the preview can learn of the card only from the database.
    // That is why the row is changed before this step.
    ASSERT_TRUE(stack->back());
    EXPECT_EQ(snack(), QStringLiteral("Service Job Card created successfully."));
    // The same place on the page now leads elsewhere: to the job card list, searched by the stored
    // reference, instead of to a new card.
    click(shown, QStringLiteral("JOB CARD CREATED"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last().target, NavigationTarget::ServiceJobCards);
    EXPECT_EQ(opened.last().arguments.value(QStringLiteral("initialSearch")).toString(), QStringLiteral("JC-MOB-001"));
}

// Each round clicks one control whose target cannot be reached. The answer is a sentence, with the
// preview still on top and no target opened.
TEST_F(QuotationPreviewPageTest, MissingLinksAndCustomersHaveTheirSentences)
{
    struct Case {
        QVariantMap extra;
        const char *control;
        QString message;
    };
    // `QVariant()` stores a null customer id. A status of Sales or Service without a reference is
    // a conversion whose link is not known, while GST-09999 is a link with no bill behind it, and
    // the two get different sentences.
    const Case cases[] = {
        {map({{"customer_id", QVariant()}}), "SALES INVOICE",
         QStringLiteral("Quotation customer information is missing.")},
        {map({{"customer_id", QVariant()}}), "SERVICE JOB CARD",
         QStringLiteral("Quotation customer information is missing.")},
        {map({{"status", QStringLiteral("Sales")}}), "INVOICE DONE",
         QStringLiteral("Invoice is completed, but its document link is not available for this older quotation.")},
        {map({{"status", QStringLiteral("Service")}}), "JOB CARD CREATED",
         QStringLiteral("Job Card is created, but its document link is not available for this older quotation.")},
        {map({{"status", QStringLiteral("Sales")}, {"conversion_reference", QStringLiteral("GST-09999")}}),
         "INVOICE DONE", QStringLiteral("Invoice GST-09999 could not be found.")},
    };
    int sequence = 100;
    for (const Case &c : cases) {
        // The sequence has three digits from 101 on, so the text before it holds only two zeros to
        // keep five digits, as in QUO-00101.
        const qint64 id = addQuotation(QStringLiteral("QUO-00%1").arg(++sequence), c.extra);
        QuotationPreviewPage *shown = show(id);
        clearSnack();
        click(shown, QString::fromUtf8(c.control));
        EXPECT_EQ(snack(), c.message) << c.control;
        EXPECT_EQ(stack->top(), shown);
        EXPECT_TRUE(opened.isEmpty());
        stack->back();
    }
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

class QuotationToBillTest : public QuotationFixture {};

// Sets no billing factory, so the click builds the real billing page, and the checks read what
// that page made of the quotation.
TEST_F(QuotationToBillTest, AQuotationWithoutTaxOpensAPlainBillAndLeavingItChangesNothing)
{
    const qint64 customer = addCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9876500001"));
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 10, 118, 18);
    const qint64 id = addQuotation(QStringLiteral("QUO-00095"),
                                   map({{"customer_id", customer}, {"gst_type", QStringLiteral("WITHOUT TAX")}}));
    // The item is tied to the product before the rows are read. The preview is built from the rows
    // it is given, so a change made after that would not be in them.
    db->transaction([&](Transaction &txn) {
        txn.update(QStringLiteral("quotation_items"), {{QStringLiteral("product_id"), camera}},
                   QStringLiteral("quotation_id = ?"), {id});
    });
    auto *shown = previewOf(quotationRow(id), itemRows(id));
    stack->push(shown);
    click(shown, QStringLiteral("SALES INVOICE"));
    auto *billing = qobject_cast<BillingPage *>(stack->top());
    ASSERT_NE(billing, nullptr);
    EXPECT_EQ(billing->billType(), BillFigures::kNonGst);
    ASSERT_EQ(billing->items().size(), 1);
    EXPECT_EQ(billing->items().first().quantity, 2);
    EXPECT_EQ(billing->customerController()->selected()->id, customer);

    clearSnack();
    ASSERT_TRUE(stack->back());
    EXPECT_EQ(stack->top(), shown);
    EXPECT_EQ(snack(), QString());
    // The conversion is still offered, because opening a bill and leaving it stores nothing.
    EXPECT_NE(shown->control(QStringLiteral("SALES INVOICE")), nullptr);
    EXPECT_EQ(quotationRow(id).value(QStringLiteral("status")).toString(), QStringLiteral("Draft"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 0);
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

class QuotationPreviewEditTest : public QuotationFixture {};

// Clicks the edit button three times on one preview: for an edit that is saved, for one that is
// left, and for one that is refused because the quotation has been converted in the meantime.
TEST_F(QuotationPreviewEditTest, ASavedEditReloadsThePreviewAndARefusedOneOpensNothing)
{
    const qint64 customer = addCustomer(QStringLiteral("Asha Devi"), QStringLiteral("9876500001"));
    const qint64 id = addQuotation(QStringLiteral("QUO-00120"), map({{"customer_id", customer}}));
    auto *shown = previewOf(quotationRow(id), itemRows(id));
    stack->push(shown);
    click(shown, QStringLiteral("EDIT QUOTATION"));
    auto *editor = qobject_cast<QuotationPage *>(stack->top());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isEditing());
    // The preview made this editor, not the test, so the doubles are put in here, before the save
    // opens the editor's own preview.
    usePreviewDoubles(editor);
    typeInto(test::child<QLineEdit>(editor, "discount"), QStringLiteral("36"));
    QTest::mouseClick(test::child<QPushButton>(editor, "save-quotation"), Qt::LeftButton);
    ASSERT_EQ(stack->top(), quotationPreview);
    // Closing the editor's own preview closes the editor with true.
    ASSERT_TRUE(stack->back());
    EXPECT_EQ(stack->top(), shown);
    // The form's own sentence for an edit names the quotation number. This one does not, so it is
    // the preview's, given after the editor closed.
    EXPECT_EQ(snack(), QStringLiteral("Quotation updated successfully."));
    // 236 less the typed discount of 36 is 200. The loaded row and the laid-out document are both
    // checked, since either could be left at the old amount.
    EXPECT_EQ(shown->quotation().value(QStringLiteral("grand_total")).toDouble(), 200.0);
    EXPECT_EQ(shown->document().totals.last().second, QStringLiteral("₹200.00"));

    // Closing the editor without saving changes nothing and says nothing.
    click(shown, QStringLiteral("EDIT QUOTATION"));
    clearSnack();
    ASSERT_TRUE(stack->back());
    EXPECT_EQ(stack->top(), shown);
    EXPECT_EQ(snack(), QString());

    db->transaction([&](Transaction &txn) {
        txn.update(QStringLiteral("quotations"), {{QStringLiteral("status"), QStringLiteral("Sales")}},
                   QStringLiteral("id = ?"), {id});
    });
    // The status was changed straight in the database, past the open preview, so the page has to
    // read the quotation again before the click.
    shown->reloadQuotation();
    click(shown, QStringLiteral("EDIT QUOTATION"));
    // The refusal comes before any editor opens. A form opened directly on a converted quotation
    // gives the same sentence, but only at its save.
    EXPECT_EQ(stack->top(), shown);
    EXPECT_EQ(snack(), QStringLiteral("This quotation has already been converted to Invoice and cannot be edited."));
}

} // namespace
} // namespace erp::test
