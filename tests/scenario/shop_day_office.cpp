// The back office at the end of the day: customers, purchases, accounts (an
// expense and the expense history), the month's money requirement, loans,
// staff and leads, each opened from the sidebar over the day's records.
#include "scenario/shop_day.h"

#include "pages/accounts/accounts_dashboard_page.h"
#include "pages/accounts/expense_history_page.h"
#include "pages/accounts/monthly_requirement_page.h"
#include "pages/crm/after_service_crm_page.h"
#include "pages/crm/crm_lead_form_dialog.h"
#include "pages/crm/crm_lead_list_model.h"
#include "pages/crm/crm_lead_page.h"
#include "pages/customer/customer_page.h"
#include "pages/loan/loan_management_page.h"
#include "pages/purchase/purchase_bill_dashboard_page.h"
#include "pages/purchase/purchase_dashboard_page.h"
#include "pages/staff/staff_management_page.h"
#include "pages/supplier/supplier_ledger_page.h"
#include "pages/supplier/supplier_page.h"
#include "pages/supplier/supplier_payment_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace erp::test {

// Walks through the back office from customers to after-service leads in one long step, adding a
// supplier and a payment, an expense, a rent plan, a loan, a staff member and a lead on the way.
// Each section opens its workspace, waits until the right page is on top and filled, acts through
// its widgets and compares the outcome with the database. Dialog answers are registered with
// onDialog() before the click or call that opens the dialog. Order matters inside a section: the
// payment draws on the new supplier's balance, and the follow-up belongs to the lead whose status
// was just changed.
void ShopDay::backOfficeOfTheDay()
{
    SHOP_STEP(openWorkspace(QStringLiteral("customers")));
    CustomerPage *customers = nullptr;
    // Waiting for a shown row as well keeps a page that has not begun to load from passing. It
    // needs at least one customer from the earlier steps.
    ASSERT_TRUE(waitUntil([this, &customers] {
        customers = qobject_cast<CustomerPage *>(current());
        return customers && !customers->isLoading() && customers->shownCount() > 0;
    }));
    // The day's new customers are listed, the job card's among them.
    EXPECT_EQ(customers->shownCount(), count(QStringLiteral("SELECT COUNT(*) FROM customers")));

    SHOP_STEP(openWorkspace(QStringLiteral("purchase")));
    PurchaseDashboardPage *purchase = nullptr;
    ASSERT_TRUE(waitUntil([this, &purchase] {
        purchase = qobject_cast<PurchaseDashboardPage *>(current());
        return purchase && purchase->history() && !purchase->history()->isLoading();
    }));
    // Holds only while no earlier step enters a purchase bill.
    EXPECT_EQ(purchase->history()->billCount(), 0);

    // A supplier added on the master, then paid on account from its ledger.
    SHOP_STEP(QTest::mouseClick(child<QPushButton>(purchase, QStringLiteral("supplier-master")), Qt::LeftButton));
    SupplierPage *suppliers = nullptr;
    ASSERT_TRUE(waitUntil([this, &suppliers] {
        suppliers = qobject_cast<SupplierPage *>(current());
        return suppliers && !suppliers->isLoading();
    }));
    // Matched by class name, namespace included; the dialogs further down are matched by object
    // name.
    onDialog(QStringLiteral("erp::SupplierFormDialog"), [](QDialog *form) {
        typeInto(child<QLineEdit>(form, QStringLiteral("supplier-name")), QStringLiteral("Metro Traders"));
        typeInto(child<QLineEdit>(form, QStringLiteral("supplier-opening")), QStringLiteral("1200"));
        QTest::mouseClick(child<QPushButton>(form, QStringLiteral("save-supplier")), Qt::LeftButton);
    });
    SHOP_STEP(QTest::mouseClick(child<QPushButton>(suppliers, QStringLiteral("add-supplier")), Qt::LeftButton));
    // A single visible row proves the save only because the supplier list was empty before.
    ASSERT_TRUE(waitUntil([suppliers] { return suppliers->visibleCount() == 1; }));
    EXPECT_EQ(scalar(QStringLiteral("SELECT opening_balance FROM suppliers WHERE name = 'Metro Traders'")).toDouble(),
              1200.0);
    auto *cards = child<QListView>(suppliers, QStringLiteral("supplier-list"));
    // The list lays its card out after the model has the row (later still on
    // a loaded machine): click where the card is drawn, once it is.
    const auto cardPoint = [cards] {
        // 40 to the right of and 20 below the card's top left corner, worked out afresh on each
        // call because the layout can still move. The point is in viewport coordinates, so the
        // click goes to the viewport and not to the list itself.
        return cards->visualRect(cards->model()->index(0, 0)).topLeft() + QPoint(40, 20);
    };
    ASSERT_TRUE(layoutSettled(cards));
    // A valid rectangle could still lie outside the visible area, where the click would miss the
    // card, so both conditions are awaited.
    ASSERT_TRUE(waitUntil([cards, cardPoint] {
        return cards->visualRect(cards->model()->index(0, 0)).isValid() &&
               cards->viewport()->rect().contains(cardPoint());
    }));
    SHOP_STEP(clickAt(cards->viewport(), cardPoint()));
    SupplierLedgerPage *ledger = nullptr;
    ASSERT_TRUE(waitUntil([this, &ledger] {
        ledger = qobject_cast<SupplierLedgerPage *>(current());
        return ledger && !ledger->isLoading();
    }));
    SHOP_STEP(QTest::mouseClick(child<QPushButton>(ledger, QStringLiteral("pay-supplier")), Qt::LeftButton));
    SupplierPaymentPage *pay = nullptr;
    ASSERT_TRUE(waitUntil([this, &pay] {
        pay = qobject_cast<SupplierPaymentPage *>(current());
        return pay && !pay->isLoading();
    }));
    typeInto(child<QLineEdit>(pay, QStringLiteral("payment-amount")), QStringLiteral("200"));
    // The dialog that follows the save is dismissed with reject(), which is also what Escape does
    // in a QDialog.
    onDialog(QStringLiteral("payment-saved-dialog"), [](QDialog *saved) { saved->reject(); });
    SHOP_STEP(QTest::mouseClick(child<QPushButton>(pay, QStringLiteral("save-payment")), Qt::LeftButton));
    ASSERT_TRUE(waitUntil([pay] { return pay->payments().size() == 1; }));
    // Number and amount are joined into one text, so a single comparison covers both. SQLite
    // writes a real value of 200 as 200.0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT receipt_number || ' ' || amount FROM supplier_payments")).toString(),
              QStringLiteral("SPAY-00001 200.0"));
    // The opening balance of 1200 less the 200 paid. Whole numbers of this size are exact in a
    // double, so plain equality is enough.
    EXPECT_EQ(pay->due(), 1000.0);

    SHOP_STEP(openWorkspace(QStringLiteral("accounts")));
    AccountsDashboardPage *accounts = nullptr;
    ASSERT_TRUE(waitUntil([this, &accounts] {
        accounts = qobject_cast<AccountsDashboardPage *>(current());
        // A movement on the page serves as the sign that it has loaded, so the day must have moved
        // some money before this.
        return accounts && accounts->movementCount() > 0;
    }));
    // The counter's cash and the day's receipts reached the cash card.
    EXPECT_NE(accounts->cardAmount(QStringLiteral("Cash In")), QStringLiteral("₹0.00"));

    // The day's tea, then the month's expense history over it.
    click(accounts, QStringLiteral("NEW EXPENSE"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("expense-entry-page")); }));
    typeInto(child<QLineEdit>(current(), QStringLiteral("expense-description")), QStringLiteral("Tea for the shop"));
    typeInto(child<QLineEdit>(current(), QStringLiteral("expense-amount")), QStringLiteral("120.50"));
    click(current(), QStringLiteral("SAVE EXPENSE"));
    // Saving has to bring the dashboard back by itself. The next click depends on it, since
    // current() would otherwise still be the entry page.
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("accounts-dashboard-page")); }));
    click(current(), QStringLiteral("EXPENSE HISTORY"));
    ExpenseHistoryPage *history = nullptr;
    ASSERT_TRUE(waitUntil([this, &history] {
        history = qobject_cast<ExpenseHistoryPage *>(current());
        return history && history->shownCount() > 0;
    }));
    EXPECT_EQ(history->shownCount(), count(QStringLiteral("SELECT COUNT(*) FROM expenses")));
    // The expected total is summed from the table and not taken from the 120.50 typed above, so
    // other expenses of the day are counted too. With the tea alone it would read ₹120.50.
    EXPECT_EQ(
        child<QLabel>(history, QStringLiteral("expense-history-total"))->text(),
        QStringLiteral("₹%1").arg(scalar(QStringLiteral("SELECT SUM(amount) FROM expenses")).toDouble(), 0, 'f', 2));

    SHOP_STEP(openWorkspace(QStringLiteral("monthly_requirement")));
    MonthlyRequirementPage *requirement = nullptr;
    ASSERT_TRUE(waitUntil([this, &requirement] {
        requirement = qobject_cast<MonthlyRequirementPage *>(current());
        return requirement && !requirement->isLoading();
    }));
    // The owner plans this month's rent for the shop's branch.
    auto *branches = child<QComboBox>(requirement, QStringLiteral("mr-branch"));
    // The entry at index 1 is chosen below, so the box needs at least two. Its text is kept for
    // the plan query at the end of the section.
    ASSERT_GT(branches->count(), 1);
    const QString branch = branches->itemText(1);
    branches->setCurrentIndex(1);
    // A change of branch can load the page again; the bills dialog is opened only once the page is
    // idle.
    ASSERT_TRUE(waitUntil([requirement] { return !requirement->isLoading(); }));
    onDialog(QStringLiteral("monthly-bills-dialog"), [](QDialog *dialog) {
        typeInto(child<QLineEdit>(dialog, QStringLiteral("monthly-bills-rent")), QStringLiteral("15000"));
        click(dialog, QStringLiteral("SAVE"));
    });
    click(requirement, QStringLiteral("EDIT MONTHLY BILLS"));
    // isLoading() alone could be false before the reload after the save has begun, so the wait
    // also asks for the new rent in the figures.
    ASSERT_TRUE(
        waitUntil([requirement] { return !requirement->isLoading() && requirement->figures().plan.rent == 15000; }));
    EXPECT_EQ(child<QLabel>(requirement, QStringLiteral("mr-need-rent"))->text(), QStringLiteral("₹15000.00"));
    // The branch is bound as a parameter, so the one row found proves that the plan was stored
    // under the branch chosen above.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM monthly_requirement_plans WHERE branch = ? AND rent_amount = "
                                   "15000"),
                    {branch}),
              1);

    // The shop's borrowing is entered once, with its EMI plan.
    SHOP_STEP(openWorkspace(QStringLiteral("loan")));
    LoanManagementPage *loans = nullptr;
    ASSERT_TRUE(waitUntil([this, &loans] {
        loans = qobject_cast<LoanManagementPage *>(current());
        return loans && !loans->isLoading();
    }));
    // The EMI itself is not typed; the program has to work it out from the total, the rate and the
    // tenure.
    onDialog(QStringLiteral("loan-editor-dialog"), [](QDialog *dialog) {
        typeInto(child<QLineEdit>(dialog, QStringLiteral("loan-name")), QStringLiteral("Shop fit-out loan"));
        typeInto(child<QLineEdit>(dialog, QStringLiteral("loan-lender")), QStringLiteral("City Bank"));
        typeInto(child<QLineEdit>(dialog, QStringLiteral("loan-total")), QStringLiteral("120000"));
        typeInto(child<QLineEdit>(dialog, QStringLiteral("loan-interest-rate")), QStringLiteral("10.5"));
        typeInto(child<QLineEdit>(dialog, QStringLiteral("loan-tenure")), QStringLiteral("24"));
        click(dialog, QStringLiteral("SAVE LOAN"));
    });
    click(loans, QStringLiteral("Add Loan"));
    // 10.5 % a year is 0.875 % a month. On 120000 over 24 months with a reducing balance, 1050 ×
    // 1.00875^24 / (1.00875^24 − 1) comes to 5565.12. The exact value lies just below 5565.125, so
    // a slightly different way of rounding along the way can tip it to 5565.13.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM loans WHERE loan_name = ? AND tenure_months = 24 "
                                   "AND ROUND(emi_amount, 2) = 5565.12"),
                    {QStringLiteral("Shop fit-out loan")}),
              1);
    // The card shows the sum for the page, so it equals this loan only while no other loan is in
    // the file.
    EXPECT_EQ(loans->summaryValue(QStringLiteral("Total Loan Amount")), QStringLiteral("₹120000.00"));

    // A new technician joins the staff master.
    SHOP_STEP(openWorkspace(QStringLiteral("staff")));
    StaffManagementPage *staff = nullptr;
    ASSERT_TRUE(waitUntil([this, &staff] {
        staff = qobject_cast<StaffManagementPage *>(current());
        return staff && !staff->isLoading();
    }));
    onDialog(QStringLiteral("staff-entry-dialog"), [](QDialog *dialog) {
        typeInto(child<QLineEdit>(dialog, QStringLiteral("staff-name")), QStringLiteral("Shop Day Technician"));
        typeInto(child<QLineEdit>(dialog, QStringLiteral("staff-salary")), QStringLiteral("18000"));
        click(dialog, QStringLiteral("SAVE"));
    });
    click(staff, QStringLiteral("ADD STAFF"));
    // Only a name and a salary were typed, so ACTIVE has to come from the program's own default.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM staff_members WHERE staff_name = ? AND monthly_salary = 18000 "
                                   "AND employment_status = 'ACTIVE'"),
                    {QStringLiteral("Shop Day Technician")}),
              1);
    EXPECT_EQ(staff->staff().size(), count(QStringLiteral("SELECT COUNT(*) FROM staff_members")));

    SHOP_STEP(openWorkspace(QStringLiteral("crm")));
    CrmLeadPage *crm = nullptr;
    ASSERT_TRUE(waitUntil([this, &crm] {
        crm = qobject_cast<CrmLeadPage *>(current());
        return crm && !crm->isLoading();
    }));
    EXPECT_EQ(crm->summary().total, count(QStringLiteral("SELECT COUNT(*) FROM crm_leads")));

    // A walk-in enquiry becomes a lead, then moves on from its details sheet.
    CrmLeadFormDialog *form = crm->openLeadForm();
    // The page hands this form back to the caller, so it is filled in directly here and not
    // through onDialog().
    ASSERT_NE(form, nullptr);
    typeInto(child<QLineEdit>(form, QStringLiteral("lead-name")), QStringLiteral("Shop Day Enquiry"));
    typeInto(child<QLineEdit>(form, QStringLiteral("lead-mobile")), QStringLiteral("9811122233"));
    click(form, QStringLiteral("Save Lead"));
    // Narrows the list to the new lead, which makes row 0 the right one for both calls of
    // showLeadDetails() below.
    crm->setSearchText(QStringLiteral("Shop Day Enquiry"));
    ASSERT_TRUE(waitUntil([crm] { return !crm->isLoading() && crm->listModel()->rowCount() == 1; }));
    // Both answers are set before the sheet opens, because the click inside the sheet brings up
    // the status dialog in turn. Each onDialog() call answers one dialog, so the sheet needs a new
    // one for the follow-up later.
    onDialog(QStringLiteral("crm-lead-details-sheet"),
             [](QDialog *sheet) { click(sheet, QStringLiteral("Change Status")); });
    onDialog(QStringLiteral("crm-lead-status-dialog"), [](QDialog *dialog) {
        child<QComboBox>(dialog, QStringLiteral("lead-status"))->setCurrentText(QStringLiteral("Site Visit"));
        click(dialog, QStringLiteral("Save Status"));
    });
    SHOP_STEP(crm->showLeadDetails(crm->listModel()->rowAt(0)));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_leads WHERE name = 'Shop Day Enquiry' "
                                   "AND status = 'Site Visit'")),
              1);
    // The change has to leave an entry in the history besides the new status on the lead itself.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_lead_status_history WHERE new_status = 'Site Visit'")), 1);

    // The call that follows: a follow-up from the sheet, which becomes the lead's reminder.
    onDialog(QStringLiteral("crm-lead-details-sheet"),
             [](QDialog *sheet) { click(sheet, QStringLiteral("Add Follow-up")); });
    onDialog(QStringLiteral("crm-followup-dialog"), [](QDialog *dialog) {
        auto *note = child<QPlainTextEdit>(dialog, QStringLiteral("followup-note"));
        // The keys go to the note without clearing it first, so the exact text checked below needs
        // the note to start out empty.
        note->setFocus();
        QTest::keyClicks(note, QStringLiteral("Customer asked for a quote"));
        click(dialog, QStringLiteral("Save Follow-up"));
    });
    // The row is read from the model again rather than kept from the first call, as the list may
    // have changed with the new status.
    SHOP_STEP(crm->showLeadDetails(crm->listModel()->rowAt(0)));
    // 'Pending' was not chosen in the dialog, so it has to be the status a new follow-up starts
    // with. The join ties the note to this lead by name.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_lead_followups f JOIN crm_leads l ON l.id = f.lead_id "
                                   "WHERE l.name = 'Shop Day Enquiry' AND f.status = 'Pending' "
                                   "AND f.note = 'Customer asked for a quote'")),
              1);

    SHOP_STEP(openWorkspace(QStringLiteral("after_service")));
    AfterServiceCrmPage *afterService = nullptr;
    ASSERT_TRUE(waitUntil([this, &afterService] {
        afterService = qobject_cast<AfterServiceCrmPage *>(current());
        return afterService != nullptr;
    }));
    // A wait of its own, so that a page that never opened and one that never finished loading fail
    // on different lines.
    ASSERT_TRUE(waitUntil([afterService] { return !afterService->isLoading(); }));
    // Compared with the table and not with a fixed number, so a day without after-service leads
    // passes with 0 on both sides.
    EXPECT_EQ(afterService->allCount(), count(QStringLiteral("SELECT COUNT(*) FROM after_service_leads")));
}

} // namespace erp::test
