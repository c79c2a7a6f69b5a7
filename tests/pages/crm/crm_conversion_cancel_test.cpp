/*
 * Cancels what a CRM lead was converted into, a sales bill or a service job card, and checks the
 * bill, the conversion history, the lead's lock and the message shown. Most tests sell a lead
 * through soldLead, open the CRM page and start the cancellation from the details sheet or by a
 * direct call to the lead actions. The password and settlement dialogs come up during that call,
 * so their handlers have to be registered before it. Outcomes are read back from the database and
 * not from the page alone.
 */
#include "crm_page_fixture.h"

#include "database/crm/crm_lead_store.h"
#include "database/sales/customer_document_store.h"
#include "database/sales/sales_bill_cancellation_store.h"
#include "pages/crm/crm_lead_actions.h"
#include "pages/crm/crm_lead_details_sheet.h"
#include "widgets/cancellation_authorization_dialog.h"
#include "widgets/cancelled_payment_settlement_dialog.h"

#include "support/find_child.h"
#include "support/recording_url_launcher.h"

#include <QListWidget>
#include <QRadioButton>

namespace erp::test {
namespace {

// The helpers rely on fixed numbers: a test has one lead, LEAD-00001, and its first GST bill is
// GST-00001. Selling a second lead through them would need other lookups.
class CrmConversionCancelTest : public CrmPageFixture {
protected:
    // Finds a button by its exact text. Hidden ones are passed over, since a dialog with several
    // steps can hold buttons that are not on show yet. A missing button is recorded as a failure,
    // and the caller carries on.
    static void press(QWidget *dialog, const QString &text)
    {
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (button->text() == text && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    // The confirmation, then the password; a wrong one is refused and the
    // dialog is left with KEEP.
    void authorize(const QString &password, bool *refused = nullptr)
    {
        // Only registers the handler, which runs after this function has returned. It therefore
        // copies the password and the pointer, and the flag behind refused must live until the
        // cancellation is over.
        onDialog<CancellationAuthorizationDialog>([=](CancellationAuthorizationDialog *dialog) {
            press(dialog, QStringLiteral("CONTINUE"));
            // Lets the dialog move on to the password step before text is typed into it.
            QCoreApplication::processEvents();
            QTest::keyClicks(test::child<QLineEdit>(dialog, "password-field"), password);
            press(dialog, QStringLiteral("CONFIRM CANCELLATION"));
            // An accepted password closes the dialog, so one still visible means a refusal. The
            // flag is written only in that case, and the caller has to start it as false. BACK and
            // KEEP then leave the dialog, so the call that opened it can return.
            if (dialog->isVisible()) {
                if (refused)
                    *refused = true;
                press(dialog, QStringLiteral("BACK"));
                press(dialog, QStringLiteral("KEEP"));
            }
        });
    }

    // A lead sold through the bill save, which records the conversion.
    qint64 soldLead(double received)
    {
        // The lead starts as Follow-up, so a later status of Won shows that the sale changed it.
        const qint64 lead =
            addCrmLead(*db, QStringLiteral("LEAD-00001"), {{QStringLiteral("status"), QStringLiteral("Follow-up")}});
        const qint64 product = addProduct(QStringLiteral("Camera"), 5, 1000.0, 18);
        const qint64 customer = addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
        Customer buyer;
        buyer.id = customer;
        QVariantMap values{{QStringLiteral("bill_type"), QStringLiteral("GST")},
                           {QStringLiteral("bill_date"), QStringLiteral("2026-05-06")},
                           {QStringLiteral("subtotal"), 1000.0},
                           {QStringLiteral("grand_total"), 1000.0},
                           {QStringLiteral("branch"), QStringLiteral("Head Office")},
                           {QStringLiteral("payment_mode"), QStringLiteral("Cash")}};
        // With nothing received the key is left out altogether, instead of being stored as 0.
        if (received > 0)
            values.insert(QStringLiteral("received_amount"), received);
        const QVariantMap line{{QStringLiteral("product_id"), product},
                               {QStringLiteral("product_name"), QStringLiteral("Camera")},
                               {QStringLiteral("item_type"), QStringLiteral("Product")},
                               {QStringLiteral("hsn_code"), QStringLiteral("8525")},
                               {QStringLiteral("unit"), QStringLiteral("NOS")},
                               {QStringLiteral("taxable_amount"), 1000.0},
                               {QStringLiteral("quantity"), 1},
                               {QStringLiteral("rate"), 1000.0},
                               {QStringLiteral("gst_percentage"), 18},
                               {QStringLiteral("total"), 1000.0}};
        // Passing the lead's id ties the bill to the lead. The line's total equals the bill's
        // grand total of 1000, so an amount of 500 leaves it half paid.
        CustomerDocumentStore(*db).saveSale(lead, buyer, {line}, std::nullopt, {}, values);
        return lead;
    }

    // Returns an empty row when the lead has no sales bill conversion, so a check on it fails by
    // comparison instead of reading past the end.
    Row conversion(qint64 lead)
    {
        return db
            ->rawQuery(QStringLiteral("SELECT * FROM crm_lead_conversion_history WHERE lead_id = ? "
                                      "AND conversion_type = 'Sales Bill'"),
                       {lead})
            .value(0);
    }
    QString billStatus()
    {
        return db->scalar(QStringLiteral("SELECT bill_status FROM bills WHERE bill_number = 'GST-00001'")).toString();
    }
    // Needs openPage() first, because listedRow() reads the page, and authorize() too, because
    // clicking the button inside the sheet brings up the password dialog.
    void cancelFromSheet()
    {
        onDialog<CrmLeadDetailsSheet>([](CrmLeadDetailsSheet *sheet) {
            QTest::mouseClick(child<QPushButton>(sheet, "cancel-sale"), Qt::LeftButton);
        });
        page->showLeadDetails(listedRow(QStringLiteral("LEAD-00001")));
    }
};

// Cancelling frees the lead but does not undo its history: the status stays Won and the conversion
// row is kept, marked as cancelled.
TEST_F(CrmConversionCancelTest, WithoutMoneyTheBillIsCancelledAndTheLeadUnlockedButStillWon)
{
    const qint64 lead = soldLead(0);
    openPage(QStringLiteral("LEAD"));
    ASSERT_EQ(conversion(lead).value(QStringLiteral("notes")).toString(),
              QStringLiteral("Sales Bill created from CRM lead."));
    // The settlement dialog should not appear when no money came in. The handler is there to
    // notice it and to close it, so an unwanted dialog fails the test instead of blocking it.
    bool settlementAsked = false;
    onDialog<CancelledPaymentSettlementDialog>([&](CancelledPaymentSettlementDialog *dialog) {
        settlementAsked = true;
        press(dialog, QStringLiteral("BACK"));
    });
    authorize(QStringLiteral("admin-pass"));
    cancelFromSheet();

    EXPECT_FALSE(settlementAsked);
    EXPECT_EQ(billStatus(), QStringLiteral("CANCELLED"));
    const Row row = conversion(lead);
    EXPECT_EQ(row.value(QStringLiteral("conversion_status")).toString(), QStringLiteral("CANCELLED"));
    // The cancellation is added as a second line, and the note from the sale is kept above it.
    EXPECT_EQ(row.value(QStringLiteral("notes")).toString(),
              QStringLiteral("Sales Bill created from CRM lead.\nCancelled after password verification."));
    EXPECT_EQ(leadByNumber(QStringLiteral("LEAD-00001")).value(QStringLiteral("status")).toString(),
              QStringLiteral("Won"));
    EXPECT_FALSE(CrmLeadStore::activeLeadLock(*db, lead).has_value());
    EXPECT_EQ(snack(), QStringLiteral("Sales Bill GST-00001 cancelled. CRM history was retained."));
}

// 500 of the 1000 was paid, so the cancellation must also ask what happens to that money.
TEST_F(CrmConversionCancelTest, MoneyReceivedIsSettledAsChosen)
{
    const qint64 lead = soldLead(500.0);
    openPage(QStringLiteral("LEAD"));
    QString message;
    onDialog<CancelledPaymentSettlementDialog>([&](CancelledPaymentSettlementDialog *dialog) {
        message = child<QLabel>(dialog, "settlement-message")->text();
        // The option is recognised by how its label begins, and choosing it comes before setting
        // the refund's payment mode.
        for (QRadioButton *radio : dialog->findChildren<QRadioButton *>()) {
            if (radio->text().startsWith(QLatin1String("Refund")))
                QTest::mouseClick(radio, Qt::LeftButton);
        }
        // The sale was paid in Cash, so UPI on the refund row can only come from this choice.
        child<QComboBox>(dialog, "settlement-refund-payment-mode")->setCurrentText(QStringLiteral("UPI"));
        QTest::mouseClick(child<QPushButton>(dialog, "settlement-confirm"), Qt::LeftButton);
    });
    authorize(QStringLiteral("admin-pass"));
    cancelFromSheet();

    EXPECT_TRUE(message.contains(QStringLiteral("500.00"))) << message.toStdString();
    EXPECT_EQ(billStatus(), QStringLiteral("CANCELLED"));
    // A refund is stored as a payment with a negative amount, which sets it apart from the 500
    // received.
    const Rows refunds =
        db->rawQuery(QStringLiteral("SELECT payment_mode FROM customer_payments WHERE amount < 0 ORDER BY id"));
    ASSERT_EQ(refunds.size(), 1);
    EXPECT_EQ(refunds[0].value(QStringLiteral("payment_mode")).toString(), QStringLiteral("UPI"));
    EXPECT_EQ(conversion(lead).value(QStringLiteral("conversion_status")).toString(), QStringLiteral("CANCELLED"));
}

TEST_F(CrmConversionCancelTest, NothingIsWrittenWithoutTheRightPasswordOrAReference)
{
    const qint64 lead = soldLead(0);
    openPage(QStringLiteral("LEAD"));
    // The row is read once and passed straight to the action, which bypasses the details sheet.
    const QVariantMap row = conversion(lead);

    bool refused = false;
    authorize(QStringLiteral("wrong-pass"), &refused);
    page->leadActions().cancelLeadConversion(row);
    // Shows that the password was really asked and turned down. Without it, an unchanged bill
    // could also mean that the action never began.
    EXPECT_TRUE(refused);
    EXPECT_EQ(billStatus(), QStringLiteral("ACTIVE"));
    EXPECT_EQ(conversion(lead).value(QStringLiteral("conversion_status")).toString(), QStringLiteral("ACTIVE"));

    // No reference: not even the password is asked.
    bool asked = false;
    // Registered for plain QDialog so that it is not tied to the password dialog alone.
    onDialog<QDialog>([&](QDialog *dialog) {
        asked = true;
        dialog->reject();
    });
    QVariantMap blank = row;
    // A reference of blanks counts as none, although the string is not empty.
    blank.insert(QStringLiteral("reference_number"), QStringLiteral("  "));
    page->leadActions().cancelLeadConversion(blank);
    // Gives a dialog that opens late the chance to appear, so that asked is not checked too early.
    ASSERT_TRUE(drainEvents());
    EXPECT_FALSE(asked);
    EXPECT_EQ(billStatus(), QStringLiteral("ACTIVE"));
}

TEST_F(CrmConversionCancelTest, ABillCancelledMeanwhileIsReportedAsSuch)
{
    const qint64 lead = soldLead(0);
    openPage(QStringLiteral("LEAD"));
    // Taken before the bill is cancelled, so this copy still says ACTIVE when it reaches the
    // action. The action has to go by the bill's present state, not by the row it was given.
    const QVariantMap held = conversion(lead);
    const qint64 billId =
        db->scalar(QStringLiteral("SELECT id FROM bills WHERE bill_number = 'GST-00001'")).toLongLong();
    // Cancels through the store directly, as another user might while the page is open.
    SalesBillCancellationStore(*db).cancelSalesBill(billId);

    authorize(QStringLiteral("admin-pass"));
    page->leadActions().cancelLeadConversion(held);
    EXPECT_EQ(snack(), QStringLiteral("Sales Bill GST-00001 is already cancelled."));
    // The store's own marking stays.
    EXPECT_EQ(conversion(lead).value(QStringLiteral("notes")).toString(),
              QStringLiteral("Sales Bill cancelled after password verification."));
}

// One confirmation cancels both records: the invoice bill and the job card it was made from.
TEST_F(CrmConversionCancelTest, AJobCardIsCancelledAfterItsInvoice)
{
    const qint64 customer = addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 lead =
        addCrmLead(*db, QStringLiteral("LEAD-00001"), {{QStringLiteral("status"), QStringLiteral("Won")}});
    // The invoice number is stored with blanks around it, while the bill has it without. The bill
    // also points back to the card through service_job_card_id, and the cancellation must reach it
    // despite the difference.
    const qint64 card = insert(*db, QStringLiteral("service_job_cards"),
                               map({{"job_card_number", QStringLiteral("JC-CCTV001")},
                                    {"customer_id", customer},
                                    {"customer_name", QStringLiteral("Ravi")},
                                    {"mobile_number", QStringLiteral("9876543210")},
                                    {"service_category", QStringLiteral("CCTV")},
                                    {"product_or_project", QStringLiteral("DVR")},
                                    {"estimate_date", QStringLiteral("2026-05-02")},
                                    {"delivery_date", QStringLiteral("2026-05-09")},
                                    {"delivery_time", QStringLiteral("17:00")},
                                    {"job_status", QStringLiteral("Delivery")},
                                    {"invoice_status", QStringLiteral("Invoiced")},
                                    {"invoice_number", QStringLiteral(" GST-00031 ")}}));
    // No payment is recorded against this bill, so no settlement handler is needed although its
    // total is 1180.
    const qint64 invoice = insert(*db, QStringLiteral("bills"),
                                  map({{"bill_number", QStringLiteral("GST-00031")},
                                       {"bill_type", QStringLiteral("GST")},
                                       {"customer_id", customer},
                                       {"customer_name", QStringLiteral("Ravi")},
                                       {"bill_date", QStringLiteral("2026-05-10")},
                                       {"grand_total", 1180.0},
                                       {"bill_status", QStringLiteral("ACTIVE")},
                                       {"service_job_card_id", card}}));
    // Written by hand, since the card was inserted directly and no save recorded the conversion.
    addCrmConversion(*db, lead, QStringLiteral("Service Job Card"), QStringLiteral("JC-CCTV001"));
    openPage(QStringLiteral("LEAD"));

    authorize(QStringLiteral("admin-pass"));
    onDialog<CrmLeadDetailsSheet>([](CrmLeadDetailsSheet *sheet) {
        QTest::mouseClick(child<QPushButton>(sheet, "cancel-service"), Qt::LeftButton);
    });
    page->showLeadDetails(listedRow(QStringLiteral("LEAD-00001")));

    EXPECT_EQ(db->scalar(QStringLiteral("SELECT bill_status FROM bills WHERE id = ?"), {invoice}).toString(),
              QStringLiteral("CANCELLED"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT job_status FROM service_job_cards WHERE id = ?"), {card}).toString(),
              QStringLiteral("Cancelled"));
    EXPECT_EQ(snack(), QStringLiteral("Service Job Card JC-CCTV001 cancelled. CRM history was retained."));
    EXPECT_FALSE(CrmLeadStore::activeLeadLock(*db, lead).has_value());
}

TEST_F(CrmConversionCancelTest, TheHistoryListsTheCancelledRowAndWhatsAppOpensTheChat)
{
    const qint64 lead = soldLead(0);
    // Has no WHERE clause, which is fine with a single lead in the table. It runs before
    // openPage() so that the listed row carries the new values.
    execute(*db,
            QStringLiteral("UPDATE crm_leads SET mobile = '98765 43210', name = 'Asha', requirement = '4 cameras'"));
    openPage(QStringLiteral("LEAD"));
    authorize(QStringLiteral("admin-pass"));
    cancelFromSheet();
    ASSERT_EQ(conversion(lead).value(QStringLiteral("conversion_status")).toString(), QStringLiteral("CANCELLED"));

    QStringList lines;
    onDialog<QDialog>([&](QDialog *dialog) {
        auto *list = child<QListWidget>(dialog, "conversion-rows");
        // Keeps the first line of each entry, which holds status, kind and number; what follows
        // the line break is left out of the comparison.
        for (int row = 0; row < list->count(); ++row)
            lines << list->item(row)->text().section(QLatin1Char('\n'), 0, 0);
        dialog->accept();
    });
    page->leadActions().showConversionHistory(listedRow(QStringLiteral("LEAD-00001")));
    EXPECT_EQ(lines, QStringList{QStringLiteral("CANCELLED • Sales Bill • GST-00001")});

    RecordingUrlLauncher launcher;
    page->leadActions().setUrlLauncher(&launcher);
    // Opening the chat must leave the sheet on screen. The handler therefore closes it itself, so
    // that showLeadDetails() can return.
    onDialog<CrmLeadDetailsSheet>([](CrmLeadDetailsSheet *sheet) {
        QTest::mouseClick(child<QPushButton>(sheet, "whats-app"), Qt::LeftButton);
        EXPECT_TRUE(sheet->isVisible());
        sheet->reject();
    });
    page->showLeadDetails(listedRow(QStringLiteral("LEAD-00001")));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened.first().scheme(), QStringLiteral("https"));
    // The blank is dropped and the country code put in front: "98765 43210" becomes 919876543210.
    EXPECT_EQ(launcher.opened.first().path(), QStringLiteral("/919876543210"));
    // Decoded here to read the name in the greeting, and encoded below to see that the
    // requirement's blanks were escaped: "4 cameras" becomes 4%20cameras at the end of the
    // message.
    EXPECT_TRUE(launcher.opened.first().query(QUrl::FullyDecoded).contains(QStringLiteral("Hello Asha, this is ")))
        << launcher.opened.first().toString().toStdString();
    EXPECT_TRUE(launcher.opened.first().toEncoded().endsWith("your%204%20cameras."))
        << launcher.opened.first().toString().toStdString();

    // Makes the launcher report that nothing was opened, which the user has to be told.
    launcher.answer = false;
    page->leadActions().openLeadWhatsApp(listedRow(QStringLiteral("LEAD-00001")));
    EXPECT_EQ(snack(), QStringLiteral("Could not open WhatsApp."));
}

} // namespace
} // namespace erp::test
