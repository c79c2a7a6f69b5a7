// The shop's service desk: a job card with an advance and a device login,
// parts and labour on its sheet, completion and the service invoice; and a
// sales return at the counter.
#include "scenario/shop_day.h"

#include "pages/billing/bill_history_page.h"
#include "pages/dashboard/dashboard_page.h"
#include "pages/services/service_job_card_details_sheet.h"
#include "pages/services/service_job_card_management_page.h"
#include "pages/services/service_job_card_page.h"
#include "support/wheel_turn.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

namespace erp::test {

namespace {

// Shared by the step that saves the login and the one that reads it back, so both compare against
// the same text.
const QString kDevicePassword = QStringLiteral("dvr-Pass-77");

// Returns the first visible line edit with this tooltip, or null. Hidden fields are passed over
// because the user could not type into them.
QLineEdit *fieldWithTip(QWidget *root, const QString &tip)
{
    for (QLineEdit *field : root->findChildren<QLineEdit *>()) {
        if (field->toolTip() == tip && field->isVisible())
            return field;
    }
    return nullptr;
}

ServiceJobCardManagementPage *jobCardList(QWidget *page)
{
    return qobject_cast<ServiceJobCardManagementPage *>(page);
}

} // namespace

// Opens the service desk and fills in a new job card without saving it, so the caller can add more
// fields first. It returns a value, which rules out ASSERT here: failures are recorded with EXPECT
// or passed on as null, and the caller has to check the pointer.
ServiceJobCardPage *ShopDay::newJobCard(const NewJobCard &card)
{
    openWorkspace(QStringLiteral("service"));
    ServiceJobCardManagementPage *list = jobCardList(workspaceTop());
    EXPECT_NE(list, nullptr);
    if (!list)
        return nullptr;
    QTest::mouseClick(child<QAbstractButton>(list, QStringLiteral("new-job-card-button")), Qt::LeftButton);
    const bool opened = waitUntil([this] { return qobject_cast<ServiceJobCardPage *>(workspaceTop()) != nullptr; });
    EXPECT_TRUE(opened) << "the job card form did not open";
    auto *form = opened ? qobject_cast<ServiceJobCardPage *>(workspaceTop()) : nullptr;
    // The form is filled only after it has finished loading, since values arriving late could
    // overwrite what was typed.
    if (!form || !waitUntil([form] { return !form->isLoading(); }))
        return nullptr;
    typeInto(child<QLineEdit>(form, QStringLiteral("customer-name")), card.customer);
    typeInto(child<QLineEdit>(form, QStringLiteral("customer-mobile")), card.mobile);
    typeInto(child<QLineEdit>(form, QStringLiteral("product-or-project")), card.device);
    typeInto(child<QLineEdit>(form, QStringLiteral("checklist-entry")), card.check);
    // The check text typed above becomes a checklist entry through this button; typing alone
    // leaves it in the entry field.
    QTest::mouseClick(child<QAbstractButton>(form, QStringLiteral("add-checklist-item")), Qt::LeftButton);
    typeInto(child<QLineEdit>(form, QStringLiteral("estimate-amount")), card.estimate);
    return form;
}

// Saves the form and keeps the card's id and number for the rest of the day. The id serves the
// database checks and the names of widgets on the sheet, the number serves the search in the list.
void ShopDay::saveTheJobCard(ServiceJobCardPage *form)
{
    click(form, QStringLiteral("SAVE JOB CARD"));
    // Both conditions are needed: a form that is not saving may simply have failed, and only a
    // held job card has an id and a number to read.
    ASSERT_TRUE(waitUntil([form] { return !form->isSaving() && form->heldJobCard().has_value(); }))
        << lastSnack().toStdString();
    // The sheet steps find the card by its number, as the counter staff do.
    jobCardId = form->heldJobCard()->value(QStringLiteral("id")).toLongLong();
    jobCardNumber = form->heldJobCard()->value(QStringLiteral("job_card_number")).toString();
    ASSERT_FALSE(jobCardNumber.isEmpty());
}

// Saves a card with an advance of 300 and a device login, then returns to the job card list. The
// flag says whether this computer can keep the login; either way the card, the customer and the
// advance must be stored, and only the message and the login row differ.
void ShopDay::jobCardForANewCustomer(bool deviceLoginKept)
{
    ServiceJobCardPage *form = nullptr;
    SHOP_STEP(form = newJobCard({QStringLiteral("Chitra Raman"), QStringLiteral("9790011223"),
                                 QStringLiteral("Hikvision DVR 8 channel"), QStringLiteral("No video on channel 3"),
                                 QStringLiteral("1500")}));
    ASSERT_NE(form, nullptr);
    typeInto(child<QLineEdit>(form, QStringLiteral("advance-amount")), QStringLiteral("300"));
    // The DVR's own login, which the technician needs at the bench.
    typeInto(child<QLineEdit>(form, QStringLiteral("credential-field0")), QStringLiteral("admin"));
    typeInto(child<QLineEdit>(form, QStringLiteral("credential-field1")), kDevicePassword);

    // The wheel over the delivery time, while the user scrolls down the form,
    // leaves the promised time alone.
    auto *deliveryTime = child<QTimeEdit>(form, QStringLiteral("delivery-time"));
    // Remembered before the wheel turns and used twice: against the field right after, and against
    // the saved card below.
    const QString promised = deliveryTime->time().toString(QStringLiteral("HH:mm"));
    turnWheel(deliveryTime, -3);
    EXPECT_EQ(deliveryTime->time().toString(QStringLiteral("HH:mm")), promised)
        << "the wheel changed the delivery time";

    SHOP_STEP(saveTheJobCard(form));

    const Row card =
        db().rawQuery(QStringLiteral("SELECT * FROM service_job_cards WHERE id = ?"), {jobCardId}).value(0);
    EXPECT_DOUBLE_EQ(card.value(QStringLiteral("advance_amount")).toDouble(), 300.0);
    EXPECT_EQ(card.value(QStringLiteral("delivery_time")).toString(), promised);
    EXPECT_EQ(card.value(QStringLiteral("customer_name")).toString(), QStringLiteral("Chitra Raman"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE mobile = '9790011223'")), 1);
    const qint64 logins =
        count(QStringLiteral("SELECT COUNT(*) FROM service_job_card_credentials WHERE job_card_id = ?"), {jobCardId});
    if (deviceLoginKept) {
        EXPECT_EQ(snack(), QStringLiteral("Job Card %1 saved successfully.").arg(jobCardNumber));
        ASSERT_EQ(logins, 1);
        const QString sealed =
            scalar(QStringLiteral("SELECT password_encrypted FROM service_job_card_credentials WHERE job_card_id = ?"),
                   {jobCardId})
                .toString();
        // The stored text must carry the "v2." prefix and must not contain the password as it was
        // typed.
        EXPECT_TRUE(sealed.startsWith(QStringLiteral("v2."))) << sealed.toStdString();
        EXPECT_FALSE(sealed.contains(kDevicePassword));
    } else {
        // Only the device login refuses, with its own sentence; the card,
        // its customer and its advance are saved.
        EXPECT_TRUE(snack().contains(
            QStringLiteral("Device login details cannot be saved: this computer has no secure password store "
                           "available.")))
            << lastSnack().toStdString();
        // One message has to carry both facts: that the card was saved, at its start, and why the
        // login was not, further on.
        EXPECT_TRUE(snack().startsWith(QStringLiteral("Job Card %1 saved").arg(jobCardNumber)))
            << lastSnack().toStdString();
        EXPECT_EQ(logins, 0);
    }
    SHOP_STEP(leaveThePage());
    ASSERT_NE(jobCardList(workspaceTop()), nullptr);
}

// Searches the job card list for jobCardNumber and opens the card found. The list must be on top
// already. Like newJobCard it returns a pointer and cannot use ASSERT, so each caller checks for
// null before touching the sheet.
ServiceJobCardDetailsSheet *ShopDay::openJobCardSheet()
{
    ServiceJobCardManagementPage *list = jobCardList(workspaceTop());
    EXPECT_NE(list, nullptr);
    if (!list)
        return nullptr;
    // The card is found by its number, as the counter staff search for it.
    typeInto(child<QLineEdit>(list, QStringLiteral("search-field")), jobCardNumber);
    auto *view = child<QListView>(list, QStringLiteral("job-card-list"));
    // The list settles first: a read or live refresh still running replaces
    // its rows, and a card chosen just before that would open nothing.
    if (!waitUntil([list, view] {
            // Exactly one row means the search has taken effect. With more rows the card at index
            // 0, which is opened below, could be a different one.
            return !list->isLoading() && !list->isCounting() && !list->liveRefresh()->isRefreshing() &&
                   view->isVisible() && view->model()->rowCount() == 1;
        })) {
        ADD_FAILURE() << "searching " << jobCardNumber.toStdString() << " lists " << view->model()->rowCount()
                      << " cards" << (list->isLoading() ? ", still loading" : "")
                      << (view->isVisible() ? "" : ", list hidden") << "; " << lastSnack().toStdString();
        return nullptr;
    }
    // The counter staff move onto the card and press Enter.
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    // The result of this wait is not used; what openSheet() holds afterwards goes to the caller.
    waitUntil([list] { return list->openSheet() && list->openSheet()->isVisible(); });
    settle();
    return list->openSheet();
}

// Adds one cable and a labour line to the saved card. Neither has a save button to press: the step
// waits for the rows in the database, which appear once the product is chosen and once Enter is
// pressed.
void ShopDay::partsAndLabourOnTheSheet()
{
    ServiceJobCardDetailsSheet *sheet = openJobCardSheet();
    ASSERT_NE(sheet, nullptr);
    // The entry's name ends in the card's id, so a card with id 7 has "part-entry-7". Searching
    // inside it keeps the product row apart from other entry rows.
    auto *parts = sheet->findChild<QWidget *>(QStringLiteral("part-entry-%1").arg(jobCardId));
    ASSERT_NE(parts, nullptr);
    SHOP_STEP(chooseProductIn(parts, QStringLiteral("HD"), QStringLiteral("HDMI Cable")));
    ASSERT_TRUE(waitUntil([this] {
        return count(QStringLiteral("SELECT COUNT(*) FROM service_job_card_parts WHERE job_card_id = ?"),
                     {jobCardId}) == 1;
    })) << lastSnack().toStdString();

    auto *labour = sheet->findChild<QWidget *>(QStringLiteral("labour-entry-%1").arg(jobCardId));
    ASSERT_NE(labour, nullptr);
    auto *quantity = child<QLineEdit>(labour, QStringLiteral("fast-labour-quantity"));
    typeInto(child<QLineEdit>(labour, QStringLiteral("fast-labour-description")), QStringLiteral("DVR repair"));
    typeInto(child<QLineEdit>(labour, QStringLiteral("fast-labour-hsn")), QStringLiteral("9987"));
    EXPECT_EQ(quantity->text(), QStringLiteral("1"));
    typeInto(child<QLineEdit>(labour, QStringLiteral("fast-labour-rate")), QStringLiteral("600"));
    typeInto(child<QLineEdit>(labour, QStringLiteral("fast-labour-gst")), QStringLiteral("18"));
    // Enter in the GST % field adds the labour line and nothing else.
    bool bulkOpened = false;
    {
        // Lives only as long as this block and is handed to onDialog along with the handler. The
        // flag is declared outside the block, so it can still be read afterwards.
        QObject watch;
        onDialog(
            QStringLiteral("erp::BulkProductPicker"),
            [&bulkOpened](QDialog *dialog) {
                // Notes that the dialog appeared and closes it at once, so that an unwanted dialog
                // ends in a clear failure instead of holding up the step.
                bulkOpened = true;
                dialog->reject();
            },
            &watch);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([this] {
            return count(QStringLiteral("SELECT COUNT(*) FROM service_job_card_labour WHERE job_card_id = ?"),
                         {jobCardId}) == 1;
        })) << lastSnack().toStdString();
        // Gives a dialog that opens a little later than the labour line the chance to be noticed
        // before the block ends.
        settle();
    }
    EXPECT_FALSE(bulkOpened) << "Enter in the labour GST % field opened the bulk parts dialog";
    // 236 for the cable and 600 for the labour make 836; the 18% is not added on top of the typed
    // rate. Commas are removed first, so digit grouping does not matter.
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("grand-total-value"))->text().remove(QLatin1Char(',')),
              QStringLiteral("₹836.00"));
    // Closed so that the job card list is free for the next step, which opens the sheet again
    // through a new search.
    sheet->close();
    settle();
}

// Takes the card to Completed through two dialogs, one opened from the other. The handler for the
// second is set up inside the first, just before "Complete" is clicked, so each answer is ready
// before its dialog opens.
void ShopDay::completeTheJobCard()
{
    ServiceJobCardDetailsSheet *sheet = openJobCardSheet();
    ASSERT_NE(sheet, nullptr);
    // The status chip leads to the status menu, and "Complete" to the completion dialog.
    onDialog(QStringLiteral("status-menu"), [this](QDialog *menu) {
        onDialog(QStringLiteral("completion-dialog"), [](QDialog *completion) {
            // Every done chip in the dialog is clicked before the card is completed, so the step
            // works for any number of checklist items.
            for (QAbstractButton *done : completion->findChildren<QAbstractButton *>(QStringLiteral("done-chip")))
                QTest::mouseClick(done, Qt::LeftButton);
            click(completion, QStringLiteral("COMPLETE JOB CARD"));
        });
        click(menu, QStringLiteral("Complete"));
    });
    QTest::mouseClick(child<QAbstractButton>(sheet, QStringLiteral("status-chip")), Qt::LeftButton);
    // The status is read from the database, so the wait ends only when the change is stored and
    // not when the chip is repainted.
    ASSERT_TRUE(waitUntil([this] {
        return scalar(QStringLiteral("SELECT job_status FROM service_job_cards WHERE id = ?"), {jobCardId})
                   .toString() == QStringLiteral("Completed");
    })) << lastSnack().toStdString();
    EXPECT_EQ(snack(), jobCardNumber + QStringLiteral(" \u2192 Completed successfully."));
}

// Turns the completed card into a bill, with a look at the preview on the way. The completion step
// has to come first, and the day's later login check relies on the card being invoiced here.
void ShopDay::serviceInvoiceSaved()
{
    ServiceJobCardDetailsSheet *sheet = openJobCardSheet();
    ASSERT_NE(sheet, nullptr);
    // A bill without GST: the cable was sold on the sheet without its HSN.
    onDialog(QStringLiteral("billing-type-question"),
             [](QDialog *question) { click(question, QStringLiteral("Bill (No GST)")); });
    click(sheet, QStringLiteral("CONVERT TO INVOICE"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("service-invoice-page")); }))
        << lastSnack().toStdString();
    // Kept to tell the pages apart: the preview is whatever replaces this page on top, and after
    // going back the very same page object must be there again, not a rebuilt one.
    QWidget *invoice = workspaceTop();
    settle();

    // The preview and back: the page is as it was.
    const QString totalBefore = child<QLabel>(invoice, QStringLiteral("items-total"))->text();
    QTest::mouseClick(child<QAbstractButton>(invoice, QStringLiteral("preview-invoice")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this, invoice] { return workspaceTop() != invoice; })) << lastSnack().toStdString();
    SHOP_STEP(leaveThePage());
    ASSERT_EQ(workspaceTop(), invoice);
    EXPECT_EQ(child<QLabel>(invoice, QStringLiteral("items-total"))->text(), totalBefore);

    // Set up before the save button is clicked; its VIEW INVOICE then leads to the bill preview
    // that the next wait looks for.
    onDialog(QStringLiteral("service-invoice-saved"),
             [](QDialog *saved) { click(saved, QStringLiteral("VIEW INVOICE")); });
    QTest::mouseClick(child<QAbstractButton>(invoice, QStringLiteral("save-invoice")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("bill-preview-page")); }))
        << lastSnack().toStdString();
    const Row card =
        db().rawQuery(QStringLiteral("SELECT * FROM service_job_cards WHERE id = ?"), {jobCardId}).value(0);
    EXPECT_EQ(card.value(QStringLiteral("invoice_status")).toString(), QStringLiteral("Invoiced"));
    // The number is taken from the card and looked up among the bills, which proves the link
    // between the two without fixing the number in the test.
    const QString number = card.value(QStringLiteral("invoice_number")).toString();
    ASSERT_FALSE(number.isEmpty());
    const Row bill = db().rawQuery(QStringLiteral("SELECT * FROM bills WHERE bill_number = ?"), {number}).value(0);
    // The same 836 the sheet showed: cable 236 plus labour 600.
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("grand_total")).toDouble(), 836.0);
    // The job card's advance counts as received on its invoice.
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("advance_paid")).toDouble(), 300.0);
    SHOP_STEP(leaveThePage());
}

// Takes back one cable from GST-00002. The order of the day matters: the bill must have its
// advance of 200, so that 36 is still due, and the other cable sales must be done for the stock
// figure to come out.
void ShopDay::salesReturnAtTheCounter()
{
    SHOP_STEP(openWorkspace(QStringLiteral("invoice")));
    auto *history = qobject_cast<BillHistoryPage *>(workspaceTop());
    ASSERT_NE(history, nullptr);
    click(history, QStringLiteral("Sales Return"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("return-history-page")); }));
    QWidget *returns = workspaceTop();
    // The bill is chosen from the list of bills that can take a return.
    onDialog(QStringLiteral("return-bill-chooser"), [](QDialog *chooser) {
        auto *bills = chooser->findChild<QListView *>();
        // A failed assertion in here leaves only the handler. The step then ends at the wait for
        // the return entry page, which cannot open without a chosen bill.
        ASSERT_NE(bills, nullptr);
        ASSERT_TRUE(waitUntil([bills] { return bills->model()->rowCount() > 0; }));
        int row = -1;
        for (int i = 0; i < bills->model()->rowCount(); ++i) {
            // The row's text holds more than the number, so it is searched and not compared as a
            // whole.
            if (bills->model()->index(i, 0).data().toString().contains(QStringLiteral("GST-00002")))
                row = i;
        }
        ASSERT_GE(row, 0);
        QTest::mouseClick(bills->viewport(), Qt::LeftButton, {},
                          bills->visualRect(bills->model()->index(row, 0)).center());
    });
    click(returns, QStringLiteral("New return"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("return-entry-page")); }))
        << lastSnack().toStdString();
    QWidget *entry = workspaceTop();
    QLineEdit *quantity = fieldWithTip(entry, QStringLiteral("Return quantity"));
    ASSERT_NE(quantity, nullptr);
    typeInto(quantity, QStringLiteral("1"));
    typeInto(fieldWithTip(entry, QStringLiteral("Return reason")), QStringLiteral("Customer bought one too many"));
    click(entry, QStringLiteral("Save Return"));
    // Counts all posted sale returns, so this has to be the first one of the day.
    ASSERT_TRUE(waitUntil([this] {
        return count(QStringLiteral(
                   "SELECT COUNT(*) FROM document_returns WHERE kind = 'sale' AND state = 'posted'")) == 1;
    })) << lastSnack().toStdString();
    settle();
    // One cable back on the shelf: 20 - 2 - 1 - 1 - 1 (sheet part) + 1.
    EXPECT_EQ(count(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {cableId}), 16);
    // The 236.00 first clears the bill's 36.00 due; the rest is the customer's credit.
    const Row note =
        db().rawQuery(QStringLiteral("SELECT * FROM document_returns WHERE source_number = 'GST-00002'")).value(0);
    // Amounts in this table are whole paise: one cable at 236.00 is 23600, of which 3600 settles
    // the due of 36.00. That leaves 20000 paise, the 200 already paid.
    EXPECT_EQ(note.value(QStringLiteral("total_paise")).toLongLong(), 23600);
    EXPECT_EQ(note.value(QStringLiteral("due_reduction_paise")).toLongLong(), 3600);
}

// Opens the invoiced card once more and checks that the stored login comes back as typed. It needs
// a card saved with its login kept; without one the password field stays empty and the wait below
// fails.
void ShopDay::deviceLoginReadBack()
{
    SHOP_STEP(openWorkspace(QStringLiteral("service")));
    // The invoiced card waits under "Ready", not among the pending ones.
    QAbstractButton *ready = nullptr;
    // The chips share one object name and differ in their "workflow" property, so that property
    // picks the right one.
    for (QAbstractButton *chip : workspaceTop()->findChildren<QAbstractButton *>(QStringLiteral("workflow-chip"))) {
        if (chip->property("workflow").toString() == QStringLiteral("Ready"))
            ready = chip;
    }
    ASSERT_NE(ready, nullptr);
    QTest::mouseClick(ready, Qt::LeftButton, {}, ready->rect().center());
    ServiceJobCardDetailsSheet *sheet = openJobCardSheet();
    ASSERT_NE(sheet, nullptr);
    auto *logins = sheet->findChild<QWidget *>(QStringLiteral("login-details"));
    ASSERT_NE(logins, nullptr);
    // The credential fields have the same names here as on the job card form, so they are looked
    // up inside the login section only.
    auto *user = logins->findChild<QLineEdit *>(QStringLiteral("credential-field0"));
    auto *password = logins->findChild<QLineEdit *>(QStringLiteral("credential-field1"));
    ASSERT_NE(user, nullptr);
    ASSERT_NE(password, nullptr);
    // The password may be filled in after the sheet has opened, so the comparison waits until
    // there is some text.
    ASSERT_TRUE(waitUntil([password] { return !password->text().isEmpty(); })) << lastSnack().toStdString();
    EXPECT_EQ(user->text(), QStringLiteral("admin"));
    EXPECT_EQ(password->text(), kDevicePassword);
    // text() returns the real password even while the field masks it, so the check above says
    // nothing about what is on screen. The echo mode does: it must not be Normal until the user
    // asks to see it.
    EXPECT_NE(password->echoMode(), QLineEdit::Normal) << "shown before the user asked";
    sheet->close();
    settle();
}

} // namespace erp::test
