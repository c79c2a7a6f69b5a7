// Each workspace from the sidebar to a saved document, by keys alone.
#include "keyboard/keyboard_shop.h"

#include "database/purchases/supplier_store.h"
#include "pages/billing/billing_page.h"
#include "pages/customer/customer_ledger_page.h"
#include "pages/customer/customer_page.h"
#include "pages/customer/customer_payment_page.h"
#include "support/find_child.h"
#include "support/test_writes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace erp::test {
namespace {

using KeyboardWorkspaceTest = KeyboardShop;

// Types this day into the open date picker and takes it with Enter.
void typeTheDay(QDialog *picker, const QDate &day)
{
    // The handlers that call this activate the picker first, since the focus wait below needs its
    // window to be the active one. An ASSERT here returns from this helper alone; the caller's
    // handler runs on.
    auto *typed = test::child<QLineEdit>(picker, "date-picker-typed");
    ASSERT_NE(typed, nullptr) << "the date picker takes no typed day";
    KeyboardShop::waitForFocus(QStringLiteral("date-picker-typed"));
    ASSERT_EQ(KeyboardShop::focusedWidget(), typed);
    // These keys go straight to the field and not through press or typeKeys, so keysPressed does
    // not count them. The day is typed day first: 18 December 2026 becomes 18-12-2026.
    QTest::keyClicks(typed, day.toString(QStringLiteral("dd-MM-yyyy")));
    QTest::keyClick(typed, Qt::Key_Return);
}

TEST_F(KeyboardWorkspaceTest, FirstStartAndCompanySetUp)
{
    // The other tests in this file start with this same call, so when this test fails too, look at
    // the set-up before reading their failures.
    SHOP_STEP(firstStartByKeys());
}

TEST_F(KeyboardWorkspaceTest, ACustomerWithAnOpeningDuePaysPartOnAccount)
{
    SHOP_STEP(firstStartByKeys());
    SHOP_STEP(openByKeys(QStringLiteral("customers")));
    auto *customers = qobject_cast<CustomerPage *>(workspaceTop());
    ASSERT_NE(customers, nullptr);
    // The page loads its list after it opens. Waiting here keeps the button press below from
    // racing that load.
    ASSERT_TRUE(waitUntil([customers] { return !customers->isLoading(); }));
    SHOP_STEP(pressButton(customers, QStringLiteral("Add Customer")));
    SHOP_STEP(waitFor(QStringLiteral("add-customer-page")));

    // The form opens on the name (given once the page shows); Tab walks it
    // and Enter in a field saves.
    SHOP_STEP(waitForFocus(QStringLiteral("customer-name")));
    typeHere(kCustomer);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), QStringLiteral("customer-mobile"));
    typeHere(kMobile);
    SHOP_STEP(tabTo(QStringLiteral("opening-balance")));
    // The third decimal must not survive. The field has to read 1500.00, neither the typed
    // 1500.005 nor a rounded 1500.01.
    typeHere(QStringLiteral("1500.005"));
    EXPECT_EQ(qobject_cast<QLineEdit *>(focused())->text(), QStringLiteral("1500.00"));
    press(Qt::Key_Return);
    SHOP_STEP(waitFor(QStringLiteral("customer-page")));
    // Leaving the form does not prove a save, so the stored row is checked for name, mobile and
    // the amount 1500 together.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE name = ? AND mobile = ? AND "
                                   "opening_balance = 1500"),
                    {kCustomer, kMobile}),
              1);
    // The list page stayed open under the form, so the old pointer still serves. isLoading alone
    // could be false before the reload has begun; the count of one shows that the new customer has
    // arrived.
    ASSERT_TRUE(waitUntil([customers] { return !customers->isLoading() && customers->shownCount() == 1; }));

    // Enter on her card opens her details; Tab to the ledger and Enter.
    bool detailsShown = false;
    // The handler has to be in place before Enter opens the dialog. detailsShown is checked right
    // after that key with no wait, so the handler must have run by the time press returns.
    onDialog(QStringLiteral("customer-details-dialog"), [&detailsShown](QDialog *) {
        detailsShown = true;
        tabTo(QStringLiteral("details-ledger"));
        press(Qt::Key_Return);
    });
    SHOP_STEP(tabTo(QStringLiteral("customer-cards")));
    press(Qt::Key_Return);
    ASSERT_TRUE(detailsShown) << "Enter on the card opened nothing";
    SHOP_STEP(waitFor(QStringLiteral("customer-ledger-page")));
    auto *ledger = qobject_cast<CustomerLedgerPage *>(workspaceTop());
    ASSERT_NE(ledger, nullptr);
    ASSERT_TRUE(waitUntil([ledger] { return !ledger->isLoading(); }));

    SHOP_STEP(tabTo(QStringLiteral("add-payment")));
    press(Qt::Key_Return);
    CustomerPaymentPage *payment = nullptr;
    // The top page is looked up again on each try, because the cast gives null as long as another
    // page is on top. payment is set from inside the lambda and used by the steps that follow.
    ASSERT_TRUE(waitUntil([this, &payment] {
        payment = qobject_cast<CustomerPaymentPage *>(workspaceTop());
        return payment && !payment->isLoading();
    })) << "Enter on Add Payment opened "
        << (workspaceTop() ? workspaceTop()->objectName().toStdString() : "nothing");
    // Nothing has been billed or paid yet, so the due shown is just the opening balance of 1500.
    EXPECT_EQ(child<QLabel>(payment, QStringLiteral("current-due"))->text(), QStringLiteral("₹1500.00"));
    // The branch by arrows in its drop-down, then the amount.
    SHOP_STEP(tabTo(QStringLiteral("payment-branch")));
    press(Qt::Key_Down);
    // The page may load again for the chosen branch, so the check and the amount wait until that
    // has ended.
    ASSERT_TRUE(waitUntil([payment] { return !payment->isLoading(); }));
    EXPECT_EQ(child<QComboBox>(payment, QStringLiteral("payment-branch"))->currentText(),
              QStringLiteral("Head Office"));
    SHOP_STEP(tabTo(QStringLiteral("payment-amount")));
    typeHere(QStringLiteral("400"));
    // The lines are copied out while the dialog is open, as its labels cannot be counted on once
    // it has closed. The copy also goes into the failure message of the wait below.
    QStringList receipt;
    onDialog(QStringLiteral("payment-saved-dialog"), [&receipt](QDialog *saved) {
        for (const QLabel *line : saved->findChildren<QLabel *>(QStringLiteral("saved-line")))
            receipt << line->text();
        tabTo(QStringLiteral("payment-saved-ok"));
        press(Qt::Key_Return);
    });
    SHOP_STEP(tabTo(QStringLiteral("save-payment")));
    press(Qt::Key_Return);
    // From here on payment is only compared, not followed: the page may already be deleted once it
    // has left the top.
    ASSERT_TRUE(waitUntil([this, payment] { return workspaceTop() != payment; }))
        << lastSnack().toStdString() << " receipt: " << receipt.join(QStringLiteral(" | ")).toStdString() << " focus "
        << focusName().toStdString();
    EXPECT_TRUE(receipt.contains(QStringLiteral("Received: ₹400.00")))
        << receipt.join(QStringLiteral(" | ")).toStdString();
    // The 1500 she owes is an opening balance with no bill behind it, so the 400 must be stored
    // without a bill_id.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE amount = 400 AND bill_id IS NULL")),
              1);

    // Escape goes back page by page to the list.
    for (const QString &page : {QStringLiteral("customer-page")}) {
        // The loop ends at the list, known by its name or by the pointer kept from the start. Each
        // round demands that the top page changes, so an Escape that does nothing fails the test
        // instead of looping forever.
        while (workspaceTop() && workspaceTop()->objectName() != page && workspaceTop() != customers) {
            // Kept to see that the page has changed. The failure message may read its name,
            // because a failed wait means this page is still on top.
            QWidget *before = workspaceTop();
            press(Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([this, before] { return workspaceTop() != before; }))
                << "Escape did not leave " << before->objectName().toStdString() << "; the focus is on "
                << focusName().toStdString();
        }
    }
}

TEST_F(KeyboardWorkspaceTest, ABillWithTwoItemsPickedFromTheSuggestions)
{
    SHOP_STEP(firstStartByKeys());
    // This supplies what the test picks later: one product found by HD, another by Do, and the
    // serial DC-1002.
    SHOP_STEP(stockTheShelves());
    SHOP_STEP(openByKeys(QStringLiteral("invoice")));
    SHOP_STEP(pressButton(workspaceTop(), QStringLiteral("ADD INVOICE")));
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<BillingPage *>(workspaceTop()) != nullptr; }));
    auto *page = qobject_cast<BillingPage *>(workspaceTop());
    // Lets pending events run before the first Tab, so that a focus set late by the page does not
    // undo the walk.
    settle();

    // Two letters, Down to the match, Enter: the item is on the bill.
    SHOP_STEP(tabTo(QStringLiteral("fast-item-empty-row")));
    typeHere(QStringLiteral("HD"));
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    // The pick is judged by the page's own item list, not by the text in the row, which would hold
    // HD even if nothing had been picked.
    ASSERT_TRUE(waitUntil([page] { return page->items().size() == 1; }))
        << "Down and Enter in the suggestions picked nothing; " << lastSnack().toStdString();
    // The camera has serials: the scanner's code and Enter tick one, Enter confirms.
    onDialog(QStringLiteral("erp::SerialStockPicker"), [](QDialog *picker) {
        // tabTo, typeHere and press act on whatever has the focus. Without an active picker window
        // the serial would be typed into the bill behind it.
        picker->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(picker));
        tabTo(QStringLiteral("serial-search"));
        typeHere(QStringLiteral("DC-1002"));
        press(Qt::Key_Return);
        press(Qt::Key_Return);
    });
    SHOP_STEP(tabTo(QStringLiteral("fast-item-empty-row")));
    // A disabled widget drops its keys. The row must accept input again before the second item is
    // typed, or its first letters would be lost.
    ASSERT_TRUE(waitUntil([] { return focusedWidget() && focusedWidget()->isEnabled(); }));
    typeHere(QStringLiteral("Do"));
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    // Two items are not enough by themselves: the choice of a serial must be over as well, or the
    // customer's name would be typed while the picker still has a say in the bill.
    ASSERT_TRUE(waitUntil([page] { return page->items().size() == 2 && !page->isChoosingStock(); }))
        << lastSnack().toStdString();

    SHOP_STEP(tabTo(QStringLiteral("customer-name")));
    typeHere(kCustomer);
    SHOP_STEP(tabTo(QStringLiteral("customer-mobile")));
    typeHere(kMobile);
    SHOP_STEP(tabTo(QStringLiteral("received-payment")));
    // Ctrl+A selects what the field already holds, so 1000 replaces it. Without this a field
    // showing 0 could end up as 01000.
    press(Qt::Key_A, Qt::ControlModifier);
    typeHere(QStringLiteral("1000"));
    SHOP_STEP(tabTo(QStringLiteral("save-bill")));
    press(Qt::Key_Return);
    SHOP_STEP(waitFor(QStringLiteral("bill-preview-page")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bill_items")), 2);
    // The serial ticked in the picker has to be marked as sold by saving the bill; the count of
    // bill items would not show a wrong or missing serial.
    EXPECT_EQ(scalar(QStringLiteral("SELECT status FROM product_serials WHERE serial_number = 'DC-1002'")).toString(),
              QStringLiteral("SOLD"));
    // No WHERE is needed, as the file started empty and this test saves one bill. The total is the
    // full 1416 for both items; the 1000 received must not lower it to 416.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT grand_total FROM bills")).toDouble(), 1416.0);
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return !showing(QStringLiteral("bill-preview-page")); }))
        << "Escape did not leave the preview; the focus is on " << focusName().toStdString();
}

TEST_F(KeyboardWorkspaceTest, APurchaseOfAKnownProduct)
{
    SHOP_STEP(firstStartByKeys());
    SHOP_STEP(stockTheShelves());
    // The supplier is written straight to the database, because the walk is about choosing a known
    // one and not about adding it.
    SupplierStore(db()).insertSupplier({{QStringLiteral("name"), QStringLiteral("Metro Traders")}});
    SHOP_STEP(openByKeys(QStringLiteral("purchase")));
    SHOP_STEP(tabTo(QStringLiteral("add-purchase-bill")));
    press(Qt::Key_Return);
    SHOP_STEP(waitFor(QStringLiteral("purchase-bill-page")));
    SHOP_STEP(tabTo(QStringLiteral("supplier-search")));
    typeHere(QStringLiteral("Met"));
    // Enter follows the three letters directly, without the Down that the product name below gets
    // before its Enter.
    press(Qt::Key_Return);
    SHOP_STEP(tabTo(QStringLiteral("supplier-invoice-number")));
    typeHere(QStringLiteral("MT-778"));
    SHOP_STEP(tabTo(QStringLiteral("product-name")));
    typeHere(QStringLiteral("HD"));
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    // Enter must replace the typed HD with the product's full name. HD still standing there would
    // mean that nothing was picked.
    EXPECT_EQ(qobject_cast<QLineEdit *>(workspaceTop()->findChild<QLineEdit *>(QStringLiteral("product-name")))->text(),
              QStringLiteral("HDMI Cable"));
    SHOP_STEP(tabTo(QStringLiteral("quantity")));
    // Selecting first makes 5 the whole quantity; typed behind a 1 already in the field it would
    // read 15.
    press(Qt::Key_A, Qt::ControlModifier);
    typeHere(QStringLiteral("5"));
    SHOP_STEP(tabTo(QStringLiteral("purchase-price")));
    press(Qt::Key_A, Qt::ControlModifier);
    // Prices follow the same rule as the opening balance: 118.005 must show as 118.00, not as
    // 118.01.
    typeHere(QStringLiteral("118.005"));
    EXPECT_EQ(qobject_cast<QLineEdit *>(focusedWidget())->text(), QStringLiteral("118.00"));
    SHOP_STEP(tabTo(QStringLiteral("save-purchase")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return !showing(QStringLiteral("purchase-bill-page")); }))
        << lastSnack().toStdString();
    // count is used here to read a number, not to count rows: the result is the stock itself. 25
    // is the 5 bought here on top of the 20 there before.
    EXPECT_EQ(count(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {cableId}), 25);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM purchase_bills WHERE supplier_invoice_number = 'MT-778'")), 1);
}

TEST_F(KeyboardWorkspaceTest, AnExpenseOfYesterday)
{
    SHOP_STEP(firstStartByKeys());
    SHOP_STEP(openByKeys(QStringLiteral("accounts")));
    SHOP_STEP(tabTo(QStringLiteral("accounts-new-expense")));
    press(Qt::Key_Return);
    SHOP_STEP(waitFor(QStringLiteral("expense-entry-page")));
    // Worked out once, so the picker, the field and the stored row are held to the same day even
    // if midnight passes during the test.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    bool picked = false;
    onDialog(QStringLiteral("date-picker-dialog"), [&picked, yesterday](QDialog *picker) {
        // Set before anything can fail, so it says that the picker opened, not that a day was
        // taken. The field's text is checked separately further down.
        picked = true;
        picker->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(picker));
        typeTheDay(picker, yesterday);
    });
    SHOP_STEP(tabTo(QStringLiteral("expense-date")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&picked] { return picked; })) << "Enter on the date opened no calendar";
    // picked is already true while the day is still being typed. The pending events must run so
    // the picker can close and the field take the day.
    settle();
    EXPECT_EQ(child<QLineEdit>(workspaceTop(), QStringLiteral("expense-date"))->text(),
              yesterday.toString(QStringLiteral("dd-MM-yyyy")));
    SHOP_STEP(tabTo(QStringLiteral("expense-description")));
    typeHere(QStringLiteral("Printer ink"));
    SHOP_STEP(tabTo(QStringLiteral("expense-amount")));
    typeHere(QStringLiteral("250.50"));
    SHOP_STEP(tabTo(QStringLiteral("expense-save")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return !showing(QStringLiteral("expense-entry-page")); }))
        << lastSnack().toStdString();
    // The page shows the day as dd-MM-yyyy but the table keeps yyyy-MM-dd: 17-12-2026 on the form
    // is 2026-12-17 in the row. Comparing with the form's text would find nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM expenses WHERE description = 'Printer ink' AND amount = 250.5 "
                                   "AND expense_date = ?"),
                    {yesterday.toString(QStringLiteral("yyyy-MM-dd"))}),
              1);
}

TEST_F(KeyboardWorkspaceTest, ACrmLeadForAKnownCustomerWithAFollowUp)
{
    SHOP_STEP(firstStartByKeys());
    insert(db(), QStringLiteral("customers"),
           {{QStringLiteral("name"), kCustomer}, {QStringLiteral("mobile"), kMobile}});
    SHOP_STEP(openByKeys(QStringLiteral("crm")));
    const QDate tomorrow = QDate::currentDate().addDays(1);
    QString linkedMobile;
    bool saved = false;
    // An ASSERT inside this handler leaves only the handler. saved then stays false, and the wait
    // after the form is opened fails the test.
    onDialog(QStringLiteral("erp::CrmLeadFormDialog"), [&](QDialog *form) {
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        waitForFocus(QStringLiteral("lead-name"));
        ASSERT_EQ(focusName(), QStringLiteral("lead-name"));
        // The customer from the suggestions: two letters, Down, Enter.
        typeHere(QStringLiteral("As"));
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        ASSERT_TRUE(form->isVisible()) << "Enter in the suggestions saved the form";
        // Read now, because the form is gone by the time the test compares it. A filled mobile
        // shows that the whole customer was taken, not just the name.
        linkedMobile = test::child<QLineEdit>(form, "lead-mobile")->text();
        // The picker's handler is set from within the form's handler, before Enter on the date
        // field opens the picker on top of the form.
        onDialog(QStringLiteral("date-picker-dialog"), [tomorrow](QDialog *picker) {
            picker->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(picker));
            typeTheDay(picker, tomorrow);
        });
        tabTo(QStringLiteral("lead-next-follow-up"));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([form] {
            return !form->findChild<QLineEdit *>(QStringLiteral("lead-next-follow-up"))->text().isEmpty();
        })) << "no follow-up date was taken";
        // The picker had taken over as the active window. The form must be active again, or the
        // Tabs to the save button would go nowhere.
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        tabTo(QStringLiteral("save-lead-button"));
        press(Qt::Key_Return);
        // A form that closes counts as saved here; whether a lead was really written is settled by
        // the query at the end.
        saved = waitUntil([form] { return !form->isVisible(); });
    });
    SHOP_STEP(tabTo(QStringLiteral("new-lead-button")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&saved] { return saved; })) << lastSnack().toStdString();
    EXPECT_EQ(linkedMobile, kMobile);
    // Leads keep the follow-up as dd-MM-yyyy, unlike expenses with their yyyy-MM-dd. A customer_id
    // proves the link to the known customer, which a typed name alone would not give.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_leads WHERE name = ? AND next_follow_up = ? AND "
                                   "customer_id IS NOT NULL"),
                    {kCustomer, tomorrow.toString(QStringLiteral("dd-MM-yyyy"))}),
              1);
}

// Escape leaves an untouched form at once; with something typed it asks
// first, STAY (Escape in the question) keeps the typing and LEAVE leaves it.
TEST_F(KeyboardWorkspaceTest, EscapeAsksBeforeLeavingAFormWithTypedInput)
{
    SHOP_STEP(firstStartByKeys());
    // One row for each form: the sidebar key, the control that opens the form, the page's name, a
    // text field to type into, and a query that must still give 0 after leaving.
    const struct {
        const char *workspace;
        const char *opener;
        const char *page;
        const char *field;
        const char *savedCount;
    } forms[] = {
        {"customers", "app-bar-add-customer", "add-customer-page", "customer-name", "SELECT COUNT(*) FROM customers"},
        {"purchase", "add-purchase-bill", "purchase-bill-page", "supplier-invoice-number",
         "SELECT COUNT(*) FROM purchase_bills"},
        {"accounts", "accounts-new-expense", "expense-entry-page", "expense-description",
         "SELECT COUNT(*) FROM expenses"},
    };
    // The forms share one file. That works because none of them is saved, so the tables stay empty
    // from one round to the next.
    for (const auto &form : forms) {
        SCOPED_TRACE(form.page);
        const QString pageName = QString::fromLatin1(form.page);
        const auto open = [&] {
            SHOP_STEP(openByKeys(QString::fromLatin1(form.workspace)));
            SHOP_STEP(tabTo(QString::fromLatin1(form.opener)));
            press(Qt::Key_Return);
            SHOP_STEP(waitFor(pageName));
        };
        // Counts the questions answered for this form, starting from zero for each one. The waits
        // below expect 1 after staying and 2 after leaving.
        int questions = 0;
        // Call this before the Escape that raises the question. leave is copied into the handler,
        // since this lambda has long returned when the question appears; questions is shared by
        // reference and outlives both.
        const auto answer = [&](bool leave) {
            // The keys go to the question itself: on a loaded machine the
            // focus may still be on the page behind it a moment after it shows.
            onDialog(QStringLiteral("leave-form-question"), [&questions, leave](QDialog *question) {
                ++questions;
                if (leave)
                    QTest::keyClick(child<QAbstractButton>(question, QStringLiteral("question-confirm")),
                                    Qt::Key_Space);
                else
                    QTest::keyClick(question, Qt::Key_Escape);
            });
        };

        SHOP_STEP(open());
        QWidget *page = workspaceTop();
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([this, page] { return workspaceTop() != page; })) << "an untouched form stayed";
        EXPECT_EQ(questions, 0);

        SHOP_STEP(open());
        page = workspaceTop();
        SHOP_STEP(tabTo(QString::fromLatin1(form.field)));
        typeHere(QStringLiteral("Half typed"));
        answer(false);
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&questions] { return questions == 1; })) << "Escape asked nothing";
        // Gives a page that leaves late the time to do so; checked at once, a wrong exit after
        // STAY could go unseen.
        settle();
        EXPECT_EQ(workspaceTop(), page);
        EXPECT_EQ(child<QLineEdit>(page, QString::fromLatin1(form.field))->text(), QStringLiteral("Half typed"));

        // The form still holds the text from the first try, so the same Escape asks again without
        // new typing.
        answer(true);
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&questions] { return questions == 2; }));
        ASSERT_TRUE(waitUntil([this, page] { return workspaceTop() != page; })) << "LEAVE stayed";
        // Leaving must discard the text. A row here would mean that the form saved itself on the
        // way out.
        EXPECT_EQ(count(QString::fromLatin1(form.savedCount)), 0);
    }
}

TEST_F(KeyboardWorkspaceTest, AnESevaiWorkBillForAKnownCustomer)
{
    SHOP_STEP(firstStartByKeys());
    insert(db(), QStringLiteral("customers"),
           {{QStringLiteral("name"), kCustomer}, {QStringLiteral("mobile"), kMobile}});
    SHOP_STEP(openByKeys(QStringLiteral("e_sevai")));
    QWidget *form = nullptr;
    // The form is a child of the workspace and not a page of its own, so it is searched for by
    // name. It also has to be visible before Tab can reach its fields.
    ASSERT_TRUE(waitUntil([this, &form] {
        form = current() ? current()->findChild<QWidget *>(QStringLiteral("esavai-bill-form")) : nullptr;
        return form && form->isVisible();
    }));
    // The kind is a pair of radio buttons: Tab stops at the chosen one, an arrow moves on.
    SHOP_STEP(tabTo(QStringLiteral("esavai-kind-xerox")));
    press(Qt::Key_Right);
    ASSERT_TRUE(child<QAbstractButton>(form, QStringLiteral("esavai-kind-work"))->isChecked());
    SHOP_STEP(tabTo(QStringLiteral("esavai-customer-name")));
    typeHere(QStringLiteral("As"));
    auto *suggestions = child<QListWidget>(form, QStringLiteral("esavai-customer-suggestions"));
    // The suggestions may arrive after the typing. Pressed on an empty list, Down would have
    // nothing to move to and Enter would pick nobody.
    ASSERT_TRUE(waitUntil([suggestions] { return suggestions->isVisible() && suggestions->count() > 0; }));
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(child<QLineEdit>(form, QStringLiteral("esavai-customer-mobile"))->text(), kMobile);
    SHOP_STEP(tabTo(QStringLiteral("esavai-work-type")));
    typeHere(QStringLiteral("Patta transfer"));
    SHOP_STEP(tabTo(QStringLiteral("esavai-cash-use")));
    typeHere(QStringLiteral("650"));
    SHOP_STEP(tabTo(QStringLiteral("esavai-cash-in")));
    typeHere(QStringLiteral("700"));
    bool closed = false;
    onDialog(QStringLiteral("esavai-saved-dialog"), [&closed](QDialog *dialog) {
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        tabTo(QStringLiteral("esavai-saved-close"));
        press(Qt::Key_Return);
        // Set last, unlike a flag raised on entry: the test goes on only after the dialog has been
        // given its closing key.
        closed = true;
    });
    SHOP_STEP(tabTo(QStringLiteral("esavai-save-bill")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&closed] { return closed; })) << lastSnack().toStdString();
    // Both choices made by arrow must reach the row: a kind other than XEROX from the radio
    // buttons, and a customer_id from the suggestion.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM esavai_bills WHERE bill_type <> 'XEROX' AND "
                                   "customer_id IS NOT NULL")),
              1);
}

} // namespace
} // namespace erp::test
