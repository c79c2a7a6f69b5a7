// The shop's sales counter: New Bill, the preview, Add Payment, the invoice
// editor and a quotation turned into a bill.
#include "scenario/shop_day.h"

#include "pages/billing/bill_history_page.h"
#include "pages/billing/billing_page.h"
#include "pages/dashboard/dashboard_page.h"
#include "support/test_writes.h"
#include "support/wheel_turn.h"
#include "widgets/app_bar.h"
#include "widgets/entry/fast_item_entry_row.h"
#include "widgets/entry/serial_stock_picker.h"
#include "widgets/entry/suggestion_popup.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace erp::test {

namespace {

// Gives null for a page of another kind, so the steps below use it both as the condition of a wait
// and to fetch the page once that wait has ended.
BillingPage *billingPageOf(QWidget *page)
{
    return qobject_cast<BillingPage *>(page);
}

} // namespace

// Puts two products straight into the database and keeps their ids for the later steps. The
// figures of the whole day rest on these rows: the camera sells at 1180, the cable at 236, and the
// cable's stock starts at 20.
void ShopDay::stockTheShelves()
{
    // Yesterday's purchases: no stock screen is part of this day.
    cameraId = insert(db(), QStringLiteral("products"),
                      {{QStringLiteral("name"), QStringLiteral("Dome Camera")},
                       {QStringLiteral("stock"), 3},
                       {QStringLiteral("purchase_price"), 800.0},
                       {QStringLiteral("sale_price"), 1180.0},
                       {QStringLiteral("gst_percentage"), 18.0},
                       {QStringLiteral("hsn_code"), QStringLiteral("8525")}});
    // One serial for each of the three cameras in stock. DC-1001 goes in first, and it is the one
    // the first bill is later expected to have sold.
    for (const char *serial : {"DC-1001", "DC-1002", "DC-1003"}) {
        insert(db(), QStringLiteral("product_serials"),
               {{QStringLiteral("product_id"), cameraId},
                {QStringLiteral("serial_number"), QString::fromLatin1(serial)},
                {QStringLiteral("barcode"), QString()},
                {QStringLiteral("status"), QStringLiteral("AVAILABLE")}});
    }
    cableId = insert(db(), QStringLiteral("products"),
                     {{QStringLiteral("name"), QStringLiteral("HDMI Cable")},
                      {QStringLiteral("stock"), 20},
                      {QStringLiteral("purchase_price"), 120.0},
                      {QStringLiteral("sale_price"), 236.0},
                      {QStringLiteral("gst_percentage"), 18.0},
                      {QStringLiteral("hsn_code"), QStringLiteral("8544")}});
}

// Types a few letters into a field and clicks the suggestion whose text contains the name. It
// serves product rows and the customer name field alike; a missing field, popup or match ends the
// step with a failed assertion.
void ShopDay::pickSuggestion(QLineEdit *field, const QString &letters, const QString &name)
{
    ASSERT_NE(field, nullptr);
    // The nearest suggestion list around the field is the one it opens.
    SuggestionPopup *popup = nullptr;
    // Climbs from the field's parent and looks only at the direct children of each ancestor, so
    // the first popup met is the closest one. A recursive search from higher up could return the
    // list of a different field on the same page.
    for (QWidget *up = field->parentWidget(); up && !popup; up = up->parentWidget())
        popup = up->findChild<SuggestionPopup *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(popup, nullptr);
    // Null when the popup belongs to something other than a product row, such as the customer
    // name; the wait then asks only that the field is enabled.
    auto *row = popup->parentWidget() ? qobject_cast<FastItemEntryRow *>(popup->parentWidget()) : nullptr;
    // A product row is ready again once the last choice is on its line.
    ASSERT_TRUE(waitUntil([row, field] { return (!row || !row->isBusy()) && field->isEnabled(); }));
    settle();
    typeInto(field, letters);
    QListView *list = popup->list();
    ASSERT_TRUE(waitUntil([list] { return list->isVisible() && list->model()->rowCount() > 0; }))
        << "typed " << field->text().toStdString();
    int match = -1;
    // The loop runs to the end, so if several rows contain the name the last one is taken; match
    // stays -1 when none does.
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        if (list->model()->index(i, 0).data().toString().contains(name))
            match = i;
    }
    ASSERT_GE(match, 0) << name.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(match, 0)).center());
}

// Works in any widget that holds an empty product row: New Bill, the quotation form and the part
// entry of a job card sheet. If the row is not there, the null field is caught by the first
// assertion in pickSuggestion.
void ShopDay::chooseProductIn(QWidget *page, const QString &letters, const QString &name)
{
    pickSuggestion(page->findChild<QLineEdit *>(QStringLiteral("fast-item-empty-row")), letters, name);
}

// Ticks the first serial in the stock picker and confirms.
static void pickFirstSerial(QDialog *dialog)
{
    auto *picker = qobject_cast<SerialStockPicker *>(dialog);
    ASSERT_NE(picker, nullptr);
    QListView *list = picker->list();
    ASSERT_TRUE(ShopDay::waitUntil([list] { return list->model()->rowCount() > 0; }));
    // A click on the first serial's tick box.
    QStyleOptionViewItem option;
    // The tick box is painted by the list's style and is no widget of its own, so its place has to
    // be asked from the style. The option needs the row's rectangle and the check indicator flag,
    // or the style has no box to lay out.
    option.initFrom(list->viewport());
    option.rect = list->visualRect(list->model()->index(0, 0));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    // The button being enabled shows that the click landed on the box and ticked the serial,
    // before the dialog is confirmed.
    ASSERT_TRUE(picker->confirmButton()->isEnabled());
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
}

// Makes bill GST-00001 from an empty form: camera, two cables and a labour line, with 1000 of 2152
// received. It stores firstBillId and customerId, which later steps compare against, and ends with
// the bill preview on top, where backFromThePreview begins.
void ShopDay::firstBillForANewCustomer()
{
    SHOP_STEP(openWorkspace(QStringLiteral("invoice")));
    auto *history = qobject_cast<BillHistoryPage *>(workspaceTop());
    ASSERT_NE(history, nullptr);
    click(history, QStringLiteral("ADD INVOICE"));
    ASSERT_TRUE(waitUntil([this] { return billingPageOf(workspaceTop()) != nullptr; }));
    BillingPage *page = billingPageOf(workspaceTop());
    settle();

    // The camera with its serial (the picker opens as it is chosen), then two cables.
    onDialog(QStringLiteral("erp::SerialStockPicker"), pickFirstSerial);
    SHOP_STEP(chooseProductIn(page, QStringLiteral("Do"), QStringLiteral("Dome Camera")));
    // The camera is on the bill only after its serial is picked, so the wait covers both the new
    // line and the end of the stock choice. Typing the next product earlier would run into the
    // open picker.
    ASSERT_TRUE(waitUntil([page] { return page->items().size() == 1 && !page->isChoosingStock(); }))
        << lastSnack().toStdString();
    SHOP_STEP(chooseProductIn(page, QStringLiteral("HD"), QStringLiteral("HDMI Cable")));
    ASSERT_TRUE(waitUntil([page] { return page->items().size() == 2; })) << lastSnack().toStdString();
    // Two cables: the second choice of the same product grows its line.
    SHOP_STEP(chooseProductIn(page, QStringLiteral("HD"), QStringLiteral("HDMI Cable")));
    // The camera was added first, so the cable is the line at index 1. Two lines with quantity 2
    // is the goal; three lines would mean the second choice was not merged.
    ASSERT_TRUE(waitUntil([page] { return page->items().size() == 2 && page->items().at(1).quantity == 2; }))
        << lastSnack().toStdString();

    // The labour line by keyboard: the quantity already says 1.
    auto *quantity = child<QLineEdit>(page, QStringLiteral("fast-labour-quantity"));
    typeInto(child<QLineEdit>(page, QStringLiteral("fast-labour-description")), QStringLiteral("Installation"));
    typeInto(child<QLineEdit>(page, QStringLiteral("fast-labour-hsn")), QStringLiteral("9987"));
    EXPECT_EQ(quantity->text(), QStringLiteral("1"));
    typeInto(child<QLineEdit>(page, QStringLiteral("fast-labour-rate")), QStringLiteral("500"));
    typeInto(child<QLineEdit>(page, QStringLiteral("fast-labour-gst")), QStringLiteral("18"));
    // Return goes to whichever control has the focus after the GST field was filled in, as it
    // would for someone at the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([page] { return page->labourItems().size() == 1; })) << lastSnack().toStdString();
    // The entry row has to offer 1 again once its line is added, or the next labour line would
    // start without a quantity.
    EXPECT_EQ(quantity->text(), QStringLiteral("1")) << "after the add";

    // At 1366x768 beside the sidebar the whole bill fits across: no sideways scroll bar.
    settle();
    // Each scroll bar below the page is checked, including those inside lists and nested areas,
    // because a sideways bar in any of them means something is too wide.
    for (const QScrollBar *bar : page->findChildren<QScrollBar *>()) {
        QStringList under;
        // Collects the class and object name of each parent up to the page, so that a failure
        // tells which area overflowed.
        for (const QWidget *up = bar->parentWidget(); up && up != page; up = up->parentWidget())
            under << QString::fromLatin1(up->metaObject()->className()) + QLatin1Char('#') + up->objectName();
        EXPECT_FALSE(bar->orientation() == Qt::Horizontal && bar->isVisible())
            << "a sideways scroll bar under " << under.join(QStringLiteral(" < ")).toStdString() << " ("
            << bar->maximum() << " px to scroll)";
    }

    // A new customer, part paid.
    typeInto(child<QLineEdit>(page, QStringLiteral("customer-name")), kCustomer);
    typeInto(child<QLineEdit>(page, QStringLiteral("customer-mobile")), kMobile);
    typeInto(child<QLineEdit>(page, QStringLiteral("received-payment")), QStringLiteral("1000"));
    // 1180 for the camera, 2 x 236 = 472 for the cables and 500 for the labour make 2152; less the
    // 1000 received, 1152 is left. The labour rate counts as typed, with no 18% added on top.
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("Grand Total"))->text(), QStringLiteral("₹2152.00"));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("Balance Amount"))->text(), QStringLiteral("₹1152.00"));

    // Scrolling the form with the wheel over the payment mode leaves it as chosen.
    auto *mode = child<QComboBox>(page, QStringLiteral("payment-mode"));
    turnWheel(mode, -1);
    // Cash was not chosen by this step; it is what the form offers, and the same value is expected
    // in the saved bill below.
    EXPECT_EQ(mode->currentText(), QStringLiteral("Cash")) << "the wheel changed the payment mode";

    click(page, QStringLiteral("SAVE BILL"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("bill-preview-page")); }))
        << lastSnack().toStdString();
    EXPECT_EQ(snack(), QStringLiteral("Bill GST-00001 saved successfully"));

    const Rows bills = db().rawQuery(QStringLiteral("SELECT * FROM bills"));
    // Exactly one row is required, so the day must start with no bills. This also makes first()
    // valid on the next line.
    ASSERT_EQ(bills.size(), 1);
    const Row &bill = bills.first();
    firstBillId = bill.value(QStringLiteral("id")).toLongLong();
    customerId = bill.value(QStringLiteral("customer_id")).toLongLong();
    EXPECT_EQ(bill.value(QStringLiteral("bill_number")).toString(), QStringLiteral("GST-00001"));
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("grand_total")).toDouble(), 2152.0);
    EXPECT_EQ(bill.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PARTIAL"));
    EXPECT_EQ(bill.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Cash"));
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE name = ? AND mobile = ?"), {kCustomer, kMobile}), 1);
    // Three rows for four pieces of work and goods: the two cables share one row with quantity 2,
    // and the labour is stored among the bill's items as well.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bill_items WHERE bill_id = ?"), {firstBillId}), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT status FROM product_serials WHERE serial_number = 'DC-1001'")).toString(),
              QStringLiteral("SOLD"));
    EXPECT_EQ(count(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {cableId}), 18);
    // The 1000 received at the counter must also exist as a receipt of its own, not only as a
    // figure on the bill.
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT SUM(amount) FROM customer_payments WHERE bill_id = ?"), {firstBillId}).toDouble(),
        1000.0);
}

// Needs the bill preview on top, as SAVE BILL leaves it, and ends on an empty New Bill page. It
// clicks the arrow where leaveThePage uses Escape, so both ways back are exercised during the day.
void ShopDay::backFromThePreview()
{
    QWidget *preview = workspaceTop();
    ASSERT_EQ(preview->objectName(), QStringLiteral("bill-preview-page"));
    // The arrow in the preview's bar, as the user clicks it after SAVE BILL.
    QAbstractButton *back = backArrow(preview);
    ASSERT_NE(back, nullptr) << "the bill preview shows no back arrow";
    QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    settle();
    BillingPage *page = billingPageOf(workspaceTop());
    ASSERT_NE(page, nullptr) << "not back on New Bill";
    // Reloaded and ready for the next bill.
    EXPECT_TRUE(page->items().isEmpty());
    EXPECT_TRUE(page->labourItems().isEmpty());
    EXPECT_EQ(child<QLineEdit>(page, QStringLiteral("customer-name"))->text(), QString());
    // The form must show the pending text and not the number of the bill just saved, since the
    // next number is not the form's to show yet.
    EXPECT_EQ(child<QLabel>(page, QStringLiteral("bill-number"))->text(), BillingPage::kNumberPending);
}

// Starts on the New Bill page that backFromThePreview left open and does not open the workspace
// itself. One cable at 236 with nothing received leaves the bill fully due, which the advance and
// the sales return later build on.
void ShopDay::secondBillForTheSameCustomer()
{
    BillingPage *page = billingPageOf(workspaceTop());
    ASSERT_NE(page, nullptr);
    SHOP_STEP(chooseProductIn(page, QStringLiteral("HD"), QStringLiteral("HDMI Cable")));
    ASSERT_TRUE(waitUntil([page] { return page->items().size() == 1; })) << lastSnack().toStdString();
    // The customer is found by name and chosen from the suggestions.
    SHOP_STEP(pickSuggestion(child<QLineEdit>(page, QStringLiteral("customer-name")), QStringLiteral("As"), kCustomer));
    settle();
    EXPECT_EQ(child<QLineEdit>(page, QStringLiteral("customer-name"))->text(), kCustomer);
    // Nothing received now.
    click(page, QStringLiteral("SAVE BILL"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("bill-preview-page")); }))
        << lastSnack().toStdString();
    EXPECT_EQ(snack(), QStringLiteral("Bill GST-00002 saved successfully"));
    secondBillId = scalar(QStringLiteral("SELECT id FROM bills WHERE bill_number = 'GST-00002'")).toLongLong();
    EXPECT_EQ(scalar(QStringLiteral("SELECT customer_id FROM bills WHERE id = ?"), {secondBillId}).toLongLong(),
              customerId);
    // Still one customer: choosing the suggestion has to link the bill to the stored customer
    // instead of adding a second one with the same name.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT payment_status FROM bills WHERE id = ?"), {secondBillId}).toString(),
              QStringLiteral("DUE"));

    // Back to the invoice list.
    SHOP_STEP(backFromThePreview());
    SHOP_STEP(leaveThePage());
    ASSERT_NE(qobject_cast<BillHistoryPage *>(workspaceTop()), nullptr);
}

// Opens the bill of this number from the invoice list.
void ShopDay::openBillFromTheList(const QString &number)
{
    // The invoice list must already be on top. The wait for loading comes before the rows are
    // read, because a row number taken from a list that is still filling could point to another
    // bill by the time of the click.
    auto *history = qobject_cast<BillHistoryPage *>(workspaceTop());
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(waitUntil([history] { return !history->isLoading(); }));
    QListView *list = child<QListView>(history, QStringLiteral("bill-list"));
    ASSERT_TRUE(waitUntil([list] { return list->model()->rowCount() > 0; }));
    int row = -1;
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        if (list->model()->index(i, 0).data().toString() == number)
            row = i;
    }
    ASSERT_GE(row, 0) << number.toStdString();
    const QRect card = list->visualRect(list->model()->index(row, 0));
    // The card's top left corner: the card itself, away from its buttons.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, card.topLeft() + QPoint(12, 12));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("bill-details-page")); }));
    settle();
}

// Returns the visible back arrow that belongs to this page, or null when there is none. Callers
// make their own assertion of it, so a page without an arrow is reported by name.
QAbstractButton *ShopDay::backArrow(QWidget *page)
{
    for (AppBar *bar : page->findChildren<AppBar *>()) {
        auto *arrow = bar->findChild<QAbstractButton *>(QStringLiteral("app-bar-back"));
        // An app bar found below the page may serve a different page nested in it, so the bar has
        // to name this page as its own.
        if (bar->page() == page && arrow && arrow->isVisible())
            return arrow;
    }
    // The job card form heads itself with its own coloured bar.
    auto *own = page->findChild<QAbstractButton *>(QStringLiteral("back-action"));
    return own && own->isVisible() ? own : nullptr;
}

// Goes back one page with Escape and fails if the same page is still in front. Each call leaves
// one page only, so a step that is deeper in the stack calls it repeatedly.
void ShopDay::leaveThePage()
{
    QWidget *page = current();
    ASSERT_NE(page, nullptr);
    // Only an expectation, so a missing arrow is reported and Escape is still tried.
    EXPECT_NE(backArrow(page), nullptr) << page->objectName().toStdString() << " shows no back arrow";
    // The key goes where the user's keys go: the focused control, if it is on this page.
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && page->isAncestorOf(focus) ? focus : page, Qt::Key_Escape);
    settle();
    // After the key the page may be gone, so its pointer is only compared. The name is read just
    // in the failure case, where the page is still the current one.
    ASSERT_NE(current(), page) << "Escape left the user on " << page->objectName().toStdString();
}

// Needs the invoice list on top and leaves the details of GST-00001 open, which is why
// editTheAdvanceOfTheSecondBill begins by leaving a page.
void ShopDay::addPaymentOnTheFirstBill()
{
    SHOP_STEP(openBillFromTheList(QStringLiteral("GST-00001")));
    QWidget *details = workspaceTop();
    // The answer to the dialog is set up before the click that opens it.
    onDialog(QStringLiteral("add-payment-dialog"), [](QDialog *dialog) {
        typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("payment-amount")), QStringLiteral("500"));
        click(dialog, QStringLiteral("SAVE PAYMENT"));
    });
    click(details, QStringLiteral("ADD PAYMENT"));
    // Waits for a message that begins with "Payment" and compares the full text afterwards, so a
    // payment message with other wording shows up in the failure instead of a bare timeout.
    ASSERT_TRUE(waitUntil([this] { return snack().startsWith(QStringLiteral("Payment")); }));
    EXPECT_EQ(snack(), QStringLiteral("Payment saved successfully."));
    // 1000 at the counter plus 500 now is 1500, and 2152 - 1500 leaves 652.
    EXPECT_EQ(scalar(QStringLiteral("SELECT advance_paid FROM bills WHERE id = ?"), {firstBillId}).toDouble(), 1500.0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT balance_amount FROM bills WHERE id = ?"), {firstBillId}).toDouble(), 652.0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE bill_id = ?"), {firstBillId}), 2);
}

void ShopDay::editTheAdvanceOfTheSecondBill()
{
    // The first bill has two receipts now, so its first advance stays as it
    // is; the second bill took nothing at the counter, and the customer's 200
    // paid with it is entered as its advance.
    SHOP_STEP(leaveThePage());
    SHOP_STEP(openBillFromTheList(QStringLiteral("GST-00002")));
    QWidget *details = workspaceTop();
    // The edit is unlocked with the user's own password.
    onDialog(QStringLiteral("erp::PasswordPromptDialog"), [](QDialog *dialog) {
        auto *password = dialog->findChild<QLineEdit *>();
        // This assertion ends only the handler, not the step. The step itself then stops at the
        // wait for the editor, which does not appear while the edit is locked.
        ASSERT_NE(password, nullptr);
        typeInto(password, kPassword);
        click(dialog, QStringLiteral("UNLOCK EDIT"));
    });
    click(details, QStringLiteral("EDIT INVOICE"));
    ASSERT_TRUE(waitUntil([details] {
        auto *editor = details->findChild<QDialog *>(QStringLiteral("invoice-editor-dialog"));
        return editor && editor->isVisible();
    })) << lastSnack().toStdString();
    auto *editor = details->findChild<QDialog *>(QStringLiteral("invoice-editor-dialog"));
    QLineEdit *advance = nullptr;
    // The advance field is recognised by its tooltip among all the line edits of the editor.
    for (QLineEdit *field : editor->findChildren<QLineEdit *>()) {
        if (field->toolTip() == QStringLiteral("Received Advance"))
            advance = field;
    }
    ASSERT_NE(advance, nullptr);
    typeInto(advance, QStringLiteral("200"));
    click(editor, QStringLiteral("SAVE ADVANCE"));
    // The stored balance shows that the save is done: 236 for one cable less the advance of 200 is
    // 36.
    ASSERT_TRUE(waitUntil([this] {
        return scalar(QStringLiteral("SELECT balance_amount FROM bills WHERE id = ?"), {secondBillId}).toDouble() ==
               36.0;
    })) << lastSnack().toStdString();
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT SUM(amount) FROM customer_payments WHERE bill_id = ?"), {secondBillId})
            .toDouble(),
        200.0);
    // The editor's own figures follow.
    QStringList figures;
    for (const QLabel *label : editor->findChildren<QLabel *>())
        figures << label->text();
    EXPECT_TRUE(figures.contains(QStringLiteral("Balance: ₹36.00"))) << figures.join(QLatin1Char('|')).toStdString();
    click(editor, QStringLiteral("DONE"));
    // The dialog may be deleted as it closes. The QPointer turns null in that case, where a plain
    // pointer would be left dangling and the wait would read freed memory.
    ASSERT_TRUE(waitUntil([editor = QPointer<QDialog>(editor)] { return !editor || !editor->isVisible(); }));
    SHOP_STEP(leaveThePage());
    ASSERT_NE(qobject_cast<BillHistoryPage *>(workspaceTop()), nullptr);
}

// Fills in a quotation for one cable and stops before saving, so the caller decides what happens
// to the open form.
void ShopDay::startACableQuotationFor(const QString &customer, const QString &mobile)
{
    SHOP_STEP(openWorkspace(QStringLiteral("quotation")));
    click(workspaceTop(), QStringLiteral("New Quotation"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("quotation-page")); }));
    QWidget *page = workspaceTop();
    settle();
    SHOP_STEP(chooseProductIn(page, QStringLiteral("HD"), QStringLiteral("HDMI Cable")));
    typeInto(child<QLineEdit>(page, QStringLiteral("customer-name")), customer);
    typeInto(child<QLineEdit>(page, QStringLiteral("customer-mobile")), mobile);
}

// Saves a quotation, converts it and saves the resulting bill without typing anything into it. The
// expected number GST-00003 holds only if exactly two bills were numbered before. The cable on it
// takes one more from the stock that salesReturnAtTheCounter counts.
void ShopDay::quotationConvertedToABill()
{
    SHOP_STEP(startACableQuotationFor(QStringLiteral("Bala Murugan"), QStringLiteral("9845067890")));
    QWidget *page = workspaceTop();
    click(page, QStringLiteral("SAVE QUOTATION"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("quotation-preview-page")); }))
        << lastSnack().toStdString();
    // The quotation just saved has the highest id. An empty table gives NULL, which reads as 0 and
    // fails the next check.
    const qint64 quotationId = scalar(QStringLiteral("SELECT MAX(id) FROM quotations")).toLongLong();
    ASSERT_GT(quotationId, 0);

    click(workspaceTop(), QStringLiteral("Convert to Invoice"));
    ASSERT_TRUE(waitUntil([this] { return billingPageOf(workspaceTop()) != nullptr; })) << lastSnack().toStdString();
    BillingPage *bill = billingPageOf(workspaceTop());
    ASSERT_EQ(bill->items().size(), 1);
    EXPECT_EQ(child<QLineEdit>(bill, QStringLiteral("customer-name"))->text(), QStringLiteral("Bala Murugan"));
    click(bill, QStringLiteral("SAVE BILL"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("bill-preview-page")); }))
        << lastSnack().toStdString();
    EXPECT_EQ(snack(), QStringLiteral("Bill GST-00003 saved successfully"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT customer_name FROM bills WHERE bill_number = 'GST-00003'")).toString(),
              QStringLiteral("Bala Murugan"));
    // The quotation has to remember that it was converted, whatever the reference looks like.
    EXPECT_FALSE(scalar(QStringLiteral("SELECT conversion_reference FROM quotations WHERE id = ?"), {quotationId})
                     .toString()
                     .isEmpty());
    // Back through the pages to the quotation list.
    for (int pages = 0; pages < 4 && !showing(QStringLiteral("quotation-history-page")); ++pages)
        SHOP_STEP(leaveThePage());
    ASSERT_TRUE(showing(QStringLiteral("quotation-history-page"))) << workspaceTop()->objectName().toStdString();
}

} // namespace erp::test
