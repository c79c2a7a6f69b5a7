// The back office at the end of the day: customers, purchases, accounts,
// loans and leads, each opened from the sidebar over the day's records.
#include "scenario/shop_day.h"

#include "pages/accounts/accounts_dashboard_page.h"
#include "pages/crm/crm_lead_page.h"
#include "pages/customer/customer_page.h"
#include "pages/loan/loan_management_page.h"
#include "pages/purchase/purchase_bill_dashboard_page.h"
#include "pages/purchase/purchase_dashboard_page.h"

#include <QLineEdit>

namespace erp::test {

void ShopDay::backOfficeOfTheDay()
{
    SHOP_STEP(openWorkspace(QStringLiteral("customers")));
    CustomerPage *customers = nullptr;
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
    EXPECT_EQ(purchase->history()->billCount(), 0);

    SHOP_STEP(openWorkspace(QStringLiteral("accounts")));
    AccountsDashboardPage *accounts = nullptr;
    ASSERT_TRUE(waitUntil([this, &accounts] {
        accounts = qobject_cast<AccountsDashboardPage *>(current());
        return accounts && accounts->movementCount() > 0;
    }));
    // The counter's cash and the day's receipts reached the cash card.
    EXPECT_NE(accounts->cardAmount(QStringLiteral("Cash In")), QStringLiteral("₹0.00"));

    // The shop's borrowing is entered once, with its EMI plan.
    SHOP_STEP(openWorkspace(QStringLiteral("loan")));
    LoanManagementPage *loans = nullptr;
    ASSERT_TRUE(waitUntil([this, &loans] {
        loans = qobject_cast<LoanManagementPage *>(current());
        return loans && !loans->isLoading();
    }));
    onDialog(QStringLiteral("loanEditorDialog"), [](QDialog *dialog) {
        typeInto(child<QLineEdit>(dialog, QStringLiteral("loan-name")), QStringLiteral("Shop fit-out loan"));
        typeInto(child<QLineEdit>(dialog, QStringLiteral("loan-lender")), QStringLiteral("City Bank"));
        typeInto(child<QLineEdit>(dialog, QStringLiteral("loan-total")), QStringLiteral("120000"));
        typeInto(child<QLineEdit>(dialog, QStringLiteral("loan-interest-rate")), QStringLiteral("10.5"));
        typeInto(child<QLineEdit>(dialog, QStringLiteral("loan-tenure")), QStringLiteral("24"));
        click(dialog, QStringLiteral("SAVE LOAN"));
    });
    click(loans, QStringLiteral("Add Loan"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM loans WHERE loan_name = ? AND tenure_months = 24 "
                                   "AND ROUND(emi_amount, 2) = 5565.12"),
                    {QStringLiteral("Shop fit-out loan")}),
              1);
    EXPECT_EQ(loans->summaryValue(QStringLiteral("Total Loan Amount")), QStringLiteral("₹120000.00"));

    SHOP_STEP(openWorkspace(QStringLiteral("crm")));
    CrmLeadPage *crm = nullptr;
    ASSERT_TRUE(waitUntil([this, &crm] {
        crm = qobject_cast<CrmLeadPage *>(current());
        return crm && !crm->isLoading();
    }));
    EXPECT_EQ(crm->summary().total, count(QStringLiteral("SELECT COUNT(*) FROM crm_leads")));
}

} // namespace erp::test
