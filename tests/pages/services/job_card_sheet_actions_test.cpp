/*
 * Clicks through the buttons of the job card details sheet and checks what they leave behind:
 * print jobs, saved PDFs, chat links, pages on the stack, snack messages and database rows. A test
 * stores a card, opens its sheet through the workspace page, clicks a button by its caption and
 * then waits for the result, because much of the work finishes after the click returns. The
 * fixture replaces the printer and the link handler with recorders held as members, so no real
 * printer or browser takes part. Dialogs that block the click are answered by watchers, which have
 * to be armed before the click. Messages can land on the sheet or on the workspace page, so a
 * check has to name the right anchor.
 */
#include "pages/billing/bill_details_page.h"
#include "pages/billing/bill_preview_page.h"
#include "pages/quotation/quotation_page.h"
#include "pages/quotation/quotation_preview_page.h"
#include "pages/services/job_card_page_fixture.h"
#include "pages/services/service_job_card_card.h"
#include "pages/services/service_job_card_customer_note_dialog.h"
#include "pages/services/service_job_card_invoice_actions.h"
#include "pages/services/service_job_card_note_history_dialog.h"
#include "pages/services/service_job_card_service_history.h"
#include "pages/services/service_job_card_sheet_actions.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/recording_print_dialog_service.h"
#include "support/recording_url_launcher.h"
#include "support/utf8_text.h"
#include "utils/erp_error.h"
#include "utils/row_value.h"
#include "widgets/cancelled_payment_settlement_dialog.h"
#include "widgets/card_list.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/password_prompt_dialog.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QRadioButton>
#include <QSignalSpy>
#include <QUrlQuery>

namespace erp {
namespace {

using test::s;

// A printer that breaks down when asked to print.
class BrokenPrintDialog : public PrintDialogService {
public:
    using PrintDialogService::printDocument;
    // Overriding one overload hides the others of the same name, so the using-declaration above
    // brings the base class's overloads back into reach.
    bool printDocument(const QString &, const QByteArray &, const Renderer &, const QPageLayout &) override
    {
        // The text has to come back inside the snack message, which is how the print test knows
        // that the error's own wording reaches the user.
        throw GeneralError(s("Printer offline"));
    }
};

// The sheet's buttons driven as a user drives them, over the workspace on
// the live database, with the print dialog and the link handler recorded.
class JobCardSheetActionsTest : public test::JobCardPageTest {
protected:
    // The order matters: the base builds the session, database and page stack that open() needs,
    // and sheetActions() can be reached only once open() has created the page. The two recorders
    // go in before a test clicks anything.
    void SetUp() override
    {
        JobCardPageTest::SetUp();
        open();
        page->sheetActions()->setPrintDialog(&printer);
        page->sheetActions()->setUrlLauncher(&launcher);
    }

    // The texts of the visible buttons of one area of the sheet, in order.
    static QStringList areaButtons(ServiceJobCardDetailsSheet *sheet, const char *area)
    {
        // Looks the area up by object name. A missing area gives the same empty list as an area
        // with no visible button, which is what the cancelled case compares against.
        // isVisibleTo(sheet) judges a button relative to the sheet, so hidden buttons are left out
        // whether or not the sheet itself is on screen.
        QStringList texts;
        auto *box = sheet->findChild<QWidget *>(s(area));
        if (!box)
            return texts;
        for (QPushButton *button : box->findChildren<QPushButton *>()) {
            if (button->isVisibleTo(sheet))
                texts.append(button->text());
        }
        return texts;
    }
    // Finds the button by its caption, clicks it and drains the event queue, so that what the
    // click merely queued has run on return. Work that takes longer still needs an eventual check
    // in the test. A missing button ends this helper alone: the failure is recorded and the
    // calling test goes on.
    void click(ServiceJobCardDetailsSheet *sheet, const QString &text)
    {
        QPushButton *button = sheet->button(text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // Removes the messages of both anchors, the workspace page and the open sheet if there is one.
    // A test calls it before a step whose message could be mistaken for one left by an earlier
    // step.
    void clearSnacks()
    {
        for (QWidget *anchor : QList<QWidget *>{page.data(), page->openSheet()}) {
            if (SnackBar *bar = anchor ? SnackBar::current(anchor) : nullptr)
                delete bar;
        }
    }
    // Reads the number from the card's own row, so comparing it with a bill also checks that the
    // card and the bill agree.
    QString billNumberOf(qint64 card) const { return RowValue::text(cardRow(card), s("invoice_number")); }
    // Stores a card that already has a bill and returns the card's id. `received` is the money
    // already paid: with 400.0 the WhatsApp test reads a total of 1000.00 and a balance of 600.00.
    // The mobile number is written to the card row afterwards, and its default contains a space so
    // that the link has something to strip.
    qint64 invoiced(double received, const QString &mobile = s("98765 43210"))
    {
        const qint64 id = RowValue::integer(invoicedCard(received), s("id"));
        test::update(*db, s("service_job_cards"), {{s("mobile_number"), mobile}}, s("id = ?"), {id});
        return id;
    }

    // Both are handed to the page by address. TearDown destroys the window before the fixture's
    // members go, so these outlive the page that uses them.
    test::RecordingPrintDialogService printer;
    test::RecordingUrlLauncher launcher;
};

// Stores one card per case, opens its sheet and compares the visible captions of both button areas
// as whole lists, so an extra, missing or reordered button fails as well.
TEST_F(JobCardSheetActionsTest, ButtonsFollowTheStoredStatusAndInvoice)
{
    struct Case {
        const char *name;
        const char *status;
        const char *invoiceStatus;
        // A number made of blanks counts as no number: the second case is invoiced like the first,
        // yet it loses the button that sends the invoice.
        const char *invoiceNumber;
        // Decides between QUOTATION PREVIEW and CREATE QUOTATION, except on a cancelled card,
        // whose invoice area stays empty even with a quotation linked.
        bool linkedQuotation;
        QStringList invoiceArea;
        QStringList actionArea;
    };
    // The cases below show how these combine: the note and cancel buttons disappear once the card
    // is invoiced or cancelled, and the completed message is offered for Invoiced and Delivered
    // but not for the older text "Delivery / Done".
    const QString history = s("CUSTOMER COMMUNICATION HISTORY");
    const QString note = s("ADD CUSTOMER NOTE");
    const QString print = s("PRINT JOB CARD");
    const QString pdf = s("SAVE JOB CARD PDF");
    const QString completed = s("SEND COMPLETED JOB CARD WHATSAPP");
    const QString invoice = s("SEND INVOICE WHATSAPP");
    const QString services = s("CUSTOMER SERVICE HISTORY");
    const QString cancel = s("CANCEL SERVICE");
    const Case cases[] = {
        {"invoiced",
         "Invoiced",
         "Invoiced",
         "GST-00012",
         false,
         {s("CREATE QUOTATION"), s("EDIT INVOICE"), s("CANCEL INVOICE")},
         {history, print, pdf, completed, invoice, services}},
        {"invoiced without a number",
         "Invoiced",
         "Invoiced",
         "  ",
         true,
         {s("QUOTATION PREVIEW"), s("EDIT INVOICE"), s("CANCEL INVOICE")},
         {history, print, pdf, completed, services}},
        {"cancelled", "Cancelled", "Not Invoiced", "", true, {}, {history, print, pdf, services}},
        {"in work",
         "Work in Process",
         "Not Invoiced",
         "",
         false,
         {s("CREATE QUOTATION")},
         {history, note, print, pdf, services, cancel}},
        {"delivered",
         "Delivered",
         "Not Invoiced",
         "",
         false,
         {s("CREATE QUOTATION")},
         {history, note, print, pdf, completed, services, cancel}},
        {"older delivered text",
         "Delivery / Done",
         "Not Invoiced",
         "",
         false,
         {s("CREATE QUOTATION")},
         {history, note, print, pdf, services, cancel}},
    };
    // Gives the cases distinct numbers, JC-B1 to JC-B6, so a quotation linked by number, such as
    // QUO-B2 to JC-B2, cannot match another case's card.
    int n = 0;
    for (const Case &c : cases) {
        const QString number = s("JC-B%1").arg(++n);
        const qint64 id =
            jobCard(number, s(c.status), s("2026-05-06T09:00:00"),
                    {{s("invoice_status"), s(c.invoiceStatus)}, {s("invoice_number"), s(c.invoiceNumber)}});
        // The quotation has to be stored before the sheet opens, because opening the sheet is when
        // the lookup that picks the quotation button runs.
        if (c.linkedQuotation)
            addQuotation(QStringLiteral("QUO-B%1").arg(n).toUtf8().constData(), number, "Service", "Service");
        ServiceJobCardDetailsSheet *sheet = openSheet(id);
        ASSERT_NE(sheet, nullptr) << c.name;
        EXPECT_EQ(areaButtons(sheet, "invoice-actions"), c.invoiceArea) << c.name;
        EXPECT_EQ(areaButtons(sheet, "action-buttons"), c.actionArea) << c.name;
        // Closing and draining here keeps this case's sheet from still being the open one when the
        // next case starts.
        sheet->close();
        settle();
    }
}

TEST_F(JobCardSheetActionsTest, PrintAndPdfRunWithTheSheetOpen)
{
    // The space and the slash are deliberate: they cannot both stay in a file name, and the PDF is
    // expected as JC_01_A.pdf.
    const qint64 id = jobCard(s("JC 01/A"), s("Work in Process"));
    ServiceJobCardDetailsSheet *sheet = openSheet(id);

    click(sheet, s("PRINT JOB CARD"));
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs[0].name, s("Service Job Card"));
    // "%PDF" is the signature that a PDF file starts with, so this shows that a real document was
    // rendered and not just a request passed on.
    EXPECT_TRUE(printer.jobs[0].pdf.startsWith("%PDF"));
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(snack(sheet), s("Job Card sent to printer."));

    // A cancelled print dialog is not reported as printed.
    clearSnacks();
    // The recorder still notes the request, so the job count rises to 2, but its answer is now
    // that the user backed out. An empty snack is the proof, which is why the earlier message had
    // to be cleared.
    printer.confirm = false;
    click(sheet, s("PRINT JOB CARD"));
    EXPECT_EQ(printer.jobs.size(), 2);
    EXPECT_EQ(snack(sheet), QString());

    click(sheet, s("SAVE JOB CARD PDF"));
    const QString shown = snack(sheet);
    ASSERT_TRUE(shown.startsWith(s("PDF saved: "))) << shown.toStdString();
    // "PDF saved: " is 11 characters long, so what follows is the path.
    const QString path = shown.mid(11);
    EXPECT_EQ(QFileInfo(path).fileName(), s("JC_01_A.pdf"));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.read(4) == "%PDF");
    // The file is closed before it is removed below, because some platforms refuse to delete an
    // open file.
    saved.close();
    // A second save never overwrites the first.
    click(sheet, s("SAVE JOB CARD PDF"));
    EXPECT_EQ(QFileInfo(snack(sheet).mid(11)).fileName(), s("JC_01_A_1.pdf"));
    // The saved files are real. If they stayed, the next run's first save would find JC_01_A.pdf
    // taken and get a suffixed name, failing the check above.
    QFile::remove(path);
    QFile::remove(snack(sheet).mid(11));

    // With the recorder swapped for a printer that throws, the exception has to be caught on the
    // way and turned into an error message, with the sheet left open.
    BrokenPrintDialog broken;
    page->sheetActions()->setPrintDialog(&broken);
    click(sheet, s("PRINT JOB CARD"));
    EXPECT_TRUE(snack(sheet).startsWith(s("Print failed: "))) << snack(sheet).toStdString();
    EXPECT_TRUE(snack(sheet).contains(s("Printer offline")));
    EXPECT_TRUE(snackIsError(sheet));
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(JobCardSheetActionsTest, WhatsAppMessagesGoThroughTheLinkHandler)
{
    const qint64 id = invoiced(400.0);
    // Card and bill are read back from the database, so the expected message uses the stored
    // number and payment status and not values assumed here.
    const Row card = cardRow(id);
    const Row bill = db->rawQuery(s("SELECT * FROM bills WHERE id = ?"), {billNumberId(id)}).value(0);
    const QString business = session->company().businessName();

    click(openSheet(id), s("SEND INVOICE WHATSAPP"));
    ASSERT_EVENTUALLY_EQ(launcher.opened.size(), 1, erp::test::kGenerousWaitMs);
    // The empty strings become blank lines when the list is joined. The amounts belong together:
    // 1000.00 in total less 400.00 received leaves 600.00.
    const QString expected = QStringList{business + s(" - INVOICE"),
                                         QString(),
                                         s("Invoice No: ") + billNumberOf(id),
                                         s("Job Card No: ") + RowValue::text(card, s("job_card_number")),
                                         s("Customer: Ravi Kumar"),
                                         s("Mobile: 98765 43210"),
                                         QString(),
                                         s("Invoice Total: \u20B91000.00"),
                                         s("Received: \u20B9400.00"),
                                         s("Balance: \u20B9600.00"),
                                         s("Payment Status: ") + RowValue::text(bill, s("payment_status")),
                                         QString(),
                                         s("Thank you for choosing ") + business + s(".")}
                                 .join(QLatin1Char('\n'));
    // Compares the encoded bytes, so a difference in escaping fails too. "98765 43210" loses its
    // space and gains the prefix 91, and the second argument of toPercentEncoding lists the
    // characters that stay unescaped.
    EXPECT_EQ(launcher.opened[0].toEncoded(),
              QByteArray("https://wa.me/919876543210?text=") + QUrl::toPercentEncoding(expected, "!*'()"));

    // The host is the workspace's setting; a refusing handler is told.
    page->sheetActions()->setClickToChatHost(s("chat.example.in"));
    // The recorder goes on noting links while it reports failure, so the second link can be
    // examined as well as the message about the refusal.
    launcher.answer = false;
    click(openSheet(id), s("SEND COMPLETED JOB CARD WHATSAPP"));
    ASSERT_EVENTUALLY_EQ(launcher.opened.size(), 2, erp::test::kGenerousWaitMs);
    EXPECT_EQ(launcher.opened[1].host(), s("chat.example.in"));
    EXPECT_TRUE(QUrlQuery(launcher.opened[1])
                    .queryItemValue(s("text"), QUrl::FullyDecoded)
                    .startsWith(business + s(" - SERVICE JOB COMPLETED\n\nJob Card No: ")));
    // Called without an anchor, snack() looks on the workspace page, unlike the print messages,
    // which are read from the sheet.
    ASSERT_EVENTUALLY_EQ(snack(), s("Could not open WhatsApp."), erp::test::kGenerousWaitMs);
    EXPECT_TRUE(snackIsError());

    // No digits: nothing is opened.
    const qint64 noMobile = invoiced(0.0, s("--"));
    // The mobile number here is "--". The count below stays at 2, which shows that the link
    // handler was not called at all.
    click(openSheet(noMobile), s("SEND INVOICE WHATSAPP"));
    ASSERT_EVENTUALLY_EQ(snack(), s("Customer mobile number is not available."), erp::test::kGenerousWaitMs);
    EXPECT_EQ(launcher.opened.size(), 2);
}

TEST_F(JobCardSheetActionsTest, EditInvoiceOpensTheBillWithItsEditorAndReloadsAfter)
{
    const qint64 id = invoiced(0.0);
    QString prompt;
    // Armed before the click because the prompt is modal: the watcher's timer fires inside the
    // dialog's own event loop. It notes the title and cancels, so the test covers reaching the
    // editor's password step and not the edit itself.
    onDialog<PasswordPromptDialog>([&](PasswordPromptDialog *dialog) {
        prompt = dialog->windowTitle();
        press(dialog, s("CANCEL"));
    });
    click(openSheet(id), s("EDIT INVOICE"));
    ASSERT_EVENTUALLY(qobject_cast<BillDetailsPage *>(stack->top()) != nullptr, erp::test::kGenerousWaitMs);
    auto *details = qobject_cast<BillDetailsPage *>(stack->top());
    // Compares the opened bill with the number on the card, so landing on some other bill would
    // fail.
    EXPECT_EQ(RowValue::text(details->bill(), s("bill_number")), billNumberOf(id));
    ASSERT_EVENTUALLY_EQ(prompt, s("Edit Invoice Details"), erp::test::kGenerousWaitMs);

    // Created after the bill page has opened, so it counts just the loads caused by coming back.
    QSignalSpy reloaded(page.data(), &ServiceJobCardManagementPage::jobCardsLoaded);
    stack->back();
    ASSERT_EVENTUALLY(reloaded.count() >= 1, erp::test::kGenerousWaitMs);
    EXPECT_EQ(stack->top(), page.data());
}

TEST_F(JobCardSheetActionsTest, CancellingTheInvoiceSettlesWhatWasReceived)
{
    struct Case {
        const char *name;
        double received;
        const char *message;
    };
    const Case cases[] = {
        {"nothing received", 0.0, "Service invoice cancelled."},
        {"refunded", 400.0, "Service invoice cancelled. Customer Refund recorded."},
    };
    for (const Case &c : cases) {
        const qint64 id = invoiced(c.received);
        clearSnacks();
        ServiceJobCardDetailsSheet *sheet = openSheet(id);
        bool settlementAsked = false;
        // One dialog carries both steps: the password field is filled after CONTINUE, with the
        // password the fixture signs in with. This watcher accepts any QDialog but stops before it
        // acts, so it cannot also take the settlement dialog that follows.
        onDialog<QDialog>([&](QDialog *dialog) {
            press(dialog, s("CONTINUE"));
            QTest::keyClicks(dialog->findChild<QLineEdit *>(s("password-field")), s("admin-pass"));
            press(dialog, s("CONFIRM CANCELLATION"));
        });
        // The settlement question is expected only when money was received. Its watcher can be
        // armed at the same time, because it passes over dialogs that are not of its type.
        if (c.received > 0) {
            onDialog<CancelledPaymentSettlementDialog>([&](CancelledPaymentSettlementDialog *dialog) {
                settlementAsked = true;
                // The choice is picked by its label, so the test does not depend on which option
                // is selected at first.
                for (QRadioButton *radio : dialog->findChildren<QRadioButton *>()) {
                    if (radio->text() == s("Refund Customer"))
                        QTest::mouseClick(radio, Qt::LeftButton);
                }
                press(dialog, s("CONFIRM REFUND"));
            });
        }
        click(sheet, s("CANCEL INVOICE"));
        ASSERT_EVENTUALLY_EQ(snack(), s(c.message), 10000);
        // Checks both directions: the question has to come for 400.0 and must not come for 0.0.
        EXPECT_EQ(settlementAsked, c.received > 0) << c.name;
        const Row card = cardRow(id);
        // Cancelling the invoice puts the card back into work and does not cancel the job. The
        // bill row stays in the database and is marked as cancelled.
        EXPECT_EQ(RowValue::text(card, s("job_status")), s("Work in Process")) << c.name;
        EXPECT_EQ(RowValue::text(card, s("invoice_status")), s("Cancelled")) << c.name;
        EXPECT_EQ(db->scalar(s("SELECT bill_status FROM bills WHERE id = ?"), {billNumberId(id)}).toString(),
                  s("CANCELLED"))
            << c.name;
    }
}

TEST_F(JobCardSheetActionsTest, TheInvoiceBadgeOpensItsBillEvenWhenCancelled)
{
    const qint64 id = jobCard(s("JC-BADGE"), s("Work in Process"), s("2026-05-06T09:00:00"),
                              {{s("invoice_status"), s("Cancelled")}, {s("invoice_number"), s("GST-00077")}});
    // The bill carries the number written on the card and is itself cancelled, so the badge has to
    // find it without filtering on the bill's status.
    addServiceBill(s("GST-00077"), id, 1200.0, s("CANCELLED"));
    // The filter is widened and the search narrowed so that this card is row 0. The search is read
    // on another thread, hence the wait before the model is touched.
    page->setWorkflowFilter(s("All"));
    page->setSearchText(s("JC-BADGE"));
    waitForList();
    auto *list = page->findChild<QListView *>(s("job-card-list"));
    ASSERT_EQ(page->listModel()->rowCount(), 1);
    const QModelIndex index = page->listModel()->index(0, 0);
    // visualRect() answers in viewport coordinates, which is why the clicks below go to the
    // viewport and not to the list itself.
    const QRect rect = list->visualRect(index);
    // The card shows its invoice number as a badge.
    auto *cards = page->findChild<CardList *>();
    EXPECT_TRUE(cards->cardTexts(0).contains(QStringLiteral("GST-00077")));
    const QRect badge = cards->actionRect(0, static_cast<int>(ServiceJobCardCard::Action::Invoice));
    // Makes sure the badge lies inside the card's row, so that the two clicks differ only in where
    // on the card they land.
    ASSERT_TRUE(rect.contains(badge));
    const QPoint onBadge = badge.center();

    // Elsewhere on the card the sheet opens.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(20, 20));
    settle();
    ASSERT_NE(page->openSheet(), nullptr);
    // The sheet is closed before the second click, so the page that comes next can be put down to
    // the badge alone.
    page->openSheet()->close();
    settle();

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onBadge);
    ASSERT_EVENTUALLY(qobject_cast<BillPreviewPage *>(stack->top()) != nullptr, erp::test::kGenerousWaitMs);
    EXPECT_EQ(qobject_cast<BillPreviewPage *>(stack->top())->title(), s("Bill Preview - GST-00077"));
}

TEST_F(JobCardSheetActionsTest, QuotationButtonPreviewsTheLinkedOneOrStartsANewOne)
{
    const qint64 linked = jobCard(s("JC-Q1"), s("Work in Process"));
    addQuotation("QUO-0007", s("JC-Q1"), "Service", "Service");
    // A later quotation billed as a sales invoice does not belong to the card.
    addQuotation("QUO-0008", s("JC-Q1"), "Invoice", "Sales");
    ServiceJobCardDetailsSheet *sheet = openSheet(linked);
    click(sheet, s("QUOTATION PREVIEW"));
    ASSERT_EVENTUALLY(qobject_cast<QuotationPreviewPage *>(stack->top()) != nullptr, erp::test::kGenerousWaitMs);
    // QUO-0007 has to win although QUO-0008 carries the same card number and was stored later.
    EXPECT_EQ(RowValue::text(qobject_cast<QuotationPreviewPage *>(stack->top())->quotation(), s("quotation_number")),
              s("QUO-0007"));
    // Watches from here on, so the load counted is the one that leaving the preview brings.
    QSignalSpy reloaded(page.data(), &ServiceJobCardManagementPage::jobCardsLoaded);
    stack->back();
    ASSERT_EVENTUALLY(reloaded.count() >= 1, erp::test::kGenerousWaitMs);

    // Only a sales quotation carries the number, and the customer is gone.
    const qint64 orphan =
        jobCard(s("JC-Q2"), s("Work in Process"), s("2026-05-06T09:00:00"), {{s("customer_id"), 987654}});
    addQuotation("QUO-0009", s("JC-Q2"), "Invoice", "Sales");
    sheet = openSheet(orphan);
    click(sheet, s("CREATE QUOTATION"));
    ASSERT_EVENTUALLY(qobject_cast<QuotationPage *>(stack->top()) != nullptr, erp::test::kGenerousWaitMs);
    auto *quotation = qobject_cast<QuotationPage *>(stack->top());
    // The card's number travels into the new quotation as its service reference.
    EXPECT_EQ(quotation->serviceReference(), s("JC-Q2"));
    // The customer id on the card, 987654, is meant to match no customer, so the form opens with
    // an empty name instead of failing.
    EXPECT_EQ(test::child<CustomerEntryFields>(quotation, "customer-fields")->nameField()->text(), QString());
}

TEST_F(JobCardSheetActionsTest, AFailedQuotationLookupIsToldAndTheSheetStillOpens)
{
    const qint64 id = jobCard(s("JC-Q3"), s("Work in Process"));
    // Renaming the table makes queries on quotations fail while the rest of the database keeps
    // working, so the sheet can still load its card.
    test::execute(*db, s("ALTER TABLE quotations RENAME TO quotations_elsewhere"));
    ServiceJobCardDetailsSheet *sheet = openSheet(id);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(snack().startsWith(s("Could not open quotation: "))) << snack().toStdString();
    EXPECT_TRUE(snackIsError());
    // The click below has to raise the same text again. Without clearing, the message from opening
    // the sheet would satisfy the wait at once.
    clearSnacks();
    click(sheet, s("CREATE QUOTATION"));
    ASSERT_EVENTUALLY(snack().startsWith(s("Could not open quotation: ")), erp::test::kGenerousWaitMs);
    EXPECT_EQ(stack->top(), page.data());
    // Gives the table its name back, so the schema is as it was before the test.
    test::execute(*db, s("ALTER TABLE quotations_elsewhere RENAME TO quotations"));
}

TEST_F(JobCardSheetActionsTest, NotesAndServiceHistoryOpenFromTheSheet)
{
    const qint64 id = jobCard(s("JC-N1"), s("Work in Process"));
    // This card and JC-N1 keep the helper's default mobile number, while JC-N9 gets another one
    // and must therefore be missing from the service history.
    const qint64 older = jobCard(s("JC-N0"), s("Delivered"));
    jobCard(s("JC-N9"), s("Delivered"), s("2026-05-06T09:00:00"), {{s("mobile_number"), s("98765 43210")}});

    QList<QStringList> history;
    onDialog<ServiceJobCardCustomerNoteDialog>([&](ServiceJobCardCustomerNoteDialog *dialog) {
        QTest::keyClicks(dialog->noteField(), s("Customer will collect on Friday."));
        // The second watcher is armed inside the first one's action, just before saving, because
        // the history dialog appears as a result of the save.
        onDialog<ServiceJobCardNoteHistoryDialog>([&](ServiceJobCardNoteHistoryDialog *shown) {
            history = shown->shownNotes();
            shown->closeButton()->click();
        });
        dialog->saveButton()->click();
    });
    click(openSheet(id), s("ADD CUSTOMER NOTE"));
    ASSERT_EVENTUALLY_EQ(history.size(), 1, erp::test::kGenerousWaitMs);
    // In a history row, the value at index 1 is the note's text.
    EXPECT_EQ(history[0].value(1), s("Customer will collect on Friday."));
    const Rows notes = db->rawQuery(s("SELECT * FROM service_job_card_customer_notes WHERE job_card_id = ?"), {id});
    ASSERT_EQ(notes.size(), 1);
    // The test does not choose a type, so this pins the one the dialog starts with.
    EXPECT_EQ(RowValue::text(notes[0], s("note_type")), s("Phone"));
    // Waits until both dialogs have gone, so the watcher armed below cannot meet a leftover one.
    ASSERT_EVENTUALLY(QApplication::activeModalWidget() == nullptr, erp::test::kGenerousWaitMs);
    EXPECT_EQ(snack(), s("Customer communication note saved successfully."));

    // The service history lists the same mobile number only; a row opens
    // that card's own sheet.
    QStringList shown;
    onDialog<ServiceJobCardServiceHistory>([&](ServiceJobCardServiceHistory *sheet) {
        for (const QStringList &row : sheet->shownRows())
            shown.append(row.value(0));
        // Finds the row by its number, so the click does not depend on the position in the list.
        for (int i = 0; i < sheet->shownRows().size(); ++i) {
            if (sheet->shownRows().at(i).value(0) == s("JC-N0"))
                sheet->rowButton(i)->click();
        }
    });
    ServiceJobCardDetailsSheet *sheet = openSheet(id);
    // Set up after this card's own sheet is open, so the single signal counted is the one for the
    // card chosen in the history.
    QSignalSpy opened(page.data(), &ServiceJobCardManagementPage::detailsOpened);
    click(sheet, s("CUSTOMER SERVICE HISTORY"));
    ASSERT_EVENTUALLY_EQ(opened.count(), 1, erp::test::kGenerousWaitMs);
    // The list includes the card it was opened from. Both cards have the same creation time, and
    // JC-N0, stored second, comes first.
    EXPECT_EQ(shown, QStringList({s("JC-N0"), s("JC-N1")}));
    ASSERT_NE(page->openSheet(), nullptr);
    EXPECT_EQ(RowValue::integer(page->openSheet()->jobCard(), s("id")), older);
}

} // namespace
} // namespace erp
