// The month's back office: the regular customer's money on account, the
// technician's attendance, advance and salary, and the enquiry's quotation.
#include "scenario/shop_month.h"

#include "database/sqlite/database.h"
#include "pages/accounts/monthly_requirement_page.h"
#include "pages/crm/crm_lead_list_model.h"
#include "pages/crm/crm_lead_page.h"
#include "pages/customer/customer_advance_voucher_page.h"
#include "pages/customer/customer_ledger_page.h"
#include "pages/customer/customer_page.h"
#include "pages/customer/customer_payment_page.h"
#include "pages/quotation/quotation_page.h"
#include "pages/quotation/quotation_preview_page.h"
#include "pages/staff/staff_management_page.h"
#include "support/live_refresh_wait.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

namespace erp::test {

namespace {

// Both names are compared as text, in SQL, combo boxes and the lead search, so they must match the
// stored records letter for letter.
const QString kTechnician = QStringLiteral("Shop Day Technician");
const QString kEnquiry = QStringLiteral("Shop Day Enquiry");

// The staff workspace on this tab, loaded.
StaffManagementPage *staffTab(QWidget *current, StaffManagementPage::Tab tab)
{
    // The caller passes whatever page is on top. If that is another page, the cast gives null, the
    // expectation fails and null goes back for the caller's own ASSERT to stop on.
    auto *staff = qobject_cast<StaffManagementPage *>(current);
    EXPECT_NE(staff, nullptr);
    if (!staff)
        return nullptr;
    auto *tabs = ShopDay::child<QTabBar>(staff, QStringLiteral("staff-tabs"));
    if (!tabs)
        return nullptr;
    // The enum value doubles as the tab's index in the bar, so the order of
    // StaffManagementPage::Tab and the order of the tabs must stay the same.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    // The tap reloads after the live refresh's quiet time.
    EXPECT_TRUE(test::liveRefreshSettled(staff));
    // Two waits in this order: the first lets the delayed reload begin, the second lets it finish.
    // Checking isLoading() alone could pass before the reload has started.
    EXPECT_TRUE(ShopDay::waitUntil([staff] { return !staff->isLoading(); }));
    return staff;
}

// The visible action of the tab on screen ("ATTENDANCE ENTRY", ...).
QPushButton *tabAction(QWidget *page, const QString &label)
{
    // Several buttons can share this object name, and findChildren also returns hidden ones, so
    // visibility and text together pick the right one.
    for (QPushButton *action : page->findChildren<QPushButton *>(QStringLiteral("staff-tab-action"))) {
        if (action->isVisible() && action->text() == label)
            return action;
    }
    ADD_FAILURE() << "no visible action " << label.toStdString();
    return nullptr;
}

// Lines are found by number through their object name. A null card and a missing label end the
// same way: a failed expectation and an empty string, so later comparisons fail without a crash.
QString lineOf(QWidget *card, int line)
{
    auto *label = card ? card->findChild<QLabel *>(QStringLiteral("payroll-line-%1").arg(line)) : nullptr;
    EXPECT_NE(label, nullptr) << "payroll line " << line;
    return label ? label->text() : QString();
}

// Some label under the page names this text.
bool namedOn(QWidget *page, const QString &text)
{
    // The search goes through all descendants, hidden labels included, and a part of a label's
    // text is enough.
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        if (label->text().contains(text))
            return true;
    }
    return false;
}

} // namespace

// Reads her due and advance as the pages show them, so two calls around an action give the change
// it made. It walks from the ledger to the voucher, back to the ledger, on to the payment page and
// out again. If a page does not open, the expectation fails and the figures gathered so far are
// returned.
ShopMonth::CustomerMoneyShown ShopMonth::customerMoneyShown()
{
    CustomerMoneyShown shown;
    // The ledger, the customer list and the dashboard agree on the due.
    shown.due = customerFiguresAgree(QStringLiteral("2026-27"));
    CustomerLedgerPage *ledger = openLedgerOf(kCustomer, QStringLiteral("2026-27"));
    if (!ledger)
        return shown;
    QTest::mouseClick(child<QToolButton>(ledger, QStringLiteral("advance-voucher")), Qt::LeftButton);
    CustomerAdvanceVoucherPage *voucher = nullptr;
    // The lambda writes the cast into voucher on each poll, so after the wait the pointer is
    // either the open page or null.
    EXPECT_TRUE(waitUntil([this, &voucher] {
        voucher = qobject_cast<CustomerAdvanceVoucherPage *>(current());
        return voucher != nullptr;
    })) << "the advance voucher did not open";
    if (!voucher)
        return shown;
    // The wait above proves only that the page is on top, not that its figures have arrived, so
    // the label is read after settling.
    settle();
    const QString available = child<QLabel>(voucher, QStringLiteral("available-advance"))->text();
    EXPECT_TRUE(available.startsWith(QStringLiteral("Available Advance: "))) << available.toStdString();
    shown.advance = rupees(available);
    leaveThePage();

    // The payment page shows the same advance and the ledger's due.
    EXPECT_TRUE(waitUntil([this, ledger] { return current() == ledger && !ledger->isLoading(); }));
    // The same ledger object must be on top again and done loading before its next button is
    // clicked.
    QTest::mouseClick(child<QToolButton>(ledger, QStringLiteral("add-payment")), Qt::LeftButton);
    CustomerPaymentPage *payment = nullptr;
    EXPECT_TRUE(waitUntil([this, &payment] {
        payment = qobject_cast<CustomerPaymentPage *>(current());
        return payment && !payment->isLoading();
    })) << "the payment page did not open";
    if (!payment)
        return shown;
    // The payment page does not show a negative due. A customer 200 in credit has a due of -200 on
    // the ledger and is expected to read as zero here.
    EXPECT_EQ(child<QLabel>(payment, QStringLiteral("current-due"))->text(), shownRupees(std::max(0.0, shown.due)));
    auto *advanceCard = child<QWidget>(payment, QStringLiteral("advance-card"));
    // A hidden advance card counts as no advance, so a voucher offering ₹0.00 and a payment page
    // without the card agree.
    const double onPayment = advanceCard && advanceCard->isVisible()
                                 ? rupees(child<QLabel>(payment, QStringLiteral("advance-amount"))->text())
                                 : 0.0;
    // Amounts are doubles in rupees, so they are compared to within half a paisa rather than
    // exactly.
    EXPECT_NEAR(onPayment, shown.advance, 0.005) << "the payment page and the voucher show different advances";
    // The first call leaves the payment page, the second the ledger below it, so the walk ends
    // where the ledger was opened.
    leaveThePage();
    leaveThePage();
    return shown;
}

// Saves one payment that names no bill and returns the lines of the saved dialog. The list is
// empty if the ledger or payment page did not open. On success only the payment page has closed,
// so callers leave one more page themselves.
QStringList ShopMonth::payOnAccount(const QString &customer, const QString &amount, bool chooseBranch)
{
    QStringList receipt;
    CustomerLedgerPage *ledger = openLedgerOf(customer, QStringLiteral("2026-27"));
    EXPECT_NE(ledger, nullptr);
    if (!ledger)
        return receipt;
    QTest::mouseClick(child<QToolButton>(ledger, QStringLiteral("add-payment")), Qt::LeftButton);
    CustomerPaymentPage *payment = nullptr;
    EXPECT_TRUE(waitUntil([this, &payment] {
        payment = qobject_cast<CustomerPaymentPage *>(current());
        return payment && !payment->isLoading();
    }));
    if (!payment)
        return receipt;
    if (chooseBranch) {
        auto *branches = child<QComboBox>(payment, QStringLiteral("payment-branch"));
        EXPECT_TRUE(branches && branches->count() > 1);
        // Entry 0 is passed over and entry 1 is chosen, so the list needs at least two entries.
        if (!branches || branches->count() < 2)
            return receipt;
        branches->setCurrentIndex(1);
        // Setting the index from code does not emit textActivated, which Qt sends only for a
        // user's choice. It is emitted by hand so that the page reacts as it would to a real pick.
        Q_EMIT branches->textActivated(branches->itemText(1));
        // Choosing a branch can make the page load again, so the bill and amount are filled in
        // only after that has ended.
        EXPECT_TRUE(waitUntil([payment] { return !payment->isLoading(); }));
    }
    chooseIn(child<QComboBox>(payment, QStringLiteral("bill-selector")), QStringLiteral("No bill (on account)"));
    typeInto(child<QLineEdit>(payment, QStringLiteral("payment-amount")), amount);
    // The handler is set up before the save click because the dialog appears as a result of that
    // click. It fills receipt by reference, then presses OK so the page can close.
    onDialog(QStringLiteral("payment-saved-dialog"), [&receipt](QDialog *saved) {
        for (const QLabel *line : saved->findChildren<QLabel *>(QStringLiteral("saved-line")))
            receipt << line->text();
        QTest::mouseClick(child<QPushButton>(saved, QStringLiteral("payment-saved-ok")), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(payment, QStringLiteral("save-payment")), Qt::LeftButton);
    // The payment page giving way to another is the sign that the save went through. If it stays,
    // the last snack message tells why.
    EXPECT_TRUE(waitUntil([this, payment] { return current() != payment; })) << lastSnack().toStdString();
    return receipt;
}

void ShopMonth::moneyOnAccountFromTheCustomer()
{
    CustomerMoneyShown before;
    SHOP_STEP(before = customerMoneyShown());
    // With more than 500 owing, the payment cannot turn her due into credit, and something is
    // still owed for the advance to go on later.
    ASSERT_GT(before.due, 500.0) << "the customer should owe more than she pays";

    // Rs 500 at the counter against no bill in particular.
    const qint64 receipts =
        count(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE customer_id = ?"), {customerId});
    QStringList receipt;
    SHOP_STEP(receipt = payOnAccount(kCustomer, QStringLiteral("500"), false));
    EXPECT_TRUE(receipt.contains(QStringLiteral("Received: ₹500.00")))
        << receipt.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE customer_id = ?"), {customerId}),
              receipts + 1);
    // This count is absolute, unlike the one above: no earlier step may have taken exactly 500
    // from her without a bill.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE customer_id = ? AND amount = 500 "
                                   "AND bill_id IS NULL"),
                    {customerId}),
              1);
    SHOP_STEP(leaveThePage());

    // The money lowers her due once. She has no opening due for it to pay
    // first, so it waits as advance to be put on one of her bills.
    CustomerMoneyShown paid;
    SHOP_STEP(paid = customerMoneyShown());
    // For example, a due of 1,700 with no advance must become a due of 1,200 with an advance of
    // 500. The same money shows in both figures.
    EXPECT_NEAR(paid.due, before.due - 500.0, 0.005) << "the due did not drop by the payment";
    EXPECT_NEAR(paid.advance, before.advance + 500.0, 0.005) << "the money on account is not offered for her bills";

    // Whatever advance is offered goes onto an owing bill; her position stays.
    CustomerLedgerPage *ledger = openLedgerOf(kCustomer, QStringLiteral("2026-27"));
    ASSERT_NE(ledger, nullptr);
    QTest::mouseClick(child<QToolButton>(ledger, QStringLiteral("add-payment")), Qt::LeftButton);
    CustomerPaymentPage *payment = nullptr;
    ASSERT_TRUE(waitUntil([this, &payment] {
        payment = qobject_cast<CustomerPaymentPage *>(current());
        return payment && !payment->isLoading();
    }));
    // The first owing bill under "No bill (on account)".
    auto *bills = child<QComboBox>(payment, QStringLiteral("bill-selector"));
    ASSERT_NE(bills, nullptr);
    // Entry 0 is the choice without a bill, so a count of one means that no bill is offered.
    ASSERT_GT(bills->count(), 1) << "no owing bill offered";
    // The bill's number is the part of the entry before the first " |". It is used only in the
    // failure message below.
    const QString number = bills->itemText(1).section(QStringLiteral(" |"), 0, 0);
    chooseIn(bills, bills->itemText(1));
    auto *use = child<QPushButton>(payment, QStringLiteral("use-customer-advance"));
    ASSERT_NE(use, nullptr);
    // The button may be hidden only when there is no advance to use. After the 500 just paid there
    // should be one, so the other branch reports the disagreement.
    if (use->isVisible()) {
        onDialog(QStringLiteral("erp::ConfirmDialog"),
                 [](QDialog *question) { click(question, QStringLiteral("USE ADVANCE")); });
        QTest::mouseClick(use, Qt::LeftButton);
        // Saving and reloading must both be over, and the snack must confirm the result. Only the
        // end of the message is compared, so the text in front of it may vary.
        EXPECT_TRUE(waitUntil([this, payment] {
            return !payment->isSaving() && !payment->isLoading() &&
                   snack().endsWith(QStringLiteral(" Customer Advance applied."));
        })) << lastSnack().toStdString();
    } else {
        EXPECT_NEAR(paid.advance, 0.0, 0.005) << "an advance is shown but not offered for " << number.toStdString();
    }
    SHOP_STEP(leaveThePage());
    SHOP_STEP(leaveThePage());
    CustomerMoneyShown applied;
    SHOP_STEP(applied = customerMoneyShown());
    // Putting the money on a bill moves it, it does not pay again: the due
    // stays where the payment left it and the advance is used up.
    EXPECT_NEAR(applied.due, paid.due, 0.005)
        << "applying the advance lowered the due a second time: " << paid.due << " -> " << applied.due;
    // Only a fall is required, not zero: a bill owing 300 could not take an advance of 500 whole.
    EXPECT_LT(applied.advance, paid.advance) << "the advance was not applied";
}

// The counterpart of the previous scenario. Here an opening due exists, so the same kind of
// payment must settle that first: 1,200 less 400 leaves 800 due and no advance, where the other
// customer kept her payment as an advance.
void ShopMonth::moneyOnAccountAgainstAnOpeningDue()
{
    const QString name = QStringLiteral("Old Dues Traders");
    SHOP_STEP(openWorkspace(QStringLiteral("customers")));
    CustomerPage *customers = nullptr;
    ASSERT_TRUE(waitUntil([this, &customers] {
        customers = qobject_cast<CustomerPage *>(current());
        return customers && !customers->isLoading();
    }));
    QTest::mouseClick(child<QPushButton>(customers, QStringLiteral("add-customer-fab")), Qt::LeftButton);
    QWidget *form = nullptr;
    // The form is recognised by its object name, and form is set again on each poll because the
    // page on top changes.
    ASSERT_TRUE(waitUntil([this, &form] {
        form = current();
        return form && form->objectName() == QStringLiteral("add-customer-page");
    }));
    typeInto(child<QLineEdit>(form, QStringLiteral("customer-name")), name);
    typeInto(child<QLineEdit>(form, QStringLiteral("customer-mobile")), QStringLiteral("9845011122"));
    // Rs 1,200 owed from before the shop used the program.
    typeInto(child<QLineEdit>(form, QStringLiteral("opening-balance")), QStringLiteral("1200"));
    QTest::mouseClick(child<QPushButton>(form, QStringLiteral("save-customer")), Qt::LeftButton);
    // Coming back to the customer list is the sign that the customer was saved. The payment below
    // finds the customer by this name.
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<CustomerPage *>(current()) != nullptr; }))
        << lastSnack().toStdString();

    // Rs 400 of it paid at the counter against no bill, at a branch the user
    // names (money against no bill is taken at one).
    SHOP_STEP(payOnAccount(name, QStringLiteral("400"), true));
    SHOP_STEP(leaveThePage());

    // The ledger owes the rest; the voucher offers nothing of the 400 again.
    CustomerLedgerPage *ledger = openLedgerOf(name, QStringLiteral("2026-27"));
    ASSERT_NE(ledger, nullptr);
    // 1,200 opening less 400 paid leaves 800. The balance is taken from the page object, not from
    // a label.
    EXPECT_NEAR(ledger->closingBalance(), 800.0, 0.005);
    QTest::mouseClick(child<QToolButton>(ledger, QStringLiteral("advance-voucher")), Qt::LeftButton);
    CustomerAdvanceVoucherPage *voucher = nullptr;
    ASSERT_TRUE(waitUntil([this, &voucher] {
        voucher = qobject_cast<CustomerAdvanceVoucherPage *>(current());
        return voucher != nullptr;
    }));
    // As with the other voucher check, the page being open does not mean its amount is filled in
    // yet.
    settle();
    EXPECT_EQ(child<QLabel>(voucher, QStringLiteral("available-advance"))->text(),
              QStringLiteral("Available Advance: ₹0.00"))
        << "money that paid the opening due is offered again as an advance";
    SHOP_STEP(leaveThePage());
    SHOP_STEP(leaveThePage());
}

// Leaves one absent day and one active advance of 2,000 for the technician. theMonthsSalaryPaid()
// expects exactly these two on the payroll card, so this step has to run before it.
void ShopMonth::theTechniciansAttendanceAndAdvance()
{
    SHOP_STEP(openWorkspace(QStringLiteral("staff")));
    // count() returns the single number a query yields, so it also serves to read an id. The check
    // for a positive value stops the scenario if the technician has not been added.
    const qint64 technician = count(QStringLiteral("SELECT id FROM staff_members WHERE staff_name = ?"), {kTechnician});
    ASSERT_GT(technician, 0);

    // One day away: today, as the entry offers it.
    StaffManagementPage *staff = staffTab(current(), StaffManagementPage::AttendanceTab);
    ASSERT_NE(staff, nullptr);
    // Set up before the click below, which is what brings up the entry dialog. The staff member is
    // chosen by visible name.
    onDialog(QStringLiteral("staff-entry-dialog"), [](QDialog *dialog) {
        chooseIn(child<QComboBox>(dialog, QStringLiteral("attendance-staff")), kTechnician);
        chooseIn(child<QComboBox>(dialog, QStringLiteral("attendance-status")), QStringLiteral("ABSENT"));
        click(dialog, QStringLiteral("SAVE"));
    });
    QTest::mouseClick(tabAction(staff, QStringLiteral("ATTENDANCE ENTRY")), Qt::LeftButton);
    // The stored row is the sign that the entry was saved. Exactly one is expected, so the
    // technician may have no earlier absence.
    ASSERT_TRUE(waitUntil([this, technician] {
        return count(QStringLiteral("SELECT COUNT(*) FROM staff_attendance WHERE staff_id = ? AND status = 'ABSENT'"),
                     {technician}) == 1;
    })) << lastSnack().toStdString();

    // A salary advance of Rs 2000 in cash.
    staff = staffTab(current(), StaffManagementPage::AdvanceTab);
    ASSERT_NE(staff, nullptr);
    onDialog(QStringLiteral("staff-entry-dialog"), [](QDialog *dialog) {
        chooseIn(child<QComboBox>(dialog, QStringLiteral("advance-staff")), kTechnician);
        typeInto(child<QLineEdit>(dialog, QStringLiteral("advance-amount")), QStringLiteral("2000"));
        click(dialog, QStringLiteral("SAVE ADVANCE"));
    });
    QTest::mouseClick(tabAction(staff, QStringLiteral("NEW ADVANCE")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this, technician] {
        // The status is compared in upper case so that its stored spelling does not matter. Amount
        // and status together show that the advance is still open.
        return count(QStringLiteral("SELECT COUNT(*) FROM staff_advances WHERE staff_id = ? AND amount = 2000 AND "
                                    "UPPER(advance_status) = 'ACTIVE'"),
                     {technician}) == 1;
    })) << lastSnack().toStdString();
}

// Follows one net amount through the payroll card, the pay dialog, the stored payroll row, the
// paid card and the monthly requirement, and expects the same figure in each. It relies on the
// absence and advance entered earlier.
void ShopMonth::theMonthsSalaryPaid()
{
    SHOP_STEP(openWorkspace(QStringLiteral("staff")));
    const qint64 technician = count(QStringLiteral("SELECT id FROM staff_members WHERE staff_name = ?"), {kTechnician});
    StaffManagementPage *staff = staffTab(current(), StaffManagementPage::PayrollTab);
    ASSERT_NE(staff, nullptr);
    // The month is checked, not chosen: the page must already stand on March, because the day
    // counts behind the figures belong to that month.
    EXPECT_EQ(staff->payrollMonth().month(), 3);
    const QString cardName = QStringLiteral("payroll-card-%1").arg(technician);
    QFrame *card = nullptr;
    ASSERT_TRUE(waitUntil([staff, &card, cardName] {
        // The card is named after the staff id and looked up on each poll, since it appears only
        // once the payroll has loaded.
        card = staff->findChild<QFrame *>(cardName);
        return card && card->isVisible();
    })) << "no payroll card for the technician";
    // Joined on the 16th: sixteen days of March, one of them away, less the advance.
    const QString toPay = lineOf(card, 4);
    EXPECT_TRUE(toPay.startsWith(QStringLiteral("Advance Deduction ₹2000.00"))) << toPay.toStdString();
    EXPECT_TRUE(lineOf(card, 3).contains(QStringLiteral("(1.0 day)"))) << lineOf(card, 3).toStdString();
    // Keeps what follows the last "NET ", four characters long. A line ending in "NET ₹5000.00"
    // gives "₹5000.00", rupee sign included, ready to compare with other formatted amounts.
    const QString netShown = toPay.mid(toPay.lastIndexOf(QStringLiteral("NET ")) + 4);

    QString dialogLine;
    onDialog(QStringLiteral("staff-entry-dialog"), [&dialogLine, netShown](QDialog *dialog) {
        // Read before the click, because paying ends the dialog. The button's label carries the
        // amount, so looking for "PAY " plus the net also checks that the dialog asks for the sum
        // on the card.
        dialogLine = child<QLabel>(dialog, QStringLiteral("pay-line-4"))->text();
        click(dialog, QStringLiteral("PAY ") + netShown);
    });
    QTest::mouseClick(child<QPushButton>(card, QStringLiteral("payroll-pay")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this, technician] {
        return count(QStringLiteral("SELECT COUNT(*) FROM staff_payrolls WHERE staff_id = ? AND "
                                    "UPPER(payroll_status) = 'PAID'"),
                     {technician}) == 1;
    })) << lastSnack().toStdString();
    // Compares the whole line, so the advance deduction has to match as well as the net.
    EXPECT_EQ(dialogLine, toPay);
    const Row paid = db().rawQuery(QStringLiteral("SELECT * FROM staff_payrolls WHERE staff_id = ? AND "
                                                  "UPPER(payroll_status) = 'PAID'"),
                                   {technician})
                         .value(0);
    const double net = paid.value(QStringLiteral("net_salary")).toDouble();
    // Both sides are formatted text, so the stored amount is compared at the precision the user
    // sees.
    EXPECT_EQ(shownRupees(net), netShown) << "the money that left is not the NET shown";

    // The paid month shows what was paid.
    ASSERT_TRUE(waitUntil([staff, &card, cardName] {
        // Looked up again instead of reusing the old pointer, as the reload after paying may
        // replace the card. The payroll-paid label tells the new state from the old one.
        card = staff->findChild<QFrame *>(cardName);
        return !staff->isLoading() && card && card->isVisible() &&
               card->findChild<QLabel *>(QStringLiteral("payroll-paid"));
    })) << "the card does not show the month as paid";
    EXPECT_EQ(lineOf(card, 4),
              QStringLiteral("Advance Deduction %1  \u2192  NET %2")
                  .arg(shownRupees(paid.value(QStringLiteral("advance_deduction")).toDouble()), shownRupees(net)));
    // The check above ties the paid card to the stored row, and this one ties it to the line shown
    // before paying. Together they catch a card that is worked out afresh after the advance has
    // been used.
    EXPECT_EQ(lineOf(card, 4), toPay) << "the paid card shows other figures than were paid";

    // Monthly Requirement counts the salary paid.
    SHOP_STEP(openWorkspace(QStringLiteral("monthly_requirement")));
    MonthlyRequirementPage *requirement = nullptr;
    ASSERT_TRUE(waitUntil([this, &requirement] {
        requirement = qobject_cast<MonthlyRequirementPage *>(current());
        return requirement && !requirement->isLoading();
    }));
    // The total must equal this one net amount, so no other salary may count as paid in the month
    // shown.
    EXPECT_EQ(child<QLabel>(requirement, QStringLiteral("mr-paid-payroll"))->text(), shownRupees(net))
        << "Already Paid > Payroll";
}

// Checks that one lead leads to one quotation: the first visit makes it, and the second must open
// that same one. The count of quotations is compared with its starting value after each stage.
void ShopMonth::aQuotationFromTheLead()
{
    SHOP_STEP(openWorkspace(QStringLiteral("crm")));
    CrmLeadPage *crm = nullptr;
    // Finds the leads page, filters by the enquiry's name and waits for a single row, which makes
    // row 0 the right lead. It sets crm by reference, so calling it again after moving between
    // pages renews the pointer.
    const auto leadListed = [this, &crm] {
        crm = qobject_cast<CrmLeadPage *>(current());
        if (!crm)
            return false;
        crm->setSearchText(kEnquiry);
        return waitUntil([crm] { return !crm->isLoading() && crm->listModel()->rowCount() == 1; });
    };
    ASSERT_TRUE(leadListed()) << "the enquiry is not listed";
    const qint64 quotations = count(QStringLiteral("SELECT COUNT(*) FROM quotations"));

    // The sheet's Create Quotation makes the enquiry a customer and opens the quotation.
    onDialog(QStringLiteral("crm-lead-details-sheet"),
             [](QDialog *sheet) { click(sheet, QStringLiteral("Create Quotation")); });
    // Both handlers are set up before the sheet is shown, because pressing its button brings up
    // the second dialog while the first is still being dealt with.
    onDialog(QStringLiteral("crm-customer-dialog"),
             [](QDialog *dialog) { click(dialog, QStringLiteral("Create Customer")); });
    SHOP_STEP(crm->showLeadDetails(crm->listModel()->rowAt(0)));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("quotation-page")); })) << lastSnack().toStdString();
    QWidget *page = workspaceTop();
    settle();
    SHOP_STEP(chooseProductIn(page, QStringLiteral("Dome"), QStringLiteral("Dome Camera")));
    click(page, QStringLiteral("SAVE QUOTATION"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("quotation-preview-page")); }))
        << lastSnack().toStdString();
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM quotations")), quotations + 1);
    // The highest id is the new quotation, because the count has just been shown to have risen by
    // exactly one.
    const QString number =
        scalar(QStringLiteral("SELECT quotation_number FROM quotations ORDER BY id DESC LIMIT 1")).toString();
    ASSERT_TRUE(number.startsWith(QStringLiteral("QUO-"))) << number.toStdString();

    // The user goes elsewhere by the sidebar, then back to the leads.
    SHOP_STEP(openWorkspace(QStringLiteral("customers")));
    SHOP_STEP(openWorkspace(QStringLiteral("crm")));
    // Other pages may still lie on top of the leads after the switch. At most three are left, so
    // the loop ends even if the leads never appear, and the check below then fails.
    for (int pages = 0; pages < 3 && !qobject_cast<CrmLeadPage *>(current()); ++pages)
        SHOP_STEP(leaveThePage());
    ASSERT_TRUE(leadListed()) << "the enquiry is not listed";
    // The refresh makes the status below come from newly loaded rows, not from those the page held
    // before the quotation was made.
    QTest::mouseClick(child<QPushButton>(crm, QStringLiteral("refresh-button")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([crm] { return !crm->isLoading() && crm->listModel()->rowCount() == 1; }));
    EXPECT_EQ(crm->listModel()->rowAt(0).value(QStringLiteral("status")).toString(), QStringLiteral("Quotation Sent"))
        << "the lead did not move on with its quotation";

    // The sheet's quotation action opens the same quotation again.
    QString offered;
    onDialog(QStringLiteral("crm-lead-details-sheet"), [&offered](QDialog *sheet) {
        // Either label is accepted, as the point is which quotation opens and not what the button
        // is called. The chosen label is kept for the failure messages.
        QAbstractButton *action = button(sheet, QStringLiteral("Create Quotation"));
        if (!action)
            action = button(sheet, QStringLiteral("Quotation Preview"));
        // An ASSERT inside a lambda leaves only the lambda. If no button is found, the scenario
        // goes on and stops at the wait below.
        ASSERT_NE(action, nullptr) << "the sheet offers no quotation";
        offered = action->text();
        QTest::mouseClick(action, Qt::LeftButton);
    });
    SHOP_STEP(crm->showLeadDetails(crm->listModel()->rowAt(0)));
    ASSERT_TRUE(waitUntil([this] {
        return showing(QStringLiteral("quotation-preview-page")) || showing(QStringLiteral("quotation-page"));
    })) << offered.toStdString()
        << ": " << lastSnack().toStdString();
    settle();
    // The quotation may open as a preview or in the editor, so its number is first looked for in
    // the labels of whichever page is on top.
    EXPECT_TRUE(namedOn(workspaceTop(), number)) << offered.toStdString() << " does not open " << number.toStdString();
    // The cast gives null for the preview, which skips this stricter check. In the editor the
    // number label must match exactly, so a fresh quotation with another number fails.
    if (auto *editor = qobject_cast<QuotationPage *>(workspaceTop())) {
        // An editor on the same quotation; leaving it unsaved makes nothing.
        EXPECT_EQ(child<QLabel>(editor, QStringLiteral("quotation-number"))->text(), number);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM quotations")), quotations + 1)
        << "a second quotation was made for the lead";
    SHOP_STEP(leaveThePage());
    settle();
    // Counted again after leaving, since closing an editor could itself store a quotation that the
    // count above would miss.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM quotations")), quotations + 1);
}

} // namespace erp::test
